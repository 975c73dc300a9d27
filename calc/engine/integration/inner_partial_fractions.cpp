// SPDX-License-Identifier: GPL-3.0-or-later
// Partial fractions in an inner function: an integrand whose denominator is
// a polynomial D(u) in one expression u of x: sin, cos, tan, sinh, cosh,
// tanh or exp of a linear L, or a polynomial such as x - 1, x**2 - 1 or
// (x - 1)**2, with roots that can be written: D of degree one or
// two, a binomial A + B*u**n, or a quadratic in u**m. With the roots r_k as
// expressions of stand-ins for the radicals they need,
//   N/D(u) = P(u) + sum of c_kj/(u - r_k)**j,
// the coefficients found by residues, and each simple fraction is integrated
// once for a symbolic root R: 1/(sin(x) - R) has the same antiderivative for
// every R, which then takes the value of each root in turn. The roots stay
// as they are written, whatever the signs of the constants; the check
// decides whether the sum is an antiderivative.

#include <algorithm>
#include <numeric>

#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {
namespace {

// The coefficients of a polynomial in w, highest degree first; nothing when
// q is not a polynomial in w with coefficients free of w and x.
std::optional<giac::vecteur> coefficients(const gen& q, const gen& w, const gen& x, const Deadline& d) {
  auto c = within(d, 50, [&] { return giac::_coeff(seq({q, w}), ctx()); });
  if (!c || c->type != giac::_VECT || c->_VECTptr->empty()) return std::nullopt;
  for (const auto& ci : *c->_VECTptr)
    if (dependsOn(ci, x) || dependsOn(ci, w)) return std::nullopt;
  return *c->_VECTptr;
}

// Stand-ins for the radicals the roots need, each with its power:
// symbol**n = value.
struct Radicals : StandIns {
  struct Power {
    gen symbol;
    int n;
    gen value;
  };
  std::vector<Power> powers;

  // A root of value: a cube root the principal one, a square root any one,
  // with the square factors of value outside: 2*sqrt(a + 4) for the root
  // of 4*a + 16.
  gen add(const gen& value, int n, const Deadline& d) {
    gen outside(1), inside = value;
    if (n == 2) {
      if (auto F = within(d, 100, [&] { return giac::factor(value, false, ctx()); })) {
        inside = gen(1);
        for (const auto& q : factorsOf(*F)) {
          if (q.type == giac::_INT_ && q.val > 0) {
            int k = 1;
            for (int i = 2; i * i <= q.val && i < 1000; ++i)
              if (q.val % (i * i) == 0) k = i;
            outside = outside * gen(k);
            inside = inside * gen(q.val / (k * k));
          } else if (isPower(q) && exponentOf(q).type == giac::_INT_ && exponentOf(q).val >= 2) {
            const int e = exponentOf(q).val;
            outside = outside * giac::pow(baseOf(q), gen(e / 2), ctx());
            if (e % 2 != 0) inside = inside * baseOf(q);
          } else {
            inside = inside * q;
          }
        }
      }
    }
    gen t = standIn();
    symbols.push_back(t);
    meanings.push_back(n == 2 ? giac::symbolic(giac::at_sqrt, inside)
                              : giac::symbolic(giac::at_pow, seq({inside, giac::rdiv(gen(1), gen(n), ctx())})));
    powers.push_back({t, n, inside});
    return outside * t;
  }

  // g with the powers of the radicals below their own: S**3 as S*value.
  // The later ones first, their values hold the earlier ones.
  gen reduced(const gen& g) const {
    gen num = giac::_numer(g, ctx()), den = giac::_denom(g, ctx());
    for (std::size_t i = powers.size(); i-- > 0;) {
      const gen divisor = giac::pow(powers[i].symbol, gen(powers[i].n), ctx()) - powers[i].value;
      num = giac::_rem(seq({num, divisor, powers[i].symbol}), ctx());
      den = giac::_rem(seq({den, divisor, powers[i].symbol}), ctx());
    }
    return giac::ratnormal(num / den, ctx());
  }
};

// The n roots of w**n = rho, n one of 1, 2, 3, 4, 6 and 8, written with
// square and cube roots and without the roots of unity: an answer with
// I*sqrt(3)/2 - 1/2 reads back with a float 1/2, and the engine then fails
// on the square root of a sum that holds it. With T either square root of
// rho, w**(2*m) = rho is w**m = T or w**m = -T; with C1 = rho**(1/3) and
// C2 = (-rho)**(1/3), the principal cube roots, C1 and -C2 are two different
// roots of w**3 = rho and -C1 + C2 is the third, the three summing to zero.
// Each holds on the principal branches whatever rho is.
std::optional<std::vector<gen>> rootsOfPower(const gen& rho, int n, Radicals& s, const Deadline& d) {
  if (n == 1) return std::vector<gen>{rho};
  if (n == 3) {
    gen C1 = s.add(rho, 3, d);
    gen C2 = s.add(giac::ratnormal(-rho, ctx()), 3, d);
    return std::vector<gen>{C1, -C2, C2 - C1};
  }
  if (n % 2 != 0 || n > 8) return std::nullopt;
  gen T = s.add(rho, 2, d);
  if (n == 2) return std::vector<gen>{T, -T};
  auto plus = rootsOfPower(T, n / 2, s, d), minus = rootsOfPower(-T, n / 2, s, d);
  if (!plus || !minus) return std::nullopt;
  plus->insert(plus->end(), minus->begin(), minus->end());
  return plus;
}

// The roots of q, a polynomial in w with constant coefficients, written with
// stand-ins for the radicals they need: degree one, a quadratic, a binomial
// A + B*w**n, a quadratic in w**m; nothing for other polynomials.
std::optional<std::vector<gen>> rootsOf(const gen& q, const gen& w, const gen& x, Radicals& s,
                                        const Deadline& d) {
  auto c = coefficients(q, w, x, d);
  if (!c || c->size() < 2) return std::nullopt;
  const int n = int(c->size()) - 1;
  std::vector<int> terms;  // the degrees with nonzero coefficients, highest first
  for (int i = 0; i <= n; ++i)
    if (!giac::is_zero((*c)[i])) terms.push_back(n - i);
  if (terms.back() != 0) return std::nullopt;  // w itself is a factor: the engine's own case
  if (n == 1) return std::vector<gen>{giac::ratnormal(-(*c)[1] / (*c)[0], ctx())};
  if (terms.size() == 2) return rootsOfPower(giac::ratnormal(-(*c)[n] / (*c)[0], ctx()), n, s, d);
  if (terms.size() == 3 && n % 2 == 0 && terms[1] == n / 2) {
    // A*v**2 + B*v + C with v = w**m.
    const int m = n / 2;
    gen A = (*c)[0], B = (*c)[m], C = (*c)[n];
    gen disc = giac::ratnormal(B * B - gen(4) * A * C, ctx());
    gen S = s.add(disc, 2, d);
    std::vector<gen> roots;
    for (const gen& rho : {giac::ratnormal((-B + S) / (gen(2) * A), ctx()),
                           giac::ratnormal((-B - S) / (gen(2) * A), ctx())}) {
      auto r = rootsOfPower(rho, m, s, d);
      if (!r) return std::nullopt;
      roots.insert(roots.end(), r->begin(), r->end());
    }
    return roots;
  }
  return std::nullopt;
}

// The integrand as N(u)/D(u), or as outside(x)/D(u) when the numerator is
// not a polynomial in u, with U a stand-in for u.
struct InU {
  gen u;        // the inner expression of x
  gen U;        // its stand-in
  gen D;        // a polynomial in U, constant coefficients
  gen N;        // a polynomial in U, or 1
  gen outside;  // the rest, a function of x
  gen x;
};

// Whether g is one of the functions u can be: of an argument linear in x.
bool innerFunction(const gen& g, const gen& x) {
  return (isCircularOrHyperbolic(g) || g.is_symb_of_sommet(giac::at_exp)) && slope(argOf(g), x).has_value();
}

// The digits of q in base P: q = sum of d_i*P**i with d_i free of x, as the
// polynomial sum of d_i*U**i; nothing when a digit depends on x.
std::optional<gen> inBase(const gen& q, const gen& P, const gen& U, const gen& x, const Deadline& d) {
  return within(d, 150, [&]() -> gen {
    gen rest = q, sum(0);
    for (int i = 0; i < 64 && dependsOn(rest, x); ++i) {
      gen digit = giac::ratnormal(giac::_rem(seq({rest, P, x}), ctx()), ctx());
      if (dependsOn(digit, x)) return giac::undef;
      sum = sum + digit * giac::pow(U, gen(i), ctx());
      rest = giac::ratnormal(giac::_quo(seq({rest, P, x}), ctx()), ctx());
      if (!dependsOn(rest, x)) return sum + rest * giac::pow(U, gen(i + 1), ctx());
    }
    return giac::undef;
  });
}

// The integrand in terms of u: for a function u by substitution, for a
// polynomial u in x by the digits of the factors of the denominator.
std::optional<InU> inTermsOf(const gen& f, const gen& u, const gen& x, const Deadline& d) {
  const bool function = innerFunction(u, x);
  const gen U = standIn();
  auto nd = within(d, 150, [&] {
    gen g = function ? giac::subst(f, u, U, false, ctx()) : f;
    if (!function && !isRational(g, x)) return gen(giac::undef);
    gen r = giac::ratnormal(g, ctx());
    return gen(giac::makevecteur(giac::_numer(r, ctx()), giac::_denom(r, ctx())));
  });
  if (!nd) return std::nullopt;
  const gen num = (*nd->_VECTptr)[0], den = (*nd->_VECTptr)[1];
  auto F = within(d, 150, [&] { return giac::factor(den, false, ctx()); });
  if (!F) return std::nullopt;
  InU r{u, U, gen(1), gen(1), gen(1), x};
  gen outsideDen(1);
  for (const auto& q0 : factorsOf(*F)) {
    gen q = isPower(q0) ? baseOf(q0) : q0, m = isPower(q0) ? exponentOf(q0) : gen(1);
    if (m.type != giac::_INT_ || m.val < 1) return std::nullopt;
    if (!dependsOn(q, x) && !dependsOn(q, U)) {
      r.D = r.D * q0;
      continue;
    }
    std::optional<gen> inU;
    if (function && !dependsOn(q, x)) inU = q;
    if (!function) {
      inU = inBase(q, u, U, x, d);
      if (inU && !dependsOn(*inU, U)) inU.reset();
    }
    if (inU) {
      r.D = r.D * giac::pow(*inU, m, ctx());
    } else {
      outsideDen = outsideDen * q0;
    }
  }
  if (!dependsOn(r.D, U)) return std::nullopt;
  std::optional<gen> numInU;
  if (function && !dependsOn(num, x)) numInU = num;
  if (!function) numInU = inBase(num, u, U, x, d);
  if (!numInU && !dependsOn(num, x)) numInU = num;
  if (numInU) {
    r.N = *numInU;
    r.outside = function ? giac::subst(gen(1) / outsideDen, U, u, false, ctx()) : gen(1) / outsideDen;
  } else {
    r.outside = function ? giac::subst(num / outsideDen, U, u, false, ctx()) : num / outsideDen;
  }
  if (dependsOn(r.outside, U)) return std::nullopt;
  return r;
}

// The coefficients of q expanded in U, highest degree first; nothing when
// q is not a polynomial in U.
std::optional<giac::vecteur> coefficientsInU(const InU& p, const gen& q, const Deadline& d) {
  auto e = within(d, 100, [&] { return giac::expand(q, ctx()); });
  if (!e) return std::nullopt;
  return coefficients(*e, p.U, p.x, d);
}

// The power u**k (k 1 or 2) that D is a polynomial in: an even D in u is
// a polynomial in u**2, whose simple fractions 1/(u**2 - R) the engine
// knows for sin, sinh, x; half as many of them, each as simple.
int powerOfU(const InU& p, const Deadline& d) {
  auto c = coefficientsInU(p, p.D, d);
  if (!c) return 1;
  const int n = int(c->size()) - 1;
  for (int i = 0; i < n; ++i)
    if (!giac::is_zero((*c)[i]) && (n - i) % 2 != 0) return 1;
  return 2;
}

// q, a polynomial in U**k, as the polynomial in W.
std::optional<gen> inW(const InU& p, const gen& q, int k, const gen& W, const Deadline& d) {
  auto c = coefficientsInU(p, q, d);
  if (!c) return std::nullopt;
  const int n = int(c->size()) - 1;
  gen sum(0);
  for (int i = 0; i <= n; ++i) {
    if (giac::is_zero((*c)[i])) continue;
    if ((n - i) % k != 0) return std::nullopt;
    sum = sum + (*c)[i] * giac::pow(W, gen((n - i) / k), ctx());
  }
  return sum;
}

struct Fraction {
  gen c, root;
  int power;
};

std::optional<gen> byInnerPartialFractions(const gen& f, const gen& u0, const gen& x, const Deadline& d,
                                           int depth) {
  auto p = inTermsOf(f, u0, x, d);
  if (!p) return std::nullopt;
  const int k = powerOfU(*p, d);
  const gen W = standIn();
  const gen u = k == 1 ? u0 : giac::pow(u0, gen(k), ctx());
  auto D = inW(*p, p->D, k, W, d), N = inW(*p, p->N, k, W, d);
  if (D && !N) {
    // An odd numerator goes outside: x/((x - 1)**2 - R) is as simple.
    p->outside = p->outside * giac::subst(p->N, p->U, u0, false, ctx());
    p->N = gen(1);
    N = gen(1);
  }
  if (!D || !N) return std::nullopt;
  // The denominator as lc*product of (W - r)**m over its roots.
  Radicals s;
  auto F = within(d, 150, [&] { return giac::factor(*D, false, ctx()); });
  if (!F) return std::nullopt;
  gen lc(1);
  std::vector<std::pair<gen, int>> roots;
  for (const auto& q0 : factorsOf(*F)) {
    gen q = isPower(q0) ? baseOf(q0) : q0, m = isPower(q0) ? exponentOf(q0) : gen(1);
    if (!dependsOn(q, W)) {
      lc = lc * q0;
      continue;
    }
    if (m.type != giac::_INT_ || m.val < 1) return std::nullopt;
    auto c = coefficients(q, W, x, d);
    auto r = rootsOf(q, W, x, s, d);
    if (!c || !r) return std::nullopt;
    lc = lc * giac::pow(c->front(), m, ctx());
    for (const auto& root : *r) roots.push_back({root, m.val});
  }
  if (roots.size() < 2 || roots.size() > 12) return std::nullopt;
  // The coefficients by residues: with h = N/(lc*product over the other
  // roots), c_kj is the (m - j)-th derivative of h at r_k over (m - j)!.
  std::vector<Fraction> fractions;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const auto& [r, m] = roots[i];
    auto cs = within(d, 300, [&] {
      gen others = lc;
      for (std::size_t j = 0; j < roots.size(); ++j)
        if (j != i) others = others * giac::pow(W - roots[j].first, gen(roots[j].second), ctx());
      gen h = *N / others;
      giac::vecteur out;
      gen factorial(1);
      for (int a = 0; a < m; ++a) {
        if (a > 0) {
          h = giac::derive(h, W, ctx());
          factorial = factorial * gen(a);
        }
        out.push_back(s.reduced(giac::ratnormal(giac::subst(h, W, r, false, ctx()) / factorial, ctx())));
      }
      return gen(out);
    });
    if (!cs) return std::nullopt;
    for (int a = 0; a < m; ++a)
      if (!giac::is_zero((*cs->_VECTptr)[a])) fractions.push_back({(*cs->_VECTptr)[a], r, m - a});
  }
  // The polynomial part, in the constants as the integrand has them.
  auto P = within(d, 100, [&] { return giac::_quo(seq({*N, *D, W}), ctx()); });
  if (!P) return std::nullopt;
  gen total(0);
  if (!giac::is_zero(*P)) {
    auto g = within(d, 100, [&] { return evaluated(p->outside * giac::subst(*P, W, u, false, ctx())); });
    if (!g) return std::nullopt;
    auto r = antiderivative(*g, x, d, depth + 1);
    if (!r) return std::nullopt;
    total = *r;
  }
  // Each power of a simple fraction once, for a symbolic root R.
  int highest = 0;
  for (const auto& fr : fractions) highest = std::max(highest, fr.power);
  const gen R = standIn();
  for (int j = 1; j <= highest; ++j) {
    if (std::none_of(fractions.begin(), fractions.end(), [&](const Fraction& fr) { return fr.power == j; }))
      continue;
    auto g = within(d, 100, [&] { return evaluated(p->outside / giac::pow(u - R, gen(j), ctx())); });
    if (!g) return std::nullopt;
    auto F = antiderivative(*g, x, d, depth + 1);
    if (!F) return std::nullopt;
    for (const auto& fr : fractions)
      if (fr.power == j) total = total + fr.c * giac::subst(*F, R, fr.root, false, ctx());
  }
  return within(d, 150, [&] { return s.restore(total); });
}

// What u can be: the functions of a linear argument f has; for a rational
// f, the bases of the powers it has and the shifted variable x + h that
// takes the second-highest term out of a factor of its denominator.
std::vector<gen> innerCandidates(const gen& f, const gen& x, bool rational, const Deadline& d) {
  std::vector<gen> out;
  auto add = [&](const gen& g) {
    if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
  };
  if (!rational) {
    std::vector<gen> nodes;
    collect(f, x, [&](const gen& g) { return innerFunction(g, x); }, nodes);
    for (const auto& g : nodes) add(g);
    return out;
  }
  std::vector<gen> powers;
  collect(
      f, x,
      [&](const gen& g) {
        return isPower(g) && exponentOf(g).type == giac::_INT_ && exponentOf(g).val >= 2 && !slope(baseOf(g), x) &&
               baseOf(g) != x;
      },
      powers);
  for (const auto& g : powers) add(baseOf(g));
  auto den = within(d, 150, [&] { return giac::factor(giac::_denom(giac::ratnormal(f, ctx()), ctx()), false, ctx()); });
  if (!den) return out;
  for (const auto& q0 : factorsOf(*den)) {
    gen q = isPower(q0) ? baseOf(q0) : q0;
    auto c = coefficients(q, x, x, d);
    if (!c || c->size() < 4) continue;
    const int n = int(c->size()) - 1;
    add(giac::ratnormal(x + (*c)[1] / (gen(n) * (*c)[0]), ctx()));
  }
  return out;
}

std::optional<gen> innerPartialFractions(const Integrand& p, const Deadline& d) {
  const auto candidates = innerCandidates(p.f, p.x, p.rational, d);
  for (std::size_t i = 0; i < candidates.size() && i < 3; ++i) {
    if (d.over()) return std::nullopt;
    if (auto r = byInnerPartialFractions(p.f, candidates[i], p.x, d, p.depth)) return r;
  }
  return std::nullopt;
}

}  // namespace

const Rule kInnerPartialFractions{
    "partial fractions in an inner function",
    [](const Integrand& p) {
      return p.roots == 0 && (p.rational || p.trigonometric || p.hyperbolic || hasOp(p.f, *giac::at_exp));
    },
    innerPartialFractions, 1, [](const Integrand&) { return 1200; }};

}  // namespace morvanta::engine::integration
