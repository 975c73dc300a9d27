// SPDX-License-Identifier: GPL-3.0-or-later
// Rational functions of x and the square root of one quadratic in x.
//
// With Q = c*x**2 + b*x + a and y = sqrt(Q), one of two new variables makes
// the integrand rational:
//   t = y - s*x, with s**2 = c: x = (t**2 - a)/(b - 2*s*t), y = s*x + t;
//   t = (y - r)/x, with r**2 = a: x = (2*r*t - b)/(c - t**2), y = x*t + r.
// Both follow from y**2 = Q alone, so they hold on the principal branch of
// the root whatever the constants are, and whichever square root s or r is:
// the one without a root of its own is taken where there is one (s = u for
// c = u**2, s = i*u for c = -u**2).

#include <algorithm>

#include "calc/integration/rules.hpp"

namespace morvanta::engine::integration {
namespace {

// The half-integer powers of f: sqrt(Q) and Q**(m/2), the engine's
// sqrt(Q)**(-1) among them.
struct HalfPower {
  gen node, base;
  int twice;  // twice the exponent
};

std::optional<HalfPower> halfPower(const gen& g) {
  if (g.is_symb_of_sommet(giac::at_sqrt)) return HalfPower{g, argOf(g), 1};
  if (!isPower(g) || exponentOf(g).type != giac::_FRAC) return std::nullopt;
  const giac::fraction& e = *exponentOf(g)._FRACptr;
  if (e.num.type != giac::_INT_ || e.den != gen(2)) return std::nullopt;
  return HalfPower{g, baseOf(g), e.num.val};
}

// A square root of the constant k: s with s**2 = k, made of k's square
// factors, i for a negative sign, and a stand-in for the root of the rest;
// whether it needed a stand-in.
std::pair<gen, bool> squareRoot(const gen& k, StandIns& s, const Deadline& d) {
  auto F = within(d, 100, [&] { return giac::factor(k, false, ctx()); });
  gen out(1), rest(1);
  for (const auto& q : factorsOf(F ? *F : k)) {
    gen base = q, e(1);
    if (isPower(q) && exponentOf(q).type == giac::_INT_) {
      base = baseOf(q);
      e = exponentOf(q);
    }
    if (base.type == giac::_INT_ || base.type == giac::_ZINT || base.type == giac::_FRAC) {
      gen n = giac::pow(base, e, ctx());
      if (giac::is_strictly_positive(-n, ctx())) {
        out = out * giac::cst_i;
        n = -n;
      }
      gen root = giac::sqrt(n, ctx());
      if (root.type == giac::_INT_ || root.type == giac::_ZINT || root.type == giac::_FRAC)
        out = out * root;
      else
        rest = rest * n;
      continue;
    }
    if (e.type != giac::_INT_) {
      rest = rest * q;
      continue;
    }
    out = out * giac::pow(base, gen(e.val / 2), ctx());
    if (e.val % 2 != 0) rest = rest * base;
  }
  if (rest == gen(1)) return {out, false};
  gen t = standIn();
  s.symbols.push_back(t);
  s.meanings.push_back(giac::symbolic(giac::at_sqrt, rest));
  return {out * t, true};
}

std::optional<gen> byEulerSubstitution(const Integrand& p, const Deadline& d) {
  const gen& x = p.x;
  std::vector<gen> nodes;
  collect(p.f, x, [](const gen& g) { return halfPower(g).has_value(); }, nodes);
  if (nodes.empty()) return std::nullopt;
  const gen B = halfPower(nodes[0])->base;
  for (const auto& n : nodes)
    if (halfPower(n)->base != B) return std::nullopt;
  // Q as a quadratic polynomial in x: its coefficients c, b, a.
  auto coefs = within(d, 100, [&] {
    gen r = giac::ratnormal(B, ctx());
    gen den = giac::_denom(r, ctx());
    if (dependsOn(den, x)) return gen(0);
    gen c = giac::_coeff(seq({giac::_numer(r, ctx()), x}), ctx());
    if (c.type != giac::_VECT) return gen(0);
    giac::vecteur v;
    for (const auto& ci : *c._VECTptr) v.push_back(ci / den);
    return gen(v);
  });
  if (!coefs || coefs->type != giac::_VECT || coefs->_VECTptr->size() != 3) return std::nullopt;
  const gen c = (*coefs->_VECTptr)[0], b = (*coefs->_VECTptr)[1], a = (*coefs->_VECTptr)[2];
  if (dependsOn(gen(*coefs->_VECTptr), x)) return std::nullopt;
  // The integrand as a function of x and y = sqrt(Q): rational in both.
  gen y = standIn();
  gen g = rewrite(p.f, [&](const gen& n) -> std::optional<gen> {
    auto h = halfPower(n);
    if (!h || h->base != B) return std::nullopt;
    return giac::pow(y, gen(h->twice), ctx());
  });
  if (!isRational(g, x) || !isRational(g, y)) return std::nullopt;

  StandIns s;
  auto [sc, cNeedsRoot] = squareRoot(c, s, d);
  gen t = standIn();
  gen X, Y, back;
  const bool second = cNeedsRoot && !giac::is_zero(a);
  std::optional<std::pair<gen, bool>> ra;
  if (second) {
    StandIns sa;
    ra = squareRoot(a, sa, d);
    if (!ra->second) {
      s = sa;
      X = (gen(2) * ra->first * t - b) / (c - t * t);
      Y = X * t + ra->first;
      back = (giac::symbolic(giac::at_sqrt, B) - ra->first) / x;
    }
  }
  if (!ra || ra->second) {
    X = (t * t - a) / (b - gen(2) * sc * t);
    Y = sc * X + t;
    back = giac::symbolic(giac::at_sqrt, B) - sc * x;
  }
  auto h = within(d, 200, [&] {
    gen u = giac::subst(g, gen(giac::makevecteur(x, y)), gen(giac::makevecteur(X, Y)), false, ctx());
    return giac::ratnormal(u * giac::derive(X, t, ctx()), ctx());
  });
  if (!h || dependsOn(*h, x) || dependsOn(*h, y) || !isRational(*h, t)) return std::nullopt;
  auto r = antiderivative(*h, t, d, p.depth + 1);
  if (!r) return std::nullopt;
  return within(d, 100, [&] { return s.restore(giac::subst(*r, t, back, false, ctx())); });
}

}  // namespace

const Rule kEulerSubstitution{"Euler substitution", [](const Integrand& p) { return p.roots == 1; },
                              byEulerSubstitution, 2};

}  // namespace morvanta::engine::integration
