// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's answers written with the functions of our own where these are
// the answer, by identities that hold for every complex value:
// erf(I*u) = I*erfi(u) (the engine integrates exp(4*x**2) to an erf of
// -2*I*x), and digamma(u) + EulerGamma = harmonic(u - 1) (its sum of
// 1/(k + 1) from 0 to n). Antiderivatives also by identities that hold up to
// a constant on each region where both sides are analytic, which is all an
// antiderivative is: (Ei(u) - Ei(-u))/2 as Shi(u), (Ei(u) + Ei(-u))/2 as
// Chi(u), Ei(-u) as -E1(u).

#include "calc/engine/own_functions.hpp"

#include <algorithm>

namespace morvanta::engine::detail {
namespace {

using giac::gen;

bool holdsImaginaryUnit(const gen& g) {
  return anyPart(g, [](const gen& x) { return x.type == giac::_CPLX; });
}

// Whether g is a negative number, or a product or negation led by one.
bool leadsWithMinus(const gen& g) {
  if (g.is_symb_of_sommet(giac::at_neg)) return true;
  if (g.is_symb_of_sommet(giac::at_prod) && g._SYMBptr->feuille.type == giac::_VECT &&
      !g._SYMBptr->feuille._VECTptr->empty())
    return leadsWithMinus(g._SYMBptr->feuille._VECTptr->front());
  return (g.type == giac::_INT_ || g.type == giac::_ZINT || g.type == giac::_FRAC) &&
         giac::is_strictly_positive(-g, ctx());
}

// erf(u) with u = I*v for a v without I: I*erfi(v).
std::optional<gen> asErfi(const gen& g) {
  if (!g.is_symb_of_sommet(giac::at_erf) || !holdsImaginaryUnit(g._SYMBptr->feuille)) return std::nullopt;
  gen v = giac::ratnormal(giac::rdiv(g._SYMBptr->feuille, giac::cst_i, ctx()), ctx());
  if (holdsImaginaryUnit(v)) return std::nullopt;
  // erfi is odd: erfi(-2*x) as -erfi(2*x).
  gen unit = giac::cst_i;
  if (leadsWithMinus(v)) {
    v = giac::ratnormal(-v, ctx());
    unit = -unit;
  }
  return giac::symbolic(giac::at_prod, seq({unit, ownCall("erfi", {v})}));
}

bool isEulerGamma(const gen& g) {
  return g.type == giac::_IDNT && std::string(g._IDNTptr->id_name) == "euler_gamma";
}

// The argument u of digamma(u) in the engine's forms Psi(u) and Psi(u, 0).
std::optional<gen> digammaArgument(const gen& g) {
  if (!g.is_symb_of_sommet(giac::at_Psi)) return std::nullopt;
  const gen& f = g._SYMBptr->feuille;
  if (f.type != giac::_VECT) return f;
  if (f._VECTptr->size() == 2 && giac::is_exactly_zero((*f._VECTptr)[1])) return (*f._VECTptr)[0];
  return std::nullopt;
}

// A sum holding EulerGamma and digamma(u) with the sum's other terms and
// harmonic(u - 1).
std::optional<gen> asHarmonic(const gen& g) {
  if (!g.is_symb_of_sommet(giac::at_plus) || g._SYMBptr->feuille.type != giac::_VECT) return std::nullopt;
  const giac::vecteur& terms = *g._SYMBptr->feuille._VECTptr;
  auto gamma = std::find_if(terms.begin(), terms.end(), isEulerGamma);
  auto psi = std::find_if(terms.begin(), terms.end(), [](const gen& t) { return digammaArgument(t).has_value(); });
  if (gamma == terms.end() || psi == terms.end()) return std::nullopt;
  giac::vecteur rest;
  for (auto t = terms.begin(); t != terms.end(); ++t)
    if (t != gamma && t != psi) rest.push_back(*t);
  rest.push_back(ownCall("harmonic", {giac::ratnormal(*digammaArgument(*psi) - gen(1), ctx())}));
  if (rest.size() == 1) return rest.front();
  return giac::symbolic(giac::at_plus, gen(rest, giac::_SEQ__VECT));
}

// The argument of Ei(u), and the sign of the term it is.
std::optional<std::pair<gen, int>> eiTerm(const gen& t) {
  if (t.is_symb_of_sommet(giac::at_neg)) {
    auto e = eiTerm(t._SYMBptr->feuille);
    if (e) e->second = -e->second;
    return e;
  }
  if (!t.is_symb_of_sommet(giac::at_Ei) || t._SYMBptr->feuille.type == giac::_VECT) return std::nullopt;
  return std::make_pair(t._SYMBptr->feuille, 1);
}

// A sum holding Ei(u) and ±Ei(-u): 2*Shi(u) or 2*Chi(u) in their place.
std::optional<gen> asHyperbolicIntegrals(const gen& g) {
  if (!g.is_symb_of_sommet(giac::at_plus) || g._SYMBptr->feuille.type != giac::_VECT) return std::nullopt;
  giac::vecteur terms = *g._SYMBptr->feuille._VECTptr;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    auto a = eiTerm(terms[i]);
    if (!a || a->second < 0 || leadsWithMinus(a->first)) continue;
    for (std::size_t j = 0; j < terms.size(); ++j) {
      auto b = eiTerm(terms[j]);
      if (j == i || !b || !giac::is_exactly_zero(giac::ratnormal(a->first + b->first, ctx()))) continue;
      gen pair = gen(2) * ownCall(b->second < 0 ? "Shi" : "Chi", {a->first});
      terms[i] = pair;
      terms.erase(terms.begin() + static_cast<long>(j));
      if (terms.size() == 1) return terms.front();
      return giac::symbolic(giac::at_plus, gen(terms, giac::_SEQ__VECT));
    }
  }
  return std::nullopt;
}

// Ei(-u) as -E1(u).
std::optional<gen> asE1(const gen& g) {
  auto e = eiTerm(g);
  if (!e || e->second < 0 || !leadsWithMinus(e->first)) return std::nullopt;
  return giac::symbolic(giac::at_neg, ownCall("E1", {giac::ratnormal(-e->first, ctx())}));
}

}  // namespace

gen antiderivativeInOwnFunctions(const gen& g) {
  gen r = inOwnFunctions(g);
  bool changed = false;
  // The pairs first, then the single Ei that are left.
  for (auto* form : {&asHyperbolicIntegrals, &asE1})
    r = detail::rewrite(r, [&](const gen& node) -> std::optional<gen> {
      auto f = form(node);
      changed = changed || f.has_value();
      return f;
    });
  return changed ? giac::ratnormal(r, ctx()) : r;
}

gen inOwnFunctions(const gen& g) {
  bool erfi = false, harmonic = false;
  gen r = detail::rewrite(g, [&](const gen& node) -> std::optional<gen> {
    if (auto f = asErfi(node)) {
      erfi = true;
      return f;
    }
    auto f = asHarmonic(node);
    harmonic = harmonic || f.has_value();
    return f;
  });
  // The imaginary units that erfi brings in meet the coefficients.
  if (erfi) return giac::ratnormal(r, ctx());
  return harmonic ? giac::eval(r, 1, ctx()) : g;
}

}  // namespace morvanta::engine::detail
