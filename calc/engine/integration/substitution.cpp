// SPDX-License-Identifier: GPL-3.0-or-later
// Substitutions t = h(x): for a logarithm or inverse function, for a
// function whose derivative divides the integrand, for powers of x or of a
// linear expression.

#include <algorithm>

#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {
namespace {

// Radicands and bases of fractional powers in normal form: after x =
// sin(t)/c, sqrt(d - c*d*sin(t)/c) becomes sqrt(d - d*sin(t)).
gen normalRadicands(const gen& g) {
  return rewrite(g, [](const gen& n) -> std::optional<gen> {
    if (n.is_symb_of_sommet(giac::at_sqrt))
      return giac::symbolic(giac::at_sqrt, giac::ratnormal(argOf(n), ctx()));
    if (isPower(n) && exponentOf(n).type == giac::_FRAC)
      return giac::symbolic(giac::at_pow, seq({giac::ratnormal(baseOf(n), ctx()), exponentOf(n)}));
    return std::nullopt;
  });
}

// Powers of products with an exponential, (exp(t)/a)**r, as exp(r*t)*a**(-r):
// what x = (exp(t)/a)**(1/n) leaves after log(a*x**n) = t.
gen exponentialPowers(const gen& g) {
  return rewrite(g, [](const gen& n) -> std::optional<gen> {
    // Exponentials of a product as one: exp(a)*exp(b)/exp(c) = exp(a + b - c).
    if (n.is_symb_of_sommet(giac::at_prod)) {
      gen e(0), rest(1);
      int found = 0;
      for (const auto& a : operands(n)) {
        if (a.is_symb_of_sommet(giac::at_exp)) {
          e = e + argOf(a);
          ++found;
        } else if (a.is_symb_of_sommet(giac::at_inv) && argOf(a).is_symb_of_sommet(giac::at_exp)) {
          e = e - argOf(argOf(a));
          ++found;
        } else {
          rest = rest * a;
        }
      }
      if (found < 2) return std::nullopt;
      return rest * giac::symbolic(giac::at_exp, giac::ratnormal(e, ctx()));
    }
    if (!isPower(n)) return std::nullopt;
    gen B = baseOf(n), r = exponentOf(n);
    if (B.is_symb_of_sommet(giac::at_exp)) return giac::symbolic(giac::at_exp, r * argOf(B));
    if (!B.is_symb_of_sommet(giac::at_prod)) return std::nullopt;
    gen e(0), rest(1);
    int found = 0;
    for (const auto& a : operands(B)) {
      if (a.is_symb_of_sommet(giac::at_exp)) {
        e = e + argOf(a);
        ++found;
      } else {
        rest = rest * a;
      }
    }
    if (found != 1) return std::nullopt;
    return giac::symbolic(giac::at_exp, r * e) * giac::symbolic(giac::at_pow, seq({rest, r}));
  });
}

// The inverse of a function that can serve as a new variable t = h(x).
std::optional<gen> inverseOf(const gen& h, const gen& t) {
  if (auto ih = inverseHyperbolicInLog(h))
    return giac::symbolic(ih->second ? giac::at_sinh : giac::at_cosh, t);
  if (h.is_symb_of_sommet(giac::at_atan)) return giac::symbolic(giac::at_tan, t);
  if (h.is_symb_of_sommet(giac::at_acot)) return giac::symbolic(giac::at_cot, t);
  if (h.is_symb_of_sommet(giac::at_asin)) return giac::symbolic(giac::at_sin, t);
  if (h.is_symb_of_sommet(giac::at_acos)) return giac::symbolic(giac::at_cos, t);
  if (h.is_symb_of_sommet(giac::at_asinh)) return giac::symbolic(giac::at_sinh, t);
  if (h.is_symb_of_sommet(giac::at_acosh)) return giac::symbolic(giac::at_cosh, t);
  if (h.is_symb_of_sommet(giac::at_atanh)) return giac::symbolic(giac::at_tanh, t);
  if (h.is_symb_of_sommet(giac::at_ln)) return giac::symbolic(giac::at_exp, t);
  if (h.is_symb_of_sommet(giac::at_LambertW) && argOf(h).type != giac::_VECT)
    return t * giac::symbolic(giac::at_exp, t);
  return std::nullopt;
}

// x as a function of the inner argument's value u, for u = c*x + e, c/x or
// c*sqrt(x).
std::optional<gen> solveInner(const gen& inner, const gen& u, const gen& x, const Deadline& d) {
  auto c = within(d, 100, [&] { return giac::ratnormal(giac::derive(inner, x, ctx()), ctx()); });
  if (!c) return std::nullopt;
  if (!dependsOn(*c, x)) {
    gen e = giac::ratnormal(giac::subst(inner, x, gen(0), false, ctx()), ctx());
    return (u - e) / *c;
  }
  // c/x: x*inner is constant.
  gen k = giac::ratnormal(inner * x, ctx());
  if (!dependsOn(k, x)) return k / u;
  // c*sqrt(x): inner**2/x is constant.
  gen q = giac::ratnormal(inner * inner / x, ctx());
  if (!dependsOn(q, x)) return u * u / q;
  // c*x**n, as in log(a*x**n): inner/x**n is constant.
  if (isPower(inner) || inner.is_symb_of_sommet(giac::at_prod)) {
    std::vector<gen> factors =
        inner.is_symb_of_sommet(giac::at_prod) ? operands(inner) : std::vector<gen>{inner};
    for (const auto& p : factors) {
      if (!isPower(p) || baseOf(p) != x || dependsOn(exponentOf(p), x)) continue;
      gen n = exponentOf(p);
      gen c = giac::ratnormal(inner / p, ctx());
      if (!dependsOn(c, x))
        return giac::symbolic(giac::at_pow, seq({u / c, giac::ratnormal(gen(1) / n, ctx())}));
    }
  }
  return std::nullopt;
}

// Substitution t = h(x) for a logarithm, an inverse function or LambertW of a
// simple argument: x = X(t), dx = X'(t) dt, integrate in t, put h(x) back.
std::optional<gen> bySubstitution(const gen& f, const gen& x, const Deadline& d, int depth) {
  std::vector<gen> candidates;
  collect(f, x, isSubstitutionCandidate, candidates);
  for (const auto& h : candidates) {
    if (d.over()) return std::nullopt;
    gen t = standIn();
    auto outer = inverseOf(h, t);
    if (!outer) continue;
    auto ih = inverseHyperbolicInLog(h);
    auto X = solveInner(ih ? ih->first : argOf(h), *outer, x, d);
    if (!X) continue;
    auto g = within(d, 150, [&] {
      gen ft = giac::subst(f, h, t, false, ctx());
      ft = giac::subst(ft, x, *X, false, ctx());
      gen h = exponentialPowers(evaluated(exponentialPowers(ft * giac::derive(*X, t, ctx()))));
      return giac::ratnormal(normalRadicands(h), ctx());
    });
    if (!g || dependsOn(*g, x)) continue;
    auto r = antiderivative(*g, t, d, depth + 1);
    if (!r) continue;
    return giac::subst(*r, t, h, false, ctx());
  }
  return std::nullopt;
}

// Function nodes of x other than the arithmetic ones.
bool isFunctionNode(const gen& g) {
  return g.type == giac::_SYMB && !g.is_symb_of_sommet(giac::at_plus) &&
         !g.is_symb_of_sommet(giac::at_prod) && !g.is_symb_of_sommet(giac::at_neg) &&
         !g.is_symb_of_sommet(giac::at_inv) && !isPower(g);
}

// f = q(h(x))*h'(x) for some function node h: the integral of q in t = h.
// erf(b*x) with exp(-b**2*x**2) beside it, log(c*x**n) with 1/x beside it.
std::optional<gen> byDerivativeDividing(const gen& f, const gen& x, const Deadline& d, int depth) {
  std::vector<gen> candidates;
  collect(f, x, isFunctionNode, candidates);
  for (const auto& h : candidates) {
    if (d.over()) return std::nullopt;
    gen t = standIn();
    auto q = within(d, 150, [&] {
      gen dh = h.is_symb_of_sommet(giac::at_ln) ? logDerivative(argOf(h), x) : giac::derive(h, x, ctx());
      gen r = giac::subst(f / dh, h, t, false, ctx());
      return giac::ratnormal(giac::_texpand(r, ctx()), ctx());
    });
    if (!q || dependsOn(*q, x) || *q == f) continue;
    auto r = antiderivative(*q, t, d, depth + 1);
    if (!r) continue;
    return within(d, 100, [&] { return giac::subst(*r, t, h, false, ctx()); });
  }
  return std::nullopt;
}

// t = L**m for a linear L whose powers make up every occurrence of x:
// 1/(x*(a + b/x**n)) in t = x**n, u**(a + b/(c + d*x)**2)/(c + d*x)**7 in
// t = (c + d*x)**(-2), x**(n/4 - 1)*(...)/(a + c*x**n)**(3/2) in t = x**(n/4).
std::optional<gen> byPowerSubstitution(const gen& f, const gen& x, const Deadline& d, int depth) {
  std::vector<std::pair<gen, gen>> candidates;  // L, m
  // Integer powers only in exponents (exp(b/(c + d*x)**2)): elsewhere they
  // are rational functions' business.
  std::vector<gen> inExponents;
  collect(
      f, x, [](const gen& g) { return g.is_symb_of_sommet(giac::at_exp) || isPower(g); }, inExponents);
  auto inExponent = [&](const gen& node) {
    for (const auto& e : inExponents) {
      const gen& a = e.is_symb_of_sommet(giac::at_exp) ? argOf(e) : exponentOf(e);
      if (dependsOn(a, node)) return true;
    }
    return false;
  };
  // And powers of x under a root: (a + b/x**4)**(3/2) in t = x**4.
  std::vector<gen> radicands;
  collect(
      f, x, [](const gen& g) { return squareRootOf(g) || (isPower(g) && exponentOf(g).type == giac::_FRAC); },
      radicands);
  auto inRadicand = [&](const gen& node) {
    for (const auto& r : radicands)
      if (dependsOn(isPower(r) ? baseOf(r) : *squareRootOf(r), node)) return true;
    return false;
  };
  auto add = [&](const gen& L, const gen& m, const gen& node) {
    if (dependsOn(m, x) || m == gen(1) || m == gen(-1) || giac::is_zero(m) || !slope(L, x)) return;
    if (m.type == giac::_INT_ && L == x && inRadicand(node)) {
      for (const auto& c : candidates)
        if (c.first == L && c.second == m) return;
      candidates.emplace_back(L, m);
      return;
    }
    // Numeric roots of linear expressions are byLinearRatio's.
    if (giac::lidnt(m).empty() && !(m.type == giac::_INT_ && inExponent(node))) return;
    for (const auto& c : candidates)
      if (c.first == L && c.second == m) return;
    candidates.emplace_back(L, m);
  };
  std::vector<gen> nodes;
  collect(
      f, x, [](const gen& g) { return isPower(g) || g.is_symb_of_sommet(giac::at_sqrt); }, nodes);
  for (const auto& g : nodes) {
    if (g.is_symb_of_sommet(giac::at_sqrt)) {
      add(argOf(g), giac::rdiv(gen(1), gen(2), ctx()), g);
      continue;
    }
    gen e = exponentOf(g);
    // x**(n/4 - 1) as x**(n/4): the constant part goes into the t**(...) of dx.
    if (e.is_symb_of_sommet(giac::at_plus)) {
      gen symbolic(0);
      for (const auto& term : operands(e))
        if (!giac::lidnt(term).empty()) symbolic = symbolic + term;
      if (!giac::is_zero(symbolic)) add(baseOf(g), symbolic, g);
    }
    add(baseOf(g), e, g);
    add(baseOf(g), -e, g);
  }
  int tried = 0;
  for (const auto& [L, m] : candidates) {
    if (d.over() || ++tried > 6) return std::nullopt;
    gen t = standIn();
    gen k = *slope(L, x);
    auto g = within(d, 150, [&] {
      gen L0 = giac::subst(L, x, gen(0), false, ctx());
      gen root = giac::symbolic(giac::at_pow, seq({t, giac::ratnormal(gen(1) / m, ctx())}));
      gen X = (root - L0) / k;
      gen h = rewrite(f, [&](const gen& n) -> std::optional<gen> {
        if (!n.is_symb_of_sommet(giac::at_sqrt) && !isPower(n)) return std::nullopt;
        gen inner = n.is_symb_of_sommet(giac::at_sqrt) ? argOf(n) : baseOf(n);
        gen r = n.is_symb_of_sommet(giac::at_sqrt) ? giac::rdiv(gen(1), gen(2), ctx()) : exponentOf(n);
        std::optional<gen> e;  // the exponent of t
        if (inner == L) e = r / m;
        // A root of a power, sqrt(x**n) with x**n now t**k, taken apart:
        // x**(n/2) for x > 0.
        if (inner == t) e = r;
        if (isPower(inner) && baseOf(inner) == t) e = r * exponentOf(inner);
        if (!e) return std::nullopt;
        gen q = giac::ratnormal(*e, ctx());
        if (q.type == giac::_INT_) return giac::pow(t, q, ctx());
        return giac::symbolic(giac::at_pow, seq({t, q}));
      });
      h = giac::subst(h, x, X, false, ctx());
      gen dX = giac::symbolic(giac::at_pow, seq({t, giac::ratnormal(gen(1) / m - gen(1), ctx())})) / (k * m);
      return evaluated(mergedPowers(evaluated(h * dX), t));
    });
    if (!g || dependsOn(*g, x) || hasSymbolicPower(*g, t) || nestedRoots(*g)) continue;
    auto r = antiderivative(*g, t, d, depth + 1);
    if (!r) continue;
    return within(d, 100, [&] {
      return giac::subst(*r, t, giac::symbolic(giac::at_pow, seq({L, m})), false, ctx());
    });
  }
  return std::nullopt;
}

// (c + d*x)**n times a polynomial: with y = c + d*x the integrand expands
// into powers y**(n + k), each integrated at once.
std::optional<gen> byLinearBase(const gen& f, const gen& x, const Deadline& d, int depth) {
  std::vector<gen> powers;
  collect(
      f, x,
      [&](const gen& g) {
        return isPower(g) && !dependsOn(exponentOf(g), x) && !giac::lidnt(exponentOf(g)).empty();
      },
      powers);
  for (const auto& p : powers) {
    gen L = baseOf(p);
    if (L == x) continue;
    auto k = within(d, 50, [&] { return giac::ratnormal(giac::derive(L, x, ctx()), ctx()); });
    if (!k || dependsOn(*k, x) || giac::is_zero(*k)) continue;
    gen y = standIn();
    gen L0 = giac::ratnormal(giac::subst(L, x, gen(0), false, ctx()), ctx());
    auto g = within(d, 150, [&] {
      gen h = giac::subst(f, L, y, false, ctx());
      return giac::subst(h, x, (y - L0) / *k, false, ctx()) / *k;
    });
    if (!g || dependsOn(*g, x)) continue;
    auto r = expandedTermwise(*g, y, d, depth);
    if (!r) continue;
    return within(d, 100, [&] { return giac::subst(*r, y, L, false, ctx()); });
  }
  return std::nullopt;
}

// f = x*G(x**2): the integral of G(t)/2 in t = x**2, where roots of
// quadratics in x are roots of linear expressions in t. By parts on
// asin(c*x) or acosh(1/(c*x)) beside a root of d + u*x**2 the second
// integral often has this form, with two such roots.
std::optional<gen> bySquareOfX(const gen& f, const gen& x, const Deadline& d, int depth) {
  gen t = standIn();
  auto g = within(d, 100, [&] {
    gen even = rewrite(giac::ratnormal(f / x, ctx()), [&](const gen& n) -> std::optional<gen> {
      if (!isPower(n) || baseOf(n) != x || exponentOf(n).type != giac::_INT_ || exponentOf(n).val % 2 != 0)
        return std::nullopt;
      return giac::pow(t, gen(exponentOf(n).val / 2), ctx());
    });
    return evaluated(even / gen(2));
  });
  // An odd power of x left.
  if (!g || dependsOn(*g, x)) return std::nullopt;
  // At the same depth: the integrand in t is no harder than the one in x.
  auto r = antiderivative(*g, t, d, depth);
  if (!r) return std::nullopt;
  return within(d, 100, [&] { return giac::subst(*r, t, giac::pow(x, gen(2), ctx()), false, ctx()); });
}

}  // namespace

const Rule kPowerSubstitutionForSymbolicPowers{
    "power substitution", [](const Integrand& p) { return p.symbolicPower; },
    [](const Integrand& p, const Deadline& d) { return byPowerSubstitution(p.f, p.x, d, p.depth); }, 1,
    [](const Integrand&) { return 300; }};

// Beside a logarithm or inverse function the expanded terms each go by
// parts, which can take the whole budget: parts on the whole come next.
const Rule kLinearBase{"linear base", [](const Integrand& p) { return p.symbolicPower; },
                       [](const Integrand& p, const Deadline& d) { return byLinearBase(p.f, p.x, d, p.depth); }, 1,
                       [](const Integrand& p) { return p.partsCandidates ? 300 : kBudgetMs; }};

const Rule kSubstitution{"inverse substitution", [](const Integrand& p) { return p.partsCandidates; },
                         [](const Integrand& p, const Deadline& d) { return bySubstitution(p.f, p.x, d, p.depth); },
                         4};

const Rule kPowerSubstitution{
    "power substitution", [](const Integrand& p) { return !p.rational; },
    [](const Integrand& p, const Deadline& d) { return byPowerSubstitution(p.f, p.x, d, p.depth); }, 1};

// Before the engine, which spends long on two roots of quadratics and
// answers with forms right only for real symbols of one sign.
const Rule kSquareAsVariable{
    "x**2 as the variable", [](const Integrand& p) { return p.roots >= 2; },
    [](const Integrand& p, const Deadline& d) { return bySquareOfX(p.f, p.x, d, p.depth); }, 3};

const Rule kDerivativeDivides{
    "derivative divides", nullptr,
    [](const Integrand& p, const Deadline& d) { return byDerivativeDividing(p.f, p.x, d, p.depth); }, 1};

}  // namespace morvanta::engine::integration
