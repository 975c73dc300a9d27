// SPDX-License-Identifier: GPL-3.0-or-later
// Closed forms of parametric definite integrals and sums that the engine
// leaves unevaluated. Integrals are recognised by the logarithmic
// derivative of the integrand:
//   C*x**p*exp(q*x) over 0,oo          x*f'/f = p + q*x
//     = C*gamma(p + 1)/(-q)**(p + 1)
//   C*exp(-u*x**2 + v*x) over -oo,oo   f'/f = -2*u*x + v
//     = C*sqrt(pi/u)*exp(v**2/(4*u))
// A sum of such terms (cos(b*x) written with exponentials) term by term.
// Sums: C/(k**2 + L**2) from 1 (or 0) to oo
//     = C*(pi*L*cosh(pi*L)/sinh(pi*L) - 1)/(2*L**2)   (plus C/L**2 from 0).
// The values hold where the integral converges; like every value written
// under a condition, they are compared with our own quadrature over the
// derived region before they are written.

#include "calc/engine/calculus/known_values.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;

gen normalized(const gen& g) { return giac::ratnormal(giac::eval(g, 1, ctx()), ctx()); }
gen at(const gen& g, const gen& x, const gen& v) { return normalized(giac::subst(g, x, v, false, ctx())); }

// h as c0 + c1*x with c0, c1 free of x.
std::optional<std::pair<gen, gen>> affine(const gen& h, const gen& x) {
  gen c1 = normalized(giac::derive(h, x, ctx()));
  if (dependsOn(c1, x) || giac::has_inf_or_undef(c1)) return std::nullopt;
  gen c0 = normalized(h - c1 * x);
  if (dependsOn(c0, x) || giac::has_inf_or_undef(c0)) return std::nullopt;
  return std::make_pair(c0, c1);
}

// f'/f of a product of powers and exponentials, factor by factor (the
// engine's normal form does not cancel x**(a - 2)*x against x**(a - 1)).
std::optional<gen> logDerivative(const gen& f, const gen& x) {
  if (!dependsOn(f, x)) return gen(0);
  if (f == x) return gen(1) / x;
  if (f.type != giac::_SYMB) return std::nullopt;
  const auto& op = f._SYMBptr->sommet;
  const gen& a = f._SYMBptr->feuille;
  if (op == *giac::at_prod && a.type == giac::_VECT) {
    gen sum = 0;
    for (const auto& u : *a._VECTptr) {
      auto d = logDerivative(u, x);
      if (!d) return std::nullopt;
      sum = sum + *d;
    }
    return sum;
  }
  if (op == *giac::at_neg) return logDerivative(a, x);
  if (op == *giac::at_inv) {
    auto d = logDerivative(a, x);
    if (!d) return std::nullopt;
    return -*d;
  }
  if (op == *giac::at_exp) return giac::derive(a, x, ctx());
  if (op == *giac::at_pow && a.type == giac::_VECT && a._VECTptr->size() == 2 && !dependsOn((*a._VECTptr)[1], x)) {
    const gen& u = (*a._VECTptr)[0];
    return (*a._VECTptr)[1] * giac::derive(u, x, ctx()) / u;
  }
  return std::nullopt;
}

bool polynomialOfDegreeTwo(const gen& g, const gen& k) {
  gen d3 = normalized(giac::derive(giac::derive(giac::derive(g, k, ctx()), k, ctx()), k, ctx()));
  gen d2 = normalized(giac::derive(giac::derive(g, k, ctx()), k, ctx()));
  return giac::is_zero(d3, ctx()) && !dependsOn(d2, k) && !giac::is_zero(d2, ctx());
}

gen power(const gen& b, const gen& e) { return giac::symbolic(giac::at_pow, seq({b, e})); }

// One term over 0,oo.
std::optional<gen> gammaType(const gen& f, const gen& x) {
  auto d = logDerivative(f, x);
  auto pq = d ? affine(normalized(x * *d), x) : std::nullopt;
  if (!pq) return std::nullopt;
  const auto& [p, q] = *pq;
  if (giac::is_zero(q, ctx())) return std::nullopt;
  // The constant factor: f at x = 1 over exp(q).
  gen c = at(f / giac::exp(q * x, ctx()), x, 1);
  if (dependsOn(c, x) || giac::has_inf_or_undef(c)) return std::nullopt;
  return c * giac::symbolic(giac::at_Gamma, p + 1) / power(normalized(-q), normalized(p + 1));
}

// One term over -oo,oo.
std::optional<gen> gaussianType(const gen& f, const gen& x) {
  auto d = logDerivative(f, x);
  auto vu = d ? affine(normalized(*d), x) : std::nullopt;
  if (!vu) return std::nullopt;
  const gen v = vu->first, u = normalized(-vu->second / 2);
  if (giac::is_zero(u, ctx())) return std::nullopt;
  gen c = at(f / giac::exp(-u * x * x + v * x, ctx()), x, 0);
  if (dependsOn(c, x) || giac::has_inf_or_undef(c)) return std::nullopt;
  return c * giac::sqrt(giac::cst_pi / u, ctx()) * giac::exp(v * v / (4 * u), ctx());
}

}  // namespace

std::optional<gen> knownIntegral(const gen& f, const gen& x, const gen& a, const gen& b) {
  std::optional<gen> (*rule)(const gen&, const gen&) = nullptr;
  if (a == gen(0) && b == giac::plus_inf) rule = gammaType;
  if (a == giac::minus_inf && b == giac::plus_inf) rule = gaussianType;
  if (!rule) return std::nullopt;
  gen g = giac::expand(giac::_trig2exp(f, ctx()), ctx());
  std::vector<gen> terms;
  if (g.is_symb_of_sommet(giac::at_plus) && g._SYMBptr->feuille.type == giac::_VECT)
    terms.assign(g._SYMBptr->feuille._VECTptr->begin(), g._SYMBptr->feuille._VECTptr->end());
  else
    terms.push_back(g);
  gen total = 0;
  for (const auto& t : terms) {
    auto v = rule(t, x);
    if (!v) return std::nullopt;
    total = total + *v;
  }
  return normalized(total);
}

std::optional<gen> knownSum(const gen& term, const gen& k, const gen& a) {
  if (a != gen(0) && a != gen(1)) return std::nullopt;
  // term = C/(k**2 + q): C = term*(k**2 + q) free of k, q = L**2.
  gen inverse = normalized(gen(1) / term);
  if (!polynomialOfDegreeTwo(inverse, k)) return std::nullopt;
  gen lead = at(giac::derive(giac::derive(inverse, k, ctx()), k, ctx()), k, 0) / 2;
  if (!giac::is_zero(at(giac::derive(inverse, k, ctx()), k, 0), ctx())) return std::nullopt;
  gen c = normalized(gen(1) / lead), q = giac::_factor(normalized(at(inverse, k, 0) / lead), ctx());
  if (dependsOn(c, k) || !q.is_symb_of_sommet(giac::at_pow)) return std::nullopt;
  const giac::vecteur& bq = *q._SYMBptr->feuille._VECTptr;
  if (bq.size() != 2 || bq[1] != gen(2)) return std::nullopt;
  const gen L = bq[0], piL = giac::cst_pi * L;
  gen value = (piL * giac::symbolic(giac::at_cosh, piL) / giac::symbolic(giac::at_sinh, piL) - 1) / (2 * L * L);
  if (a == gen(0)) value = value + gen(1) / (L * L);
  return c * value;
}

}  // namespace morvanta::engine::detail
