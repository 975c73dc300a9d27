// SPDX-License-Identifier: GPL-3.0-or-later
// Square roots of quadratics and of products: rational functions of x and
// the square root of one quadratic, by the Euler substitutions, whole or in
// partial fractions; and roots whose radicand splits into factors, each
// factor under a root of its own times a constant stand-in.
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

#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {
namespace {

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

// The integrand as a rational function of x and y = sqrt(Q), Q a quadratic
// in x (with `linear`, Q may be linear too: c = 0), with y a stand-in.
struct QuadraticRoot {
  gen B;        // Q as the integrand writes it
  gen c, b, a;  // Q = c*x**2 + b*x + a
  gen y, g;     // the integrand in x and y
};

std::optional<QuadraticRoot> quadraticRoot(const gen& f, const gen& x, const Deadline& d, bool linear = false) {
  std::vector<gen> nodes;
  collect(f, x, [](const gen& g) { return halfPower(g).has_value(); }, nodes);
  if (nodes.empty()) return std::nullopt;
  QuadraticRoot q;
  q.B = halfPower(nodes[0])->base;
  for (const auto& n : nodes)
    if (halfPower(n)->base != q.B) return std::nullopt;
  auto coefs = within(d, 100, [&] {
    gen r = giac::ratnormal(q.B, ctx());
    gen den = giac::_denom(r, ctx());
    if (dependsOn(den, x)) return gen(0);
    gen c = giac::_coeff(seq({giac::_numer(r, ctx()), x}), ctx());
    if (c.type != giac::_VECT) return gen(0);
    giac::vecteur v;
    for (const auto& ci : *c._VECTptr) v.push_back(ci / den);
    return gen(v);
  });
  if (!coefs || coefs->type != giac::_VECT || dependsOn(*coefs, x)) return std::nullopt;
  giac::vecteur c = *coefs->_VECTptr;  // highest degree first
  if (linear && c.size() == 2) c.insert(c.begin(), gen(0));
  if (c.size() != 3) return std::nullopt;
  q.c = c[0];
  q.b = c[1];
  q.a = c[2];
  q.y = standIn();
  q.g = rewrite(f, [&](const gen& n) -> std::optional<gen> {
    auto h = halfPower(n);
    if (!h || h->base != q.B) return std::nullopt;
    return giac::pow(q.y, gen(h->twice), ctx());
  });
  if (!isRational(q.g, x) || !isRational(q.g, q.y)) return std::nullopt;
  return q;
}

std::optional<gen> byEulerSubstitution(const Integrand& p, const Deadline& d) {
  const gen& x = p.x;
  auto q = quadraticRoot(p.f, x, d);
  if (!q) return std::nullopt;
  const gen &a = q->a, &b = q->b, &c = q->c;
  StandIns s;
  auto [sc, cNeedsRoot] = squareRoot(c, s, d);
  gen t = standIn();
  gen X, Y, back;
  std::optional<std::pair<gen, bool>> ra;
  if (cNeedsRoot && !giac::is_zero(a)) {
    StandIns sa;
    ra = squareRoot(a, sa, d);
    if (!ra->second) {
      s = sa;
      X = (gen(2) * ra->first * t - b) / (c - t * t);
      Y = X * t + ra->first;
      back = (giac::symbolic(giac::at_sqrt, q->B) - ra->first) / x;
    }
  }
  if (!ra || ra->second) {
    X = (t * t - a) / (b - gen(2) * sc * t);
    Y = sc * X + t;
    back = giac::symbolic(giac::at_sqrt, q->B) - sc * x;
  }
  auto h = within(d, 200, [&] {
    gen u = giac::subst(q->g, gen(giac::makevecteur(x, q->y)), gen(giac::makevecteur(X, Y)), false, ctx());
    return giac::ratnormal(u * giac::derive(X, t, ctx()), ctx());
  });
  if (!h || dependsOn(*h, x) || dependsOn(*h, q->y) || !isRational(*h, t)) return std::nullopt;
  auto r = antiderivative(*h, t, d, p.depth + 1);
  if (!r) return std::nullopt;
  return within(d, 100, [&] { return s.restore(giac::subst(*r, t, back, false, ctx())); });
}

// The half-integer powers of f in x, and their bases, each once, in the
// order met.
struct HalfPowers {
  std::vector<gen> nodes, bases;
};
HalfPowers halfPowersOf(const gen& f, const gen& x) {
  HalfPowers h;
  collect(f, x, [](const gen& g) { return halfPower(g).has_value(); }, h.nodes);
  for (const auto& n : h.nodes)
    if (std::find(h.bases.begin(), h.bases.end(), halfPower(n)->base) == h.bases.end())
      h.bases.push_back(halfPower(n)->base);
  return h;
}

// Each half-integer power of B among `nodes`, as that power of `root`, a
// form of sqrt(B).
void replaceRoots(const std::vector<gen>& nodes, const gen& B, const gen& root, giac::vecteur& from,
                  giac::vecteur& to) {
  for (const auto& n : nodes) {
    auto h = halfPower(n);
    if (h->base != B) continue;
    from.push_back(n);
    to.push_back(giac::pow(root, gen(h->twice), ctx()));
  }
}

// The integrand with the roots replaced, integrated, and the stand-ins put
// back in the answer.
std::optional<gen> withRootsReplaced(const Integrand& p, const Deadline& d, StandIns& s, const giac::vecteur& from,
                                     const giac::vecteur& to) {
  if (from.empty()) return std::nullopt;
  auto g = within(d, 100, [&] { return evaluated(giac::subst(p.f, from, to, false, ctx())); });
  if (!g) return std::nullopt;
  auto r = antiderivative(*g, p.x, d, p.depth + 1);
  if (!r) return std::nullopt;
  return within(d, 100, [&] { return s.restore(*r); });
}

// A root of a product with a factor that is another root's base,
// (a*x + b*x**3)**(9/2) beside sqrt(x): B**e is K*F**e*(B/F)**e with K
// constant wherever it is defined, and the roots of F combine.
std::optional<gen> bySharedFactorsOfRoots(const Integrand& p, const Deadline& d) {
  const gen& x = p.x;
  const auto [nodes, bases] = halfPowersOf(p.f, x);
  if (bases.size() < 2) return std::nullopt;
  StandIns s;
  giac::vecteur from, to;
  for (const auto& B : bases) {
    auto F = within(d, 100, [&] { return giac::factor(B, false, ctx()); });
    if (!F) return std::nullopt;
    for (const auto& factor : factorsOf(*F)) {
      if (!dependsOn(factor, x) || factor == B) continue;
      std::optional<gen> shared;
      for (const auto& other : bases) {
        if (other == B) continue;
        auto q = within(d, 50, [&] { return giac::ratnormal(other / factor, ctx()); });
        if (q && !dependsOn(*q, x)) shared = other;
      }
      if (!shared) continue;
      auto rest = within(d, 50, [&] { return giac::ratnormal(B / *shared, ctx()); });
      if (!rest) return std::nullopt;
      gen K = standIn();
      s.symbols.push_back(K);
      auto sq = [](const gen& u) { return giac::symbolic(giac::at_sqrt, u); };
      s.meanings.push_back(sq(B) / (sq(*shared) * sq(*rest)));
      replaceRoots(nodes, B, K * sq(*shared) * sq(*rest), from, to);
      break;
    }
  }
  return withRootsReplaced(p, d, s, from, to);
}

// R(x)*y**m with m odd is P(x)/y with P = R*Q**((m + 1)/2), Q quadratic or
// linear: P in partial
// fractions over the roots of its quadratic factors, each term over y
// integrated alone. A term A/((x - r)**k*y) or x**k/y is simple where the
// whole is not.
std::optional<gen> byPartialFractionsOverRoot(const Integrand& p, const Deadline& d) {
  const gen& x = p.x;
  auto q = quadraticRoot(p.f, x, d, true);
  if (!q) return std::nullopt;
  auto P = within(d, 200, [&] {
    gen m = giac::ratnormal(q->y * giac::derive(q->g, q->y, ctx()) / q->g, ctx());
    if (m.type != giac::_INT_ || m.val % 2 == 0) return gen(0);
    gen R = giac::ratnormal(q->g / giac::pow(q->y, m, ctx()), ctx());
    if (dependsOn(R, q->y)) return gen(0);
    return giac::ratnormal(R * giac::pow(q->B, gen((m.val + 1) / 2), ctx()), ctx());
  });
  if (!P || giac::is_zero(*P) || !dependsOn(giac::_denom(*P, ctx()), x)) return std::nullopt;
  StandIns s;
  gen split = *P;
  if (auto g = splitQuadratics(*P, x, s, d)) split = *g;
  // Under the root of a linear Q, partial fractions only where a quadratic
  // factor splits, 1 + x**2 beside (c + d*x)**(3/2) from the tangent: the
  // rest the engine and the linear radicals do whole.
  if (giac::is_zero(q->c) && split == *P) return std::nullopt;
  auto terms = within(d, 200, [&] { return giac::_partfrac(seq({split, x}), ctx()); });
  if (!terms || !terms->is_symb_of_sommet(giac::at_plus)) return std::nullopt;
  gen root = giac::symbolic(giac::at_sqrt, q->B);
  gen total(0);
  for (const auto& term : operands(*terms)) {
    if (d.over()) return std::nullopt;
    auto r = antiderivative(evaluated(term / root), x, d, p.depth + 1);
    if (!r) return std::nullopt;
    total = total + *r;
  }
  return within(d, 100, [&] { return s.restore(total); });
}

// A quadratic with two linear factors, Q = L1*L2: y**m is K**m*L1**(m/2)*
// L2**(m/2) with K = sqrt(Q)/(sqrt(L1)*sqrt(L2)), which is constant wherever
// it is defined (its square is 1), and roots of linear expressions follow.
std::optional<gen> byLinearFactorsOfRoot(const Integrand& p, const Deadline& d) {
  const gen& x = p.x;
  const auto [nodes, bases] = halfPowersOf(p.f, x);
  auto sq = [](const gen& u) { return giac::symbolic(giac::at_sqrt, u); };
  StandIns s;
  giac::vecteur from, to;
  for (const auto& B : bases) {
    auto F = within(d, 100, [&] { return giac::factor(B, false, ctx()); });
    if (!F) return std::nullopt;
    gen constant(1);
    std::vector<gen> linear;
    bool other = false;
    for (const auto& factor : factorsOf(*F)) {
      if (!dependsOn(factor, x))
        constant = constant * factor;
      else if (slope(factor, x))
        linear.push_back(factor);
      else
        other = true;
    }
    if (other || linear.size() != 2 || linear[0] == linear[1]) continue;
    // A factor that is another root's base up to a constant, d + u*x in
    // sqrt(Q)/(d + u*x)**(5/2), is taken as that base, so that the two
    // roots combine; the constants go to the other factor.
    bool firstMatched = false;
    for (std::size_t i = 0; i < 2; ++i)
      for (const auto& other : bases) {
        if (other == B) continue;
        auto q = within(d, 50, [&] { return giac::ratnormal(other / linear[i], ctx()); });
        if (!q || dependsOn(*q, x)) continue;
        constant = constant / *q;
        linear[i] = other;
        if (i == 0) firstMatched = true;
        break;
      }
    // Expanded: the engine integrates sqrt(c*d - c*u*x) where it turns
    // sqrt(-(d + u*x)*c + 2*c*d) into I*sqrt(...) by its rules for reals.
    const gen L1 = firstMatched ? linear[0] : giac::ratnormal(constant * linear[0], ctx());
    const gen L2 = firstMatched ? giac::ratnormal(constant * linear[1], ctx()) : giac::ratnormal(linear[1], ctx());
    gen K = standIn();
    s.symbols.push_back(K);
    s.meanings.push_back(sq(B) / (sq(L1) * sq(L2)));
    replaceRoots(nodes, B, K * sq(L1) * sq(L2), from, to);
  }
  return withRootsReplaced(p, d, s, from, to);
}

}  // namespace

const Rule kEulerSubstitution{"Euler substitution", [](const Integrand& p) { return p.roots == 1; },
                              byEulerSubstitution, 2, [](const Integrand&) { return 250; }};
const Rule kLinearFactorsOfRoot{"linear factors of a root", [](const Integrand& p) { return p.roots > 0 && p.roots < 4; },
                               byLinearFactorsOfRoot, 1};
const Rule kSharedFactorsOfRoots{"shared factors of roots", [](const Integrand& p) { return p.roots > 1 && p.roots < 4; },
                                 bySharedFactorsOfRoots, 1};
const Rule kPartialFractionsOverRoot{"partial fractions over a root",
                                     [](const Integrand& p) { return p.roots == 1; }, byPartialFractionsOverRoot, 1};

}  // namespace morvanta::engine::integration
