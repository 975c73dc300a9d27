// SPDX-License-Identifier: GPL-3.0-or-later
// Our own rewrites of a result, each by an identity that holds for every
// complex value of the symbols wherever both sides are defined. The engine's
// normal forms see polynomials and rational functions; these rewrites bring
// the identities they do not know into that shape.

#include <cmath>

#include "calc/engine/tidy/tidy.hpp"

namespace morvanta::engine::tidy {

using giac::gen;
using detail::ctx;

namespace {

const gen& argumentOf(const gen& node) { return node._SYMBptr->feuille; }

// The two arguments of a power node.
bool powerParts(const gen& g, gen& base, gen& exponent) {
  if (!g.is_symb_of_sommet(giac::at_pow)) return false;
  const gen& f = argumentOf(g);
  if (f.type != giac::_VECT || f._VECTptr->size() != 2) return false;
  base = (*f._VECTptr)[0];
  exponent = (*f._VECTptr)[1];
  return true;
}

bool isNegativeRational(const gen& g) {
  if (g.type != giac::_INT_ && g.type != giac::_ZINT && g.type != giac::_FRAC) return false;
  return giac::is_strictly_positive(-g, ctx());
}

bool isHalf(const gen& g) { return g.type == giac::_FRAC && g._FRACptr->num == gen(1) && g._FRACptr->den == gen(2); }

gen sequence(const std::vector<gen>& v) { return detail::sequenceOf(v); }
gen node(const giac::unary_function_ptr* op, const std::vector<gen>& args) {
  return args.size() == 1 ? giac::symbolic(*op, args[0]) : giac::symbolic(*op, sequence(args));
}
gen power(const gen& b, const gen& e) { return giac::symbolic(giac::at_pow, sequence({b, e})); }

std::vector<gen> operandsOf(const gen& g) {
  const gen& f = argumentOf(g);
  if (f.type == giac::_VECT) return {f._VECTptr->begin(), f._VECTptr->end()};
  return {f};
}

gen evaluated(const gen& g) { return giac::eval(g, 1, ctx()); }

// The base of a factor and its exponent: exp(u) has the base E (marked by
// nothing) and the exponent u, inv(y) the base of y and its exponent negated.
struct BaseAndExponent {
  std::optional<gen> base;  // nothing: the exponential function
  gen exponent;
};
BaseAndExponent baseAndExponent(const gen& factor) {
  gen b, e;
  if (factor.is_symb_of_sommet(giac::at_exp)) return {std::nullopt, argumentOf(factor)};
  if (factor.is_symb_of_sommet(giac::at_inv)) {
    BaseAndExponent inner = baseAndExponent(argumentOf(factor));
    return {inner.base, giac::symbolic(giac::at_neg, inner.exponent)};
  }
  if (powerParts(factor, b, e)) {
    // exp(u)**n is exp(n*u) for an integer n only.
    if (b.is_symb_of_sommet(giac::at_exp) && e.type == giac::_INT_) return {std::nullopt, e * argumentOf(b)};
    return {b, e};
  }
  if (factor.is_symb_of_sommet(giac::at_sqrt)) return {argumentOf(factor), gen(1) / gen(2)};
  return {factor, gen(1)};
}

gen joinedProduct(const gen& product) {
  struct Group {
    BaseAndExponent first;
    std::vector<gen> exponents;
  };
  std::vector<Group> groups;
  std::vector<gen> plainNumbers;
  for (const gen& f : operandsOf(product)) {
    if (f.type != giac::_SYMB && f.type != giac::_IDNT) {
      plainNumbers.push_back(f);
      continue;
    }
    BaseAndExponent be = baseAndExponent(f);
    auto same = [&](const Group& g) {
      return g.first.base.has_value() == be.base.has_value() && (!be.base || *g.first.base == *be.base);
    };
    auto it = std::find_if(groups.begin(), groups.end(), same);
    if (it == groups.end())
      groups.push_back({be, {be.exponent}});
    else
      it->exponents.push_back(be.exponent);
  }
  bool joined = false;
  for (const auto& g : groups) joined = joined || g.exponents.size() > 1;
  if (!joined) return product;
  std::vector<gen> factors = plainNumbers;
  for (const auto& g : groups) {
    gen e = g.exponents.size() == 1 ? g.exponents[0] : giac::ratnormal(node(giac::at_plus, g.exponents), ctx());
    factors.push_back(g.first.base ? power(*g.first.base, e) : giac::symbolic(giac::at_exp, e));
  }
  return factors.size() == 1 ? factors[0] : node(giac::at_prod, factors);
}

// exp(c*log(b)) as b**c, exp(log(b)) as b.
std::optional<gen> powerFromExponential(const gen& g) {
  if (!g.is_symb_of_sommet(giac::at_exp)) return std::nullopt;
  const gen& u = argumentOf(g);
  if (u.is_symb_of_sommet(giac::at_ln)) return argumentOf(u);
  if (!u.is_symb_of_sommet(giac::at_prod)) return std::nullopt;
  std::vector<gen> rest;
  std::optional<gen> base;
  for (const gen& f : operandsOf(u)) {
    if (!base && f.is_symb_of_sommet(giac::at_ln))
      base = argumentOf(f);
    else
      rest.push_back(f);
  }
  if (!base || rest.empty()) return std::nullopt;
  return power(*base, rest.size() == 1 ? rest[0] : node(giac::at_prod, rest));
}

// A whole number n above 1 as m**k with k as large as possible.
std::pair<long long, int> perfectPower(long long n) {
  for (int k = 40; k >= 2; --k) {
    auto m = static_cast<long long>(std::llround(std::pow(static_cast<double>(n), 1.0 / k)));
    for (long long c = std::max(2LL, m - 1); c <= m + 1; ++c) {
      long long p = 1;
      int i = 0;
      for (; i < k && p <= n / c; ++i) p *= c;
      if (i == k && p == n) return {c, k};
    }
  }
  return {n, 1};
}

}  // namespace

gen numberRootsReduced(const gen& g) {
  bool changed = false;
  gen r = detail::rewrite(g, [&](const gen& n) -> std::optional<gen> {
    gen b, e;
    const bool root = n.is_symb_of_sommet(giac::at_sqrt) ? (b = argumentOf(n), true)
                                                         : powerParts(n, b, e) && isHalf(e);
    // A positive whole number's fractional power by the smallest base:
    // 8**(1/3) is 2 and 8**(1/4) is 2**(3/4), as for every positive number
    // n**(p/q) = exp(p/q*log(n)).
    if (!root && powerParts(n, b, e) && e.type == giac::_FRAC && b.type == giac::_INT_ && b.val > 1) {
      auto [m, k] = perfectPower(b.val);
      if (k == 1) return std::nullopt;
      changed = true;
      return power(gen(m), giac::ratnormal(gen(k) * e, ctx()));
    }
    if (!root || !isNegativeRational(b)) return std::nullopt;
    changed = true;
    // The principal root of a negative number is on the positive imaginary axis.
    return giac::symbolic(giac::at_prod, sequence({giac::cst_i, giac::symbolic(giac::at_sqrt, -b)}));
  });
  return changed ? evaluated(r) : g;
}

gen powersJoined(const gen& g) {
  bool changed = false;
  gen r = detail::rewrite(g, [&](const gen& n) -> std::optional<gen> {
    if (auto p = powerFromExponential(n)) {
      changed = true;
      return p;
    }
    gen b, e;
    if (powerParts(n, b, e) && b.is_symb_of_sommet(giac::at_exp) && e.type == giac::_INT_) {
      changed = true;
      return giac::symbolic(giac::at_exp, giac::ratnormal(e * argumentOf(b), ctx()));
    }
    // (b**p)**n is b**(n*p) for an integer n.
    gen inner, p;
    if (powerParts(n, b, e) && e.type == giac::_INT_ && powerParts(b, inner, p)) {
      changed = true;
      return power(inner, giac::ratnormal(e * p, ctx()));
    }
    if (!n.is_symb_of_sommet(giac::at_prod)) return std::nullopt;
    gen j = joinedProduct(n);
    if (j == n) return std::nullopt;
    changed = true;
    return j;
  });
  return changed ? evaluated(r) : g;
}

namespace {

// tan, cot, tanh and coth as quotients, then even powers of one function of
// each pair written by the other: by sines, cos(u)**2 = 1 - sin(u)**2 and
// cosh(u)**2 = 1 + sinh(u)**2; by cosines, sin(u)**2 = 1 - cos(u)**2 and
// sinh(u)**2 = cosh(u)**2 - 1. Each holds for every complex u.
gen trigonometricRewritten(const gen& g, bool bySines) {
  bool changed = false;
  auto quotient = [&](const giac::unary_function_ptr* top, const giac::unary_function_ptr* bottom, const gen& u) {
    changed = true;
    return giac::symbolic(giac::at_prod,
                          sequence({giac::symbolic(*top, u), giac::symbolic(giac::at_inv, giac::symbolic(*bottom, u))}));
  };
  gen quotients = detail::rewrite(g, [&](const gen& n) -> std::optional<gen> {
    const gen& u = argumentOf(n);
    if (n.is_symb_of_sommet(giac::at_tan)) return quotient(giac::at_sin, giac::at_cos, u);
    if (n.is_symb_of_sommet(giac::at_cot)) return quotient(giac::at_cos, giac::at_sin, u);
    if (n.is_symb_of_sommet(giac::at_tanh)) return quotient(giac::at_sinh, giac::at_cosh, u);
    // (a*b)**n is a**n*b**n for an integer n: the quotients' powers become
    // powers of sin and cos.
    gen b, e;
    if (changed && powerParts(n, b, e) && e.type == giac::_INT_ && b.is_symb_of_sommet(giac::at_prod)) {
      std::vector<gen> factors;
      for (const gen& f : operandsOf(b)) factors.push_back(power(f, e));
      return node(giac::at_prod, factors);
    }
    return std::nullopt;
  });
  if (changed) quotients = evaluated(quotients);
  const auto* circularFrom = bySines ? giac::at_cos : giac::at_sin;
  const auto* circularTo = bySines ? giac::at_sin : giac::at_cos;
  const auto* hyperbolicFrom = bySines ? giac::at_cosh : giac::at_sinh;
  const auto* hyperbolicTo = bySines ? giac::at_sinh : giac::at_cosh;
  gen r = detail::rewrite(quotients, [&](const gen& n) -> std::optional<gen> {
    gen b, e;
    if (!powerParts(n, b, e) || e.type != giac::_INT_ || e.val < 2) return std::nullopt;
    const bool circular = b.is_symb_of_sommet(*circularFrom), hyperbolic = b.is_symb_of_sommet(*hyperbolicFrom);
    if (!circular && !hyperbolic) return std::nullopt;
    changed = true;
    const gen& u = argumentOf(b);
    gen other = power(giac::symbolic(circular ? *circularTo : *hyperbolicTo, u), 2);
    // 1 - other for the circular pair; 1 + other, or other - 1, for the hyperbolic one.
    gen square = circular ? gen(1) - other : bySines ? gen(1) + other : other - gen(1);
    gen even = power(square, e.val / 2);
    return e.val % 2 ? giac::symbolic(giac::at_prod, sequence({b, even})) : even;
  });
  return changed ? evaluated(r) : g;
}

}  // namespace

gen trigonometricBySines(const gen& g) { return trigonometricRewritten(g, true); }
gen trigonometricByCosines(const gen& g) { return trigonometricRewritten(g, false); }

gen argumentsNormalised(const gen& g) {
  bool changed = false;
  // The rational normal form over roots can hold sums of its own that are
  // not normalised ((c*x - 1) + (c*x + 1) over a product of roots).
  auto sumsWithin = [](const gen& h) {
    return detail::rewrite(h, [](const gen& n) -> std::optional<gen> {
      if (!n.is_symb_of_sommet(giac::at_plus)) return std::nullopt;
      gen m = giac::ratnormal(n, ctx());
      return sizeOf(m) < sizeOf(n) ? std::optional<gen>(m) : std::nullopt;
    });
  };
  auto shorter = [&](const gen& a) {
    if (a.type != giac::_SYMB) return a;
    gen n = sumsWithin(giac::ratnormal(a, ctx()));
    if (!(sizeOf(n) < sizeOf(a))) return a;
    changed = true;
    return n;
  };
  gen r = detail::rewrite(g, [&](const gen& n) -> std::optional<gen> {
    const auto& op = n._SYMBptr->sommet;
    if (op == *giac::at_plus) return shorter(n);
    if (op == *giac::at_prod || op == *giac::at_neg || op == *giac::at_inv) return std::nullopt;
    const gen& f = argumentOf(n);
    if (f.type == giac::_VECT && f.subtype != giac::_SEQ__VECT) return std::nullopt;
    std::vector<gen> args = operandsOf(n);
    for (auto& a : args) a = shorter(a);
    return node(&op, args);
  });
  return changed ? evaluated(r) : g;
}

gen nestedPowersJoined(const gen& g) {
  return detail::rewrite(g, [&](const gen& n) -> std::optional<gen> {
    gen b, e, inner, p;
    if (powerParts(n, b, e) && e.type == giac::_INT_ && powerParts(b, inner, p))
      return power(inner, giac::ratnormal(e * p, ctx()));
    return std::nullopt;
  });
}

gen withoutConstantTerms(const gen& g, const gen& x) {
  if (!g.is_symb_of_sommet(giac::at_plus)) return g;
  std::vector<gen> kept;
  for (const gen& t : operandsOf(g))
    if (detail::dependsOn(t, x)) kept.push_back(t);
  if (kept.size() == operandsOf(g).size()) return g;
  if (kept.empty()) return gen(0);
  return evaluated(kept.size() == 1 ? kept[0] : node(giac::at_plus, kept));
}

}  // namespace morvanta::engine::tidy
