// SPDX-License-Identifier: GPL-3.0-or-later
// Equations solved with LambertW: an unknown both outside and inside an
// exponential, linearly; and LambertW of a number written as its value where
// that is a plain one.

#include <cmath>
#include <complex>
#include <functional>

#include "calc/engine/solve/numeric_roots.hpp"
#include "calc/engine/solve/solve.hpp"

namespace morvanta::engine::solving {
namespace {

// Sums and quotients built without evaluation: the engine's arithmetic tries
// to evaluate LambertW of a float in double precision and fails.
gen symbolicSum(const gen& a, const gen& b) {
  return giac::symbolic(giac::at_plus, gen(giac::makevecteur(a, b), giac::_SEQ__VECT));
}
gen symbolicQuotient(const gen& a, const gen& k) {
  if (giac::is_one(k)) return a;
  return giac::symbolic(giac::at_prod,
                        gen(giac::makevecteur(a, giac::symbolic(giac::at_inv, k)), giac::_SEQ__VECT));
}
gen symbolicNegQuotient(const gen& a, const gen& k) {
  return giac::symbolic(giac::at_neg, symbolicQuotient(a, k));
}

}  // namespace

// A x + B + (C x + D) t = 0 with t = exp(k x + l): LambertW, both real branches.
std::optional<Gens> lambert(const gen& f, const gen& x) {
  // Find the exponential in x.
  std::optional<gen> ex;
  std::function<void(const gen&)> find = [&](const gen& g) {
    if (ex) return;
    if (g.is_symb_of_sommet(giac::at_exp) && dependsOn(g, x)) {
      ex = g;
      return;
    }
    if (g.type == giac::_SYMB) find(g._SYMBptr->feuille);
    if (g.type == giac::_VECT)
      for (const auto& y : *g._VECTptr) find(y);
  };
  find(f);
  if (!ex) return std::nullopt;
  gen arg = ex->_SYMBptr->feuille;
  gen k = normal(giac::derive(arg, x, ctx()));
  if (dependsOn(k, x) || giac::is_zero(k, ctx())) return std::nullopt;
  gen l = normal(sub(arg, mul(k, x)));
  gen t{giac::identificateur("lambert_t_")};
  gen g = normal(subst(f, *ex, t));
  if (dependsOn(subst(g, t, 0), t)) return std::nullopt;
  // g must be bilinear in x and t.
  gen gx = giac::derive(g, x, ctx()), gt = giac::derive(g, t, ctx());
  if (!giac::is_zero(normal(giac::derive(gx, x, ctx())), ctx()) ||
      !giac::is_zero(normal(giac::derive(gt, t, ctx())), ctx()))
    return std::nullopt;
  gen Cc = normal(giac::derive(gt, x, ctx()));
  if (dependsOn(Cc, x) || dependsOn(Cc, t)) return std::nullopt;
  gen A = normal(subst(gx, t, 0));
  gen D = normal(subst(subst(gt, x, 0), t, 0));
  gen B = normal(subst(subst(g, x, 0), t, 0));
  if (dependsOn(A, x) || dependsOn(D, x) || dependsOn(B, x)) return std::nullopt;
  auto W = [&](const gen& z, int branch) {
    if (branch == 0) return sym(giac::at_LambertW, z);
    return sym(giac::at_LambertW, seq({z, gen(branch)}));
  };
  Gens out;
  gen el = call(giac::at_exp, l);
  if (giac::is_zero(Cc, ctx()) && !giac::is_zero(A, ctx())) {
    // A x + B + D e^l e^(k x) = 0  =>  x = -B/A - W(D e^l k e^(-k B/A) / A)/k
    gen ratio = dvd(B, A);
    gen z = normal(
        dvd(mul(mul(D, el), mul(k, call(giac::at_exp, giac::operator_minus(0, mul(k, ratio), ctx())))), A));
    for (int branch : {0, -1})
      out.push_back(symbolicSum(giac::operator_minus(0, ratio, ctx()), symbolicNegQuotient(W(z, branch), k)));
  } else if (giac::is_zero(A, ctx()) && !giac::is_zero(Cc, ctx())) {
    // B + (C x + D) e^l e^(k x) = 0  =>  x = W(-B k e^(k D/C) / (C e^l))/k - D/C
    gen ratio = dvd(D, Cc);
    gen z = normal(
        dvd(mul(giac::operator_minus(0, B, ctx()), mul(k, call(giac::at_exp, mul(k, ratio)))), mul(Cc, el)));
    for (int branch : {0, -1})
      out.push_back(symbolicSum(symbolicQuotient(W(z, branch), k), giac::operator_minus(0, ratio, ctx())));
  } else {
    return std::nullopt;
  }
  return out;
}

// LambertW of a number whose value is a rational w or the logarithm of a
// rational r, written as that value when w e^w (or r log r) is exactly the
// argument: LambertW(log(4)) is log(2), LambertW(2*exp(2)) is 2.
gen lambertValues(const gen& g) {
  if (g.type == giac::_VECT) {
    giac::vecteur v;
    for (const auto& y : *g._VECTptr) v.push_back(lambertValues(y));
    return gen(v, g.subtype);
  }
  if (g.type != giac::_SYMB) return g;
  gen f = lambertValues(g._SYMBptr->feuille);
  gen h = giac::symbolic(g._SYMBptr->sommet, f);
  if (g._SYMBptr->sommet != *giac::at_LambertW) return h;
  gen z = f.type == giac::_VECT && !f._VECTptr->empty() ? f._VECTptr->front() : f;
  if (hasUserSymbol(z) || containsFloat(z)) return h;
  auto w = detail::complexValue(h);
  if (!w || std::fabs(w->imag()) > 1e-12 * (1 + std::abs(*w))) return h;
  try {
    if (auto q = smallRational(w->real()))
      if (giac::is_zero(normal(sub(z, mul(*q, call(giac::at_exp, *q)))), ctx())) return *q;
    if (auto r = smallRational(std::exp(w->real())); r && giac::is_strictly_positive(*r, ctx())) {
      // r log r = z  <=>  exp(den z) = r^num for r = num/den
      gen num = giac::_numer(*r, ctx()), den = giac::_denom(*r, ctx());
      if (giac::is_zero(normal(sub(call(giac::at_exp, mul(den, z)), pw(*r, num))), ctx()))
        return call(giac::at_ln, *r);
    }
  } catch (const std::exception&) {
    detail::rethrowIfInterrupted();
  }
  return h;
}

}  // namespace morvanta::engine::solving
