// SPDX-License-Identifier: GPL-3.0-or-later
// The engine arithmetic, predicates and small tools that every part of the
// solver uses, and the engine's own solver for one unknown.

#include <cmath>

#include "calc/engine/solve/solve.hpp"

namespace morvanta::engine::solving {

gen list(const Gens& v) {
  giac::vecteur w;
  for (const auto& x : v) w.push_back(x);
  return gen(w);
}

gen normal(const gen& g) {
  try {
    return giac::ratnormal(g, ctx());
  } catch (const std::exception&) {
    detail::rethrowIfInterrupted();
    return g;
  }
}

bool hasUndef(const gen& g) {
  if (giac::is_undef(g) || giac::is_inf(g)) return true;
  if (g.type == giac::_SYMB) return hasUndef(g._SYMBptr->feuille);
  if (g.type == giac::_VECT)
    for (const auto& y : *g._VECTptr)
      if (hasUndef(y)) return true;
  return false;
}

// Whether g holds a symbol of the user's (not only constants such as pi).
bool hasUserSymbol(const gen& g) {
  for (const auto& v : giac::lidnt(g))
    if (detail::userName(v)) return true;
  return false;
}

bool usable(const Gens& v) {
  for (const auto& s : v)
    if (detail::hasOp(s, *giac::at_rootof) || hasUndef(s) || containsFloat(s)) return false;
  return true;
}

void appendUnique(Gens& out, const gen& v) {
  for (const auto& o : out)
    if (o == v) return;
  out.push_back(v);
}

// The engine's solver for one unknown, in complex mode, within the budget.
std::optional<Gens> engineSolve(const gen& f, const gen& x) {
  auto r = detail::withinBudget(kEngineSolveBudgetMs, [&] {
    ComplexMode complex;
    return giac::_solve(seq({f, x}), ctx());
  });
  if (!r || r->type != giac::_VECT) return std::nullopt;
  return Gens(r->_VECTptr->begin(), r->_VECTptr->end());
}

bool isRationalNumber(const gen& g) {
  return g.type == giac::_INT_ || g.type == giac::_ZINT || g.type == giac::_FRAC;
}

bool hasRealOnlyPart(const gen& g) { return detail::hasRealOnlyForms(g); }

// The rational number nearest to v with a small denominator, if v is one.
std::optional<gen> smallRational(double v) {
  if (!std::isfinite(v) || std::fabs(v) > 1e6) return std::nullopt;
  long h0 = 0, h1 = 1, k0 = 1, k1 = 0;
  double r = v;
  for (int i = 0; i < 20; ++i) {
    double a = std::floor(r);
    long h = long(a) * h1 + h0, k = long(a) * k1 + k0;
    h0 = h1, h1 = h, k0 = k1, k1 = k;
    if (k1 > 10000) return std::nullopt;
    if (std::fabs(v - double(h1) / double(k1)) <= 1e-12 * (1 + std::fabs(v))) return dvd(gen(h1), gen(k1));
    if (r - a < 1e-15) return std::nullopt;
    r = 1 / (r - a);
  }
  return std::nullopt;
}

// u = a x + b with a and b free of x.
std::optional<std::pair<gen, gen>> linearIn(const gen& u, const gen& x) {
  gen a = normal(giac::derive(u, x, ctx()));
  if (dependsOn(a, x) || giac::is_zero(a, ctx())) return std::nullopt;
  gen b = normal(sub(u, mul(a, x)));
  if (dependsOn(b, x)) return std::nullopt;
  return std::make_pair(a, b);
}

// Coefficients of f as a polynomial in x, highest degree first, or nothing.
std::optional<Gens> coefficients(const gen& f, const gen& x) {
  gen c;
  try {
    c = giac::_coeff(seq({f, x}), ctx());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (c.type != giac::_VECT || c._VECTptr->empty()) return std::nullopt;
  Gens cs(c._VECTptr->begin(), c._VECTptr->end());
  for (const auto& k : cs)
    if (dependsOn(k, x)) return std::nullopt;
  // The engine also answers for non-polynomials; check by rebuilding.
  gen p = 0;
  for (const auto& k : cs) p = add(mul(p, x), k);
  if (!giac::is_zero(normal(sub(p, f)), ctx())) return std::nullopt;
  return cs;
}

// A power whose base and exponent both hold x as the exponential it stands
// for: x**x is exp(x log x).
gen powersAsExponentials(const gen& g, const gen& x) {
  if (g.type == giac::_VECT) {
    giac::vecteur v;
    for (const auto& y : *g._VECTptr) v.push_back(powersAsExponentials(y, x));
    return gen(v, g.subtype);
  }
  if (g.type != giac::_SYMB || !dependsOn(g, x)) return g;
  gen f = powersAsExponentials(g._SYMBptr->feuille, x);
  if (g._SYMBptr->sommet == *giac::at_pow && dependsOn(f[0], x) && dependsOn(f[1], x))
    return sym(giac::at_exp, mul(f[1], sym(giac::at_ln, f[0])));
  return giac::symbolic(g._SYMBptr->sommet, f);
}

}  // namespace morvanta::engine::solving
