// SPDX-License-Identifier: GPL-3.0-or-later
// The antiderivative search: the rules in the order they are tried, and the
// recursion through them.
//
// An antiderivative is looked for by each rule in turn, within one time
// budget, and each one found is differentiated back and compared with the
// integrand at random points before it is returned. What does not check, or
// is not found in time, comes back as the unevaluated integral: an
// unevaluated integral is an honest answer, a wrong antiderivative is not.

#include "calc/engine/float_policy.hpp"
#include "calc/engine/integration/integral.hpp"
#include "calc/engine/integration/rules.hpp"
#include "calc/engine/tidy/tidy.hpp"
#include "calc/engine/own_functions.hpp"

namespace morvanta::engine {
namespace integration {
namespace {

// Printed answers longer than this are a last resort: the reader takes at
// most 10000 characters, and nobody reads them anyway.
constexpr std::size_t kLongAnswer = 4000;
// Candidate antiderivatives with more nodes than this are not even checked.
constexpr long kMostNodes = 20000;
// The deepest level of the recursion.
constexpr int kDeepest = 4;

// The rules in the order they are tried. Those that answer surely and fast
// for the integrands their guards let through come first, the engine on the
// integrand as written in the middle, the rewritings that search last.
const Rule* const kRules[] = {
    &kFrozenConstantsFirst,
    // atan(tan(a + b*x)) and the like, which the engine takes for a + b*x.
    &kLocallyLinear,
    // Rewritings that make a logarithm or inverse function an easy case for
    // the rules after them: sinh(a + b*log(W)) as powers of W; roots of two
    // linear factors as the one root the derivative of asin(c*x) has;
    // exp(atan(x))*R as exp(atan(x))*R*(1 + x**2)*P(x); roots without their
    // constant factors; x**m*G(log(c*x**n)) with t = log(c*x**n).
    &kHyperbolicOfLogAsPowers,
    &kJoinedRoots,
    &kExponentialTimesAlgebraic,
    &kRootsWithoutConstants,
    &kPowerOfLog,
    // Symbolic powers, (c + d*x)**n or (w*x)**m: the engine expands such
    // products into very long answers, or none in time.
    &kPowerSubstitutionForSymbolicPowers,
    &kLinearBase,
    &kConstantFactorsExpanded,
    &kExpandedForSymbolicPowers,
    // Fractional powers of trigonometric and hyperbolic functions.
    &kReductionFormula,
    &kConstantFactorsForRoots,
    &kSquareRoots,
    &kSineOrCosineAsVariable,
    &kTangent,
    &kTangentAsVariable,
    &kLinearFractionOfLog,
    &kParts,
    &kSquareAsVariable,
    &kTwoLinearRoots,
    &kEngine,
    &kSubstitution,
    &kExponentialFactor,
    &kPartsOnPowers,
    &kPartsOnPower,
    // Roots of quadratics: their rules see quickly whether they apply.
    &kLinearFactorsOfRoot,
    &kSharedFactorsOfRoots,
    &kPartialFractionsOverRoot,
    &kEulerSubstitution,
    &kPowerSubstitution,
    &kExponentialSubstitution,
    &kDerivativeDivides,
    // Before the symmetry of sinh and cosh, which spends all that is left on
    // roots of sums in them.
    &kTanhAsVariable,
    &kLinearRatio,
    &kTrigonometricSymmetry,
    &kMultipleAngles,
    &kHyperbolicSymmetry,
    &kSplitQuadratics,
    &kBinomialRoots,
    // Simple fractions in sin(L), sinh(L), x**2 or x - h over roots the
    // engine does not write itself.
    &kInnerPartialFractions,
    &kPartsOnLinearFactor,
    // The engine on other forms of the integrand.
    &kInverseHyperbolicAsLog,
    &kHyperbolicAsExp,
    &kTrigonometricAsExp,
    &kTangentAsSineOverCosine,
    &kLinearised,
    &kHalfAngleTangent,
    &kPartialFractions,
    &kFrozenConstants,
    &kConstantFactors,
    &kSplitQuadraticsLate,
    &kExpandedTermwise,
    &kTermwise,
};

struct Found {
  gen value;
  const char* rule;
};

// The first checked answer of the rules in their order. `question` is what
// the answer is checked against: the integrand as typed at the top, whose
// evaluated form f the engine may have rewritten by its rules for real
// symbols; f itself deeper down.
std::optional<Found> search(const gen& f, const gen& x, const Deadline& d, int depth, const gen& question) {
  if (!dependsOn(f, x)) return Found{f * x, "constant"};
  if (depth > kDeepest || d.over()) return std::nullopt;
  Integrand p = Integrand::of(f, x, depth);
  p.typed = question;
  // An answer too long to read back is kept only until a shorter one is found.
  std::optional<Found> tooLong;
  for (const Rule* rule : kRules) {
    if (depth > rule->maxDepth || (rule->guard && !rule->guard(p))) continue;
    auto r = rule->budgetMs ? rule->apply(p, Deadline(d, rule->budgetMs(p))) : rule->apply(p, d);
    // rootof(...) has no written form that reads back.
    if (!r || d.over() || !fewNodes(*r, kMostNodes) || hasOp(*r, *giac::at_rootof)) continue;
    auto ok = accepted(*r, f, x, d, question, depth == 0);
    if (!ok) continue;
    if (depth == 0 && size(*ok) > kLongAnswer) {
      if (!tooLong || size(*ok) < size(tooLong->value)) tooLong = Found{*ok, rule->name};
      continue;
    }
    return Found{*ok, rule->name};
  }
  return tooLong;
}

}  // namespace

Integrand Integrand::of(const gen& f, const gen& x, int depth) {
  Integrand p;
  p.f = f;
  p.x = x;
  p.depth = depth;
  p.typed = f;
  p.rational = isRational(f, x);
  p.trigonometric = hasTrig(f);
  p.hyperbolic = hasHyperbolic(f);
  std::vector<gen> candidates;
  collect(f, x, isSubstitutionCandidate, candidates);
  p.partsCandidates = !candidates.empty();
  p.symbolicPower = hasSymbolicPower(f, x);
  p.roots = fractionalPowers(f);
  return p;
}

std::optional<gen> antiderivative(const gen& f, const gen& x, const Deadline& d, int depth) {
  auto r = search(f, x, d, depth, f);
  if (!r) return std::nullopt;
  return r->value;
}

}  // namespace integration

RuleAnswer integralByRule(const Expr& f, const Expr& x) {
  using namespace integration;
  using detail::G;
  using detail::wrap;
  if (!isSymbol(x)) throw EngineError("the variable of integration must be a symbol, not " + print(x));
  resetStandIns();
  // acosh and asinh kept as they are while the search runs: the engine would
  // otherwise write them as logarithms, log(z + sqrt(z**2 - 1)), which equal
  // acosh(z) only where Re(z) > 0, and no answer in that form checks against
  // the integrand as typed. Only here: elsewhere the engine takes the kept
  // functions for real (im(acosh(-2)) gives 0), and every answer of the
  // search is checked by our own values.
  struct KeptInverseHyperbolics {
    bool before = giac::keep_acosh_asinh(ctx());
    KeptInverseHyperbolics() { giac::keep_acosh_asinh(true, ctx()); }
    ~KeptInverseHyperbolics() { giac::keep_acosh_asinh(before, ctx()); }
  } kept;
  Deadline d;
  gen integrand = G(f);
  gen exact = integrand;
  // The typed floats as exact numbers, not yet evaluated: what the answer
  // is checked against.
  gen exactParts = detail::exactNumbersAsTyped(integrand);
  if (auto e = within(d, 100, [&] { return giac::eval(exactParts, 1, ctx()); })) exact = *e;
  // Checked against the exact form: it differs from the written one by
  // less than the check's tolerance.
  auto r = search(exact, G(x), d, 0, exactParts);
  // What the search returns has passed the check by our own values, made
  // without the engine's rules for real symbols (check.cpp).
  if (r) {
    // A stand-in left over would print as a name nobody declared.
    bool clean = true;
    for (const auto& v : giac::lidnt(r->value))
      if (isStandIn(v)) clean = false;
    // Written with our own functions where they are the answer.
    if (clean)
      return {wrap(tidy::tidiedAntiderivative(detail::antiderivativeInOwnFunctions(r->value), exactParts, G(x))),
              r->rule};
  }
  return {wrap(giac::symbolic(giac::at_integrate, seq({integrand, G(x)}))), "", d.over()};
}

bool sameTree(const Expr& a, const Expr& b) { return detail::G(a) == detail::G(b); }

bool checksAsAntiderivative(const Expr& F, const Expr& f, const Expr& x) {
  return detail::antiderivativeVerdict(detail::G(F), detail::exactNumbersAsTyped(detail::G(f)), detail::G(x)) ==
         detail::CheckVerdict::Holds;
}

Expr unevaluatedIntegral(const Expr& f, const Expr& x) {
  return detail::wrap(giac::symbolic(giac::at_integrate, detail::seq({detail::G(f), detail::G(x)})));
}

Expr integral(const Expr& f, const Expr& x, TypedDecimal typed) {
  return detail::withTypedFloats({f}, typed, [&](const detail::TypedFloats& in) { return integralByRule(in.exact(0), x).value; });
}

}  // namespace morvanta::engine
