// SPDX-License-Identifier: GPL-3.0-or-later
// Definite integrals from an antiderivative: F(b) - F(a), with F from the
// antiderivative search, where the engine's own definite integration gives
// no value.
//
// F(b) - F(a) is the integral only where F is continuous along the whole
// path: an antiderivative whose logarithm or arctangent crosses its branch
// cut inside the range, or that has a pole there, gives a wrong number
// without any sign of it. So the difference is never written on the
// strength of the algebra alone. It is compared with the integral computed
// by our own quadrature, in two pieces split at a point off the middle (a
// pole in the middle of a range cancels itself out in a quadrature whose
// points lie symmetrically around it, and the pieces have no such middle).
// Without parameters that is one comparison; with parameters the
// comparison is made at sample points as for the engine's own values, and
// the value is written with the condition under which every comparison
// agreed.

#include "calc/engine/calculus/region.hpp"
#include "calc/engine/giac.hpp"
#include "calc/engine/judge/judge.hpp"
#include "calc/engine/integration/integral.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;
using C = Complex;

// The time the engine may take for one limit of F at a bound.
constexpr int kLimitBudgetMs = 1500;

bool isValue(const gen& g, const gen& x) {
  // A limit the engine could not take comes back as limit(...), one of an
  // oscillating function as bounded_function(...).
  return !giac::has_inf_or_undef(g) && !dependsOn(g, x) && !hasOp(g, *giac::at_limit) &&
         !hasOp(g, *giac::at_bounded_function) && !hasOp(g, *giac::at_integrate);
}

// F at a bound of the range: at a finite bound F there where that is a
// value, or else its limit from inside the range (`side` 1 from above, -1
// from below); at an infinite bound its limit there.
std::optional<gen> atBound(const gen& F, const gen& x, const gen& bound, int side) {
  if (!giac::is_inf(bound)) {
    auto v = withinBudget(kLimitBudgetMs, [&] { return giac::eval(giac::subst(F, x, bound, false, ctx()), 1, ctx()); });
    if (v && isValue(*v, x)) return v;
  }
  auto l = withinBudget(kLimitBudgetMs, [&] {
    return giac::is_inf(bound) ? giac::_limit(seq({F, x, bound}), ctx())
                               : giac::_limit(seq({F, x, bound, gen(side)}), ctx());
  });
  if (!l || !isValue(*l, x)) return std::nullopt;
  return l;
}

// F(b) - F(a) as limits where needed; undefined where either has no value.
// The one-sided limits come from inside the range: from above at the lower
// bound of an increasing range, from below at it when the range runs down.
gen difference(const gen& F, const gen& x, const gen& a, const gen& b) {
  const int up = giac::is_strictly_greater(a, b, ctx()) ? -1 : 1;
  auto high = atBound(F, x, b, -up);
  if (!high) return giac::undef;
  auto low = atBound(F, x, a, up);
  if (!low) return giac::undef;
  return giac::operator_minus(*high, *low, ctx());
}

// A point of the path between the bounds where the quadrature is split:
// off the middle of a finite range, and off the middle of the finite
// piece that a half-infinite range's quadrature begins with.
gen splitPoint(const gen& a, const gen& b) {
  const bool lowInf = giac::is_inf(a), highInf = giac::is_inf(b);
  if (lowInf && highInf) return gen(21) / gen(55);
  if (highInf) return giac::operator_plus(a, gen(76) / gen(55), ctx());
  if (lowInf) return giac::operator_minus(b, gen(76) / gen(55), ctx());
  return giac::operator_plus(a, giac::operator_times(giac::operator_minus(b, a, ctx()), gen(21) / gen(55), ctx()),
                             ctx());
}

bool agrees(const C& got, const C& want) {
  return std::abs(got - want) <= 1e-8L * (std::abs(got) + std::abs(want)) + 1e-12L;
}

}  // namespace

std::optional<ConditionalValue> integralFromAntiderivative(const gen& f, const gen& x, const gen& a, const gen& b,
                                                           const std::vector<gen>& params) {
  // Bounds in the order of the quadrature's paths, which run from a finite
  // bound towards +oo and from -oo towards a finite bound.
  if (a == b || a == giac::unsigned_inf || b == giac::unsigned_inf) return std::nullopt;
  if (a == giac::plus_inf || b == giac::minus_inf) {
    auto r = integralFromAntiderivative(f, x, b, a, params);
    if (r) r->value = giac::operator_minus(0, r->value, ctx());
    return r;
  }
  Expr found = integralByRule(wrap(f), wrap(x)).value;
  const gen& F = G(found);
  if (hasOp(F, *giac::at_integrate)) return std::nullopt;

  const gen m = splitPoint(a, b);
  NumericalValue first = numericalIntegral(f, x, a, m), second = numericalIntegral(f, x, m, b);
  NumericalValue numerical = [=](const PointValues& at) -> std::optional<C> {
    auto p = first(at);
    if (!p) return std::nullopt;
    auto q = second(at);
    if (!q) return std::nullopt;
    return *p + *q;
  };

  gen value = difference(F, x, a, b);
  if (params.empty()) {
    if (giac::is_undef(value)) return std::nullopt;
    auto want = numerical({});
    auto got = pointValue(value, {});
    if (!want || !got || !agrees(*got, *want)) return std::nullopt;
    return ConditionalValue{value, ""};
  }
  auto region = integralRegion(f, x, a, b, params);
  if (!region) return std::nullopt;
  return conditionalValue(
      value, f, *region, [&] { return difference(F, x, a, b); }, numerical);
}

}  // namespace morvanta::engine::detail
