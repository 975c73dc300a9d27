// SPDX-License-Identifier: GPL-3.0-or-later
// exp(g) times an algebraic factor R, exp(acot(x))/(a*x**2 + a)**(3/2) or
// exp(-3*I*atan(a*x))/(c + a**2*c*x**2)**(3/2), whose antiderivative is
// exp(g)*Q*P with Q = R/g' and P a polynomial: from (exp(g)*Q*P)' =
// exp(g)*R, P' + (Q'/Q + g')*P = g', a linear system for the coefficients
// of P when Q'/Q and g' are rational.

#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {
namespace {

constexpr int kDegree = 3;

std::optional<gen> byExponentialTimesAlgebraic(const gen& f, const gen& x, const Deadline& d) {
  std::vector<gen> exps;
  collect(
      f, x, [](const gen& g) { return g.is_symb_of_sommet(giac::at_exp); }, exps);
  if (exps.size() != 1) return std::nullopt;
  const gen E = exps.front(), g = argOf(E);
  giac::vecteur unknowns;
  for (int i = 0; i <= kDegree; ++i) unknowns.push_back(standIn());
  auto candidate = within(d, 300, [&]() -> gen {
    gen R = giac::subst(f, E, gen(1), false, ctx());
    if (dependsOn(R, E)) return giac::undef;
    gen dg = giac::ratnormal(giac::derive(g, x, ctx()), ctx());
    if (giac::is_zero(dg) || !isRational(dg, x)) return giac::undef;
    gen Q = giac::ratnormal(R / dg, ctx());
    gen L = giac::ratnormal(logDerivative(Q, x) + dg, ctx());
    if (!isRational(L, x)) return giac::undef;
    gen P(0);
    for (int i = 0; i <= kDegree; ++i) P = P + unknowns[i] * giac::pow(x, gen(i), ctx());
    gen residual = giac::ratnormal(giac::derive(P, x, ctx()) + L * P - dg, ctx());
    gen coefs = giac::_coeff(seq({giac::_numer(residual, ctx()), x}), ctx());
    if (coefs.type != giac::_VECT) return giac::undef;
    for (const auto& c : *coefs._VECTptr)
      if (dependsOn(c, x)) return giac::undef;
    gen solution = giac::_linsolve(seq({coefs, gen(unknowns)}), ctx());
    if (solution.type != giac::_VECT || solution._VECTptr->size() != unknowns.size()) return giac::undef;
    // Unknowns the system leaves free are zero.
    gen Ps = giac::subst(P, unknowns, *solution._VECTptr, false, ctx());
    Ps = giac::subst(Ps, unknowns, giac::vecteur(unknowns.size(), gen(0)), false, ctx());
    Ps = giac::ratnormal(Ps, ctx());
    if (giac::is_zero(Ps)) return giac::undef;
    return E * Q * Ps;
  });
  if (!candidate || !derivativeMatches(*candidate, f, x, d)) return std::nullopt;
  return candidate;
}

}  // namespace

const Rule kExponentialTimesAlgebraic{
    "exponential times an algebraic factor",
    [](const Integrand& p) { return !p.rational && p.partsCandidates && hasOp(p.f, *giac::at_exp); },
    [](const Integrand& p, const Deadline& d) { return byExponentialTimesAlgebraic(p.f, p.x, d); }, 1,
    [](const Integrand&) { return 300; }};

}  // namespace morvanta::engine::integration
