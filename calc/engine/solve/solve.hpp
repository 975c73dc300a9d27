// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The solver of equations and systems over the complex numbers, as the files
// of solve/ share it. Private to the engine adapter: it includes Giac's
// headers.
//
// solve.cpp holds the entry points, strategies.cpp the chain of strategies
// that solveFor tries for one equation, systems.cpp elimination and the
// engine's system solver. The closed forms of our own live in a file per
// family: cubics_and_quartics.cpp (Cardano, Ferrari), isolation.cpp (an
// unknown inside one invertible function), lambert.cpp (LambertW),
// periodic.cpp (exponentials of commensurable multiples of the unknown) and
// logarithms.cpp. helpers.cpp holds the engine arithmetic and predicates
// they all use, residual_checks.cpp the numerical check of a solution by
// substituting it back.

#include <complex>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "calc/engine/giac.hpp"
#include "calc/report/failure.hpp"

namespace morvanta::engine::solving {

using detail::containsFloat;
using detail::ctx;
using detail::dependsOn;
using detail::seq;
using giac::gen;
using Gens = std::vector<gen>;

// Work the engine's solver may do for one equation or system, in
// milliseconds of a typical machine.
inline constexpr int kEngineSolveBudgetMs = 1500;
// Depth of nested isolation and elimination steps.
inline constexpr int kMaxSolveDepth = 6;

// --- engine arithmetic (helpers.cpp) --------------------------------------------

gen list(const Gens& v);
inline gen ev(const gen& g) { return giac::eval(g, 1, ctx()); }
inline gen sym(const giac::unary_function_ptr* const& op, const gen& arg) { return giac::symbolic(op, arg); }
inline gen call(const giac::unary_function_ptr* const& op, const gen& arg) { return ev(sym(op, arg)); }
inline gen add(const gen& a, const gen& b) { return giac::operator_plus(a, b, ctx()); }
inline gen sub(const gen& a, const gen& b) { return giac::operator_minus(a, b, ctx()); }
inline gen mul(const gen& a, const gen& b) { return giac::operator_times(a, b, ctx()); }
inline gen dvd(const gen& a, const gen& b) { return giac::rdiv(a, b, ctx()); }
inline gen pw(const gen& a, const gen& b) { return giac::pow(a, b, ctx()); }
// Rational normal form; where the engine cannot put a value in it (floats
// inside LambertW), the value as it is.
gen normal(const gen& g);
inline gen subst(const gen& e, const gen& x, const gen& v) { return giac::subst(e, x, v, false, ctx()); }

// Solves in complex mode and restores the default afterwards.
struct ComplexMode {
  ComplexMode() { giac::complex_mode(true, ctx()); }
  ~ComplexMode() { giac::complex_mode(false, ctx()); }
};

// --- predicates and small tools (helpers.cpp) -----------------------------------

bool hasUndef(const gen& g);
// Whether g holds a symbol of the user's (not only constants such as pi).
bool hasUserSymbol(const gen& g);
bool isRationalNumber(const gen& g);
bool hasRealOnlyPart(const gen& g);
// An answer of the engine's that we can use: no rootof, undef or float.
bool usable(const Gens& v);
void appendUnique(Gens& out, const gen& v);
// The rational number nearest to v with a small denominator, if v is one.
std::optional<gen> smallRational(double v);
// u = a x + b with a and b free of x.
std::optional<std::pair<gen, gen>> linearIn(const gen& u, const gen& x);
// Coefficients of f as a polynomial in x, highest degree first, or nothing.
std::optional<Gens> coefficients(const gen& f, const gen& x);
// A power whose base and exponent both hold x as the exponential it stands
// for: x**x is exp(x log x).
gen powersAsExponentials(const gen& g, const gen& x);
// The engine's solver for one unknown, in complex mode, within the budget.
std::optional<Gens> engineSolve(const gen& f, const gen& x);

// One of our own strategies: an engine failure inside it means it does not
// apply (a user's Ctrl+C still ends the calculation).
template <class F>
auto attempt(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const Failure&) {
    throw;
  } catch (const std::exception&) {
    detail::rethrowIfInterrupted();
    return std::nullopt;
  }
}

// --- checks by substitution (residual_checks.cpp) -------------------------------

enum class Verdict { Holds, Fails, Unknown };

// Whether the values of xs satisfy every f = 0, where everything is a number.
Verdict verdictAt(const Gens& fs, const Gens& xs, const Gens& values);
// Values for the other symbols, at which a solution written in terms of them
// is checked: positive reals first, then points off the real axis.
gen parameterValue(int point, std::size_t index);
// Checks solution values by substituting them back, numerically, at a few
// values of the other symbols.
Verdict check(const Gens& fs, const Gens& xs, const Gens& values);
// Keeps the candidates that satisfy f = 0 (spurious roots come from squaring).
Gens verified(const gen& f, const gen& x, const Gens& candidates);

// --- closed forms of our own, by family --------------------------------------------

// Radicals for a cubic or quartic, its coefficients numbers or symbols
// (cubics_and_quartics.cpp).
std::optional<Gens> radicals(const gen& f, const gen& x);

// The function applications in f whose argument holds x, outermost first;
// with withRoots, fractional powers count as functions too (isolation.cpp).
void kernels(const gen& g, const gen& x, Gens& out, bool withRoots = false);
gen kernelArgument(const gen& kernel);
// x occurs only inside one invertible function k(u(x)): solve for k(u) first.
std::optional<Gens> isolate(const gen& f, const gen& x, int depth);

// A x + B + (C x + D) exp(k x + l) = 0: LambertW, both real branches
// (lambert.cpp).
std::optional<Gens> lambert(const gen& f, const gen& x);
// LambertW of a number written as its value where that is a rational or the
// logarithm of one: LambertW(log(4)) is log(2).
gen lambertValues(const gen& g);

// x occurs in f as itself and inside log(a x + b) (logarithms.cpp).
std::optional<Gens> logarithmic(const gen& f, const gen& x, int depth);

// Where every kernel of f is exp(n_k w x + d_k) with integers n_k: that w
// (x's period in f is then 2 pi i / w) (periodic.cpp).
struct Exponentials {
  Gens kernels;
  gen w;
  Gens n;  // per kernel
};
std::optional<Exponentials> exponentials(const gen& f, const gen& x);
gen periodOf(const Exponentials& e);
// The equation as a polynomial in t = exp(w x), solved exactly: one
// solution per family, by the principal logarithm.
std::optional<Gens> exponentialForm(const gen& f, const gen& x, const Exponentials& e, int depth);
// The same with the polynomial's roots found numerically.
std::optional<Gens> numericExponentialForm(const gen& f, const gen& x, const Exponentials& e);
// One representative of each family of solutions modulo the period P.
Gens modPeriod(const Gens& sols, const gen& P);
// Whether solutions in terms of other symbols give every family, judged at
// a sample value of those symbols.
std::optional<bool> everyFamily(const gen& f, const gen& x, const Gens& sols);

// --- the chain and systems ------------------------------------------------------------

// Solutions of one equation and the strategy that gave them.
struct Solutions {
  Gens values;
  const char* strategy;
};
// Every solution of f = 0 for x that we can express exactly, with the name
// of the strategy that found them (strategies.cpp).
std::optional<Solutions> solveWithStrategy(const gen& f, const gen& x, int depth);
// The same without the name, for strategies that solve a simpler equation.
std::optional<Gens> solveFor(const gen& f, const gen& x, int depth);

// Whether the system is linear in the unknowns (systems.cpp).
bool isLinear(const Gens& fs, const Gens& xs);
std::optional<std::vector<Gens>> solveSystemFor(const Gens& fs, const Gens& xs, int depth);

}  // namespace morvanta::engine::solving
