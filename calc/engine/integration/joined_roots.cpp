// SPDX-License-Identifier: GPL-3.0-or-later
// Roots of two linear factors joined into the root of their product, with
// the constants out: sqrt(d + c*d*x)/sqrt(u - c*u*x) is
// K*(1 + c*x)/sqrt(1 - c**2*x**2), the root that the derivative of
// asin(c*x) has, so that by parts the integrand and the derivative share
// one root.
//
// With N1, N2 the linear factors B1, B2 scaled to 1 at x = 0 (or to slope
// 1 where they vanish there), Q = N1*N2 and T = sqrt(N2):
//   sqrt(B1) = K1*sqrt(Q)/T,  K1 = sqrt(B1)*sqrt(N2)/sqrt(Q),
//   sqrt(B2) = K2*T,          K2 = sqrt(B2)/sqrt(N2),
// exactly, and K1, K2 have the logarithmic derivative zero: constants on
// each region where the roots are continuous. Where every term has even
// powers of T, T**2 is N2 and only sqrt(Q) is left, put in the denominator.

#include <algorithm>

#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {
namespace {

// L scaled to 1 at x = 0, or to the slope 1 where it vanishes there.
gen normalised(const gen& L, const gen& x, const gen& k) {
  gen at0 = giac::ratnormal(giac::subst(L, x, gen(0), false, ctx()), ctx());
  return giac::ratnormal(L / (giac::is_zero(at0) ? k : at0), ctx());
}

std::optional<gen> joinedRoots(const gen& f, const gen& x, StandIns& s, const Deadline& d) {
  std::vector<gen> nodes;
  collect(
      f, x, [](const gen& n) { return halfPower(n).has_value(); }, nodes);
  // Other roots may stay: sqrt(c**2*x**2 + 1) of asinh(c*x) as the engine writes it.
  std::vector<gen> bases;
  for (const auto& n : nodes) {
    gen B = halfPower(n)->base;
    auto k = slope(B, x);
    if (!k || giac::is_zero(*k)) continue;
    if (std::find(bases.begin(), bases.end(), B) == bases.end()) bases.push_back(B);
  }
  if (bases.size() != 2) return std::nullopt;
  const gen B1 = bases[0], B2 = bases[1];
  const gen k1 = *slope(B1, x), k2 = *slope(B2, x);
  gen T = standIn(), W = standIn(), V = standIn();
  auto parts = within(d, 300, [&] {
    gen N1 = normalised(B1, x, k1), N2 = normalised(B2, x, k2);
    // The same factor twice, up to a constant: not two roots.
    if (!dependsOn(giac::ratnormal(N1 / N2, ctx()), x)) return giac::undef;
    gen Q = giac::ratnormal(N1 * N2, ctx());
    auto sq = [](const gen& a) { return giac::symbolic(giac::at_sqrt, a); };
    gen K1 = standIn(), K2 = standIn();
    s.symbols.push_back(K1);
    s.meanings.push_back(sq(B1) * sq(N2) / sq(Q));
    s.symbols.push_back(K2);
    s.meanings.push_back(sq(B2) / sq(N2));
    gen g = rewrite(f, [&](const gen& n) -> std::optional<gen> {
      auto h = halfPower(n);
      // Other roots stay as they are.
      if (!h || (h->base != B1 && h->base != B2)) return std::nullopt;
      gen by = h->base == B1 ? K1 * W / T : K2 * T;
      return giac::pow(by, gen(h->twice), ctx());
    });
    g = giac::ratnormal(g, ctx());
    // Odd powers of T left: the roots do not pair up.
    gen odd = giac::ratnormal(g - giac::subst(g, T, -T, false, ctx()), ctx());
    if (!giac::is_zero(odd)) return giac::undef;
    // With T**2 = N2 and W = Q*V, V = 1/sqrt(Q): the root in the
    // denominator, as in the derivative of asin(c*x), a polynomial above.
    g = giac::subst(g, giac::makevecteur(T, W), giac::makevecteur(sq(N2), Q * V), false, ctx());
    g = giac::ratnormal(evaluated(g), ctx());
    return evaluated(giac::subst(g, V, gen(1) / sq(Q), false, ctx()));
  });
  if (!parts || dependsOn(*parts, T) || dependsOn(*parts, W) || dependsOn(*parts, V)) return std::nullopt;
  return parts;
}

}  // namespace

// At the top, on the integrand as typed: the engine's rules for real
// symbols turn sqrt(d + I*c*d*x) into roots of roots.
const Rule kJoinedRoots{
    "joined roots",
    [](const Integrand& p) { return p.partsCandidates && (p.roots >= 2 || fractionalPowers(p.typed) >= 2); },
    [](const Integrand& p, const Deadline& d) -> std::optional<gen> {
      if (d.over()) return std::nullopt;
      StandIns s;
      auto g = joinedRoots(p.f, p.x, s, d);
      if (!g && p.typed != p.f) g = joinedRoots(p.typed, p.x, s, d);
      if (!g) return std::nullopt;
      // At the same depth: the rewritten integrand has one root
      // fewer, and parts on it get their full share.
      auto r = antiderivative(*g, p.x, d, p.depth);
      if (!r) return std::nullopt;
      return within(d, 100, [&] { return s.restore(*r); });
    },
    // Deeper down, in what parts leave of acosh(c*x), the engine does
    // better with the two roots as they are.
    0, [](const Integrand&) { return 600; }};

// Beside an inverse function, roots with their constant and square factors
// out (squareFactorsOut): sqrt(d - c**2*d*x**2) as K*sqrt(1 - c**2*x**2),
// the root the derivative of asin(c*x) has, before parts.
const Rule kRootsWithoutConstants{
    "roots without constant factors", [](const Integrand& p) { return p.partsCandidates && p.roots > 0; },
    [](const Integrand& p, const Deadline& d) -> std::optional<gen> {
      if (d.over()) return std::nullopt;
      StandIns s;
      auto g = within(d, 300, [&] {
        // The roots under the inverse function stay as they are: the
        // function is held by a symbol meanwhile.
        std::vector<gen> fns;
        collect(p.f, p.x, isPartsCandidate, fns);
        giac::vecteur held, holders;
        for (const auto& h : fns) {
          held.push_back(h);
          holders.push_back(standIn());
        }
        gen f = held.empty() ? p.f : giac::subst(p.f, held, holders, false, ctx());
        gen rewritten = rewrite(f, [&](const gen& n) -> std::optional<gen> {
          auto h = halfPower(n);
          if (!h || !dependsOn(h->base, p.x)) return std::nullopt;
          auto r = squareFactorsOut(h->base, p.x, s, d);
          if (!r) return std::nullopt;
          gen root =
              r->radicand == gen(1) ? r->outside : r->outside * giac::symbolic(giac::at_sqrt, r->radicand);
          return giac::pow(root, gen(h->twice), ctx());
        });
        if (!held.empty()) rewritten = giac::subst(rewritten, holders, held, false, ctx());
        return evaluated(rewritten);
      });
      if (!g || s.symbols.empty() || *g == p.f) return std::nullopt;
      auto r = antiderivative(*g, p.x, d, p.depth);
      if (!r) return std::nullopt;
      return within(d, 100, [&] { return s.restore(*r); });
    },
    0, [](const Integrand&) { return 500; }};

}  // namespace morvanta::engine::integration
