// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The antiderivative search as a family of rules. Private to the engine
// adapter: it includes Giac's headers.
//
// A rule is one way of finding an antiderivative: the engine on the
// integrand as written, by parts, a substitution, a stand-in for a
// subexpression. Each one is a `Rule` defined in the file of its family
// (parts.cpp, substitution.cpp, trigonometric.cpp, radicals.cpp,
// exponential_logarithmic.cpp, engine_forms.cpp, rewrites.cpp), with its
// guard beside it, the deepest level of the recursion it is tried at, and
// the share of the search's budget it may use. search.cpp lists the rules in
// the order they are tried; the first answer that passes the check
// (check.cpp) is the answer, and it names the rule that found it.
//
// Adding a rule: write the method in the file of its family as a function
// of (const Integrand&, const Deadline&) that returns a candidate
// antiderivative or nothing; it may call antiderivative() for simpler
// integrands at p.depth + 1, and it need not check its candidate, the
// search does. Give it a guard that is cheap and says no to integrands the
// method cannot help with, a name in the words of the method, a depth limit
// and, if it tends to spend long on hopeless integrands, a budget. Declare
// the Rule below and put it into the table in search.cpp where it belongs:
// rules that answer quickly and surely before those that search. A test
// row in the table of its family (tests/calc/integrate_rules_test.cpp)
// names it with an integrand only it solves.

#include <chrono>
#include <complex>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::integration {

using detail::ctx;
using detail::dependsOn;
using detail::seq;
using giac::gen;

// --- budget (budget.cpp) ------------------------------------------------------------

using Clock = std::chrono::steady_clock;

// The work the whole search for one antiderivative may do, in milliseconds
// of a typical machine: counted in units of work (detail::workDone), which
// are the same on a busy machine as on an idle one, so that the same
// integral gets the same answer whatever else is running.
inline constexpr int kBudgetMs = 3000;
// Two guards beside it: the searching thread's processor time
// (kProcessorTimeGuard times the budget), for searches whose steps compute
// long without allocating, and a wall clock, for a machine far too busy.
inline constexpr auto kWallClockGuard = std::chrono::seconds(30);

class Deadline {
 public:
  Deadline();
  // A part of another budget: at most `ms` of the work left of it.
  Deadline(const Deadline& whole, int ms);
  // The work left, in milliseconds.
  int leftMs() const;
  bool over() const;
  Clock::time_point guard() const { return guard_; }

 private:
  std::uint64_t end_;  // in units of work of the searching thread
  std::chrono::nanoseconds processorGuard_;
  Clock::time_point guard_;
};

// An engine operation within at most `ms` milliseconds of work and what is
// left of the budget. Nothing when it failed or ran out of time; the user's Ctrl+C
// still comes through as Interrupted.
std::optional<gen> within(const Deadline& d, int ms, const std::function<gen()>& f);

// --- the shape of expressions (shapes.cpp; the toolkit in engine/tree.hpp) ------

using detail::argOf;
using detail::baseOf;
using detail::collect;
using detail::exactNumbers;
using detail::exponentOf;
using detail::factorsOf;
using detail::halfPower;
using detail::hasOp;
using detail::isPower;
using detail::numberValue;
using detail::operands;
using detail::rewrite;
using detail::rewriteOutermost;
using detail::smallFraction;

// sin, cos, tan and their hyperbolic counterparts.
bool isCircularOrHyperbolic(const gen& g);
bool containsAny(const gen& g, std::initializer_list<const giac::unary_function_ptr* const*> ops);
bool hasHyperbolic(const gen& f);
bool hasTrig(const gen& f);

// A symbol of the adapter's own that stands in for a subexpression while the
// engine integrates; no user symbol can have its name.
gen standIn();
bool isStandIn(const gen& g);
// Starts the numbering of stand-ins again, at the start of a search.
void resetStandIns();

bool finite(const std::complex<double>& z);
// g evaluated by the engine.
gen evaluated(const gen& g);

// The radicand of sqrt(R), which the engine also keeps as R**(1/2).
std::optional<gen> squareRootOf(const gen& g);
// How many different bases f takes square roots or fractional powers of.
int fractionalPowers(const gen& f);
// Whether some root in g has a root under it.
bool nestedRoots(const gen& g);
// Whether f is a rational function of x.
bool isRational(const gen& f, const gen& x);
// The slope of L if L is linear in x.
std::optional<gen> slope(const gen& L, const gen& x);
// a as b**e through inverses, square roots and powers whose exponents
// `exponentAllowed` takes: b is t where a is a power of t.
std::pair<gen, gen> asPowerOf(const gen& a, const gen& t, const std::function<bool(const gen&)>& exponentAllowed);
// Products with several powers of t as one power of t.
gen mergedPowers(const gen& g, const gen& t);
// Whether f holds a power of an expression in x with a symbolic exponent.
bool hasSymbolicPower(const gen& f, const gen& x);
// Whether some power has a base with symbols but without x, and x in the exponent.
bool hasConstantBasePower(const gen& f, const gen& x);
// The argument shared by every trigonometric (or hyperbolic) function in f
// that depends on x, if there is one and it is linear in x
// (trigonometric.cpp).
std::optional<gen> commonLinearArgument(const gen& f, const gen& x, bool hyperbolic, const Deadline& d);
// The functions of L (sin, cos, tan, cot, sec, csc; sinh, cosh, tanh when
// `hyperbolic`) and each written with stand-ins S and C for the sine and
// the cosine of L, for giac::subst (trigonometric.cpp).
std::pair<giac::vecteur, giac::vecteur> asSineAndCosine(const gen& L, bool hyperbolic, const gen& S, const gen& C);
// Functions whose derivative is simpler than they are: integrated by parts.
bool isPartsCandidate(const gen& g);
// What can serve as a new variable t = h(x).
bool isSubstitutionCandidate(const gen& g);
// E'/E, taken apart over products and powers with constant exponents.
gen logDerivative(const gen& E, const gen& x);
// asinh(z) or acosh(z) as the engine writes them, log(z + sqrt(z**2 +- 1)):
// z, and whether it is the former.
std::optional<std::pair<gen, bool>> inverseHyperbolicInLog(const gen& h);
// Whether g, written out, has at most `limit` nodes.
bool fewNodes(const gen& g, long limit);
// The printed length of a value, for choosing the shortest equivalent form.
std::size_t size(const gen& g);

// --- the check (check.cpp) ---------------------------------------------------------

// Whether d/dx F equals f at `points` random points where both are finite.
bool derivativeMatches(const gen& F, const gen& f, const gen& x, const Deadline& d, unsigned seed = 20261214,
                       int points = 4);
// Whether g is constant in x: its values at three random points agree.
bool numericallyConstant(const gen& g, const gen& x, const Deadline& d);
// An antiderivative that checks, in the shortest form that still checks.
// The verdict is against `question`, the integrand as typed at the top of
// the search, f itself deeper down.
// Deeper down (`final` false) the check meets fewer complex points: the
// answer at the top is checked in full.
std::optional<gen> accepted(const gen& F, const gen& f, const gen& x, const Deadline& d, const gen& question,
                            bool final = true);

// --- the search (search.cpp) --------------------------------------------------------

// One integrand at one level of the search, with the facts the guards ask.
struct Integrand {
  gen f, x;
  // The integrand as typed at the top of the search, before the engine's
  // rules for real symbols rewrote it into f; f itself deeper down.
  gen typed;
  int depth = 0;
  bool rational = false;         // a rational function of x
  bool trigonometric = false;    // sin, cos, tan, cot, sec or csc of something
  bool hyperbolic = false;       // sinh, cosh or tanh of something
  bool partsCandidates = false;  // a logarithm, inverse function, erf or W of x
  bool symbolicPower = false;    // (c + d*x)**n with a symbolic n
  int roots = 0;                 // how many bases under roots

  static Integrand of(const gen& f, const gen& x, int depth);
};

struct Rule {
  const char* name;
  // Whether the rule can help with the integrand at all; no guard: always.
  bool (*guard)(const Integrand&);
  // A candidate antiderivative, not yet checked.
  std::optional<gen> (*apply)(const Integrand&, const Deadline&);
  // The deepest level of the recursion the rule is tried at.
  int maxDepth;
  // The share of the search's budget the rule may use, in milliseconds; no
  // function: all that is left.
  int (*budgetMs)(const Integrand&) = nullptr;
};

// The checked antiderivative of f, found by the rules at `depth`; nothing
// when none is found within the budget.
std::optional<gen> antiderivative(const gen& f, const gen& x, const Deadline& d, int depth);

// --- the rules, by family ------------------------------------------------------------

// rewrites.cpp: stand-ins for subexpressions, integrate, restore.
extern const Rule kFrozenConstantsFirst, kConstantFactorsExpanded, kConstantFactorsForRoots, kSquareRoots,
    kSplitQuadratics, kBinomialRoots, kFrozenConstants, kConstantFactors, kSplitQuadraticsLate;
// parts.cpp
extern const Rule kParts, kPartsOnPowers, kPartsOnPower, kPartsOnLinearFactor;
// substitution.cpp
extern const Rule kPowerSubstitutionForSymbolicPowers, kLinearBase, kSubstitution,
    kPowerSubstitution, kDerivativeDivides, kSquareAsVariable;
// trigonometric.cpp
extern const Rule kReductionFormula, kTangent, kTangentAsVariable, kTanhAsVariable, kMultipleAngles, kTrigonometricSymmetry, kHyperbolicSymmetry;
// sine_as_variable.cpp
extern const Rule kSineOrCosineAsVariable;
// radicals.cpp
extern const Rule kLinearRatio, kTwoLinearRoots;
// quadratic_roots.cpp
extern const Rule kLinearFactorsOfRoot, kSharedFactorsOfRoots, kEulerSubstitution, kPartialFractionsOverRoot;
// locally_linear.cpp
extern const Rule kLocallyLinear;
// joined_roots.cpp
extern const Rule kJoinedRoots, kRootsWithoutConstants;
// hyperbolic_of_log.cpp
extern const Rule kHyperbolicOfLogAsPowers;
// exponential_algebraic.cpp
extern const Rule kExponentialTimesAlgebraic;
// power_of_log.cpp
extern const Rule kPowerOfLog;
// inner_partial_fractions.cpp
extern const Rule kInnerPartialFractions;
// exponential_logarithmic.cpp
extern const Rule kLinearFractionOfLog, kExponentialFactor, kExponentialSubstitution;
// engine_forms.cpp
extern const Rule kEngine, kExpandedForSymbolicPowers, kInverseHyperbolicAsLog, kHyperbolicAsExp,
    kTangentAsSineOverCosine, kLinearised, kHalfAngleTangent, kTrigonometricAsExp, kPartialFractions, kExpandedTermwise, kTermwise;

// Helpers the families share.
std::optional<gen> integrateOnce(const gen& f, const gen& x, const Deadline& d, int ms);
std::optional<gen> termwise(const gen& f, const gen& x, const Deadline& d, int depth);
std::optional<gen> expandedTermwise(const gen& f, const gen& x, const Deadline& d, int depth);

// Subexpressions that stand for something else during one attempt, and what
// they stand for (rewrites.cpp).
struct StandIns {
  giac::vecteur symbols, meanings;
  // Later stand-ins may stand for expressions of earlier ones.
  gen restore(const gen& g) const;
  // The stand-in for `meaning`: the one that stands for it already, or a
  // new one.
  gen standFor(const gen& meaning);
};
gen frozenConstants(const gen& f, const gen& x, StandIns& s);
std::optional<gen> constantFactorsOut(const gen& f, const gen& x, StandIns& s, const Deadline& d,
                                      bool everyFactor = false);
std::optional<gen> squareRoots(const gen& f, const gen& x, StandIns& s, const Deadline& d);
std::optional<gen> splitQuadratics(const gen& f, const gen& x, StandIns& s, const Deadline& d,
                                   bool symbolicInPowersOnly = false);
std::optional<gen> binomialRoots(const gen& f, const gen& x, StandIns& s, const Deadline& d);
// sqrt(radicand) with its square factors in x out, as K*Q*sqrt(R) with a
// stand-in K (square_factors.cpp); nothing when it has none, unless
// `evenWithout`: then R is the radicand scaled to 1 at x = 0.
struct SquareFactors {
  gen outside;   // K*Q
  gen radicand;  // R, 1 when nothing is left under the root
};
std::optional<SquareFactors> squareFactorsOut(const gen& radicand, const gen& x, StandIns& s, const Deadline& d,
                                              bool evenWithout = false);

}  // namespace morvanta::engine::integration
