// SPDX-License-Identifier: GPL-3.0-or-later
// Definite integrals, split at the integrand's poles inside the range.
//
// The engine integrates across a pole as if it were not there (1/x over
// -1..1 gives 0, tan(x) over 0..pi gives 0). We look for the points where a
// denominator, a logarithm's argument or a tangent's cosine vanishes inside
// the range, integrate piece by piece, and report divergence as such: oo or
// -oo when every infinite piece agrees, nan when they do not.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "calc/engine/calculus/known_values.hpp"
#include "calc/engine/calculus/region.hpp"
#include "calc/engine/float_policy.hpp"
#include "calc/engine/giac.hpp"
#include "calc/engine/judge/judge.hpp"
#include "calc/engine/own_functions.hpp"
#include "calc/report/failure.hpp"

namespace morvanta::engine {
namespace {

using detail::ctx;
using detail::dependsOn;
using detail::seq;
using detail::G;
using detail::guarded;
using detail::wrap;
using giac::gen;

constexpr int kPoleSearchBudgetMs = 300;
constexpr std::size_t kMaxPieces = 16;
// The engine's second attempt, for positive parameters.
constexpr int kPositiveBudgetMs = 3000;

// Expressions whose zeros in x are candidate poles of g.
void poleFactors(const gen& g, const gen& x, std::vector<gen>& out) {
  if (g.type == giac::_VECT) {
    for (const auto& y : *g._VECTptr) poleFactors(y, x, out);
    return;
  }
  if (g.type != giac::_SYMB || !dependsOn(g, x)) return;
  const giac::unary_function_ptr& op = g._SYMBptr->sommet;
  const gen& f = g._SYMBptr->feuille;
  if (op == *giac::at_inv || op == *giac::at_ln) out.push_back(f);
  if (op == *giac::at_pow && f.type == giac::_VECT && f._VECTptr->size() == 2) {
    gen e = (*f._VECTptr)[1];
    if (giac::is_strictly_positive(giac::operator_minus(0, e, ctx()), ctx())) out.push_back((*f._VECTptr)[0]);
  }
  if (op == *giac::at_tan || op == *giac::at_sec) out.push_back(giac::symbolic(giac::at_cos, f));
  if (op == *giac::at_cot || op == *giac::at_csc) out.push_back(giac::symbolic(giac::at_sin, f));
  poleFactors(f, x, out);
}

bool isRealNumber(const gen& g) {
  return g.type == giac::_INT_ || g.type == giac::_ZINT || g.type == giac::_FRAC || g.type == giac::_REAL ||
         g.type == giac::_DOUBLE_;
}

// Real poles strictly between the bounds, in increasing order.
std::optional<std::vector<gen>> interiorPoles(const gen& f, const gen& x, const gen& a, const gen& b) {
  std::vector<gen> factors;
  poleFactors(f, x, factors);
  std::vector<std::pair<double, gen>> poles;
  for (const auto& u : factors) {
    auto r = detail::withinBudget(kPoleSearchBudgetMs, [&] { return giac::_solve(seq({u, x}), ctx()); });
    if (!r || r->type != giac::_VECT) return std::nullopt;  // cannot tell where the poles are
    for (const auto& p : *r->_VECTptr) {
      gen v = giac::evalf(p, 1, ctx());
      if (!isRealNumber(v)) continue;
      bool inside = giac::is_strictly_greater(p, a, ctx()) && giac::is_strictly_greater(b, p, ctx());
      if (!inside) continue;
      double d = giac::evalf_double(v, 1, ctx())._DOUBLE_val;
      bool seen = false;
      for (const auto& q : poles) seen = seen || q.second == p;
      if (!seen) poles.emplace_back(d, p);
    }
  }
  std::sort(poles.begin(), poles.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
  std::vector<gen> out;
  for (const auto& p : poles) out.push_back(p.second);
  return out;
}

bool boundIsNumber(const gen& g) { return isNumber(wrap(g)); }

gen integrate(const gen& f, const gen& x, const gen& a, const gen& b) {
  gen r = guarded([&] { return giac::_integrate(seq({f, x, a, b}), ctx()); });
  // Where the engine's numerical check of its exact value overflows (exp(x)
  // over 0..1000), it answers with a list of the exact value and the
  // overflowed one; the integral is the exact value. Any other list is not a
  // value of the integral: it stays unevaluated.
  if (r.type == giac::_VECT) {
    const giac::vecteur& v = *r._VECTptr;
    if (v.size() == 2 && v[0].type != giac::_VECT && !giac::is_undef(v[0]) &&
        (giac::is_inf(v[1]) || giac::is_undef(v[1])))
      return v[0];
    return giac::symbolic(giac::at_integrate, seq({f, x, a, b}));
  }
  // The engine knows nothing of our own functions: its undefined value of an
  // integral of one (erfi(x) over 0..1) is no value, and the integral stays
  // unevaluated.
  if (giac::is_undef(r) && detail::holdsOwnFunction(f)) return giac::symbolic(giac::at_integrate, seq({f, x, a, b}));
  return r;
}

}  // namespace

// The definite integral of an expression whose floats are exact numbers.
static Expr integralOfExact(const Expr& f, const Expr& x, const Expr& lower, const Expr& upper) {
  if (!isSymbol(x)) throw EngineError("the variable of integration must be a symbol, not " + print(x));
  const gen &fg = G(f), &xg = G(x), &a = G(lower), &b = G(upper);
  std::optional<std::vector<gen>> poles;
  if (boundIsNumber(a) && boundIsNumber(b) && giac::is_strictly_greater(b, a, ctx()))
    guarded([&] {
      poles = interiorPoles(fg, xg, a, b);
      return gen(0);
    });
  if (!poles || poles->empty() || poles->size() + 1 > kMaxPieces) return simplify(wrap(integrate(fg, xg, a, b)));

  std::vector<gen> cuts{a};
  cuts.insert(cuts.end(), poles->begin(), poles->end());
  cuts.push_back(b);
  gen total = 0;
  int plus = 0, minus = 0;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    gen piece = integrate(fg, xg, cuts[i], cuts[i + 1]);
    if (piece == giac::plus_inf) {
      ++plus;
    } else if (piece == giac::minus_inf) {
      ++minus;
    } else if (giac::is_undef(piece) || giac::is_inf(piece)) {
      return wrap(giac::undef);
    } else if (piece.is_symb_of_sommet(giac::at_integrate)) {
      // One piece unevaluated: the whole integral stays unevaluated.
      return wrap(giac::symbolic(giac::at_integrate, seq({fg, xg, a, b})));
    } else {
      total = giac::operator_plus(total, piece, ctx());
    }
  }
  if (plus && minus) return wrap(giac::undef);
  if (plus) return wrap(giac::plus_inf);
  if (minus) return wrap(giac::minus_inf);
  return simplify(wrap(total));
}

namespace {

// The engine's numerical integration gives 12 or 13 good digits: a value it
// gives as a float is computed again by our own quadrature, or else written
// with the digits it has. Where our quadrature, to fewer digits, disagrees
// with it, it is not written, nor over an infinite range where ours does
// not settle: there the engine gives huge finite numbers for integrals that
// diverge (1.6e+610 for x*cosh(x)**(3/2) over 0,oo). The integral then stays
// unevaluated. Over a finite range the engine finds divergence itself.
Expr floatValue(const detail::Complex& v) {
  Expr re = real(double(v.real()));
  if (std::fabs(double(v.imag())) <= 1e-17 * std::fabs(double(v.real()))) return re;
  return add(re, mul(real(double(v.imag())), *constant("I")));
}

Expr numericToFullPrecision(const Expr& r, const Expr& unevaluated, const gen& f, const gen& x, const gen& a,
                            const gen& b) {
  const gen& g = G(r);
  if (!detail::isFloatNumber(g)) return r;
  if (auto v = detail::preciseIntegral(f, x, a, b)) return floatValue(*v);
  const auto engineValue = detail::pointValue(g, {});
  if (!engineValue || !detail::isFinite(*engineValue)) return unevaluated;
  const auto ours = detail::confirmingIntegral(f, x, a, b);
  if (ours ? std::abs(*ours - *engineValue) > 1e-7L * std::max(1.0L, std::abs(*engineValue))
           : giac::is_inf(a) || giac::is_inf(b))
    return unevaluated;
  // Twelve significant digits, which the engine's value has.
  auto rounded = [](double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.12g", d);
    return std::strtod(buf, nullptr);
  };
  if (g.type == giac::_DOUBLE_) return real(rounded(g._DOUBLE_val));
  return r;
}

// Whether our quadrature gives a value, and the exact value r another one.
// The engine's definite integration takes a function on its branch cut from
// the side opposite to its own exact values at times: acosh(x)**2 over
// -3..-2 came out as the conjugate of the integral.
bool contradictsQuadrature(const gen& r, const gen& f, const gen& x, const gen& a, const gen& b) {
  const auto value = detail::pointValue(r, {});
  if (!value || !detail::isFinite(*value)) return false;
  const auto ours = detail::confirmingIntegral(f, x, a, b);
  return ours && std::abs(*ours - *value) > 1e-7L * std::max(1.0L, std::abs(*value));
}

}  // namespace

static ConditionalResult definiteIntegralOfExact(const Expr& f, const Expr& x, const Expr& lower, const Expr& upper) {
  Expr r = integralOfExact(f, x, lower, upper);
  const gen &fg = G(f), &xg = G(x), &a = G(lower), &b = G(upper);
  auto params = detail::parametersOf(gen(giac::makevecteur(fg, a, b)), xg);
  // Where the engine's own definite integration gives no value, an
  // antiderivative of the search may: F(b) - F(a), written only where our
  // quadrature agrees with it.
  auto fromAntiderivative = [&]() -> std::optional<ConditionalResult> {
    auto v = guarded([&] {
      auto c = detail::integralFromAntiderivative(fg, xg, a, b, params);
      return c ? gen(giac::makevecteur(c->value, giac::string2gen(c->condition, false))) : giac::undef;
    });
    if (giac::is_undef(v)) return std::nullopt;
    return ConditionalResult{simplify(wrap((*v._VECTptr)[0])), *(*v._VECTptr)[1]._STRNGptr};
  };
  if (params.empty()) {
    // A float is the engine's numerical fallback: an exact value is better.
    const Expr unevaluated = wrap(giac::symbolic(giac::at_integrate, seq({fg, xg, a, b})));
    if (detail::hasOp(G(r), *giac::at_integrate) || detail::isFloatNumber(G(r))) {
      if (auto c = fromAntiderivative()) return *c;
    } else if (guarded([&] { return gen(contradictsQuadrature(G(r), fg, xg, a, b)); }) == gen(1)) {
      // Not written: the value of an antiderivative that our quadrature
      // confirms, else the quadrature's own to its digits.
      if (auto c = fromAntiderivative()) return *c;
      if (auto v = detail::preciseIntegral(fg, xg, a, b)) return {floatValue(*v), ""};
      return {unevaluated, ""};
    }
    return {numericToFullPrecision(r, unevaluated, fg, xg, a, b), ""};
  }
  auto v = guarded([&] {
    auto region = detail::integralRegion(fg, xg, a, b, params);
    if (!region) return giac::undef;
    auto c = detail::conditionalValue(
        G(r), fg, *region,
        [&] {
          auto p = detail::withinBudget(kPositiveBudgetMs, [&] { return giac::_integrate(seq({fg, xg, a, b}), ctx()); });
          return p ? *p : giac::undef;
        },
        detail::numericalIntegral(fg, xg, a, b));
    if (!c) {
      // The engine has none: a closed form of a known type, if the integrand has one.
      auto k = detail::withinBudget(kPositiveBudgetMs, [&] {
        auto known = detail::knownIntegral(fg, xg, a, b);
        return known ? *known : giac::undef;
      });
      if (k && !giac::is_undef(*k))
        c = detail::conditionalValue(*k, fg, *region, [] { return giac::undef; }, detail::numericalIntegral(fg, xg, a, b));
    }
    return c ? gen(giac::makevecteur(c->value, giac::string2gen(c->condition, false))) : giac::undef;
  });
  if (giac::is_undef(v)) {
    if (auto c = fromAntiderivative()) return *c;
    return {wrap(giac::symbolic(giac::at_integrate, seq({fg, xg, a, b}))), ""};
  }
  return {simplify(wrap((*v._VECTptr)[0])), *(*v._VECTptr)[1]._STRNGptr};
}

Expr integral(const Expr& f, const Expr& x, const Expr& lower, const Expr& upper, TypedDecimal typed) {
  return detail::withTypedFloats({f, lower, upper}, typed, [&](const detail::TypedFloats& in) {
    return integralOfExact(in.exact(0), x, in.exact(1), in.exact(2));
  });
}

ConditionalResult definiteIntegral(const Expr& f, const Expr& x, const Expr& lower, const Expr& upper,
                                   TypedDecimal typed) {
  return detail::withTypedFloats({f, lower, upper}, typed, [&](const detail::TypedFloats& in) {
    return definiteIntegralOfExact(in.exact(0), x, in.exact(1), in.exact(2));
  });
}

}  // namespace morvanta::engine
