// SPDX-License-Identifier: GPL-3.0-or-later
// Cubics and quartics in radicals: Cardano's formula and Ferrari's method,
// for numeric and symbolic coefficients alike.

#include "calc/engine/solve/solve.hpp"

namespace morvanta::engine::solving {
namespace {

// Radical expressions are built as trees, without the engine's evaluation:
// its arithmetic on roots of complex numbers rewrites them in polar form
// under real-variable rules and then evaluates them wrongly. Cardano's and
// Ferrari's formulas hold for any choice of each root, as long as one root
// is used consistently, so the principal branches of the printed trees do.
// Square roots of rational numbers are safe with the engine's arithmetic;
// other roots are not.
bool hasRoot(const gen& g) {
  return detail::anyPart(g, [](const gen& y) {
    if (y.is_symb_of_sommet(giac::at_sqrt)) return !isRationalNumber(y._SYMBptr->feuille);
    if (!y.is_symb_of_sommet(giac::at_pow) || y._SYMBptr->feuille[1].type != giac::_FRAC) return false;
    const gen& e = y._SYMBptr->feuille[1];
    return !(isRationalNumber(y._SYMBptr->feuille[0]) && e._FRACptr->den == gen(2));
  });
}
gen rAdd(const gen& a, const gen& b) {
  if (!hasRoot(a) && !hasRoot(b)) return normal(add(a, b));
  if (giac::is_zero(a, ctx())) return b;
  if (giac::is_zero(b, ctx())) return a;
  return giac::symbolic(giac::at_plus, seq({a, b}));
}
gen rNeg(const gen& a) {
  if (!hasRoot(a)) return normal(giac::operator_minus(0, a, ctx()));
  return giac::symbolic(giac::at_neg, a);
}
gen rMul(const gen& a, const gen& b) {
  if (!hasRoot(a) && !hasRoot(b)) return normal(mul(a, b));
  if (giac::is_zero(a, ctx()) || giac::is_zero(b, ctx())) return 0;
  if (giac::is_one(a)) return b;
  if (giac::is_one(b)) return a;
  if (giac::is_minus_one(a)) return rNeg(b);
  return giac::symbolic(giac::at_prod, seq({a, b}));
}
gen rDiv(const gen& a, const gen& b) {
  if (!hasRoot(a) && !hasRoot(b)) return normal(dvd(a, b));
  if (giac::is_one(b)) return a;
  return rMul(a, giac::symbolic(giac::at_inv, b));
}
// The n-th root: the engine's for rational numbers (sqrt(-12) as 2*I*sqrt(3)),
// an unevaluated power otherwise (the engine writes sqrt(a**2) as abs(a)).
gen rRoot(const gen& z, int n) {
  gen e = dvd(gen(1), gen(n));
  if (giac::lidnt(z).empty() && !hasRoot(z) && (z.type == giac::_INT_ || z.type == giac::_ZINT || z.type == giac::_FRAC))
    return pw(z, e);
  return giac::symbolic(giac::at_pow, seq({z, e}));
}
gen sqrtOf(const gen& z) { return rRoot(z, 2); }

// Roots of a x^3 + b x^2 + c x + d by Cardano's formula.
Gens cardano(const gen& a, const gen& b, const gen& c, const gen& d) {
  gen d0 = normal(sub(mul(b, b), mul(3, mul(a, c))));
  gen d1 = normal(add(sub(mul(2, pw(b, 3)), mul(9, mul(a, mul(b, c)))), mul(27, mul(mul(a, a), d))));
  Gens out;
  gen C;
  if (giac::is_zero(d0, ctx())) {
    // C^3 = d1 (the other choice of the square root would give 0).
    if (giac::is_zero(d1, ctx())) return {normal(dvd(giac::operator_minus(0, b, ctx()), mul(3, a)))};
    C = rRoot(d1, 3);
  } else {
    gen disc = normal(sub(mul(d1, d1), mul(4, pw(d0, 3))));
    C = rRoot(rDiv(rAdd(d1, sqrtOf(disc)), 2), 3);  // not 0, as d0 is not
  }
  // The three cube roots of unity.
  gen half = dvd(mul(giac::cst_i, pw(3, dvd(gen(1), gen(2)))), 2);
  for (const gen& w : {gen(1), add(dvd(gen(-1), 2), half), sub(dvd(gen(-1), 2), half)}) {
    gen Ck = rMul(w, C);
    out.push_back(rDiv(rNeg(rAdd(rAdd(b, Ck), rDiv(d0, Ck))), mul(3, a)));
  }
  return out;
}

// Roots of a x^4 + b x^3 + c x^2 + d x + e by Ferrari's method.
Gens ferrari(const gen& a, const gen& b, const gen& c, const gen& d, const gen& e) {
  gen p = normal(dvd(sub(mul(8, mul(a, c)), mul(3, mul(b, b))), mul(8, mul(a, a))));
  gen q =
      normal(dvd(add(sub(pw(b, 3), mul(4, mul(a, mul(b, c)))), mul(8, mul(mul(a, a), d))), mul(8, pw(a, 3))));
  gen r = normal(
      dvd(add(add(sub(mul(256, mul(pw(a, 3), e)), mul(3, pw(b, 4))), mul(-64, mul(mul(a, a), mul(b, d)))),
              mul(16, mul(a, mul(mul(b, b), c)))),
          mul(256, pw(a, 4))));
  gen shift = normal(dvd(giac::operator_minus(0, b, ctx()), mul(4, a)));
  Gens t;
  if (giac::is_zero(q, ctx())) {
    // Biquadratic: t^2 = (-p ± sqrt(p^2 - 4r))/2.
    gen s = sqrtOf(normal(sub(mul(p, p), mul(4, r))));
    for (const gen& u : {rDiv(rAdd(rNeg(p), s), 2), rDiv(rAdd(rNeg(p), rNeg(s)), 2)}) {
      gen v = sqrtOf(u);
      t.push_back(v);
      t.push_back(rNeg(v));
    }
  } else {
    // A root m of the resolvent 8m^3 + 8p m^2 + (2p^2 - 8r) m - q^2, which is
    // not 0 since q is not.
    Gens ms = cardano(8, mul(8, p), normal(sub(mul(2, mul(p, p)), mul(8, r))),
                      normal(giac::operator_minus(0, mul(q, q), ctx())));
    gen m = ms.front();
    gen s2m = sqrtOf(rMul(2, m));
    for (int s : {1, -1}) {
      gen inner = rNeg(rAdd(rAdd(mul(2, p), rMul(2, m)), rDiv(mul(s, mul(2, q)), s2m)));
      gen root = sqrtOf(inner);
      for (int u : {1, -1}) t.push_back(rDiv(rAdd(rMul(s, s2m), rMul(u, root)), 2));
    }
  }
  Gens out;
  for (const auto& v : t) out.push_back(rAdd(v, shift));
  return out;
}

}  // namespace

// Radicals for a cubic or quartic, its coefficients numbers or symbols.
std::optional<Gens> radicals(const gen& f, const gen& x) {
  auto cs = coefficients(normal(f), x);
  if (!cs) return std::nullopt;
  for (const auto& k : *cs)
    if (containsFloat(k)) return std::nullopt;
  Gens out;
  if (cs->size() == 4)
    out = cardano((*cs)[0], (*cs)[1], (*cs)[2], (*cs)[3]);
  else if (cs->size() == 5)
    out = ferrari((*cs)[0], (*cs)[1], (*cs)[2], (*cs)[3], (*cs)[4]);
  else
    return std::nullopt;
  return out;
}

}  // namespace morvanta::engine::solving
