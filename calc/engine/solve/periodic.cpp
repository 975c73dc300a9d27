// SPDX-License-Identifier: GPL-3.0-or-later
// Periodic equations: the unknown only inside sin, cos, tan, their
// hyperbolic kin, exp and powers of constants, of arguments that are
// commensurable multiples of it. Such an equation is a polynomial in
// t = exp(w x); each root of it gives one family of solutions, which repeat
// with the period 2 pi i / w, and one representative of each is kept.

#include <algorithm>
#include <cmath>
#include <complex>

#include "calc/engine/solve/numeric_roots.hpp"
#include "calc/engine/solve/solve.hpp"

namespace morvanta::engine::solving {

using detail::numericRoots;

namespace {

bool isCircular(const giac::unary_function_ptr& op) {
  return op == *giac::at_sin || op == *giac::at_cos || op == *giac::at_tan;
}
bool isExponential(const giac::unary_function_ptr& op) {
  return op == *giac::at_exp || op == *giac::at_sinh || op == *giac::at_cosh || op == *giac::at_tanh;
}

// The kernels of f when x occurs only inside sin, cos, tan, their hyperbolic
// kin, exp and powers of constants, each of an argument linear in x, and
// these only joined by arithmetic with integer powers.
bool exponentialKernels(const gen& g, const gen& x, Gens& ks) {
  if (!dependsOn(g, x)) return true;
  if (g.type == giac::_VECT) {
    for (const auto& y : *g._VECTptr)
      if (!exponentialKernels(y, x, ks)) return false;
    return true;
  }
  if (g.type != giac::_SYMB) return false;  // x itself
  const giac::unary_function_ptr& op = g._SYMBptr->sommet;
  const gen& f = g._SYMBptr->feuille;
  if (isCircular(op) || isExponential(op)) {
    if (!linearIn(f, x)) return false;
    appendUnique(ks, g);
    return true;
  }
  if (op == *giac::at_pow) {
    const gen& base = f[0];
    const gen& e = f[1];
    if (!dependsOn(base, x)) {
      if (!linearIn(e, x)) return false;
      appendUnique(ks, g);
      return true;
    }
    if (dependsOn(e, x) || (e.type != giac::_INT_ && e.type != giac::_ZINT)) return false;
    return exponentialKernels(base, x, ks);
  }
  if (op == *giac::at_plus || op == *giac::at_prod || op == *giac::at_neg || op == *giac::at_inv)
    return exponentialKernels(f, x, ks);
  return false;
}

// The kernel as exp(c x + d) and its coefficient c: sin(a x + b) has c = i a.
gen exponentOf(const gen& kernel, const gen& x) {
  const giac::unary_function_ptr& op = kernel._SYMBptr->sommet;
  const gen& f = kernel._SYMBptr->feuille;
  if (op == *giac::at_pow) return mul(linearIn(f[1], x)->first, call(giac::at_ln, f[0]));
  gen a = linearIn(f, x)->first;
  return isCircular(op) ? mul(giac::cst_i, a) : a;
}

}  // namespace

// Where every kernel of f is exp(n_k w x + d_k) with integers n_k: that w
// (x's period in f is then 2 pi i / w).
std::optional<Exponentials> exponentials(const gen& f, const gen& x) {
  Exponentials e;
  if (!exponentialKernels(f, x, e.kernels) || e.kernels.empty()) return std::nullopt;
  gen c0 = exponentOf(e.kernels.front(), x);
  Gens ratios;
  gen num = 0, den = 1;
  for (const auto& k : e.kernels) {
    gen r = normal(dvd(exponentOf(k, x), c0));
    if (!isRationalNumber(r)) return std::nullopt;
    ratios.push_back(r);
    num = giac::gcd(num, giac::_numer(r, ctx()), ctx());
    den = giac::lcm(den, giac::_denom(r, ctx()));
  }
  gen unit = dvd(num, den);
  e.w = normal(mul(c0, unit));
  for (const auto& r : ratios) e.n.push_back(normal(dvd(r, unit)));
  return e;
}

gen periodOf(const Exponentials& e) { return normal(dvd(mul(2, mul(giac::cst_pi, giac::cst_i)), e.w)); }

namespace {

// The kernel written with t = exp(w x).
gen inPowersOf(const gen& kernel, const gen& n, const gen& x, const gen& t) {
  const giac::unary_function_ptr& op = kernel._SYMBptr->sommet;
  const gen& f = kernel._SYMBptr->feuille;
  if (op == *giac::at_pow) return mul(pw(t, n), pw(f[0], linearIn(f[1], x)->second));
  gen b = linearIn(f, x)->second;
  bool circular = isCircular(op);
  gen d = circular ? mul(giac::cst_i, b) : b;
  gen plus = mul(pw(t, n), call(giac::at_exp, d));
  gen minus = mul(pw(t, giac::operator_minus(0, n, ctx())), call(giac::at_exp, giac::operator_minus(0, d, ctx())));
  gen diff = sub(plus, minus), sum = add(plus, minus);
  if (op == *giac::at_exp) return plus;
  if (op == *giac::at_sin) return dvd(diff, mul(2, giac::cst_i));
  if (op == *giac::at_cos || op == *giac::at_cosh) return dvd(sum, 2);
  if (op == *giac::at_tan) return dvd(diff, mul(giac::cst_i, sum));
  if (op == *giac::at_sinh) return dvd(diff, 2);
  return dvd(diff, sum);  // tanh
}

// log(t)/w for the principal logarithm: for a number t as log|t| + i arg t,
// which the engine can often write exactly (pi/6 rather than a logarithm).
gen principalSolution(const gen& t, const gen& w) {
  gen logT = sym(giac::at_ln, t);
  if (!hasUserSymbol(t)) {
    auto polar = detail::withinBudget(kEngineSolveBudgetMs / 3, [&] {
      gen re = normal(call(giac::at_re, t)), im = normal(call(giac::at_im, t));
      gen i = giac::cst_i, pi = giac::cst_pi;
      gen log;
      if (giac::is_zero(im, ctx()) && giac::is_strictly_positive(re, ctx()))
        log = call(giac::at_ln, re);
      else if (giac::is_zero(im, ctx()))
        log = add(call(giac::at_ln, giac::operator_minus(0, re, ctx())), mul(i, pi));
      else if (giac::is_zero(re, ctx()))
        log = add(call(giac::at_ln, call(giac::at_abs, im)),
                  mul(i, mul(dvd(pi, 2), giac::is_strictly_positive(im, ctx()) ? 1 : -1)));
      else {
        gen m2 = normal(add(mul(re, re), mul(im, im)));
        if (!giac::is_one(m2)) {
          auto near = detail::complexValue(m2);
          if (near && std::abs(*near - 1.0) < 1e-12 && giac::is_zero(giac::simplify(sub(m2, 1), ctx()), ctx()))
            m2 = 1;
        }
        gen root = isRationalNumber(m2) ? pw(m2, dvd(gen(1), gen(2))) : gen(0);
        gen logM = giac::is_one(m2)           ? gen(0)
                   : isRationalNumber(root) ? call(giac::at_ln, root)
                                            : dvd(call(giac::at_ln, m2), 2);
        log = add(logM, mul(i, normal(call(giac::at_arg, t))));
      }
      return normal(dvd(log, w));
    });
    if (polar && !hasUndef(*polar) && !hasRealOnlyPart(*polar)) {
      // A rational solution written as such: log(8)/log(2) is 3.
      auto v = detail::complexValue(*polar);
      if (v && std::fabs(v->imag()) <= 1e-12 * (1 + std::abs(*v)))
        if (auto q = smallRational(v->real())) {
          bool exact = giac::is_zero(normal(sub(call(giac::at_exp, mul(w, *q)), t)), ctx());
          if (!exact) {
            auto d = detail::withinBudget(kEngineSolveBudgetMs / 3,
                                          [&] { return giac::simplify(sub(*polar, *q), ctx()); });
            exact = d && giac::is_zero(*d, ctx());
          }
          if (exact) return *q;
        }
      return *polar;
    }
  }
  return mul(logT, normal(dvd(gen(1), w)));
}

// f with its kernels written as powers of t = exp(w x): the numerator, a
// polynomial in t, or nothing.
std::optional<gen> polynomialInPowers(const gen& f, const gen& x, const Exponentials& e, const gen& t) {
  giac::vecteur from, to;
  for (std::size_t i = 0; i < e.kernels.size(); ++i) {
    from.push_back(e.kernels[i]);
    to.push_back(inPowersOf(e.kernels[i], e.n[i], x, t));
  }
  gen g = normal(giac::subst(f, gen(from), gen(to), false, ctx()));
  if (dependsOn(g, x)) return std::nullopt;
  gen num = giac::_numer(g, ctx());
  auto cs = coefficients(num, t);
  if (!cs || cs->size() > 41) return std::nullopt;
  return num;
}

}  // namespace

// An equation in exponentials of commensurable multiples of x becomes a
// polynomial in t = exp(w x): each of its roots gives one family of
// solutions x = log(t)/w + 2 pi i k/w, represented by the principal logarithm.
std::optional<Gens> exponentialForm(const gen& f, const gen& x, const Exponentials& e, int depth) {
  gen t{giac::identificateur("periodic_t_")};
  auto num = polynomialInPowers(f, x, e, t);
  if (!num || coefficients(*num, t)->size() > 13) return std::nullopt;
  auto ts = solveFor(*num, t, depth + 1);
  if (!ts) return std::nullopt;
  Gens out;
  for (const auto& tv : *ts)
    if (!giac::is_zero(normal(tv), ctx())) appendUnique(out, principalSolution(tv, e.w));
  return out;
}

// The same with the polynomial's roots found numerically: every family, also
// where the roots have no closed form (sin(7*x) = x-free constants).
std::optional<Gens> numericExponentialForm(const gen& f, const gen& x, const Exponentials& e) {
  gen t{giac::identificateur("periodic_t_")};
  auto num = polynomialInPowers(f, x, e, t);
  if (!num) return std::nullopt;
  Gens out;
  for (const auto& root : numericRoots({*num}, {t})) {
    auto z = detail::complexValue(root.front());
    if (!z || std::abs(*z) < 1e-300) continue;
    out.push_back(giac::evalf(dvd(call(giac::at_ln, root.front()), e.w), 1, ctx()));
  }
  return out;
}

// One representative of each family of solutions modulo the period P, the
// one with x/P in (-1/2, 1/2] where it is a number, in increasing order.
Gens modPeriod(const Gens& sols, const gen& P) {
  auto p = detail::complexValue(P);
  Gens out;
  std::vector<std::complex<double>> seen;
  bool allNumbers = true;
  for (const auto& s : sols) {
    auto v = hasUserSymbol(s) ? std::nullopt : detail::complexValue(s);
    if (!p || !v) {
      allNumbers = false;
      appendUnique(out, s);
      continue;
    }
    double k = std::ceil((*v / *p).real() - 0.5 - 1e-12);
    std::complex<double> rep = *v - k * *p;
    bool twice = false;
    for (const auto& o : seen) twice = twice || std::abs(o - rep) <= 1e-9 * (1 + std::abs(rep));
    if (twice) continue;
    seen.push_back(rep);
    out.push_back(k == 0 ? s : normal(sub(s, mul(gen(long(k)), P))));
  }
  if (allNumbers) {
    std::vector<std::size_t> order(out.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (std::fabs(seen[a].real() - seen[b].real()) > 1e-9) return seen[a].real() < seen[b].real();
      return seen[a].imag() < seen[b].imag();
    });
    Gens sorted;
    for (auto i : order) sorted.push_back(out[i]);
    return sorted;
  }
  return out;
}

// Whether the solutions of a periodic f in terms of other symbols give every
// family, judged at a sample value of those symbols: as many distinct
// solutions modulo the period, each satisfying f, as the polynomial in
// t = exp(w x) has distinct non-zero roots there.
std::optional<bool> everyFamily(const gen& f, const gen& x, const Gens& sols) {
  gen fs = f;
  Gens vs = sols;
  std::size_t index = 0;
  for (const auto& v : giac::lidnt(gen(giac::makevecteur(f, list(sols))))) {
    if (v == x || !detail::userName(v)) continue;
    gen p = parameterValue(1, index++);
    fs = subst(fs, v, p);
    for (auto& s : vs) s = subst(s, v, p);
  }
  auto e = exponentials(fs, x);
  if (!e) return std::nullopt;
  gen t{giac::identificateur("periodic_t_")};
  auto num = polynomialInPowers(fs, x, *e, t);
  if (!num) return std::nullopt;
  std::size_t families = 0;
  for (const auto& root : numericRoots({*num}, {t})) {
    auto z = detail::complexValue(root.front());
    if (z && std::abs(*z) > 1e-12) ++families;
  }
  for (const auto& s : vs)
    if (verdictAt({fs}, {x}, {s}) != Verdict::Holds) return false;
  return modPeriod(vs, periodOf(*e)).size() == families;
}

}  // namespace morvanta::engine::solving
