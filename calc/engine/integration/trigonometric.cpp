// SPDX-License-Identifier: GPL-3.0-or-later
// Trigonometric and hyperbolic integrands: substitutions by symmetry, the
// tangent for fractional powers, reduction formulas.

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {

std::pair<giac::vecteur, giac::vecteur> asSineAndCosine(const gen& L, bool hyperbolic, const gen& S, const gen& C) {
  auto fn = [&](const giac::unary_function_ptr* const* op) { return giac::symbolic(*op, L); };
  if (hyperbolic)
    return {giac::makevecteur(fn(&giac::at_sinh), fn(&giac::at_cosh), fn(&giac::at_tanh)),
            giac::makevecteur(S, C, S / C)};
  return {giac::makevecteur(fn(&giac::at_sin), fn(&giac::at_cos), fn(&giac::at_tan), fn(&giac::at_cot),
                            fn(&giac::at_sec), fn(&giac::at_csc)),
          giac::makevecteur(S, C, S / C, C / S, gen(1) / C, gen(1) / S)};
}

// The argument shared by every trigonometric (or hyperbolic) function in f
// that depends on x, if there is one and it is linear in x.
std::optional<gen> commonLinearArgument(const gen& f, const gen& x, bool hyperbolic, const Deadline& d) {
  std::vector<gen> nodes;
  collect(
      f, x,
      [hyperbolic](const gen& g) {
        return hyperbolic ? (g.is_symb_of_sommet(giac::at_sinh) || g.is_symb_of_sommet(giac::at_cosh) ||
                             g.is_symb_of_sommet(giac::at_tanh))
                          : (g.is_symb_of_sommet(giac::at_sin) || g.is_symb_of_sommet(giac::at_cos) ||
                             g.is_symb_of_sommet(giac::at_tan) || g.is_symb_of_sommet(giac::at_cot) ||
                             g.is_symb_of_sommet(giac::at_sec) || g.is_symb_of_sommet(giac::at_csc));
      },
      nodes);
  if (nodes.empty()) return std::nullopt;
  gen L = argOf(nodes.front());
  for (const auto& n : nodes)
    if (argOf(n) != L) return std::nullopt;
  auto k = within(d, 50, [&] { return giac::derive(L, x, ctx()); });
  if (!k || dependsOn(*k, x) || giac::is_zero(*k)) return std::nullopt;
  return L;
}

namespace {

// A rational function of sin and cos (or sinh and cosh) of one linear
// argument L, integrated with the substitution its symmetry calls for:
// odd in the sine t = cos L, odd in the cosine t = sin L, even in both
// t = tan L, otherwise t = tan(L/2); for hyperbolic functions the same with
// t = exp(L) last. The result in t goes back to x.
std::optional<gen> bySymmetry(const gen& f, const gen& x, bool hyperbolic, const Deadline& d, int depth) {
  auto L = commonLinearArgument(f, x, hyperbolic, d);
  if (!L) return std::nullopt;
  gen S = standIn(), C = standIn(), t = standIn();
  auto fn = [&](const giac::unary_function_ptr* const* op) { return giac::symbolic(*op, *L); };
  const auto [from, to] = asSineAndCosine(*L, hyperbolic, S, C);
  auto g = within(d, 100, [&] { return giac::subst(f, from, to, false, ctx()); });
  if (!g || dependsOn(*g, x)) return std::nullopt;
  auto parity = [&](const gen& s, const gen& c) {
    return within(d, 100, [&] {
      return giac::ratnormal(giac::subst(*g, giac::makevecteur(S, C), giac::makevecteur(s, c), false, ctx()),
                             ctx());
    });
  };
  auto n = within(d, 100, [&] { return giac::ratnormal(*g, ctx()); });
  if (!n) return std::nullopt;
  auto gNeg = [&](const gen& s, const gen& c) -> int {  // 1 odd, 2 even, 0 neither
    auto h = parity(s, c);
    if (!h) return 0;
    auto sum = within(d, 100, [&] { return giac::ratnormal(*h + *n, ctx()); });
    if (sum && giac::is_zero(*sum)) return 1;
    auto difference = within(d, 100, [&] { return giac::ratnormal(*h - *n, ctx()); });
    if (difference && giac::is_zero(*difference)) return 2;
    return 0;
  };
  gen k = giac::derive(*L, x, ctx());
  auto sq = [](const gen& a) { return giac::symbolic(giac::at_sqrt, a); };
  gen one(1), two(2);
  int kind = gNeg(-S, C) == 1 ? 0 : gNeg(S, -C) == 1 ? 1 : gNeg(-S, -C) == 2 ? 2 : 3;
  gen back;
  auto substituted = [&]() -> gen {
    gen h;
    if (kind == 0) {
      // dt = -k*S dx (hyperbolic: +k*S dx); S**2 = 1 - t**2 (t**2 - 1).
      gen s = hyperbolic ? sq(t * t - one) : sq(one - t * t);
      h = giac::subst(*g / S, giac::makevecteur(S, C), giac::makevecteur(s, t), false, ctx()) /
          (hyperbolic ? k : -k);
      back = fn(hyperbolic ? &giac::at_cosh : &giac::at_cos);
    } else if (kind == 1) {
      // dt = k*C dx; C**2 = 1 - t**2 (1 + t**2).
      gen c = hyperbolic ? sq(one + t * t) : sq(one - t * t);
      h = giac::subst(*g / C, giac::makevecteur(C, S), giac::makevecteur(c, t), false, ctx()) / k;
      back = fn(hyperbolic ? &giac::at_sinh : &giac::at_sin);
    } else if (kind == 2) {
      // t = tan L: dt = k*(1 + t**2) dx (tanh: k*(1 - t**2)).
      gen w = hyperbolic ? one - t * t : one + t * t;
      h = giac::subst(*g, giac::makevecteur(S, C), giac::makevecteur(t / sq(w), one / sq(w)), false, ctx()) /
          (k * w);
      back = fn(hyperbolic ? &giac::at_tanh : &giac::at_tan);
    } else if (hyperbolic) {
      // t = exp(L): dt = k*t dx.
      h = giac::subst(*g, giac::makevecteur(S, C),
                      giac::makevecteur((t - one / t) / two, (t + one / t) / two), false, ctx()) /
          (k * t);
      back = giac::symbolic(giac::at_exp, *L);
    } else {
      // t = tan(L/2): dt = k*(1 + t**2)/2 dx.
      gen w = one + t * t;
      h = giac::subst(*g, giac::makevecteur(S, C), giac::makevecteur(two * t / w, (one - t * t) / w), false,
                      ctx()) *
          two / (k * w);
      back = giac::symbolic(giac::at_tan, *L / two);
    }
    return giac::ratnormal(h, ctx());
  };
  auto hn = within(d, 200, substituted);
  if (!hn || dependsOn(*hn, x) || dependsOn(*hn, S) || dependsOn(*hn, C)) return std::nullopt;
  auto r = antiderivative(*hn, t, d, depth + 1);
  if (!r) return std::nullopt;
  return within(d, 100, [&] { return giac::subst(*r, t, back, false, ctx()); });
}

// Powers of sin(L), cos(L) and tan(L), fractional ones included, with
// t = tan(L): sin**p*cos**q = t**p*(1 + t**2)**(-(p + q)/2), dx = dt/(k*(1 + t**2)).
// Back in x, t**r goes in as sin(L)**r*cos(L)**(-r), which keeps the
// roots' branches as the integrand has them.
std::optional<gen> byTangent(const gen& f, const gen& x, const Deadline& d, int depth) {
  auto L = commonLinearArgument(f, x, false, d);
  if (!L || fractionalPowers(f) == 0) return std::nullopt;
  gen t = standIn();
  gen k = giac::derive(*L, x, ctx());
  gen w = gen(1) + t * t;
  auto power = [](const gen& b, const gen& e) { return giac::symbolic(giac::at_pow, seq({b, e})); };
  auto g = within(d, 150, [&] {
    gen S = giac::symbolic(giac::at_sin, *L), C = giac::symbolic(giac::at_cos, *L),
        T = giac::symbolic(giac::at_tan, *L);
    // Powers of sin and cos one by one: sin**e = t**e*(1 + t**2)**(-e/2).
    gen sigma = standIn(), gamma = standIn();
    gen h = giac::subst(f, giac::makevecteur(S, C, T), giac::makevecteur(sigma, gamma, sigma / gamma), false,
                        ctx());
    // sin**a*cos**b, through products, quotients, powers and roots, as the
    // exponents (a, b).
    std::function<std::optional<std::pair<gen, gen>>(const gen&)> monomial =
        [&](const gen& n) -> std::optional<std::pair<gen, gen>> {
      if (n == sigma) return std::make_pair(gen(1), gen(0));
      if (n == gamma) return std::make_pair(gen(0), gen(1));
      std::optional<std::pair<gen, gen>> m;
      gen e(1);
      if (n.is_symb_of_sommet(giac::at_inv)) {
        m = monomial(argOf(n));
        e = gen(-1);
      } else if (auto q = squareRootOf(n)) {
        m = monomial(*q);
        e = giac::rdiv(gen(1), gen(2), ctx());
      } else if (isPower(n) && giac::lidnt(exponentOf(n)).empty()) {
        m = monomial(baseOf(n));
        e = exponentOf(n);
      } else if (n.is_symb_of_sommet(giac::at_prod)) {
        std::pair<gen, gen> sum(gen(0), gen(0));
        for (const auto& a : operands(n)) {
          auto ma = monomial(a);
          if (!ma) return std::nullopt;
          sum = std::make_pair(sum.first + ma->first, sum.second + ma->second);
        }
        return sum;
      }
      if (!m) return std::nullopt;
      return std::make_pair(m->first * e, m->second * e);
    };
    // Each outermost monomial as a power of t times a power of w.
    h = rewriteOutermost(h, [&](const gen& n) -> std::optional<gen> {
      auto m = monomial(n);
      if (!m) return std::nullopt;
      gen a = giac::ratnormal(m->first, ctx()), b = giac::ratnormal(m->second, ctx());
      return power(t, a) * power(w, giac::ratnormal(-(a + b) / gen(2), ctx()));
    });
    h = evaluated(h / (k * w));
    h = evaluated(mergedPowers(mergedPowers(h, w), t));
    return giac::ratnormal(h, ctx());
  });
  if (!g || dependsOn(*g, x)) return std::nullopt;
  // No roots of complex expressions in t (sqrt(1 - I*t)): they are no
  // better than they were in x.
  std::vector<gen> roots;
  collect(
      *g, t,
      [](const gen& n) { return squareRootOf(n) || (isPower(n) && exponentOf(n).type == giac::_FRAC); },
      roots);
  for (const auto& n : roots) {
    gen b = isPower(n) ? baseOf(n) : *squareRootOf(n);
    if (giac::has_i(b)) return std::nullopt;
  }
  auto r = antiderivative(*g, t, d, depth + 1);
  // Logarithms and arctangents of roots of t do not keep their branches
  // apart from t's when t goes back to sin(L)/cos(L): only powers do.
  if (!r) return std::nullopt;
  std::vector<gen> rootsOfT;
  collect(
      *r, t,
      [&](const gen& n) {
        auto q = squareRootOf(n);
        return (q && *q == t) || (isPower(n) && baseOf(n) == t && exponentOf(n).type == giac::_FRAC);
      },
      rootsOfT);
  if (!rootsOfT.empty() && containsAny(*r, {&giac::at_ln, &giac::at_atan})) return std::nullopt;
  return within(d, 150, [&] {
    gen S = giac::symbolic(giac::at_sin, *L), C = giac::symbolic(giac::at_cos, *L);
    gen back = rewrite(*r, [&](const gen& n) -> std::optional<gen> {
      if (isPower(n) && baseOf(n) == t) return power(S, exponentOf(n)) * power(C, -exponentOf(n));
      if (auto q = squareRootOf(n); q && *q == t) {
        gen half = giac::rdiv(gen(1), gen(2), ctx());
        return power(S, half) * power(C, -half);
      }
      return std::nullopt;
    });
    return giac::subst(back, t, S / C, false, ctx());
  });
}

// Sums of fractional powers of one cosh(L), sinh(L), cos(L) or sin(L), times
// 1 or x, none elementary alone but the sum: cosh**(3/2) - cosh**(-1/2)/3 is
// the derivative of (2/3)*sinh*cosh**(1/2). With S the companion function,
// d/dx(S*C**p) = L'*(alpha*(p + 1)*C**(p + 1) + beta*p*C**(p - 1)), so the
// coefficients k_p of G = sum k_p*S*C**p follow from the highest power of
// the integrand down, and the lowest must then agree. With a factor x,
// by parts: x*G minus the integral of G.
std::optional<gen> byReductionFormula(const gen& f, const gen& x, const Deadline& d, int depth) {
  std::vector<gen> fns;
  collect(f, x, isCircularOrHyperbolic, fns);
  if (fns.size() != 1 || fns[0].is_symb_of_sommet(giac::at_tan) || fns[0].is_symb_of_sommet(giac::at_tanh))
    return std::nullopt;
  const gen C = fns[0], L = argOf(C);
  auto k = slope(L, x);
  if (!k) return std::nullopt;
  gen S, alpha(1), beta(1);
  if (C.is_symb_of_sommet(giac::at_cosh)) {
    S = giac::symbolic(giac::at_sinh, L);
    beta = gen(-1);
  } else if (C.is_symb_of_sommet(giac::at_sinh)) {
    S = giac::symbolic(giac::at_cosh, L);
  } else if (C.is_symb_of_sommet(giac::at_cos)) {
    S = giac::symbolic(giac::at_sin, L);
    beta = gen(-1);
  } else {
    S = giac::symbolic(giac::at_cos, L);
    alpha = gen(-1);
  }
  // C**e through products, quotients, powers and roots, as Y**e.
  gen Y = standIn();
  std::function<std::optional<gen>(const gen&)> exponent = [&](const gen& n) -> std::optional<gen> {
    if (n == C) return gen(1);
    if (n.is_symb_of_sommet(giac::at_inv)) {
      auto e = exponent(argOf(n));
      return e ? std::optional<gen>(-*e) : std::nullopt;
    }
    if (auto q = squareRootOf(n)) {
      auto e = exponent(*q);
      return e ? std::optional<gen>(*e / gen(2)) : std::nullopt;
    }
    if (isPower(n) && giac::lidnt(exponentOf(n)).empty()) {
      auto e = exponent(baseOf(n));
      return e ? std::optional<gen>(*e * exponentOf(n)) : std::nullopt;
    }
    return std::nullopt;
  };
  auto asPowersOfY = [&](const gen& n) -> std::optional<gen> {
    auto e = exponent(n);
    if (!e) return std::nullopt;
    return giac::symbolic(giac::at_pow, seq({Y, giac::ratnormal(*e, ctx())}));
  };
  auto expanded = within(d, 150, [&] { return giac::expand(rewriteOutermost(f, asPowersOfY), ctx()); });
  if (!expanded || dependsOn(*expanded, C)) return std::nullopt;
  std::vector<gen> terms =
      expanded->is_symb_of_sommet(giac::at_plus) ? operands(*expanded) : std::vector<gen>{*expanded};
  // exponent -> coefficients of 1 and of x
  std::vector<std::pair<gen, std::pair<gen, gen>>> coefs;
  for (const auto& term : terms) {
    gen e(0), rest(1);
    // The factors, through nested products and negations.
    std::vector<gen> factors;
    std::function<void(const gen&)> flatten = [&](const gen& n) {
      if (n.is_symb_of_sommet(giac::at_prod)) {
        for (const auto& a : operands(n)) flatten(a);
      } else if (n.is_symb_of_sommet(giac::at_neg)) {
        factors.push_back(gen(-1));
        flatten(argOf(n));
      } else if (n.is_symb_of_sommet(giac::at_inv) && argOf(n).is_symb_of_sommet(giac::at_prod)) {
        for (const auto& a : operands(argOf(n))) flatten(giac::symbolic(giac::at_inv, a));
      } else {
        factors.push_back(n);
      }
    };
    flatten(term);
    for (const auto& a : factors) {
      // a as Y**s, through inverses, roots and numerical powers.
      auto [b, s] = asPowerOf(a, Y, [](const gen& k) { return giac::lidnt(k).empty(); });
      if (b == Y) {
        e = e + s;
      } else {
        rest = rest * a;
      }
    }
    if (dependsOn(rest, Y)) return std::nullopt;
    e = giac::ratnormal(e, ctx());
    if (e.type != giac::_FRAC) return std::nullopt;
    auto parts = within(d, 50, [&] {
      gen c1 = giac::ratnormal(giac::derive(rest, x, ctx()), ctx());
      gen c0 = giac::ratnormal(giac::subst(rest, x, gen(0), false, ctx()), ctx());
      return gen(giac::makevecteur(c0, c1));
    });
    if (!parts) return std::nullopt;
    gen c0 = (*parts->_VECTptr)[0], c1 = (*parts->_VECTptr)[1];
    if (dependsOn(c1, x)) return std::nullopt;
    bool merged = false;
    for (auto& c : coefs)
      if (giac::is_zero(giac::ratnormal(c.first - e, ctx()))) {
        c.second.first = c.second.first + c0;
        c.second.second = c.second.second + c1;
        merged = true;
      }
    if (!merged) coefs.push_back({e, {c0, c1}});
  }
  if (coefs.size() < 2) return std::nullopt;
  auto value = [](const gen& q) { return double(q._FRACptr->num.val) / double(q._FRACptr->den.val); };
  for (const auto& c : coefs)
    if (c.first._FRACptr->num.type != giac::_INT_ || c.first._FRACptr->den.type != giac::_INT_)
      return std::nullopt;
  std::sort(coefs.begin(), coefs.end(),
            [&](const auto& a, const auto& b) { return value(a.first) > value(b.first); });
  double top = value(coefs.front().first), bottom = value(coefs.back().first);
  double steps = (top - bottom) / 2;
  if (steps != std::floor(steps) || steps > 8) return std::nullopt;
  // G for one set of coefficients, or nothing if the lowest power disagrees.
  auto solve = [&](bool ofX) -> std::optional<gen> {
    auto a = [&](const gen& q) -> gen {
      for (const auto& c : coefs)
        if (giac::is_zero(giac::ratnormal(c.first - q, ctx()))) return ofX ? c.second.second : c.second.first;
      return gen(0);
    };
    std::map<int, gen> kp;  // index i: p = top - 1 - 2*i
    gen E = coefs.front().first;
    gen G(0);
    gen above(0);  // k at q + 1
    for (int i = 0; i < int(steps); ++i) {
      gen q = E - gen(2 * i);
      gen kq = giac::ratnormal((a(q) / *k - beta * (q + gen(1)) * above) / (alpha * q), ctx());
      G = G + kq * S * giac::symbolic(giac::at_pow, seq({C, giac::ratnormal(q - gen(1), ctx())}));
      above = kq;
    }
    gen q = coefs.back().first;
    gen residue = giac::ratnormal(a(q) / *k - beta * (q + gen(1)) * above, ctx());
    if (!giac::is_zero(residue)) return std::nullopt;
    return G;
  };
  auto G0 = solve(false), G1 = solve(true);
  if (!G0 || !G1) return std::nullopt;
  if (giac::is_zero(*G1)) return G0;
  auto R = antiderivative(*G1, x, d, depth + 1);
  if (!R) return std::nullopt;
  return *G0 + x * *G1 - *R;
}

// A function of tan(L) alone, roots of sums of its powers included,
// (a + b*cot(L)**2)**(5/2) or sqrt(a + b*tan(L)**2)*cot(L): t = tan(L), or
// t = cot(L) where the integrand has no tangent written (the engine writes
// cot(L) as cos(L)/sin(L)), makes it algebraic in t, with
// dt = k*(1 + t**2) dx (-k*(1 + t**2) dx). It is a function of the tangent
// when sin(L) = s*t and cos(L) = s leave no s in it (the other way round
// for the cotangent).
// The same for sinh, cosh and tanh (hyperbolic): t = tanh(L) or
// t = 1/tanh(L), dt = k*(1 - t**2) dx either way, cosh(L)**2 = 1/(1 - t**2)
// with the one and sinh(L)**2 = 1/(t**2 - 1) with the other.
std::optional<gen> byTangentAsVariable(const gen& f, const gen& x, const Deadline& d, int depth,
                                       bool hyperbolic = false) {
  auto L = commonLinearArgument(f, x, hyperbolic, d);
  if (!L) return std::nullopt;
  auto fn = [&](const giac::unary_function_ptr* const* op) { return giac::symbolic(*op, *L); };
  const gen T = fn(hyperbolic ? &giac::at_tanh : &giac::at_tan);
  const bool tangentFirst = dependsOn(f, T);
  gen t = standIn(), s = standIn();
  gen k = giac::derive(*L, x, ctx());
  for (bool byCot : {!tangentFirst, tangentFirst}) {
    if (d.over()) return std::nullopt;
    // sin, cos, tan, cot, sec, csc of L.
    gen sine = byCot ? s : s * t, cosine = byCot ? s * t : s;
    gen tangent = sine / cosine;
    auto g = within(d, 150, [&] {
      gen h = hyperbolic ? giac::subst(f, giac::makevecteur(fn(&giac::at_sinh), fn(&giac::at_cosh), T),
                                       giac::makevecteur(sine, cosine, tangent), false, ctx())
                         : giac::subst(f,
                                       giac::makevecteur(fn(&giac::at_sin), fn(&giac::at_cos), T, fn(&giac::at_cot),
                                                         fn(&giac::at_sec), fn(&giac::at_csc)),
                                       giac::makevecteur(sine, cosine, tangent, gen(1) / tangent, gen(1) / cosine,
                                                         gen(1) / sine),
                                       false, ctx());
      // s cancels in the bases of the roots and in the whole.
      h = rewrite(h, [](const gen& n) -> std::optional<gen> {
        if (n.is_symb_of_sommet(giac::at_sqrt))
          return giac::symbolic(giac::at_sqrt, giac::ratnormal(argOf(n), ctx()));
        if (isPower(n)) return giac::symbolic(giac::at_pow, seq({giac::ratnormal(baseOf(n), ctx()), exponentOf(n)}));
        return std::nullopt;
      });
      gen dt = hyperbolic ? k * (gen(1) - t * t) : (byCot ? -k : k) * (gen(1) + t * t);
      return giac::ratnormal(evaluated(h) / dt, ctx());
    });
    if (!g || dependsOn(*g, x)) continue;
    // Roots of sin(L) and cos(L) apart, sqrt(c*sin(L))/sqrt(d*cos(L)): a
    // root B**e with B = s**m*R, R free of s, is K*s**(m*e)*R**e with K
    // constant wherever it is defined (its logarithmic derivative is zero),
    // and the powers of s then cancel.
    StandIns apart;
    if (dependsOn(*g, s)) {
      auto split = within(d, 150, [&] {
        return evaluated(rewrite(*g, [&](const gen& n) -> std::optional<gen> {
          std::optional<gen> B = squareRootOf(n);
          gen e = giac::rdiv(gen(1), gen(2), ctx());
          if (!B && isPower(n) && exponentOf(n).type == giac::_FRAC) {
            B = baseOf(n);
            e = exponentOf(n);
          }
          if (!B || !dependsOn(*B, s)) return std::nullopt;
          gen m = giac::ratnormal(s * giac::derive(*B, s, ctx()) / *B, ctx());
          if (m.type != giac::_INT_) return std::nullopt;
          gen R = giac::ratnormal(*B / giac::pow(s, m, ctx()), ctx());
          if (dependsOn(R, s)) return std::nullopt;
          gen root = giac::symbolic(giac::at_pow, seq({s, giac::ratnormal(m * e, ctx())})) *
                     giac::symbolic(giac::at_pow, seq({R, e}));
          gen K = standIn();
          apart.symbols.push_back(K);
          apart.meanings.push_back(n / root);
          return K * root;
        }));
      });
      auto merged = split ? within(d, 100, [&] { return giac::ratnormal(evaluated(mergedPowers(*split, s)), ctx()); })
                          : std::nullopt;
      if (merged && !dependsOn(*merged, s))
        g = merged;
      else
        apart = StandIns{};
    }
    // Even powers of cos(L) with the tangent (of sin(L) with the cotangent)
    // are 1/(1 + t**2) to the power: sin(L)**2 is t**2/(1 + t**2).
    if (dependsOn(*g, s)) {
      gen sigma = standIn();
      g = within(d, 100, [&] {
        gen u = giac::ratnormal(evaluated(giac::subst(*g, s, giac::symbolic(giac::at_sqrt, sigma), false, ctx())), ctx());
        std::vector<gen> odd;
        collect(
            u, sigma,
            [&](const gen& n) {
              return isPower(n) && baseOf(n) == sigma ? exponentOf(n).type != giac::_INT_
                                                      : squareRootOf(n) && *squareRootOf(n) == sigma;
            },
            odd);
        if (!odd.empty()) return gen(s);
        gen square = !hyperbolic ? gen(1) / (gen(1) + t * t)
                     : byCot     ? gen(1) / (t * t - gen(1))
                                 : gen(1) / (gen(1) - t * t);
        return giac::ratnormal(giac::subst(u, sigma, square, false, ctx()), ctx());
      });
      if (!g || dependsOn(*g, s) || dependsOn(*g, sigma)) continue;
    }
    gen back = !byCot ? T : hyperbolic ? gen(1) / T : fn(&giac::at_cot);
    // An answer in t back in x: the stand-ins of the roots put back, then t
    // and s as the functions they are.
    auto inX = [&](const gen& r) {
      if (apart.symbols.empty()) return giac::subst(r, t, back, false, ctx());
      gen u = giac::subst(apart.restore(r), t, back, false, ctx());
      const giac::unary_function_ptr* const* sOp = byCot ? (hyperbolic ? &giac::at_sinh : &giac::at_sin)
                                                         : (hyperbolic ? &giac::at_cosh : &giac::at_cos);
      return giac::subst(u, s, fn(sOp), false, ctx());
    };
    // t*G(t**2), as with sqrt(a + b*t**2 + c*t**4)/t: at once w = t**2.
    gen w = standIn();
    auto G = within(d, 100, [&] {
      gen u = evaluated(giac::subst(*g / t, t, giac::symbolic(giac::at_sqrt, w), false, ctx()));
      return giac::ratnormal(u / gen(2), ctx());
    });
    std::vector<gen> rootsOfW;
    if (G)
      collect(
          *G, w,
          [&](const gen& n) {
            return isPower(n) && baseOf(n) == w ? exponentOf(n).type != giac::_INT_
                                                : squareRootOf(n) && *squareRootOf(n) == w;
          },
          rootsOfW);
    if (G && rootsOfW.empty() && !dependsOn(*G, t)) {
      if (auto r = antiderivative(*G, w, d, depth + 1))
        return within(d, 100, [&] { return inX(giac::subst(*r, w, giac::pow(back, gen(2), ctx()), false, ctx())); });
      if (d.over()) return std::nullopt;
    }
    // Roots of c*t**m, (b*t**3)**(3/2) or sqrt(1/t), as K*t**(9/2) or
    // K*t**(-1/2) with K constant wherever it is defined (its logarithmic
    // derivative is zero): t is tan(L) itself, so roots of t go back as
    // roots of tan(L).
    StandIns k;
    std::vector<gen> roots;
    collect(
        *g, t, [](const gen& n) { return squareRootOf(n) || (isPower(n) && exponentOf(n).type == giac::_FRAC); },
        roots);
    giac::vecteur from, to;
    for (const auto& n : roots) {
      gen B = isPower(n) ? baseOf(n) : *squareRootOf(n);
      gen e = isPower(n) ? exponentOf(n) : giac::rdiv(gen(1), gen(2), ctx());
      auto m = within(d, 50, [&] { return giac::ratnormal(t * giac::derive(B, t, ctx()) / B, ctx()); });
      if (!m || m->type != giac::_INT_ || m->val == 0) continue;
      gen power = giac::symbolic(giac::at_pow, seq({t, giac::ratnormal(*m * e, ctx())}));
      gen K = standIn();
      k.symbols.push_back(K);
      k.meanings.push_back(n / power);
      from.push_back(n);
      to.push_back(K * power);
    }
    gen h = *g;
    if (!from.empty()) {
      auto out = within(d, 100, [&] { return evaluated(giac::subst(*g, from, to, false, ctx())); });
      if (out) h = *out;
    }
    auto r = antiderivative(h, t, d, depth + 1);
    if (!r) return std::nullopt;
    return within(d, 100, [&] { return inX(k.restore(*r)); });
  }
  return std::nullopt;
}

// Sines and cosines of several multiples of one linear L, sin(3*L)*csc(L):
// in v = L they are polynomials in sin(v) and cos(v), and the integrand
// often simplifies to a polynomial in them (3 - 4*sin(v)**2).
std::optional<gen> byMultipleAngles(const gen& f, const gen& x, const Deadline& d, int depth) {
  std::vector<gen> nodes;
  collect(
      f, x,
      [](const gen& g) {
        return g.is_symb_of_sommet(giac::at_sin) || g.is_symb_of_sommet(giac::at_cos) ||
               g.is_symb_of_sommet(giac::at_tan) || g.is_symb_of_sommet(giac::at_cot) ||
               g.is_symb_of_sommet(giac::at_sec) || g.is_symb_of_sommet(giac::at_csc);
      },
      nodes);
  std::vector<gen> args;
  for (const auto& n : nodes)
    if (std::find(args.begin(), args.end(), argOf(n)) == args.end()) args.push_back(argOf(n));
  if (args.size() < 2 || args.size() > 4 || !slope(args[0], x)) return std::nullopt;
  // Every argument a rational multiple of the first: L is the first over
  // the least common denominator.
  long q = 1;
  for (const auto& a : args) {
    auto r = within(d, 50, [&] { return giac::ratnormal(a / args[0], ctx()); });
    if (!r) return std::nullopt;
    if (r->type == giac::_INT_) continue;
    if (r->type != giac::_FRAC || r->_FRACptr->den.type != giac::_INT_ || r->_FRACptr->den.val > 12)
      return std::nullopt;
    q = std::lcm(q, long(r->_FRACptr->den.val));
  }
  const gen L = giac::ratnormal(args[0] / gen(int(q)), ctx());
  const gen k = *slope(L, x);
  gen v = standIn();
  auto g = within(d, 200, [&] {
    gen L0 = giac::subst(L, x, gen(0), false, ctx());
    // The arguments become multiples of v alone: 3*a + 3*b*((v - a)/b) is 3*v.
    gen h = rewrite(giac::subst(f, x, (v - L0) / k, false, ctx()), [](const gen& n) -> std::optional<gen> {
      if (!isCircularOrHyperbolic(n) && !n.is_symb_of_sommet(giac::at_cot) && !n.is_symb_of_sommet(giac::at_sec) &&
          !n.is_symb_of_sommet(giac::at_csc))
        return std::nullopt;
      return giac::symbolic(n._SYMBptr->sommet, giac::ratnormal(argOf(n), ctx()));
    });
    h = evaluated(h);
    return giac::ratnormal(giac::_texpand(h, ctx()), ctx()) / k;
  });
  if (!g || dependsOn(*g, x)) return std::nullopt;
  auto r = antiderivative(*g, v, d, depth + 1);
  if (!r) return std::nullopt;
  return within(d, 100, [&] { return giac::subst(*r, v, L, false, ctx()); });
}

}  // namespace

const Rule kReductionFormula{
    "reduction formula", [](const Integrand& p) { return (p.trigonometric || p.hyperbolic) && p.roots > 0; },
    [](const Integrand& p, const Deadline& d) { return byReductionFormula(p.f, p.x, d, p.depth); }, 1};

// With the constant factors of the roots out first: sqrt(c*sin(L)) as K*sqrt(sin(L)).
const Rule kTangent{"tangent substitution", [](const Integrand& p) { return p.trigonometric && p.roots > 0; },
                    [](const Integrand& p, const Deadline& d) -> std::optional<gen> {
                      StandIns s;
                      gen g = p.f;
                      if (auto h = constantFactorsOut(p.f, p.x, s, d)) g = *h;
                      auto r = byTangent(g, p.x, d, p.depth);
                      if (!r) return std::nullopt;
                      return within(d, 100, [&] { return s.restore(*r); });
                    },
                    1, [](const Integrand&) { return 300; }};

const Rule kTangentAsVariable{
    "tangent as the variable", [](const Integrand& p) { return p.trigonometric && p.roots > 0; },
    [](const Integrand& p, const Deadline& d) { return byTangentAsVariable(p.f, p.x, d, p.depth); }, 1,
    [](const Integrand&) { return 550; }};

const Rule kTanhAsVariable{
    "hyperbolic tangent as the variable", [](const Integrand& p) { return p.hyperbolic && p.roots > 0; },
    [](const Integrand& p, const Deadline& d) { return byTangentAsVariable(p.f, p.x, d, p.depth, true); }, 1,
    // Where it helps it answers fast; the symmetry of sinh and cosh comes next.
    [](const Integrand&) { return 300; }};

const Rule kMultipleAngles{
    "multiple angles", [](const Integrand& p) { return p.trigonometric; },
    [](const Integrand& p, const Deadline& d) { return byMultipleAngles(p.f, p.x, d, p.depth); }, 1,
    [](const Integrand&) { return 400; }};

const Rule kTrigonometricSymmetry{
    "trigonometric symmetry", [](const Integrand& p) { return p.trigonometric; },
    [](const Integrand& p, const Deadline& d) { return bySymmetry(p.f, p.x, false, d, p.depth); }, 1};

const Rule kHyperbolicSymmetry{
    "hyperbolic symmetry", [](const Integrand& p) { return p.hyperbolic; },
    [](const Integrand& p, const Deadline& d) { return bySymmetry(p.f, p.x, true, d, p.depth); }, 1};

}  // namespace morvanta::engine::integration
