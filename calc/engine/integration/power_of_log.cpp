// SPDX-License-Identifier: GPL-3.0-or-later
// A power of x times a function of L = log(c*x**n): f = x**m*G(L), with
// erf, exp or a fractional power of L in G, or a symbolic m. With t = L, dt = n*dx/x exactly
// and W**p = exp(p*L) for W = c*x**n, so
//   F = x**(m + 1)*W**(-(m + 1)/n)*H(L),  H(t) = (1/n)*integral of exp((m + 1)*t/n)*G(t)
// has the derivative x**m*G(L) everywhere: the factor x**(m + 1)*W**(-(m + 1)/n)
// is constant on each region, and unlike x = (exp(t)/c)**(1/n) it is
// right where (x**n)**(1/n) is not x. A factor like (u*x)**m goes with it:
// g*x/G(t) stands for x**(m + 1) times its constant.

#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {
namespace {

// The one logarithm of f whose argument depends on x, if there is one.
std::optional<gen> onlyLogarithm(const gen& f, const gen& x) {
  std::vector<gen> logs;
  collect(
      f, x, [](const gen& g) { return g.is_symb_of_sommet(giac::at_ln); }, logs);
  if (logs.size() != 1) return std::nullopt;
  return logs.front();
}

// Whether t sits inside a function other than the arithmetic ones and
// integer powers: then by parts in the logarithm is no help.
bool insideFunction(const gen& g, const gen& t) {
  std::vector<gen> nodes;
  collect(
      g, t,
      [&](const gen& n) {
        if (n.type != giac::_SYMB) return false;
        if (n.is_symb_of_sommet(giac::at_plus) || n.is_symb_of_sommet(giac::at_prod) ||
            n.is_symb_of_sommet(giac::at_neg) || n.is_symb_of_sommet(giac::at_inv))
          return false;
        if (isPower(n) && exponentOf(n).type == giac::_INT_) return false;
        return true;
      },
      nodes);
  return !nodes.empty();
}

std::optional<gen> byPowerOfLog(const gen& f, const gen& x, const Deadline& d, int depth) {
  auto L = onlyLogarithm(f, x);
  if (!L) return std::nullopt;
  const gen W = argOf(*L);
  gen t = standIn();
  auto setup = within(d, 200, [&]() -> gen {
    // W = c*x**n: x*W'/W is n.
    gen n = giac::ratnormal(x * logDerivative(W, x), ctx());
    if (dependsOn(n, x) || giac::is_zero(n)) return giac::undef;
    gen g = giac::subst(f, *L, t, false, ctx());
    // A polynomial in L goes by parts, into shorter answers, unless the
    // power of x is symbolic.
    if (!dependsOn(g, t) || !(insideFunction(g, t) || hasSymbolicPower(f, x))) return giac::undef;
    // g = x**m*G(t) times a constant: x*g'/g is m.
    gen m = giac::ratnormal(x * logDerivative(g, x), ctx());
    if (dependsOn(m, x) || dependsOn(m, t)) return giac::undef;
    gen G = evaluated(giac::subst(g, x, gen(1), false, ctx()));
    if (dependsOn(G, x) || giac::is_zero(G)) return giac::undef;
    gen k = giac::ratnormal((m + gen(1)) / n, ctx());
    gen integrand = evaluated(giac::symbolic(giac::at_exp, k * t) * G / n);
    return gen(giac::makevecteur(integrand, k, g, G));
  });
  if (!setup) return std::nullopt;
  const giac::vecteur& v = *setup->_VECTptr;
  auto H = antiderivative(v[0], t, d, depth + 1);
  if (!H) return std::nullopt;
  return within(d, 100, [&] {
    gen factor = v[2] * x / v[3] * giac::symbolic(giac::at_pow, seq({W, -v[1]}));
    return giac::subst(factor * *H, t, *L, false, ctx());
  });
}

}  // namespace

const Rule kPowerOfLog{
    "power times a function of a logarithm",
    [](const Integrand& p) { return !p.rational && hasOp(p.f, *giac::at_ln); },
    [](const Integrand& p, const Deadline& d) { return byPowerOfLog(p.f, p.x, d, p.depth); }, 2,
    [](const Integrand&) { return 350; }};

}  // namespace morvanta::engine::integration
