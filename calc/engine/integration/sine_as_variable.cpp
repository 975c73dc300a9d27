// SPDX-License-Identifier: GPL-3.0-or-later
// Roots of expressions in sin(L) alone, beside a rational function of
// sin(L) and cos(L): sqrt(a + a*sin(L))/(c - c*sin(L)), or roots of cos(L)
// alone, (a + a*cos(L))**(5/2)*sec(L)**(15/2). With t = sin(L) the
// integrand becomes algebraic in t, with roots of linear factors that
// combine: dt = k*cos(L) dx, and cos(L) is kappa*sqrt(1 - t**2) with
// kappa = cos(L)/sqrt(1 - sin(L)**2), whose square is 1, so that kappa is
// constant wherever it is defined. The same with t = cos(L), and with
// t = cosh(L) for roots of cosh(L) alone, sinh(L) = kappa*sqrt(t**2 - 1).
//
// Every step is an identity on principal branches: t is sin(L) itself, so
// the roots of polynomials in t go back to roots of the same values, and
// kappa and the constant factors of the roots (constantFactorsOut) are
// stand-ins whose derivatives are zero.

#include <algorithm>

#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {
namespace {

// The bases of the roots in g.
std::vector<gen> rootBases(const gen& g, const gen& x) {
  std::vector<gen> nodes, bases;
  collect(
      g, x, [](const gen& n) { return squareRootOf(n) || (isPower(n) && exponentOf(n).type == giac::_FRAC); },
      nodes);
  for (const auto& n : nodes) {
    gen b = isPower(n) ? baseOf(n) : *squareRootOf(n);
    if (std::find(bases.begin(), bases.end(), b) == bases.end()) bases.push_back(b);
  }
  return bases;
}

// Roots of polynomials in t with their leading coefficient out, as K times
// the root of a monic polynomial, K a stand-in: the engine's factors of
// a - a*t and of 1 - t**2 then meet as the one root sqrt(t - 1).
gen monicRoots(const gen& g, const gen& t, StandIns& s, const Deadline& d) {
  return rewrite(g, [&](const gen& n) -> std::optional<gen> {
    std::optional<gen> e;
    gen b;
    if (auto q = squareRootOf(n)) {
      b = *q;
      e = giac::rdiv(gen(1), gen(2), ctx());
    } else if (isPower(n) && exponentOf(n).type == giac::_FRAC) {
      b = baseOf(n);
      e = exponentOf(n);
    }
    if (!e || !dependsOn(b, t) || !isRational(b, t)) return std::nullopt;
    auto monic = within(d, 50, [&] {
      gen c = giac::_coeff(seq({b, t}), ctx());
      if (c.type != giac::_VECT || c._VECTptr->empty() || dependsOn(c, t)) return giac::undef;
      return giac::ratnormal(b / c._VECTptr->front(), ctx());
    });
    if (!monic) return std::nullopt;
    gen root = giac::symbolic(giac::at_pow, seq({*monic, *e}));
    // Monic already: only written in the one order, 1 + t as t + 1.
    if (giac::is_zero(giac::ratnormal(*monic - b, ctx()))) return *monic == b ? std::optional<gen>() : root;
    return s.standFor(n / root) * root;
  });
}

std::optional<gen> bySineOrCosine(const gen& f, const Integrand& p, const Deadline& d) {
  const bool hyperbolic = p.hyperbolic;
  auto L = commonLinearArgument(f, p.x, hyperbolic, d);
  if (!L) return std::nullopt;
  auto k = slope(*L, p.x);
  if (!k) return std::nullopt;
  auto fn = [&](const giac::unary_function_ptr* const* op) { return giac::symbolic(*op, *L); };
  // S and C stand for the sine and the cosine of L; one of them is t.
  gen S = standIn(), C = standIn();
  const auto [from, to] = asSineAndCosine(*L, hyperbolic, S, C);
  // Powers of S and C merged: sqrt(C)*sqrt(C) is no root; such integrands
  // are the engine's.
  auto g = within(d, 100, [&] {
    return evaluated(mergedPowers(mergedPowers(giac::subst(f, from, to, false, ctx()), S), C));
  });
  if (!g || dependsOn(*g, p.x) || fractionalPowers(*g) == 0) return std::nullopt;
  // t is the function every root is of; the roots of the other one would
  // become roots of roots.
  bool ofS = false, ofC = false;
  for (const gen& v : {S, C})
    for (const auto& b : rootBases(*g, v)) {
      ofS = ofS || dependsOn(b, S);
      ofC = ofC || dependsOn(b, C);
    }
  // Roots of sinh alone are for t = tanh(L) (kTanhAsVariable): with
  // t = sinh(L) they would meet sqrt(1 + t**2) besides.
  if (ofS == ofC || (hyperbolic && ofS)) return std::nullopt;
  const gen t = ofS ? S : C, u = ofS ? C : S;
  const gen one(1);
  // u = kappa*R; dt/dx = k*sign*u.
  gen R2 = hyperbolic ? t * t - one : one - t * t, sign(!hyperbolic && !ofS ? -1 : 1);
  const gen kappa = standIn(), R = giac::symbolic(giac::at_sqrt, R2);
  StandIns s;
  s.symbols.push_back(kappa);
  s.meanings.push_back(u / R);
  auto h = within(d, 200, [&] {
    gen in = evaluated(giac::subst(*g / (sign * *k * u), u, kappa * R, false, ctx()));
    // kappa**2 = 1: the integrand is A + kappa*B, most often one of the
    // two, kept as the product it is.
    gen plus = evaluated(giac::subst(in, kappa, one, false, ctx()));
    gen minus = evaluated(giac::subst(in, kappa, gen(-1), false, ctx()));
    if (giac::is_zero(giac::ratnormal(plus + minus, ctx()))) return kappa * plus;
    if (giac::is_zero(giac::ratnormal(plus - minus, ctx()))) return plus;
    return (plus + minus) / gen(2) + kappa * (plus - minus) / gen(2);
  });
  if (!h || dependsOn(*h, u) || nestedRoots(*h)) return std::nullopt;
  // The roots of products and quotients in t as powers of their factors,
  // which then combine: sqrt(a + a*t)/sqrt(1 - t**2) is K/sqrt(1 - t).
  gen integrand = *h;
  if (auto split = constantFactorsOut(*h, t, s, d, true)) integrand = *split;
  if (auto monic = within(d, 100, [&] { return evaluated(monicRoots(integrand, t, s, d)); })) integrand = *monic;
  for (const auto& b : rootBases(integrand, t))
    if (auto merged = within(d, 50, [&] { return evaluated(mergedPowers(integrand, b)); })) integrand = *merged;
  auto r = antiderivative(integrand, t, d, p.depth + 1);
  if (!r) return std::nullopt;
  return within(d, 100, [&] {
    return giac::subst(s.restore(*r), giac::makevecteur(S, C),
                       giac::makevecteur(fn(hyperbolic ? &giac::at_sinh : &giac::at_sin),
                                         fn(hyperbolic ? &giac::at_cosh : &giac::at_cos)),
                       false, ctx());
  });
}

}  // namespace

// On the integrand as typed too: the engine's rules for real symbols write
// sqrt(a + a*sin(L)) as sqrt(2*a)*abs(cos(L/2 - pi/4)).
const Rule kSineOrCosineAsVariable{"sine or cosine as the variable",
                                   [](const Integrand& p) { return p.roots > 0 && p.trigonometric != p.hyperbolic; },
                                   [](const Integrand& p, const Deadline& d) {
                                     auto r = bySineOrCosine(p.f, p, d);
                                     if (!r && p.typed != p.f && !d.over()) r = bySineOrCosine(p.typed, p, d);
                                     return r;
                                   },
                                   1, [](const Integrand&) { return 600; }};

}  // namespace morvanta::engine::integration
