// SPDX-License-Identifier: GPL-3.0-or-later
// Definite integrals and infinite sums whose value holds under a condition
// on the parameters.
//
// The region where the integral or sum converges is derived from the
// integrand or the term (convergence.cpp). The engine's value is then
// compared with the integral or sum computed numerically by our own means
// (tanh-sinh quadrature, partial sums) at points spread over that region:
// near its boundary, far out and between. The region is the condition
// written with the value; where the value does not agree over all of it,
// its part in the right half-plane or with positive parameters may. A value
// that agrees in none of them is not written.

#include <cmath>

#include "calc/engine/calculus/region.hpp"
#include "calc/engine/giac.hpp"
#include "calc/report/failure.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;
using C = Complex;
using R = long double;

// --- the integral by tanh-sinh quadrature ---------------------------------------

// The integral of f over a path from a to b (a straight line between finite
// ends; a ray along the real axis to an infinite end), by tanh-sinh
// quadrature refined until two levels agree; nothing where it does not
// settle (a divergent or badly oscillating integral) or f has no value.
std::optional<C> quadrature(const gen& f, const gen& x, const gen& lower, const gen& upper, PointValues at,
                            R tolerance = 1e-11L, int deepest = 8) {
  const bool lowInf = giac::is_inf(lower), highInf = giac::is_inf(upper);
  std::optional<C> a, b;
  if (!lowInf) a = pointValue(lower, at);
  if (!highInf) b = pointValue(upper, at);
  if ((!lowInf && !a) || (!highInf && !b)) return std::nullopt;
  if (lowInf && highInf && lower == upper) return std::nullopt;
  const bool lowMinus = lowInf && lower == giac::minus_inf;
  at.emplace_back(x, C(0));
  const std::size_t slot = at.size() - 1;
  // u in (-1, 1) mapped onto the path: x(u) and dx/du. c = 1 - |u| is
  // given beside u, computed without cancellation: near an end of the path
  // x is taken from the distance to that end, so that points 1e-100 from a
  // bound are still distinct from it (an integrand like x**(-5/6) has much
  // of its integral there).
  auto map = [&](R u, R c, C& xv, C& dx) {
    const bool right = u > 0;
    const R onePlus = right ? 2 - c : c, oneMinus = right ? c : 2 - c;  // 1 + u, 1 - u
    if (!lowInf && !highInf) {
      xv = right ? *b - (*b - *a) / R(2) * c : *a + (*b - *a) / R(2) * c;
      dx = (*b - *a) / R(2);
    } else if (lowInf && highInf) {
      R s = lowMinus ? 1 : -1;
      R d = onePlus * oneMinus;  // 1 - u**2
      xv = C(s * u / d);
      dx = C(s * (1 + u * u) / (d * d));
    } else if (highInf) {
      xv = *a + C(onePlus / oneMinus);
      dx = C(2 / (oneMinus * oneMinus));
    } else {
      xv = *b - C(oneMinus / onePlus);
      dx = C(2 / (onePlus * onePlus));
    }
  };
  const R halfPi = 1.5707963267948966192313216916397514L;
  std::optional<C> previous;
  C sum(0);
  R h = 1;
  bool failed = false;
  auto add = [&](R t) {
    R s = halfPi * std::sinh(t);
    R u = std::tanh(s);
    R c = std::exp(-std::fabs(s)) / std::cosh(s);  // 1 - |tanh(s)|
    R w = halfPi * std::cosh(t) / (std::cosh(s) * std::cosh(s));
    if (!(c > 0) || w < 1e-300L) return;
    C xv, dx;
    map(u, c, xv, dx);
    at[slot].second = xv;
    auto v = pointValue(f, at);
    if (!v) {
      // Far out in a tail a value may overflow; at an inner point the
      // integrand has a singularity we cannot pass.
      if (c > 1e-12L) failed = true;
      return;
    }
    sum += *v * dx * w;
  };
  // Far enough out that the ends are within 1e-160 of the bounds.
  const R tMax = 5.5L;
  for (R t = -tMax; t <= tMax + 1e-9L; t += h) add(t);
  for (int level = 1; level <= deepest; ++level) {
    h /= 2;
    for (R t = -tMax + h; t < tMax; t += 2 * h) add(t);
    if (failed) return std::nullopt;
    C estimate = sum * h;
    if (!isFinite(estimate)) return std::nullopt;
    if (previous && level >= 4 && std::abs(estimate - *previous) <= tolerance * std::abs(estimate) + 1e-3L * tolerance)
      return estimate;
    previous = estimate;
  }
  return std::nullopt;
}

// --- the sum by partial sums --------------------------------------------------------

// The sum of the terms from lower to upper (upper possibly infinite) by
// partial sums; an infinite one only where the terms fall off fast enough
// to settle within a few thousand terms.
std::optional<C> partialSums(const gen& term, const gen& k, const gen& lower, const gen& upper, PointValues at) {
  auto lo = pointValue(lower, at);
  if (!lo || lo->imag() != 0 || lo->real() != std::floor(lo->real())) return std::nullopt;
  const bool infinite = giac::is_inf(upper);
  long last = 0;
  if (!infinite) {
    auto hi = pointValue(upper, at);
    if (!hi || hi->imag() != 0 || hi->real() != std::floor(hi->real())) return std::nullopt;
    if (hi->real() - lo->real() > 20000) return std::nullopt;
    last = long(hi->real());
  }
  at.emplace_back(k, C(0));
  C sum(0);
  int small = 0;
  // Partial sums after 1000, 2000, 4000 and 8000 terms, for a series whose
  // terms fall off like a power of k.
  std::vector<C> checkpoints;
  for (long n = long(lo->real()), count = 1; infinite || n <= last; ++n, ++count) {
    at.back().second = C(R(n));
    auto v = pointValue(term, at);
    if (!v) return std::nullopt;
    sum += *v;
    if (!infinite) continue;
    small = std::abs(*v) <= 1e-19L * std::abs(sum) ? small + 1 : 0;
    if (small >= 8) return isFinite(sum) ? std::optional<C>(sum) : std::nullopt;
    if (count == 1000 || count == 2000 || count == 4000 || count == 8000) checkpoints.push_back(sum);
    if (count == 8000) break;
  }
  if (!infinite) return isFinite(sum) ? std::optional<C>(sum) : std::nullopt;
  if (checkpoints.size() != 4) return std::nullopt;
  // Richardson's extrapolation in 1/N: each column removes one power.
  std::vector<C> column = checkpoints;
  C before = column.back();
  for (int power = 1; power <= 3; ++power) {
    std::vector<C> next;
    const R f = std::ldexp(R(1), power);
    for (std::size_t i = 0; i + 1 < column.size(); ++i) next.push_back((f * column[i + 1] - column[i]) / (f - 1));
    before = column.back();
    column = next;
  }
  C estimate = column.back();
  if (!isFinite(estimate) || std::abs(estimate - before) > 1e-9L * std::abs(estimate) + 1e-15L) return std::nullopt;
  return estimate;
}

// --- conditions ------------------------------------------------------------------------

enum class Verdict { Agrees, Differs, Undecided };

bool farOut(const PointValues& p) {
  for (const auto& [s, v] : p)
    if (std::abs(v) >= 10) return true;
  return false;
}

// Whether the candidate agrees with the numerical value at points spread
// over the region: near its boundary, far out where it reaches that far,
// and between, until six agree, one of them far out. A point where the numerical value does not settle decides
// nothing; a point where it settles and the candidate has no value, or
// another one, is a difference.
Verdict agreementIn(const gen& candidate, const Region& region, const NumericalValue& numerical) {
  int agreed = 0;
  bool farSeen = false, farAgreed = false;
  for (const auto& p : pointsIn(region)) {
    const bool far = farOut(p);
    farSeen = farSeen || far;
    auto want = numerical(p);
    auto got = pointValue(candidate, p);
    if (!want) continue;
    if (!got || std::abs(*want - *got) > 1e-8L * (std::abs(*want) + std::abs(*got)) + 1e-12L) return Verdict::Differs;
    ++agreed;
    farAgreed = farAgreed || far;
    if (agreed >= 6 && (farAgreed || !farSeen)) break;
  }
  return agreed >= 4 && (farAgreed || !farSeen) ? Verdict::Agrees : Verdict::Undecided;
}

// While alive, the engine takes every parameter for a real number within
// the bounds the region gives real values (see realBounds), or else (or
// when `positiveOnly`) for positive.
class RealParameters {
 public:
  RealParameters(const Region& region, bool positiveOnly) : params_(region.params) {
    auto bounds = realBounds(region);
    if (positiveOnly) bounds.assign(params_.size(), RealBounds{});
    auto relation = [](const giac::unary_function_ptr* op, const gen& p, const gen& v) {
      return giac::symbolic(op, seq({p, v}));
    };
    for (std::size_t i = 0; i < params_.size(); ++i) {
      const gen& p = params_[i];
      if (bounds[i].inModulus && !bounds[i].below && !bounds[i].above) continue;
      if (bounds[i].below || !bounds[i].above)
        (*giac::at_assume)(relation(giac::at_superieur_strict, p, bounds[i].below ? *bounds[i].below : gen(0)), ctx());
      if (bounds[i].above) {
        const auto& op = bounds[i].below ? giac::at_additionally : giac::at_assume;
        (*op)(relation(giac::at_inferieur_strict, p, *bounds[i].above), ctx());
      }
    }
  }
  ~RealParameters() {
    for (const auto& p : params_) {
      try {
        giac::_purge(p, ctx());
      } catch (const std::exception&) {
      }
    }
  }
  RealParameters(const RealParameters&) = delete;
  RealParameters& operator=(const RealParameters&) = delete;

 private:
  std::vector<gen> params_;
};

bool unevaluated(const gen& r) {
  return giac::has_op(r, *giac::at_integrate) || giac::has_op(r, *giac::at_sum) || giac::is_undef(r);
}

// The shortest of the value, its factored form and its simplified form
// that agrees with it (-4/(a**2 + 4*a + 4) as -4/(a + 2)**2).
gen shortestForm(const gen& value) {
  constexpr int kFormBudgetMs = 300;
  gen best = value;
  std::size_t bestSize = print(wrap(value)).size();
  for (const auto& form : {giac::at_factor, giac::at_simplify}) {
    auto c = withinBudget(kFormBudgetMs, [&] { return (*form)(value, ctx()); });
    if (!c || c->type == giac::_STRNG || giac::has_inf_or_undef(*c)) continue;
    const std::size_t size = print(wrap(*c)).size();
    if (size < bestSize && rewritesFaithfully(*c, value)) best = *c, bestSize = size;
  }
  return best;
}

}  // namespace

std::vector<giac::gen> parametersOf(const giac::gen& g, const giac::gen& x) {
  std::vector<gen> out;
  for (const auto& s : freeIdentifiers(g))
    if (s != x && userName(s)) out.push_back(s);
  return out;
}

std::optional<ConditionalValue> conditionalValue(const giac::gen& answer, const giac::gen& question,
                                                 const Region& region,
                                                 const std::function<giac::gen()>& underPositiveParameters,
                                                 const NumericalValue& numerical) {
  // The derived region first; where the value differs there or cannot be
  // decided, the same region with the parameters in the right half-plane,
  // then positive.
  const Region regions[] = {region, withRightHalfPlane(region), withPositiveParameters(region)};
  auto judge = [&](const gen& value) -> std::optional<ConditionalValue> {
    std::vector<gen> forms;
    if (bringsInRealOnlyForms(value, question)) forms = withoutRealOnlyForms(value);
    else forms.push_back(value);
    for (const auto& form : forms) {
      // Judged in its shortest form: the engine's long ones (powers of
      // exp(pi*a) and exp(-pi*a) multiplied out) lose their digits far out.
      const gen c = shortestForm(form);
      for (const auto& r : regions)
        if (agreementIn(c, r, numerical) == Verdict::Agrees) return ConditionalValue{c, regionText(r)};
    }
    return std::nullopt;
  };
  if (!unevaluated(answer))
    if (auto v = judge(answer)) return v;
  // The engine again, for real parameters within the region's bounds, then
  // for positive ones.
  for (bool positiveOnly : {false, true}) {
    gen v;
    {
      RealParameters assumption(region, positiveOnly);
      v = underPositiveParameters();
    }
    if (unevaluated(v) || giac::is_inf(v)) continue;
    if (auto c = judge(v)) return c;
  }
  return std::nullopt;
}

NumericalValue numericalIntegral(const giac::gen& f, const giac::gen& x, const giac::gen& a, const giac::gen& b) {
  return [=](const PointValues& at) { return quadrature(f, x, a, b, at); };
}

std::optional<Complex> preciseIntegral(const giac::gen& f, const giac::gen& x, const giac::gen& a, const giac::gen& b) {
  return quadrature(f, x, a, b, {}, 1e-17L, 11);
}

std::optional<Complex> confirmingIntegral(const giac::gen& f, const giac::gen& x, const giac::gen& a,
                                          const giac::gen& b) {
  constexpr R kTolerance = 1e-9L;
  constexpr int kDeepest = 10;
  if (auto v = quadrature(f, x, a, b, {}, kTolerance, kDeepest)) return v;
  // A branch point of a root or logarithm inside a real range (x**2.5 over
  // -1,1 at 0) spoils the quadrature, which handles such points well at the
  // ends of the path: the range is split there, or in the middle.
  if (giac::is_inf(a) || giac::is_inf(b)) return std::nullopt;
  auto lo = pointValue(a, {}), hi = pointValue(b, {});
  if (!lo || !hi) return std::nullopt;
  gen split = lo->imag() == 0 && hi->imag() == 0 && std::min(lo->real(), hi->real()) < 0 &&
                      std::max(lo->real(), hi->real()) > 0
                  ? gen(0)
                  : giac::eval((a + b) / 2, 1, ctx());
  auto left = quadrature(f, x, a, split, {}, kTolerance, kDeepest);
  auto right = left ? quadrature(f, x, split, b, {}, kTolerance, kDeepest) : std::nullopt;
  if (!left || !right) return std::nullopt;
  return *left + *right;
}

NumericalValue numericalSum(const giac::gen& term, const giac::gen& k, const giac::gen& a, const giac::gen& b) {
  return [=](const PointValues& at) { return partialSums(term, k, a, b, at); };
}

}  // namespace morvanta::engine::detail
