// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The judge of the engine's answers, private to the engine adapter. An
// expression is compiled once into a tape that evaluates it at many points
// in complex ball arithmetic (Arb): every function on its principal branch,
// every value with a rigorous error bound, and with its derivative in the
// first variable carried along (a dual number of balls). Two values at a
// point then agree, differ or leave it undecided; an undecided point never
// counts as agreement.

#include <giac/config.h>
#include <giac/giac.h>

#include <cmath>
#include <complex>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace morvanta::engine::detail {

using Complex = std::complex<long double>;
// Values given to identifiers (user symbols, stand-ins) at one point.
using PointValues = std::vector<std::pair<giac::gen, Complex>>;
inline bool isFinite(const Complex& z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// The three verdicts of the judge at a point.
enum class Agreement { Agree, Differ, Undecided };

struct Tape;  // judge/tape.hpp

// g compiled once for the given variables (identifiers of g; the first is
// the one derivatives are taken in). A node the judge does not evaluate (an
// unknown function, an identifier without a value, infinity) makes the
// whole expression not evaluable: undecided at every point.
class CompiledExpression {
 public:
  CompiledExpression(const giac::gen& g, const std::vector<giac::gen>& variables);
  ~CompiledExpression();
  CompiledExpression(CompiledExpression&&) noexcept;
  CompiledExpression& operator=(CompiledExpression&&) noexcept;

  bool evaluable() const;
  // Whether every node is analytic (no Abs, re, floor, ...): its derivative
  // along one direction is then its derivative along all of them.
  bool analytic() const;
  Tape& tape() const { return *tape_; }

 private:
  std::unique_ptr<Tape> tape_;
};

// An enclosure of a value: its midpoint and the radius of a disc around it
// that holds the exact value.
struct Enclosure {
  Complex mid;
  long double radius;
};
// The value of e at the point (one value for each variable, in order), at
// the lowest of 64, 128 and 256 bits that gives it to `bits` correct bits;
// nothing where it is undefined there or not found that accurately.
std::optional<Enclosure> valueAt(const CompiledExpression& e, const std::vector<Complex>& point, long bits = 53);

// The one question of the judge: at the point, do the values of a and b
// agree? They differ where |a - b| is certainly more than a relative 1e-9
// of their sizes, agree where it is certainly less; in between the
// precision is raised (64, 128, 256 bits) and then the point is undecided.
Agreement compareValues(const CompiledExpression& a, const CompiledExpression& b, const std::vector<Complex>& point);
// The same question for the derivative of F in its first variable along
// `direction` (x moving as x + t*direction for real t) and f*direction.
Agreement compareDerivative(const CompiledExpression& F, const CompiledExpression& f,
                            const std::vector<Complex>& point, Complex direction);
// Whether the last evaluation of f (in compareDerivative or compareValues)
// took a function at a real number on its branch cut: a root, power or
// logarithm of a negative number, asin or atanh beyond 1, acosh below 1,
// Ei, Ci and log-gamma of a negative number, LambertW below -1/e.
bool metBranchCut(const CompiledExpression& f);

// The value of g at the point as a long double complex number: nothing
// where g is undefined or infinite there, or holds something the judge does
// not evaluate. The last expression is kept compiled, so a loop over many
// points of one expression compiles it once.
std::optional<Complex> pointValue(const giac::gen& g, const PointValues& values);
// The identifiers of g that need a value: pi and infinity left out.
std::vector<giac::gen> freeIdentifiers(const giac::gen& g);

// Sample points for the given symbols, from a fixed seed: the same seed
// gives the same points in every run.
class SamplePoints {
 public:
  SamplePoints(std::vector<giac::gen> symbols, unsigned seed);
  PointValues positive();        // every symbol in [0.3, 1.7]
  PointValues real();            // every symbol real, of either sign, modulus in [0.2, 3.5]
  PointValues complex();         // modulus in [0.4, 1.6], directions spread around the circle
  PointValues far();             // the same with moduli up to 6
  PointValues farther();         // the first symbol's modulus from 2 to 10, the others' up to 2
  PointValues rightHalfPlane();  // the same with a positive real part
 private:
  PointValues spread(double smallest, double largest, double offset);
  std::vector<giac::gen> symbols_;
  std::mt19937 rng_;
  int count_ = 0;
};

// Whether F is an antiderivative of f in x, by the judge: F'(x) against
// f(x) at decided points of every class (positive reals; real points of
// both signs, where roots and logarithms of f sit on their cuts; complex
// points of every direction; far points up to modulus 10), the complex
// ones only where f is analytic. `complexPoints` is how many complex points
// must agree: fewer for the intermediate answers of a search, whose final
// answer is checked in full.
bool antiderivativeChecks(const giac::gen& F, const giac::gen& f, const giac::gen& x, int complexPoints = 16);
// The same check with its reason: `Differs` where some decided point shows
// F wrong, `Undecided` where some class has too few decided agreements,
// `Holds` where every class has its number of them.
enum class CheckVerdict { Holds, Differs, Undecided };
CheckVerdict antiderivativeVerdict(const giac::gen& F, const giac::gen& f, const giac::gen& x,
                                   int complexPoints = 16);
// The first of F's forms without real-only functions that the integrand
// lacks (withoutRealOnlyForms), then F itself, that passes
// antiderivativeChecks; nothing if none does.
std::optional<giac::gen> checkedAntiderivative(const giac::gen& F, const giac::gen& f, const giac::gen& x,
                                               int complexPoints = 16);

}  // namespace morvanta::engine::detail
