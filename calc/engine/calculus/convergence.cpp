// SPDX-License-Identifier: GPL-3.0-or-later
// Where a definite integral or an infinite sum converges, derived from the
// integrand or the term.
//
// The integrand is studied near each finite end of the range and each
// singular point inside it (from each side, as a function of y -> 0+), and
// at each infinite end (as a function of y -> +oo). Its leading behaviour
// there is y**P * exp(R*y) with oscillating factors sin(b*y), cos(b*y),
// which grow like exp(Abs(im(b))*y); P and R are linear in the parameters.
// Logarithms leave P as it is; exp(c*y**n) with n >= 2 and re(c) < 0, and
// erfc(c*y) with Abs(im(c)) < re(c), decay faster than any of them. Then:
//   near a point   re(P) > -1;
//   at infinity    re(R) + Abs(im(b)) < 0, or else, with no exponential
//                  growth and the oscillations bounded (im(b) = 0),
//                  re(P) < -1, or re(P) < 0 with one oscillation (the
//                  Dirichlet test);
//   on the path    no zero of a base under a negative or fractional power,
//                  a logarithm or a division, except at the points studied.
// A sum's term is studied as k -> oo: a ratio r**k (or exp(R*k)) with a
// power k**P and factorials. Then Abs(r) < 1 (the ratio and root tests), or
// with Abs(r) = 1 numerically, re(P) < -1 (the p-test) or, for r != 1,
// re(P) < 0 (the alternating and Dirichlet tests); a factorial below the
// line converges for every value.
//
// Each rule is one function below, its guard at its head, and behaviourOf
// tries them in one order; a form that no rule knows gives nothing, and the
// value is then not written. A condition
// may be narrower than where the integral converges, never wider.

#include <cmath>

#include "calc/engine/calculus/region.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;
using Relation = RealCondition::Relation;

constexpr int kRootBudgetMs = 500;

gen normalized(const gen& g) { return giac::ratnormal(giac::eval(g, 1, ctx()), ctx()); }
gen derivative(const gen& g, const gen& y) { return giac::derive(g, y, ctx()); }
gen valueAt(const gen& g, const gen& y, const gen& v) { return normalized(giac::subst(g, y, v, false, ctx())); }
bool isZero(const gen& g) { return giac::is_zero(normalized(g), ctx()); }
bool isNumber(const gen& g) { return freeIdentifiers(g).empty() && !giac::has_inf_or_undef(g); }
long double realValue(const gen& g) {
  auto v = pointValue(g, {});
  return v ? v->real() : std::nan("");
}
bool isNonNegativeInteger(const gen& e) { return e.type == giac::_INT_ && e.val >= 0; }
const gen& arg(const gen& g, int i) { return (*g._SYMBptr->feuille._VECTptr)[i]; }
bool isPow(const gen& g) {
  return g.is_symb_of_sommet(giac::at_pow) && g._SYMBptr->feuille.type == giac::_VECT &&
         g._SYMBptr->feuille._VECTptr->size() == 2;
}
std::vector<gen> argsOf(const gen& g) {
  const gen& f = g._SYMBptr->feuille;
  if (f.type == giac::_VECT) return {f._VECTptr->begin(), f._VECTptr->end()};
  return {f};
}

Linear zeroLinear(std::size_t n) { return Linear{std::vector<gen>(n, gen(0)), gen(0)}; }
Linear plus(const Linear& a, const Linear& b) {
  Linear r = a;
  for (std::size_t i = 0; i < r.coef.size(); ++i) r.coef[i] = normalized(r.coef[i] + b.coef[i]);
  r.constant = normalized(r.constant + b.constant);
  return r;
}
Linear times(const Linear& a, const gen& k) {
  Linear r = a;
  for (auto& c : r.coef) c = normalized(c * k);
  r.constant = normalized(r.constant * k);
  return r;
}
bool isConstant(const Linear& l) {
  for (const auto& c : l.coef)
    if (!giac::is_zero(c, ctx())) return false;
  return true;
}
// a * b where one of them is a constant.
std::optional<Linear> product(const Linear& a, const Linear& b) {
  if (isConstant(a)) return times(b, a.constant);
  if (isConstant(b)) return times(a, b.constant);
  return std::nullopt;
}

// --- the forms of a function of y ------------------------------------------------------

// Built from y, constants, sums, products and powers to natural numbers.
bool polynomialIn(const gen& g, const gen& y) {
  if (!dependsOn(g, y) || g == y) return true;
  if (g.type != giac::_SYMB) return false;
  const auto& op = g._SYMBptr->sommet;
  if (isPow(g)) return isNonNegativeInteger(arg(g, 1)) && polynomialIn(arg(g, 0), y);
  if (op == *giac::at_plus || op == *giac::at_prod || op == *giac::at_neg) {
    for (const auto& a : argsOf(g))
      if (!polynomialIn(a, y)) return false;
    return true;
  }
  return false;
}

bool isEntireFunction(const giac::unary_function_ptr& op) {
  return op == *giac::at_plus || op == *giac::at_prod || op == *giac::at_neg || op == *giac::at_exp ||
         op == *giac::at_sin || op == *giac::at_cos || op == *giac::at_sinh || op == *giac::at_cosh ||
         op == *giac::at_erf || op == *giac::at_erfc;
}

// The same with exp, sin, cos, sinh, cosh, erf and erfc: analytic on the
// whole plane. With `bounded`, LambertW too: not analytic on its cut, but
// bounded on every bounded set.
bool entireIn(const gen& g, const gen& y, bool bounded = false) {
  if (!dependsOn(g, y) || g == y) return true;
  if (g.type != giac::_SYMB) return false;
  const auto& op = g._SYMBptr->sommet;
  if (isPow(g)) return isNonNegativeInteger(arg(g, 1)) && entireIn(arg(g, 0), y, bounded);
  if (isEntireFunction(op) || (bounded && op == *giac::at_LambertW && g._SYMBptr->feuille.type != giac::_VECT)) {
    for (const auto& a : argsOf(g))
      if (!entireIn(a, y, bounded)) return false;
    return true;
  }
  return false;
}

// The degree of a polynomial in y and its leading coefficient.
std::optional<std::pair<int, gen>> degreeAndLead(const gen& u, const gen& y) {
  gen d = u;
  gen factorial = 1;
  for (int n = 0; n <= 24; ++n) {
    gen next = normalized(derivative(d, y));
    if (isZero(next)) return std::make_pair(n, normalized(d / factorial));
    d = next;
    factorial = factorial * gen(n + 1);
  }
  return std::nullopt;
}

// The order of the zero of an entire u at y = 0 and its first coefficient.
std::optional<std::pair<int, gen>> orderAtZero(const gen& u, const gen& y) {
  gen d = u;
  gen factorial = 1;
  for (int n = 0; n <= 8; ++n) {
    gen c = valueAt(d, y, 0);
    if (giac::has_inf_or_undef(c)) return std::nullopt;
    if (!isZero(c)) return std::make_pair(n, normalized(c / factorial));
    d = derivative(d, y);
    factorial = factorial * gen(n + 1);
  }
  return std::nullopt;
}

// g = b*y + c with b and c free of y.
std::optional<std::pair<gen, gen>> linearInY(const gen& g, const gen& y) {
  if (!polynomialIn(g, y)) return std::nullopt;
  auto dl = degreeAndLead(g, y);
  if (!dl || dl->first > 1) return std::nullopt;
  return std::make_pair(dl->first == 1 ? dl->second : gen(0), valueAt(g, y, 0));
}

// --- leading behaviour ---------------------------------------------------------------------

// The leading behaviour of a function of y near y = 0+ or as y -> +oo:
// y**power * exp(rate*y) * r**y (ratio, for a sum's index), times
// oscillations growing like exp(absIm[i]*Abs(im(p[i]))*y), times
// factorial(y)**factorials; it holds under `conditions`.
struct Behaviour {
  Linear power, rate;
  std::vector<gen> absIm;
  gen ratio = 1;
  int oscillations = 0;      // factors sin(b*y), cos(b*y)
  int fastDecays = 0;        // factors exp(c*y**n), n >= 2, re(c) < 0
  int factorials = 0;
  std::vector<RealCondition> conditions;  // which also bound the oscillations
  std::vector<RealCondition> bounded;     // im(b) = 0, b != 0 for each parametric b
  bool lowerBound = false;                // the power is only a lower bound near 0
  std::vector<RealCondition> exactOrder;  // where the power near 0 is exact, not a lower bound
};

struct Study {
  const std::vector<gen>& params;
  gen y;
  bool atInfinity;
  bool integerIndex;  // a sum's index: y**k factors give a ratio
};

Behaviour none(const Study& s) {
  Behaviour b;
  b.power = b.rate = zeroLinear(s.params.size());
  b.absIm.assign(s.params.size(), gen(0));
  return b;
}

Behaviour combined(Behaviour a, const Behaviour& b) {
  a.power = plus(a.power, b.power);
  a.rate = plus(a.rate, b.rate);
  for (std::size_t i = 0; i < a.absIm.size(); ++i) a.absIm[i] = normalized(a.absIm[i] + b.absIm[i]);
  a.ratio = normalized(a.ratio * b.ratio);
  a.oscillations += b.oscillations;
  a.fastDecays += b.fastDecays;
  a.factorials += b.factorials;
  a.conditions.insert(a.conditions.end(), b.conditions.begin(), b.conditions.end());
  a.bounded.insert(a.bounded.end(), b.bounded.begin(), b.bounded.end());
  a.lowerBound = a.lowerBound || b.lowerBound;
  a.exactOrder.insert(a.exactOrder.end(), b.exactOrder.begin(), b.exactOrder.end());
  return a;
}

std::optional<Behaviour> behaviourOf(const gen& g, const Study& s);
std::optional<Behaviour> complementaryErrorRule(const gen& g, const Study& s);

// u**e: the behaviour of u raised to e. An oscillation can only be raised to
// a natural number (1/sin(y) has poles on the path); a parametric exponent
// only applies to a plain power.
std::optional<Behaviour> powerRule(const gen& u, const gen& e, const Study& s) {
  if (dependsOn(e, s.y)) {
    // r**(n*k + c): a ratio r**n per term, for a sum's index.
    if (!s.integerIndex || dependsOn(u, s.y)) return std::nullopt;
    auto bc = linearInY(e, s.y);
    if (!bc || !isNumber(bc->first)) return std::nullopt;
    Behaviour b = none(s);
    b.ratio = normalized(giac::pow(u, bc->first, ctx()));
    return b;
  }
  auto base = behaviourOf(u, s);
  if (!base) return std::nullopt;
  if (base->lowerBound && !isNonNegativeInteger(e)) return std::nullopt;
  if (!isNonNegativeInteger(e)) {
    // Below the line a lower bound of the order would be an upper bound.
    base->conditions.insert(base->conditions.end(), base->exactOrder.begin(), base->exactOrder.end());
    base->exactOrder.clear();
  }
  if (isNumber(e)) {
    if ((base->oscillations || base->fastDecays) && !isNonNegativeInteger(e)) return std::nullopt;
    if (base->factorials && e.type != giac::_INT_) return std::nullopt;
    Behaviour b = *base;
    b.power = times(b.power, e);
    b.rate = times(b.rate, e);
    for (auto& a : b.absIm) a = normalized(a * e);
    b.ratio = normalized(giac::pow(b.ratio, e, ctx()));
    if (e.type == giac::_INT_) {
      b.oscillations *= e.val;
      b.fastDecays *= e.val;
      b.factorials *= e.val;
    }
    return b;
  }
  auto le = linearIn(e, s.params);
  if (!le || !isConstant(base->rate) || base->oscillations || base->fastDecays || base->factorials ||
      !giac::is_one(base->ratio))
    return std::nullopt;
  auto p = product(base->power, *le);
  if (!p) return std::nullopt;
  Behaviour b = *base;
  b.power = *p;
  return b;
}

// exp(g): never zero; at infinity exp(R*y) for g of degree one, a fast
// decay for a higher degree whose leading coefficient has re < 0.
std::optional<Behaviour> exponentialRule(const gen& g, const Study& s) {
  Behaviour b = none(s);
  if (!s.atInfinity) {
    if (!entireIn(g, s.y)) return std::nullopt;
    return b;
  }
  if (!polynomialIn(g, s.y)) return std::nullopt;
  auto dl = degreeAndLead(g, s.y);
  if (!dl) return std::nullopt;
  if (dl->first == 0) return b;
  auto lead = linearIn(dl->second, s.params);
  if (!lead) return std::nullopt;
  if (dl->first == 1) {
    b.rate = *lead;
    return b;
  }
  if (s.integerIndex) return std::nullopt;
  RealCondition decays = realPartOf(times(*lead, -1), Relation::Positive);
  if (isConstant(*lead)) {
    if (!(realValue(decays.constant) > 0)) return std::nullopt;
  } else {
    b.conditions.push_back(decays);
  }
  b.fastDecays = 1;
  return b;
}

// sin(b*y + c), cos(b*y + c).
std::optional<Behaviour> oscillationRule(bool sine, const gen& g, const Study& s) {
  auto bc = linearInY(g, s.y);
  if (!bc || s.integerIndex) return std::nullopt;
  const auto& [freq, phase] = *bc;
  Behaviour b = none(s);
  if (!s.atInfinity) {
    // Near 0: a zero of order one for sin(b*y) (b != 0), else a nonzero value.
    if (!isNumber(phase)) return std::nullopt;
    if (sine && isZero(phase)) {
      b.power.constant = 1;
      auto l = linearIn(freq, s.params);
      if (!l) return std::nullopt;
      if (isConstant(*l)) {
        if (isZero(freq)) return std::nullopt;
      } else {
        b.conditions.push_back(realPartOf(*l, Relation::NonZero));
      }
      return b;
    }
    auto v = pointValue(giac::symbolic(sine ? giac::at_sin : giac::at_cos, phase), {});
    if (!v || std::abs(*v) < 1e-12L) return std::nullopt;
    return b;
  }
  auto l = linearIn(freq, s.params);
  if (!l) return std::nullopt;
  RealCondition im = imaginaryPartOf(*l, Relation::Zero);
  b.oscillations = 1;
  if (isConstant(*l)) {
    // Growth exp(Abs(im(b))*y); bounded for a real frequency.
    b.rate.constant = normalized(giac::abs(im.constant, ctx()));
    if (isZero(freq)) b.oscillations = 0;
    return b;
  }
  // A parametric frequency: only c*p + d with real c and d.
  int parts = 0;
  std::size_t which = 0;
  for (std::size_t i = 0; i < l->coef.size(); ++i) {
    if (!isZero(im.im[i])) ++parts, which = i;
    if (!isZero(im.re[i])) return std::nullopt;
  }
  if (parts != 1 || !isZero(im.constant)) return std::nullopt;
  b.absIm[which] = normalized(giac::abs(im.im[which], ctx()));
  b.bounded.push_back(im);
  b.bounded.push_back(realPartOf(*l, Relation::NonZero));
  return b;
}

// log(v): a logarithmic factor, which no strict condition on a power feels,
// or near v = 1 a zero.
std::optional<Behaviour> logarithmRule(const gen& v, const Study& s) {
  if (!isNumber(valueAt(v, s.y, 0)) && !s.atInfinity) return std::nullopt;
  if (parametersOf(v, s.y).size()) return std::nullopt;
  if (s.atInfinity) {
    auto dl = polynomialIn(v, s.y) ? degreeAndLead(v, s.y) : std::nullopt;
    if (!dl || dl->first == 0) return std::nullopt;
    return none(s);
  }
  if (!entireIn(v, s.y)) return std::nullopt;
  Behaviour b = none(s);
  // Where v is 1, log(v) has the zero of v - 1.
  if (isZero(valueAt(v, s.y, 0) - 1)) {
    auto oc = orderAtZero(normalized(v - 1), s.y);
    if (!oc) return std::nullopt;
    b.power.constant = oc->first;
  }
  return b;
}

// factorial(n*k + c) for a sum's index: growth faster than any ratio.
std::optional<Behaviour> factorialRule(const gen& g, const Study& s) {
  auto bc = linearInY(g, s.y);
  if (!s.integerIndex || !s.atInfinity || !bc || !isNonNegativeInteger(bc->first) || !isNumber(bc->second))
    return std::nullopt;
  Behaviour b = none(s);
  b.factorials = bc->first.val;
  return b;
}

// A sum as a base: an entire function near 0 (its order and first
// coefficient), a polynomial with a numerical leading coefficient at
// infinity, or exp(R*y) + c with Abs(c) = 1, dominated by exp(R*y) where
// re(R) > 0.
std::optional<Behaviour> sumRule(const gen& u, const Study& s) {
  Behaviour b = none(s);
  if (!s.atInfinity) {
    if (!entireIn(u, s.y)) return std::nullopt;
    auto oc = orderAtZero(u, s.y);
    if (!oc) return std::nullopt;
    b.power.constant = oc->first;
    if (oc->first == 0) return b;  // a zero at the point for some parameters: see the path's conditions
    auto l = linearIn(oc->second, s.params);
    if (!l) return std::nullopt;
    if (!isConstant(*l)) b.conditions.push_back(realPartOf(*l, Relation::NonZero));
    return b;
  }
  auto terms = argsOf(u);
  // 1 - erf(g), as the reader writes erfc(g).
  if (terms.size() == 2 && terms[0] == gen(1) && terms[1].is_symb_of_sommet(giac::at_neg) &&
      terms[1]._SYMBptr->feuille.is_symb_of_sommet(giac::at_erf))
    return complementaryErrorRule(terms[1]._SYMBptr->feuille._SYMBptr->feuille, s);
  if (polynomialIn(u, s.y)) {
    auto dl = degreeAndLead(u, s.y);
    if (!dl || !isNumber(dl->second) || isZero(dl->second)) return std::nullopt;
    b.power.constant = dl->first;
    return b;
  }
  if (terms.size() != 2) return std::nullopt;
  for (int i = 0; i < 2; ++i) {
    const gen &e = terms[i], &c = terms[1 - i];
    if (!isNumber(c) || dependsOn(c, s.y)) continue;
    if (!e.is_symb_of_sommet(giac::at_exp) || s.integerIndex) continue;
    auto bc = linearInY(e._SYMBptr->feuille, s.y);
    if (!bc || !isZero(bc->second)) return std::nullopt;
    auto l = linearIn(bc->first, s.params);
    if (!l) return std::nullopt;
    b.rate = *l;
    RealCondition grows = realPartOf(*l, Relation::Positive);
    if (isConstant(*l)) {
      if (!(realValue(grows.constant) > 0)) return std::nullopt;
    } else {
      b.conditions.push_back(grows);
    }
    return b;
  }
  return std::nullopt;
}

// Near 0, an entire function: the order of its zero there, its first
// coefficient not zero.
std::optional<Behaviour> entireRule(const gen& u, const Study& s) {
  auto oc = orderAtZero(u, s.y);
  if (!oc) return std::nullopt;
  Behaviour b = none(s);
  b.power.constant = oc->first;
  if (oc->first == 0) return b;  // a zero at the point for some parameters: see the path's conditions
  auto l = linearIn(oc->second, s.params);
  if (!l) return std::nullopt;
  // Where the coefficient vanishes the zero is of higher order: the order is
  // exact only where it does not, which matters only below the line.
  if (!isConstant(*l)) b.exactOrder.push_back(realPartOf(*l, Relation::NonZero));
  return b;
}

// erfc(c*y + d) at infinity: like exp(-c**2*y**2) where Abs(arg(c)) < pi/4,
// that is Abs(im(c)) < re(c).
std::optional<Behaviour> complementaryErrorRule(const gen& g, const Study& s) {
  auto bc = linearInY(g, s.y);
  if (!s.atInfinity || s.integerIndex || !bc) return std::nullopt;
  auto l = linearIn(bc->first, s.params);
  if (!l) return std::nullopt;
  RealCondition sector = realPartOf(*l, Relation::Positive);
  const RealCondition im = imaginaryPartOf(*l, Relation::Positive);
  for (std::size_t i = 0; i < im.re.size(); ++i) {
    if (!isZero(im.re[i])) return std::nullopt;
    sector.absIm[i] = normalized(-giac::abs(im.im[i], ctx()));
  }
  Behaviour b = none(s);
  b.fastDecays = 1;
  if (isConstant(*l)) {
    if (!(realValue(sector.constant) > std::fabs(realValue(im.constant)))) return std::nullopt;
    return b;
  }
  if (!isZero(im.constant)) return std::nullopt;
  b.conditions.push_back(sector);
  return b;
}

// LambertW(g) with g entire near 0: bounded, its order at least 0, which
// only a power that is a natural number may take as 0. At infinity it grows
// like a logarithm.
std::optional<Behaviour> lambertRule(const gen& g, const Study& s) {
  if (g.type == giac::_VECT || s.integerIndex) return std::nullopt;
  if (s.atInfinity ? !polynomialIn(g, s.y) : !entireIn(g, s.y)) return std::nullopt;
  Behaviour b = none(s);
  b.lowerBound = !s.atInfinity;
  return b;
}

// The rules, in the order they are tried.
std::optional<Behaviour> behaviourOf(const gen& g, const Study& s) {
  if (!dependsOn(g, s.y)) return none(s);
  if (g == s.y) {
    Behaviour b = none(s);
    b.power.constant = 1;
    return b;
  }
  if (g.type != giac::_SYMB) return std::nullopt;
  const auto& op = g._SYMBptr->sommet;
  const gen& f = g._SYMBptr->feuille;
  if (!s.atInfinity && op != *giac::at_prod && !isPow(g) && entireIn(g, s.y)) return entireRule(g, s);
  if (op == *giac::at_erfc) return complementaryErrorRule(f, s);
  if (op == *giac::at_LambertW) return lambertRule(f, s);
  if (op == *giac::at_prod) {
    Behaviour b = none(s);
    for (const auto& a : argsOf(g)) {
      auto p = behaviourOf(a, s);
      if (!p) return std::nullopt;
      b = combined(b, *p);
    }
    return b;
  }
  if (op == *giac::at_neg) return behaviourOf(f, s);
  if (op == *giac::at_inv) return powerRule(f, gen(-1), s);
  if (isPow(g)) return powerRule(arg(g, 0), arg(g, 1), s);
  if (op == *giac::at_sqrt) return powerRule(f, gen(1) / gen(2), s);
  if (op == *giac::at_exp) return exponentialRule(f, s);
  if (op == *giac::at_sin) return oscillationRule(true, f, s);
  if (op == *giac::at_cos) return oscillationRule(false, f, s);
  if (op == *giac::at_ln) return logarithmRule(f, s);
  if (op == *giac::at_factorial) return factorialRule(f, s);
  if (op == *giac::at_plus) return sumRule(g, s);
  return std::nullopt;
}

// --- the path --------------------------------------------------------------------------

// The bases of g whose zeros are singular points: under a power other than
// a natural number, a division, a root or a logarithm.
// The parts of u that may vanish: a product's factors, a power's base.
void addBase(const gen& u, const gen& x, std::vector<gen>& out) {
  // 1/factorial(u) is entire.
  if (!dependsOn(u, x) || u.is_symb_of_sommet(giac::at_factorial)) return;
  // A power's zeros and poles are its base's, and exp has neither.
  if (isPow(u) && !dependsOn(arg(u, 1), x)) return addBase(arg(u, 0), x, out);
  if (u.is_symb_of_sommet(giac::at_sqrt)) return addBase(u._SYMBptr->feuille, x, out);
  if (u.is_symb_of_sommet(giac::at_exp)) return;
  if (u.is_symb_of_sommet(giac::at_prod)) {
    for (const auto& a : argsOf(u)) addBase(a, x, out);
    return;
  }
  if (u.is_symb_of_sommet(giac::at_neg)) return addBase(u._SYMBptr->feuille, x, out);
  out.push_back(u);
}

void singularBases(const gen& g, const gen& x, std::vector<gen>& out) {
  if (g.type == giac::_VECT) {
    for (const auto& a : *g._VECTptr) singularBases(a, x, out);
    return;
  }
  if (g.type != giac::_SYMB || !dependsOn(g, x)) return;
  const auto& op = g._SYMBptr->sommet;
  if (isPow(g) && !isNonNegativeInteger(arg(g, 1))) addBase(arg(g, 0), x, out);
  if (op == *giac::at_inv || op == *giac::at_sqrt || op == *giac::at_ln) addBase(g._SYMBptr->feuille, x, out);
  singularBases(g._SYMBptr->feuille, x, out);
}

// Real roots of a polynomial free of parameters, as exact numbers; nothing
// where the engine does not give them all as numbers.
std::optional<std::vector<gen>> realRoots(const gen& u, const gen& x) {
  auto r = withinBudget(kRootBudgetMs, [&] { return giac::_solve(seq({u, x}), ctx()); });
  if (!r || r->type != giac::_VECT) return std::nullopt;
  std::vector<gen> out;
  for (const auto& p : *r->_VECTptr) {
    if (!isNumber(p)) return std::nullopt;
    auto v = pointValue(p, {});
    if (!v) return std::nullopt;
    if (v->imag() == 0) out.push_back(p);
  }
  return out;
}

// The conditions under which a base with parameters has no zero on the
// real path from lo to hi (or, for a sum, at no integer from lo on):
//   c*x + d      its root -d/c left of the path (right of it where the path
//                begins at -oo; off the real axis where it has no end);
//   c*x**2 + q   with q = m*L**2, m/c > 0: roots +-I*L*sqrt(m/c) off the
//                real axis, re(L) != 0;
//   exp(R*x) + c with Abs(c) = 1 and a path in x >= 0: re(R) > 0.
std::optional<std::vector<RealCondition>> zeroFree(const gen& u, const gen& x, const gen& lo, const gen& hi,
                                                   const std::vector<gen>& params) {
  std::vector<RealCondition> out;
  if (polynomialIn(u, x)) {
    auto dl = degreeAndLead(u, x);
    if (!dl || !isNumber(dl->second) || isZero(dl->second)) return std::nullopt;
    if (dl->first == 1) {
      auto root = linearIn(normalized(-valueAt(u, x, 0) / dl->second), params);
      if (!root) return std::nullopt;
      if (!giac::is_inf(lo)) {
        auto l = linearIn(lo, params);
        if (!l) return std::nullopt;
        out.push_back(realPartOf(plus(*l, times(*root, -1)), Relation::Positive));
      } else if (!giac::is_inf(hi)) {
        auto h = linearIn(hi, params);
        if (!h) return std::nullopt;
        out.push_back(realPartOf(plus(*root, times(*h, -1)), Relation::Positive));
      } else {
        out.push_back(imaginaryPartOf(*root, Relation::NonZero));
      }
      return out;
    }
    if (dl->first == 2 && isZero(valueAt(derivative(u, x), x, 0))) {
      gen q = normalized(valueAt(u, x, 0) / dl->second);
      gen m = 1, L;
      if (q.is_symb_of_sommet(giac::at_prod) && argsOf(q).size() == 2) {
        const auto factors = argsOf(q);
        for (int i = 0; i < 2; ++i)
          if (isNumber(factors[i])) m = factors[i], q = factors[1 - i];
      }
      if (!isPow(q) || arg(q, 1) != gen(2) || !(realValue(m) > 0)) return std::nullopt;
      auto l = linearIn(arg(q, 0), params);
      if (!l) return std::nullopt;
      out.push_back(realPartOf(*l, Relation::NonZero));
      return out;
    }
    return std::nullopt;
  }
  if (!u.is_symb_of_sommet(giac::at_plus) || argsOf(u).size() != 2) return std::nullopt;
  if (giac::is_inf(lo) || realValue(lo) < 0 || !isNumber(lo)) return std::nullopt;
  const auto terms = argsOf(u);
  for (int i = 0; i < 2; ++i) {
    const gen &e = terms[i], &c = terms[1 - i];
    if (!isNumber(c) || !e.is_symb_of_sommet(giac::at_exp)) continue;
    auto v = pointValue(c, {});
    if (!v || std::fabs(std::abs(*v) - 1) > 1e-15L) return std::nullopt;
    auto bc = linearInY(e._SYMBptr->feuille, x);
    if (!bc || !isZero(bc->second)) return std::nullopt;
    auto l = linearIn(bc->first, params);
    if (!l) return std::nullopt;
    out.push_back(realPartOf(*l, Relation::Positive));
    return out;
  }
  return std::nullopt;
}

// --- convergence at one point ---------------------------------------------------------

void addAll(std::vector<RealCondition>& to, const std::vector<RealCondition>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// The conditions under which g(y) is integrable near y = 0+ (or at +oo).
std::optional<std::vector<RealCondition>> integrableAt(const gen& g, const Study& s) {
  if (g.is_symb_of_sommet(giac::at_plus)) {
    // Each term on its own: enough, though cancelling terms are not seen.
    std::vector<RealCondition> out;
    for (const auto& t : argsOf(g)) {
      auto c = integrableAt(t, s);
      if (!c) return std::nullopt;
      addAll(out, *c);
    }
    return out;
  }
  auto b = behaviourOf(g, s);
  if (!b || b->factorials || !giac::is_one(b->ratio)) return std::nullopt;
  std::vector<RealCondition> out = b->conditions;
  Linear p = b->power;
  if (!s.atInfinity) {
    p.constant = normalized(p.constant + 1);
    RealCondition c = realPartOf(p, Relation::Positive);
    if (isConstant(p)) {
      if (!(realValue(c.constant) > 0)) return std::nullopt;
    } else {
      out.push_back(c);
    }
    return out;
  }
  if (b->fastDecays == 1) return out;
  if (b->fastDecays) return std::nullopt;
  bool parametricGrowth = !isConstant(b->rate);
  for (const auto& a : b->absIm) parametricGrowth = parametricGrowth || !isZero(a);
  RealCondition decay = realPartOf(times(b->rate, -1), Relation::Positive);
  for (std::size_t i = 0; i < decay.absIm.size(); ++i) decay.absIm[i] = normalized(-b->absIm[i]);
  const long double decayConstant = realValue(decay.constant);
  if (!isConstant(b->rate) || decayConstant > 0) {
    // Exponential decay: re(R) + Abs(im(b)) < 0.
    if (parametricGrowth) out.push_back(decay);
    return out;
  }
  if (decayConstant < 0) return std::nullopt;
  // No exponential: the oscillations must stay bounded, and the power decay
  // (absolutely, or by the Dirichlet test for one oscillation whose
  // frequency is not 0).
  const bool dirichlet =
      b->oscillations == 1 && !(isConstant(p) && realValue(realPartOf(p, Relation::Positive).constant) < -1);
  for (const auto& c : b->bounded)
    if (dirichlet || c.relation == Relation::Zero) out.push_back(c);
  p.constant = normalized(p.constant + (dirichlet ? 0 : 1));
  RealCondition c = realPartOf(times(p, -1), Relation::Positive);
  if (isConstant(p)) {
    if (!(realValue(c.constant) > 0)) return std::nullopt;
  } else {
    out.push_back(c);
  }
  return out;
}

bool isRealNumber(const gen& g) {
  auto v = isNumber(g) ? pointValue(g, {}) : std::nullopt;
  return v && v->imag() == 0;
}

}  // namespace

std::optional<Region> integralRegion(const gen& f, const gen& x, const gen& a, const gen& b,
                                     const std::vector<gen>& params) {
  Region region{params, {}, {}};
  // Bounded on a bounded path: converges everywhere.
  if (entireIn(f, x, true) && !giac::is_inf(a) && !giac::is_inf(b)) return region;
  // The path is a real segment or ray, its ends in increasing order.
  if ((!giac::is_inf(a) && !isRealNumber(a)) || (!giac::is_inf(b) && !isRealNumber(b))) return std::nullopt;
  gen lo = a, hi = b;
  if (giac::is_inf(a) ? a == giac::plus_inf : (giac::is_inf(b) ? b == giac::minus_inf : realValue(a) > realValue(b)))
    std::swap(lo, hi);
  if (lo == hi || lo == giac::unsigned_inf || hi == giac::unsigned_inf) return std::nullopt;

  std::vector<gen> bases, points;
  singularBases(f, x, bases);
  for (const auto& u : bases) {
    if (parametersOf(u, x).empty()) {
      if (!polynomialIn(u, x)) return std::nullopt;
      auto roots = realRoots(u, x);
      if (!roots) return std::nullopt;
      for (const auto& r : *roots) {
        const long double v = realValue(r);
        if ((giac::is_inf(lo) || v > realValue(lo)) && (giac::is_inf(hi) || v < realValue(hi))) {
          bool seen = false;
          for (const auto& q : points) seen = seen || isZero(q - r);
          if (!seen) points.push_back(r);
        }
      }
      continue;
    }
    auto c = zeroFree(u, x, lo, hi, params);
    if (!c) return std::nullopt;
    addAll(region.real, *c);
  }

  const gen y(giac::identificateur(" convergence_y"));
  auto study = [&](const gen& at, int side) -> bool {
    const bool infinite = giac::is_inf(at);
    gen moved = infinite ? gen(side) * y : at + gen(side) * y;
    gen g = giac::eval(giac::subst(f, x, moved, false, ctx()), 1, ctx());
    auto c = integrableAt(g, Study{params, y, infinite, false});
    if (!c) return false;
    addAll(region.real, *c);
    return true;
  };
  if (!study(lo, giac::is_inf(lo) ? -1 : 1)) return std::nullopt;
  if (!study(hi, giac::is_inf(hi) ? 1 : -1)) return std::nullopt;
  for (const auto& p : points)
    if (!study(p, 1) || !study(p, -1)) return std::nullopt;
  return region;
}

std::optional<Region> sumRegion(const gen& term, const gen& k, const gen& a, const std::vector<gen>& params) {
  Region region{params, {}, {}};
  if (!a.is_integer()) return std::nullopt;
  // No term may be singular.
  std::vector<gen> bases;
  singularBases(term, k, bases);
  for (const auto& u : bases) {
    if (parametersOf(u, k).empty()) {
      if (!polynomialIn(u, k)) return std::nullopt;
      auto roots = realRoots(u, k);
      if (!roots) return std::nullopt;
      // A root at an integer of the range makes a term singular.
      for (const auto& r : *roots) {
        const long double v = realValue(r);
        if (v > realValue(a) - 0.5L && std::fabs(v - std::round(v)) < 1e-12L) return std::nullopt;
      }
      continue;
    }
    auto c = zeroFree(u, k, a, giac::plus_inf, params);
    if (!c) return std::nullopt;
    addAll(region.real, *c);
  }
  auto terms = term.is_symb_of_sommet(giac::at_plus) ? argsOf(term) : std::vector<gen>{term};
  for (const auto& t : terms) {
    auto b = behaviourOf(t, Study{params, k, true, true});
    if (!b || b->oscillations || b->fastDecays || b->factorials > 0) return std::nullopt;
    addAll(region.real, b->conditions);
    if (b->factorials < 0) continue;  // a factorial below the line: any ratio
    const bool parametricRatio = !parametersOf(b->ratio, k).empty();
    if (!isConstant(b->rate)) {
      // exp(R*k): the ratio exp(R), below 1 in modulus where re(R) < 0.
      if (parametricRatio) return std::nullopt;
      auto r = pointValue(b->ratio, {});
      if (!r || std::fabs(std::abs(*r) - 1) > 1e-15L) return std::nullopt;
      region.real.push_back(realPartOf(times(b->rate, -1), Relation::Positive));
      continue;
    }
    gen ratio = normalized(b->ratio * giac::symbolic(giac::at_exp, b->rate.constant));
    if (parametricRatio) {
      // Abs(m*u**n) < 1 as Abs(u) < (1/Abs(m))**(1/n).
      gen m = 1, u = ratio, n = 1;
      if (u.is_symb_of_sommet(giac::at_prod) && argsOf(u).size() == 2)
        for (int i = 0; i < 2; ++i)
          if (isNumber(argsOf(u)[i])) {
            m = argsOf(u)[i], u = argsOf(u)[1 - i];
            break;
          }
      if (u.is_symb_of_sommet(giac::at_neg)) u = u._SYMBptr->feuille;
      if (isPow(u) && isNonNegativeInteger(arg(u, 1))) n = arg(u, 1), u = arg(u, 0);
      gen bound = normalized(giac::pow(giac::rdiv(1, giac::abs(m, ctx()), ctx()), giac::rdiv(1, n, ctx()), ctx()));
      region.modulus.push_back({u, bound});
      continue;
    }
    auto r = pointValue(ratio, {});
    if (!r) return std::nullopt;
    const long double modulus = std::abs(*r);
    if (modulus < 1 - 1e-15L) continue;
    if (modulus > 1 + 1e-15L) return std::nullopt;
    // On the unit circle: the p-test for ratio 1, else the Dirichlet test.
    const bool one = std::abs(*r - Complex(1)) < 1e-15L;
    Linear p = b->power;
    p.constant = normalized(p.constant + (one ? 1 : 0));
    RealCondition c = realPartOf(times(p, -1), Relation::Positive);
    if (isConstant(p)) {
      if (!(realValue(c.constant) > 0)) return std::nullopt;
    } else {
      region.real.push_back(c);
    }
  }
  return region;
}

}  // namespace morvanta::engine::detail
