// SPDX-License-Identifier: GPL-3.0-or-later
// Solving equations and systems over the complex numbers.
//
// The engine's own solver comes first. Where it gives up, returns roots of
// polynomials only as rootof(...) or approximate numbers, or returns nothing,
// we try closed forms of our own: Cardano and Ferrari for cubics and quartics,
// LambertW for linear-exponential equations, and isolation of an unknown that
// occurs inside a single invertible function (every branch). Systems that the
// engine cannot solve whole are reduced by elimination. Numerical roots are a
// last resort, and only where the caller asks for numbers.

#include <mpfr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <random>

#include "calc/engine/float_policy.hpp"
#include "calc/engine/giac.hpp"
#include "calc/engine/solve/numeric_roots.hpp"
#include "calc/report/failure.hpp"

namespace morvanta::engine {
namespace {

using detail::containsFloat;
using detail::ctx;
using detail::dependsOn;
using detail::G;
using detail::guarded;
using detail::numericRoots;
using detail::seq;
using detail::wrap;
using giac::gen;
using Gens = std::vector<gen>;

// Time the engine's solver may take for one equation or system.
constexpr int kEngineSolveBudgetMs = 1500;
// Depth of nested isolation and elimination steps.
constexpr int kMaxSolveDepth = 6;

gen list(const Gens& v) {
  giac::vecteur w;
  for (const auto& x : v) w.push_back(x);
  return gen(w);
}

gen ev(const gen& g) { return giac::eval(g, 1, ctx()); }
gen sym(const giac::unary_function_ptr* const& op, const gen& arg) { return giac::symbolic(op, arg); }
gen call(const giac::unary_function_ptr* const& op, const gen& arg) { return ev(sym(op, arg)); }
gen add(const gen& a, const gen& b) { return giac::operator_plus(a, b, ctx()); }
gen sub(const gen& a, const gen& b) { return giac::operator_minus(a, b, ctx()); }
gen mul(const gen& a, const gen& b) { return giac::operator_times(a, b, ctx()); }
gen dvd(const gen& a, const gen& b) { return giac::rdiv(a, b, ctx()); }
gen pw(const gen& a, const gen& b) { return giac::pow(a, b, ctx()); }
// Rational normal form; where the engine cannot put a value in it (floats
// inside LambertW), the value as it is.
gen normal(const gen& g) {
  try {
    return giac::ratnormal(g, ctx());
  } catch (const std::exception&) {
    detail::rethrowIfInterrupted();
    return g;
  }
}
gen subst(const gen& e, const gen& x, const gen& v) { return giac::subst(e, x, v, false, ctx()); }

// Solves in complex mode and restores the default afterwards.
struct ComplexMode {
  ComplexMode() { giac::complex_mode(true, ctx()); }
  ~ComplexMode() { giac::complex_mode(false, ctx()); }
};

gen difference(const gen& equation) {
  if (equation.is_symb_of_sommet(giac::at_equal)) {
    const gen& f = equation._SYMBptr->feuille;
    return sub(f[0], f[1]);
  }
  return equation;
}


bool hasUndef(const gen& g) {
  if (giac::is_undef(g) || giac::is_inf(g)) return true;
  if (g.type == giac::_SYMB) return hasUndef(g._SYMBptr->feuille);
  if (g.type == giac::_VECT)
    for (const auto& y : *g._VECTptr)
      if (hasUndef(y)) return true;
  return false;
}

// Free of user symbols: a number, exact or not.
bool isNumber(const gen& g) { return engine::isNumber(wrap(g)); }

// Whether g holds a symbol of the user's (not only constants such as pi).
bool hasUserSymbol(const gen& g) {
  for (const auto& v : giac::lidnt(g))
    if (detail::userName(v)) return true;
  return false;
}

// --- results ------------------------------------------------------------------

bool usable(const Gens& v) {
  for (const auto& s : v)
    if (detail::hasOp(s, *giac::at_rootof) || hasUndef(s) || containsFloat(s)) return false;
  return true;
}

void appendUnique(Gens& out, const gen& v) {
  for (const auto& o : out)
    if (o == v) return;
  out.push_back(v);
}

// The engine's solver for one unknown, in complex mode, within the budget.
std::optional<Gens> engineSolve(const gen& f, const gen& x) {
  auto r = detail::withinBudget(kEngineSolveBudgetMs, [&] {
    ComplexMode complex;
    return giac::_solve(seq({f, x}), ctx());
  });
  if (!r || r->type != giac::_VECT) return std::nullopt;
  return Gens(r->_VECTptr->begin(), r->_VECTptr->end());
}

// --- checks ---------------------------------------------------------------------

enum class Verdict { Holds, Fails, Unknown };

// Largest relative residual (Σ f over Σ |terms of f|) that still counts as a
// root: values computed at the engine's precision and rounded to doubles
// land far below it, stray Newton iterates and wrong branches far above.
constexpr double kResidualTolerance = 1e-7;

// Whether the values of xs satisfy every f = 0, where everything is a number.
Verdict verdictAt(const Gens& fs, const Gens& xs, const Gens& values) {
  std::vector<std::complex<double>> point;
  for (const auto& v : values) {
    auto z = detail::complexValue(v);
    if (!z) return Verdict::Unknown;
    point.push_back(*z);
  }
  Verdict verdict = Verdict::Holds;
  for (const auto& f : fs) {
    auto r = detail::relativeResidual(f, xs, point);
    if (!r)
      verdict = Verdict::Unknown;
    else if (!(*r <= kResidualTolerance))
      return Verdict::Fails;
  }
  return verdict;
}

// Values for the other symbols, at which a solution written in terms of them
// is checked: positive reals first, then points off the real axis.
gen parameterValue(int point, std::size_t index) {
  gen step = dvd(gen(int(index) + 1), gen(7));
  switch (point) {
    case 0:
      return add(dvd(gen(3), gen(5)), step);
    case 1:
      return mul(add(dvd(gen(3), gen(4)), step), add(1, mul(dvd(gen(2), gen(3)), giac::cst_i)));
    default:
      return add(sub(dvd(gen(-6), gen(5)), step), mul(dvd(gen(2), gen(5)), giac::cst_i));
  }
}

// Checks solution values by substituting them back, numerically. A solution
// in terms of other symbols is checked at a few values of them: it fails only
// if it fails at all of them, since a branch of a root or logarithm may be
// right for some values and not for others.
Verdict check(const Gens& fs, const Gens& xs, const Gens& values) {
  gen all = gen(giac::makevecteur(list(fs), list(values)));
  Gens params;
  for (const auto& v : giac::lidnt(all)) {
    bool unknown = !detail::userName(v);  // pi and the like are constants
    for (const auto& x : xs) unknown = unknown || v == x;
    if (!unknown) params.push_back(v);
  }
  if (params.empty()) return verdictAt(fs, xs, values);
  int failures = 0;
  for (int point = 0; point < 3; ++point) {
    Gens f2 = fs, v2 = values;
    // Substituted without evaluating: the values are computed numerically,
    // node by node, afterwards. The engine's exact evaluation of asin or log
    // of a LambertW branch asks for a sign, evaluates the branch index as a
    // float for it and leaks memory at each such node.
    for (std::size_t i = 0; i < params.size(); ++i) {
      gen p = parameterValue(point, i);
      for (auto& f : f2) f = giac::subst(f, params[i], p, true, ctx());
      for (auto& v : v2) v = giac::subst(v, params[i], p, true, ctx());
    }
    Verdict v = verdictAt(f2, xs, v2);
    if (v == Verdict::Holds) return v;
    if (v == Verdict::Fails) ++failures;
  }
  return failures == 3 ? Verdict::Fails : Verdict::Unknown;
}

// --- polynomials ----------------------------------------------------------------

// Coefficients of f as a polynomial in x, highest degree first, or nothing.
std::optional<Gens> coefficients(const gen& f, const gen& x) {
  gen c;
  try {
    c = giac::_coeff(seq({f, x}), ctx());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (c.type != giac::_VECT || c._VECTptr->empty()) return std::nullopt;
  Gens cs(c._VECTptr->begin(), c._VECTptr->end());
  for (const auto& k : cs)
    if (dependsOn(k, x)) return std::nullopt;
  // The engine also answers for non-polynomials; check by rebuilding.
  gen p = 0;
  for (const auto& k : cs) p = add(mul(p, x), k);
  if (!giac::is_zero(normal(sub(p, f)), ctx())) return std::nullopt;
  return cs;
}

// Radical expressions are built as trees, without the engine's evaluation:
// its arithmetic on roots of complex numbers rewrites them in polar form
// under real-variable rules and then evaluates them wrongly. Cardano's and
// Ferrari's formulas hold for any choice of each root, as long as one root
// is used consistently, so the principal branches of the printed trees do.
// Square roots of rational numbers are safe with the engine's arithmetic;
// other roots are not.
bool isRationalNumber(const gen& g) {
  return g.type == giac::_INT_ || g.type == giac::_ZINT || g.type == giac::_FRAC;
}
bool hasRoot(const gen& g) {
  return detail::anyPart(g, [](const gen& y) {
    if (y.is_symb_of_sommet(giac::at_sqrt)) return !isRationalNumber(y._SYMBptr->feuille);
    if (!y.is_symb_of_sommet(giac::at_pow) || y._SYMBptr->feuille[1].type != giac::_FRAC) return false;
    const gen& e = y._SYMBptr->feuille[1];
    return !(isRationalNumber(y._SYMBptr->feuille[0]) && e._FRACptr->den == gen(2));
  });
}
gen rAdd(const gen& a, const gen& b) {
  if (!hasRoot(a) && !hasRoot(b)) return normal(add(a, b));
  if (giac::is_zero(a, ctx())) return b;
  if (giac::is_zero(b, ctx())) return a;
  return giac::symbolic(giac::at_plus, seq({a, b}));
}
gen rNeg(const gen& a) {
  if (!hasRoot(a)) return normal(giac::operator_minus(0, a, ctx()));
  return giac::symbolic(giac::at_neg, a);
}
gen rMul(const gen& a, const gen& b) {
  if (!hasRoot(a) && !hasRoot(b)) return normal(mul(a, b));
  if (giac::is_zero(a, ctx()) || giac::is_zero(b, ctx())) return 0;
  if (giac::is_one(a)) return b;
  if (giac::is_one(b)) return a;
  if (giac::is_minus_one(a)) return rNeg(b);
  return giac::symbolic(giac::at_prod, seq({a, b}));
}
gen rDiv(const gen& a, const gen& b) {
  if (!hasRoot(a) && !hasRoot(b)) return normal(dvd(a, b));
  if (giac::is_one(b)) return a;
  return rMul(a, giac::symbolic(giac::at_inv, b));
}
// The n-th root: the engine's for rational numbers (sqrt(-12) as 2*I*sqrt(3)),
// an unevaluated power otherwise (the engine writes sqrt(a**2) as abs(a)).
gen rRoot(const gen& z, int n) {
  gen e = dvd(gen(1), gen(n));
  if (giac::lidnt(z).empty() && !hasRoot(z) && (z.type == giac::_INT_ || z.type == giac::_ZINT || z.type == giac::_FRAC))
    return pw(z, e);
  return giac::symbolic(giac::at_pow, seq({z, e}));
}
gen sqrtOf(const gen& z) { return rRoot(z, 2); }

// Roots of a x^3 + b x^2 + c x + d by Cardano's formula.
Gens cardano(const gen& a, const gen& b, const gen& c, const gen& d) {
  gen d0 = normal(sub(mul(b, b), mul(3, mul(a, c))));
  gen d1 = normal(add(sub(mul(2, pw(b, 3)), mul(9, mul(a, mul(b, c)))), mul(27, mul(mul(a, a), d))));
  Gens out;
  gen C;
  if (giac::is_zero(d0, ctx())) {
    // C^3 = d1 (the other choice of the square root would give 0).
    if (giac::is_zero(d1, ctx())) return {normal(dvd(giac::operator_minus(0, b, ctx()), mul(3, a)))};
    C = rRoot(d1, 3);
  } else {
    gen disc = normal(sub(mul(d1, d1), mul(4, pw(d0, 3))));
    C = rRoot(rDiv(rAdd(d1, sqrtOf(disc)), 2), 3);  // not 0, as d0 is not
  }
  // The three cube roots of unity.
  gen half = dvd(mul(giac::cst_i, pw(3, dvd(gen(1), gen(2)))), 2);
  for (const gen& w : {gen(1), add(dvd(gen(-1), 2), half), sub(dvd(gen(-1), 2), half)}) {
    gen Ck = rMul(w, C);
    out.push_back(rDiv(rNeg(rAdd(rAdd(b, Ck), rDiv(d0, Ck))), mul(3, a)));
  }
  return out;
}

// Roots of a x^4 + b x^3 + c x^2 + d x + e by Ferrari's method.
Gens ferrari(const gen& a, const gen& b, const gen& c, const gen& d, const gen& e) {
  gen p = normal(dvd(sub(mul(8, mul(a, c)), mul(3, mul(b, b))), mul(8, mul(a, a))));
  gen q =
      normal(dvd(add(sub(pw(b, 3), mul(4, mul(a, mul(b, c)))), mul(8, mul(mul(a, a), d))), mul(8, pw(a, 3))));
  gen r = normal(
      dvd(add(add(sub(mul(256, mul(pw(a, 3), e)), mul(3, pw(b, 4))), mul(-64, mul(mul(a, a), mul(b, d)))),
              mul(16, mul(a, mul(mul(b, b), c)))),
          mul(256, pw(a, 4))));
  gen shift = normal(dvd(giac::operator_minus(0, b, ctx()), mul(4, a)));
  Gens t;
  if (giac::is_zero(q, ctx())) {
    // Biquadratic: t^2 = (-p ± sqrt(p^2 - 4r))/2.
    gen s = sqrtOf(normal(sub(mul(p, p), mul(4, r))));
    for (const gen& u : {rDiv(rAdd(rNeg(p), s), 2), rDiv(rAdd(rNeg(p), rNeg(s)), 2)}) {
      gen v = sqrtOf(u);
      t.push_back(v);
      t.push_back(rNeg(v));
    }
  } else {
    // A root m of the resolvent 8m^3 + 8p m^2 + (2p^2 - 8r) m - q^2, which is
    // not 0 since q is not.
    Gens ms = cardano(8, mul(8, p), normal(sub(mul(2, mul(p, p)), mul(8, r))),
                      normal(giac::operator_minus(0, mul(q, q), ctx())));
    gen m = ms.front();
    gen s2m = sqrtOf(rMul(2, m));
    for (int s : {1, -1}) {
      gen inner = rNeg(rAdd(rAdd(mul(2, p), rMul(2, m)), rDiv(mul(s, mul(2, q)), s2m)));
      gen root = sqrtOf(inner);
      for (int u : {1, -1}) t.push_back(rDiv(rAdd(rMul(s, s2m), rMul(u, root)), 2));
    }
  }
  Gens out;
  for (const auto& v : t) out.push_back(rAdd(v, shift));
  return out;
}

// Radicals for a cubic or quartic, its coefficients numbers or symbols.
std::optional<Gens> radicals(const gen& f, const gen& x) {
  auto cs = coefficients(normal(f), x);
  if (!cs) return std::nullopt;
  for (const auto& k : *cs)
    if (containsFloat(k)) return std::nullopt;
  Gens out;
  if (cs->size() == 4)
    out = cardano((*cs)[0], (*cs)[1], (*cs)[2], (*cs)[3]);
  else if (cs->size() == 5)
    out = ferrari((*cs)[0], (*cs)[1], (*cs)[2], (*cs)[3], (*cs)[4]);
  else
    return std::nullopt;
  return out;
}

// --- closed forms of our own -----------------------------------------------------

std::optional<Gens> solveFor(const gen& f, const gen& x, int depth);

// Sums and quotients built without evaluation: the engine's arithmetic tries
// to evaluate LambertW of a float in double precision and fails.
gen symbolicSum(const gen& a, const gen& b) {
  return giac::symbolic(giac::at_plus, gen(giac::makevecteur(a, b), giac::_SEQ__VECT));
}
gen symbolicQuotient(const gen& a, const gen& k) {
  if (giac::is_one(k)) return a;
  return giac::symbolic(giac::at_prod,
                        gen(giac::makevecteur(a, giac::symbolic(giac::at_inv, k)), giac::_SEQ__VECT));
}
gen symbolicNegQuotient(const gen& a, const gen& k) {
  return giac::symbolic(giac::at_neg, symbolicQuotient(a, k));
}

// A x + B + (C x + D) t = 0 with t = exp(k x + l): LambertW, both real branches.
std::optional<Gens> lambert(const gen& f, const gen& x) {
  // Find the exponential in x.
  std::optional<gen> ex;
  std::function<void(const gen&)> find = [&](const gen& g) {
    if (ex) return;
    if (g.is_symb_of_sommet(giac::at_exp) && dependsOn(g, x)) {
      ex = g;
      return;
    }
    if (g.type == giac::_SYMB) find(g._SYMBptr->feuille);
    if (g.type == giac::_VECT)
      for (const auto& y : *g._VECTptr) find(y);
  };
  find(f);
  if (!ex) return std::nullopt;
  gen arg = ex->_SYMBptr->feuille;
  gen k = normal(giac::derive(arg, x, ctx()));
  if (dependsOn(k, x) || giac::is_zero(k, ctx())) return std::nullopt;
  gen l = normal(sub(arg, mul(k, x)));
  gen t{giac::identificateur("lambert_t_")};
  gen g = normal(subst(f, *ex, t));
  if (dependsOn(subst(g, t, 0), t)) return std::nullopt;
  // g must be bilinear in x and t.
  gen gx = giac::derive(g, x, ctx()), gt = giac::derive(g, t, ctx());
  if (!giac::is_zero(normal(giac::derive(gx, x, ctx())), ctx()) ||
      !giac::is_zero(normal(giac::derive(gt, t, ctx())), ctx()))
    return std::nullopt;
  gen Cc = normal(giac::derive(gt, x, ctx()));
  if (dependsOn(Cc, x) || dependsOn(Cc, t)) return std::nullopt;
  gen A = normal(subst(gx, t, 0));
  gen D = normal(subst(subst(gt, x, 0), t, 0));
  gen B = normal(subst(subst(g, x, 0), t, 0));
  if (dependsOn(A, x) || dependsOn(D, x) || dependsOn(B, x)) return std::nullopt;
  auto W = [&](const gen& z, int branch) {
    if (branch == 0) return sym(giac::at_LambertW, z);
    return sym(giac::at_LambertW, seq({z, gen(branch)}));
  };
  Gens out;
  gen el = call(giac::at_exp, l);
  if (giac::is_zero(Cc, ctx()) && !giac::is_zero(A, ctx())) {
    // A x + B + D e^l e^(k x) = 0  =>  x = -B/A - W(D e^l k e^(-k B/A) / A)/k
    gen ratio = dvd(B, A);
    gen z = normal(
        dvd(mul(mul(D, el), mul(k, call(giac::at_exp, giac::operator_minus(0, mul(k, ratio), ctx())))), A));
    for (int branch : {0, -1})
      out.push_back(symbolicSum(giac::operator_minus(0, ratio, ctx()), symbolicNegQuotient(W(z, branch), k)));
  } else if (giac::is_zero(A, ctx()) && !giac::is_zero(Cc, ctx())) {
    // B + (C x + D) e^l e^(k x) = 0  =>  x = W(-B k e^(k D/C) / (C e^l))/k - D/C
    gen ratio = dvd(D, Cc);
    gen z = normal(
        dvd(mul(giac::operator_minus(0, B, ctx()), mul(k, call(giac::at_exp, mul(k, ratio)))), mul(Cc, el)));
    for (int branch : {0, -1})
      out.push_back(symbolicSum(symbolicQuotient(W(z, branch), k), giac::operator_minus(0, ratio, ctx())));
  } else {
    return std::nullopt;
  }
  return out;
}

// A power of x to a fraction: x**(1/3), sqrt(x).
bool isFractionalPower(const gen& g) {
  return g.is_symb_of_sommet(giac::at_pow) && g._SYMBptr->feuille[1].type == giac::_FRAC;
}

// The branches of u for k(u) = t, for an invertible function k.
std::optional<Gens> inverse(const gen& kernel, const gen& t) {
  const giac::unary_function_ptr& op = kernel._SYMBptr->sommet;
  gen pi = giac::cst_pi;
  auto neg = [](const gen& v) { return giac::operator_minus(0, v, ctx()); };
  if (op == *giac::at_sin) return Gens{call(giac::at_asin, t), sub(pi, call(giac::at_asin, t))};
  if (op == *giac::at_cos) return Gens{call(giac::at_acos, t), neg(call(giac::at_acos, t))};
  if (op == *giac::at_tan) return Gens{call(giac::at_atan, t)};
  if (op == *giac::at_exp) return Gens{call(giac::at_ln, t)};
  if (op == *giac::at_ln) return Gens{call(giac::at_exp, t)};
  if (op == *giac::at_asin) return Gens{call(giac::at_sin, t)};
  if (op == *giac::at_acos) return Gens{call(giac::at_cos, t)};
  if (op == *giac::at_atan) return Gens{call(giac::at_tan, t)};
  if (op == *giac::at_sinh)
    return Gens{call(giac::at_asinh, t), sub(mul(giac::cst_i, pi), call(giac::at_asinh, t))};
  if (op == *giac::at_cosh) return Gens{call(giac::at_acosh, t), neg(call(giac::at_acosh, t))};
  if (op == *giac::at_tanh) return Gens{call(giac::at_atanh, t)};
  if (isFractionalPower(kernel)) {
    // u**(p/q) = exp(p/q log u) = t: u = exp(q/p (log t + 2 pi i k)), k mod p;
    // the caller keeps those that hold.
    gen r = kernel._SYMBptr->feuille[1];
    gen p = giac::_numer(r, ctx());
    if (p.type != giac::_INT_ || std::abs(p.val) > 6) return std::nullopt;
    gen main = pw(t, dvd(gen(1), r));
    Gens out{main};
    if (!hasUserSymbol(t))
      for (int k = 1; k < std::abs(p.val); ++k)
        out.push_back(mul(main, call(giac::at_exp, dvd(mul(gen(2 * k), mul(giac::cst_pi, giac::cst_i)), r))));
    return out;
  }
  return std::nullopt;
}

gen kernelArgument(const gen& kernel) {
  if (kernel.is_symb_of_sommet(giac::at_pow)) return kernel._SYMBptr->feuille[0];
  return kernel._SYMBptr->feuille;
}

// The function applications in f whose argument holds x, outermost first.
// The function applications in f whose argument holds x, outermost first;
// with withRoots, fractional powers count as functions too.
void kernels(const gen& g, const gen& x, Gens& out, bool withRoots = false) {
  if (g.type == giac::_SYMB) {
    const giac::unary_function_ptr& op = g._SYMBptr->sommet;
    bool arithmetic = op == *giac::at_plus || op == *giac::at_prod || op == *giac::at_neg ||
                      op == *giac::at_inv || (op == *giac::at_pow && !(withRoots && isFractionalPower(g)));
    if (!arithmetic && dependsOn(g, x)) {
      appendUnique(out, g);
      return;
    }
    kernels(g._SYMBptr->feuille, x, out, withRoots);
  } else if (g.type == giac::_VECT) {
    for (const auto& y : *g._VECTptr) kernels(y, x, out, withRoots);
  }
}

// x occurs only inside one invertible function k(u(x)): solve for k(u) first.
std::optional<Gens> isolate(const gen& f, const gen& x, int depth) {
  Gens ks;
  kernels(f, x, ks, true);
  if (ks.size() != 1) return std::nullopt;
  const gen& K = ks.front();
  gen t{giac::identificateur("isolate_t_")};
  gen g = normal(subst(f, K, t));
  if (dependsOn(g, x)) return std::nullopt;
  auto ts = solveFor(g, t, depth + 1);
  if (!ts) return std::nullopt;
  Gens out;
  for (const auto& tv : *ts) {
    auto us = inverse(K, tv);
    if (!us) return std::nullopt;
    for (const auto& u : *us) {
      auto xs = solveFor(sub(kernelArgument(K), u), x, depth + 1);
      if (!xs) return std::nullopt;
      for (const auto& v : *xs) appendUnique(out, v);
    }
  }
  return out;
}

// Keeps the candidates that satisfy f = 0 (spurious roots come from squaring).
Gens verified(const gen& f, const gen& x, const Gens& candidates) {
  Gens out;
  for (const auto& c : candidates)
    if (!hasUndef(c) && check({f}, {x}, {c}) != Verdict::Fails) out.push_back(c);
  return out;
}

// The rational number nearest to v with a small denominator, if v is one.
std::optional<gen> smallRational(double v) {
  if (!std::isfinite(v) || std::fabs(v) > 1e6) return std::nullopt;
  long h0 = 0, h1 = 1, k0 = 1, k1 = 0;
  double r = v;
  for (int i = 0; i < 20; ++i) {
    double a = std::floor(r);
    long h = long(a) * h1 + h0, k = long(a) * k1 + k0;
    h0 = h1, h1 = h, k0 = k1, k1 = k;
    if (k1 > 10000) return std::nullopt;
    if (std::fabs(v - double(h1) / double(k1)) <= 1e-12 * (1 + std::fabs(v))) return dvd(gen(h1), gen(k1));
    if (r - a < 1e-15) return std::nullopt;
    r = 1 / (r - a);
  }
  return std::nullopt;
}

// --- periodic equations ----------------------------------------------------------

// u = a x + b with a and b free of x.
std::optional<std::pair<gen, gen>> linearIn(const gen& u, const gen& x) {
  gen a = normal(giac::derive(u, x, ctx()));
  if (dependsOn(a, x) || giac::is_zero(a, ctx())) return std::nullopt;
  gen b = normal(sub(u, mul(a, x)));
  if (dependsOn(b, x)) return std::nullopt;
  return std::make_pair(a, b);
}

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

bool isRational(const gen& r) {
  return r.type == giac::_INT_ || r.type == giac::_ZINT || r.type == giac::_FRAC;
}

// Where every kernel of f is exp(n_k w x + d_k) with integers n_k: that w
// (x's period in f is then 2 pi i / w).
struct Exponentials {
  Gens kernels;
  gen w;
  Gens n;  // per kernel
};
std::optional<Exponentials> exponentials(const gen& f, const gen& x) {
  Exponentials e;
  if (!exponentialKernels(f, x, e.kernels) || e.kernels.empty()) return std::nullopt;
  gen c0 = exponentOf(e.kernels.front(), x);
  Gens ratios;
  gen num = 0, den = 1;
  for (const auto& k : e.kernels) {
    gen r = normal(dvd(exponentOf(k, x), c0));
    if (!isRational(r)) return std::nullopt;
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

bool hasRealOnlyPart(const gen& g) { return detail::hasRealOnlyForms(g); }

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

// --- logarithms and LambertW -------------------------------------------------------

// LambertW of a number whose value is a rational w or the logarithm of a
// rational r, written as that value when w e^w (or r log r) is exactly the
// argument: LambertW(log(4)) is log(2), LambertW(2*exp(2)) is 2.
gen lambertValues(const gen& g) {
  if (g.type == giac::_VECT) {
    giac::vecteur v;
    for (const auto& y : *g._VECTptr) v.push_back(lambertValues(y));
    return gen(v, g.subtype);
  }
  if (g.type != giac::_SYMB) return g;
  gen f = lambertValues(g._SYMBptr->feuille);
  gen h = giac::symbolic(g._SYMBptr->sommet, f);
  if (g._SYMBptr->sommet != *giac::at_LambertW) return h;
  gen z = f.type == giac::_VECT && !f._VECTptr->empty() ? f._VECTptr->front() : f;
  if (hasUserSymbol(z) || containsFloat(z)) return h;
  auto w = detail::complexValue(h);
  if (!w || std::fabs(w->imag()) > 1e-12 * (1 + std::abs(*w))) return h;
  try {
    if (auto q = smallRational(w->real()))
      if (giac::is_zero(normal(sub(z, mul(*q, call(giac::at_exp, *q)))), ctx())) return *q;
    if (auto r = smallRational(std::exp(w->real())); r && giac::is_strictly_positive(*r, ctx())) {
      // r log r = z  <=>  exp(den z) = r^num for r = num/den
      gen num = giac::_numer(*r, ctx()), den = giac::_denom(*r, ctx());
      if (giac::is_zero(normal(sub(call(giac::at_exp, mul(den, z)), pw(*r, num))), ctx()))
        return call(giac::at_ln, *r);
    }
  } catch (const std::exception&) {
    detail::rethrowIfInterrupted();
  }
  return h;
}

// x occurs in f as itself and inside log(a x + b): with u = log(a x + b),
// x = (e^u - b)/a, which often leaves a LambertW equation in u.
std::optional<Gens> logarithmic(const gen& f, const gen& x, int depth) {
  Gens ks;
  kernels(f, x, ks);
  if (ks.empty()) return std::nullopt;
  for (const auto& k : ks)
    if (!k.is_symb_of_sommet(giac::at_ln) || !(k == ks.front())) return std::nullopt;
  auto ab = linearIn(kernelArgument(ks.front()), x);
  if (!ab) return std::nullopt;
  gen u{giac::identificateur("log_u_")};
  gen back = dvd(sub(call(giac::at_exp, u), ab->second), ab->first);
  gen g = normal(subst(subst(f, ks.front(), u), x, back));
  if (dependsOn(g, x)) return std::nullopt;
  auto us = solveFor(g, u, depth + 1);
  if (!us) return std::nullopt;
  Gens out;
  for (const auto& uv : *us)
    appendUnique(out, normal(dvd(sub(call(giac::at_exp, ev(lambertValues(uv))), ab->second), ab->first)));
  return out;
}

// A power whose base and exponent both hold x as the exponential it stands
// for: x**x is exp(x log x).
gen powersAsExponentials(const gen& g, const gen& x) {
  if (g.type == giac::_VECT) {
    giac::vecteur v;
    for (const auto& y : *g._VECTptr) v.push_back(powersAsExponentials(y, x));
    return gen(v, g.subtype);
  }
  if (g.type != giac::_SYMB || !dependsOn(g, x)) return g;
  gen f = powersAsExponentials(g._SYMBptr->feuille, x);
  if (g._SYMBptr->sommet == *giac::at_pow && dependsOn(f[0], x) && dependsOn(f[1], x))
    return sym(giac::at_exp, mul(f[1], sym(giac::at_ln, f[0])));
  return giac::symbolic(g._SYMBptr->sommet, f);
}

// One of our own strategies: an engine failure inside it means it does not
// apply (a user's Ctrl+C still ends the calculation).
template <class F>
auto attempt(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const Failure&) {
    throw;
  } catch (const std::exception&) {
    detail::rethrowIfInterrupted();
    return std::nullopt;
  }
}

// Every solution of f = 0 for x that we can express exactly.
std::optional<Gens> solveFor(const gen& f0, const gen& x, int depth) {
  if (depth > kMaxSolveDepth) return std::nullopt;
  gen f = normal(powersAsExponentials(f0, x));
  if (!dependsOn(f, x)) {
    if (giac::is_zero(f, ctx())) return std::nullopt;  // every x: not a finite list
    return Gens{};
  }
  // A rational function: its numerator's roots where the denominator lives.
  gen num = f;
  try {
    num = giac::_numer(f, ctx());
  } catch (const std::exception&) {
  }
  // Periodic equations: the engine's solver misses families and lists others
  // twice, so ours first, then one representative per family.
  if (auto e = attempt([&] { return exponentials(num, x); })) {
    gen P = periodOf(*e);
    Gens ks;
    kernels(num, x, ks);
    std::optional<Gens> r;
    if (ks.size() == 1) r = attempt([&] { return isolate(num, x, depth); });
    // With other symbols the engine's forms read better than logarithms of
    // our roots (-atan(b/a) for a*sin(x) + b*cos(x) = 0): taken when they
    // give every family at a sample point.
    std::optional<Gens> engine;
    if (!r && hasUserSymbol(num)) {
      engine = engineSolve(f, x);
      if (engine && usable(*engine) && !engine->empty() &&
          attempt([&] { return everyFamily(num, x, *engine); }).value_or(false))
        r = engine;
    }
    if (!r) r = attempt([&] { return exponentialForm(num, x, *e, depth); });
    if (!r) {
      if (!engine) engine = engineSolve(f, x);
      if (engine && usable(*engine) && !engine->empty()) r = engine;
    }
    if (r) return modPeriod(verified(f, x, *r), P);
    return std::nullopt;
  }
  // Linear-exponential equations defeat the engine, slowly: ours first.
  if (auto r = attempt([&] { return lambert(num, x); })) {
    for (auto& v : *r) v = lambertValues(v);
    return r;
  }
  if (auto r = attempt([&] { return logarithmic(num, x, depth); })) return verified(f, x, *r);
  // The engine's empty answer also means it could not isolate x: try ours then.
  auto engine = engineSolve(f, x);
  if (engine && usable(*engine) && !engine->empty()) return engine;
  if (auto r = attempt([&] { return radicals(num, x); })) return verified(f, x, *r);
  if (auto r = attempt([&] { return isolate(num, x, depth); })) return verified(f, x, *r);
  // The engine's empty answer is its word that there is none only for
  // polynomials; otherwise it may just not have found any.
  if (engine && engine->empty() && coefficients(num, x)) return engine;
  return std::nullopt;
}

// --- numbers ----------------------------------------------------------------------

bool allNumbers(const Gens& fs, const Gens& xs) {
  for (const auto& f : fs) {
    gen g = f;
    for (std::size_t i = 0; i < xs.size(); ++i) g = subst(g, xs[i], gen(0.5 + i));
    if (!isNumber(g)) return false;
  }
  return true;
}

// --- systems ----------------------------------------------------------------------

bool isLinear(const Gens& fs, const Gens& xs) {
  for (const auto& f : fs)
    for (const auto& u : xs) {
      gen c = giac::derive(f, u, ctx());
      for (const auto& v : xs)
        if (dependsOn(c, v)) return false;
    }
  return true;
}

std::optional<std::vector<Gens>> solveSystemFor(const Gens& fs, const Gens& xs, int depth);

// Whether g holds the unknowns only through sums, products and integer powers.
bool isRationalIn(const gen& g, const Gens& xs) {
  bool depends = false;
  for (const auto& x : xs) depends = depends || dependsOn(g, x);
  if (!depends || g.type != giac::_SYMB) return true;
  const giac::unary_function_ptr& op = g._SYMBptr->sommet;
  const gen& f = g._SYMBptr->feuille;
  if (op == *giac::at_plus || op == *giac::at_prod || op == *giac::at_neg || op == *giac::at_inv) {
    if (f.type == giac::_VECT) {
      for (const auto& y : *f._VECTptr)
        if (!isRationalIn(y, xs)) return false;
      return true;
    }
    return isRationalIn(f, xs);
  }
  if (op == *giac::at_pow && f.type == giac::_VECT && f._VECTptr->size() == 2)
    return (*f._VECTptr)[1].type == giac::_INT_ && isRationalIn((*f._VECTptr)[0], xs);
  return false;
}

// The rational normal form, also of the arguments of functions, each
// function applied anew: log(a + I*pi - a - I*pi - 1) becomes I*pi. Where
// that brings in a real-only function (abs of a square root's argument), the
// value stays as it was.
gen normalInside(const gen& g) {
  std::function<gen(const gen&)> walk = [&](const gen& h) -> gen {
    if (h.type == giac::_VECT) {
      giac::vecteur v;
      for (const auto& y : *h._VECTptr) v.push_back(walk(y));
      return gen(v, h.subtype);
    }
    if (h.type != giac::_SYMB) return h;
    const giac::unary_function_ptr& op = h._SYMBptr->sommet;
    gen arg = walk(h._SYMBptr->feuille);
    bool arithmetic = op == *giac::at_plus || op == *giac::at_prod || op == *giac::at_neg ||
                      op == *giac::at_inv || op == *giac::at_pow;
    if (arithmetic || op == *giac::at_LambertW || detail::isSpecialFunction(op) || detail::evaluatesUnsafely(op))
      return giac::symbolic(op, arg);
    return call(&op, normal(arg));
  };
  try {
    gen r = normal(walk(g));
    if (!hasRealOnlyPart(r) || hasRealOnlyPart(g)) return r;
  } catch (const std::exception&) {
    detail::rethrowIfInterrupted();
  }
  return normal(g);
}

// Eliminates one unknown: solve one equation for it, substitute into the rest.
std::optional<std::vector<Gens>> eliminate(const Gens& fs, const Gens& xs, int depth) {
  for (std::size_t i = 0; i < fs.size(); ++i) {
    for (std::size_t j = 0; j < xs.size(); ++j) {
      if (!dependsOn(fs[i], xs[j])) continue;
      auto sols = solveFor(fs[i], xs[j], depth + 1);
      if (!sols || sols->empty()) continue;
      bool free = true;  // the value must not hold the unknown itself
      for (const auto& s : *sols)
        if (dependsOn(s, xs[j])) free = false;
      if (!free) continue;
      Gens restF, restX;
      for (std::size_t k = 0; k < fs.size(); ++k)
        if (k != i) restF.push_back(fs[k]);
      for (std::size_t k = 0; k < xs.size(); ++k)
        if (k != j) restX.push_back(xs[k]);
      std::vector<Gens> out;
      bool failed = false;
      for (const auto& s : *sols) {
        Gens sub;
        for (const auto& g : restF) sub.push_back(normal(subst(g, xs[j], s)));
        std::vector<Gens> rest;
        if (restX.empty()) {
          bool ok = true;
          for (const auto& g : sub)
            if (!giac::is_zero(normal(g), ctx())) ok = false;
          if (ok) rest.push_back({});
        } else {
          auto r = solveSystemFor(sub, restX, depth + 1);
          if (!r) {
            failed = true;
            break;
          }
          rest = *r;
        }
        for (auto& tuple : rest) {
          // Put the eliminated unknown back in its place, its value in the others'.
          Gens full(xs.size());
          for (std::size_t k = 0, m = 0; k < xs.size(); ++k) full[k] = k == j ? gen(0) : tuple[m++];
          gen v = s;
          for (std::size_t k = 0; k < xs.size(); ++k)
            if (k != j) v = subst(v, xs[k], full[k]);
          full[j] = normalInside(v);
          out.push_back(full);
        }
      }
      if (!failed) return out;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<Gens>> solveSystemFor(const Gens& fs, const Gens& xs, int depth) {
  if (depth > kMaxSolveDepth) return std::nullopt;
  if (fs.size() == 1 && xs.size() == 1) {
    auto r = solveFor(fs[0], xs[0], depth);
    if (!r) return std::nullopt;
    std::vector<Gens> out;
    for (const auto& v : *r) out.push_back({v});
    return out;
  }
  // Polynomial systems suit the engine's Groebner bases; others are first
  // reduced by elimination, which the engine's system solver rarely manages.
  bool rational = true;
  for (const auto& f : fs) rational = rational && isRationalIn(f, xs);
  if (!rational)
    if (auto e = eliminate(fs, xs, depth)) return e;
  auto r = detail::withinBudget(kEngineSolveBudgetMs, [&] {
    ComplexMode complex;
    return giac::_solve(seq({list(fs), list(xs)}), ctx());
  });
  if (r && r->type == giac::_VECT && !r->_VECTptr->empty()) {
    std::vector<Gens> out;
    bool ok = true;
    for (const auto& s : *r->_VECTptr) {
      if (s.type != giac::_VECT || s._VECTptr->size() != xs.size()) {
        ok = false;
        break;
      }
      Gens t(s._VECTptr->begin(), s._VECTptr->end());
      if (!usable(t)) ok = false;
      out.push_back(t);
    }
    if (ok) return out;
  }
  if (rational)
    if (auto e = eliminate(fs, xs, depth)) return e;
  // The engine's empty answer proves that there is none only for polynomials.
  if (rational && r && r->type == giac::_VECT && r->_VECTptr->empty()) return std::vector<Gens>{};
  return std::nullopt;
}

}  // namespace

namespace {

// Above this many terms, multiplied out, an equation is not given to the
// engine: its polynomial arithmetic on such sizes runs for minutes without
// looking at the interrupt flag, and no closed form or numerical root of
// such a polynomial would be of use.
constexpr double kEquationTermBound = 4000;

void refuseEnormous(const Gens& fs) {
  for (const auto& f : fs) {
    const double terms = detail::expandedTermEstimate(f);
    if (terms > kEquationTermBound) {
      char estimate[32];
      std::snprintf(estimate, sizeof estimate, "%.2g", terms);
      throw CalculationLimit(std::string("the equation multiplied out would have about ") + estimate +
                             " terms, more than the " + std::to_string(int(kEquationTermBound)) +
                             " that a solution is attempted for");
    }
  }
}

}  // namespace

// Solving itself, on equations whose floats are exact numbers.
static std::vector<Expr> solveExact(const Expr& equation, const Expr& unknown, Roots roots) {
  gen f = difference(G(equation));
  gen x = G(unknown);
  refuseEnormous({f});
  std::optional<Gens> sols;
  guarded([&] {
    sols = solveFor(f, x, 0);
    return gen(0);
  });
  Gens found = sols ? *sols : Gens{};
  // Without a closed form: numbers, for polynomials always, otherwise where
  // asked; for a periodic equation one per family.
  if (!sols && allNumbers({f}, {x}) && (roots == Roots::NumericFallback || coefficients(normal(f), x))) {
    guarded([&] {
      gen num = normal(powersAsExponentials(f, x));
      try {
        num = giac::_numer(num, ctx());
      } catch (const std::exception&) {
        detail::rethrowIfInterrupted();
      }
      if (auto e = attempt([&] { return exponentials(num, x); })) {
        auto r = attempt([&] { return numericExponentialForm(num, x, *e); });
        if (!r) {
          r = Gens{};
          for (const auto& t : numericRoots({f}, {x})) r->push_back(t.front());
        }
        found = modPeriod(*r, periodOf(*e));
      } else {
        for (const auto& t : numericRoots({f}, {x})) found.push_back(t.front());
      }
      return gen(0);
    });
  }
  std::vector<Expr> out;
  for (const auto& s : found)
    if (check({f}, {x}, {s}) != Verdict::Fails) out.push_back(simplify(wrap(s)));
  return out;
}

static SystemSolution solveSystemExact(const std::vector<Expr>& equations, const std::vector<Expr>& unknowns,
                                       Roots roots) {
  // The unknowns and equations in an order of their own (by their text), so
  // that the solutions found never depend on the order in which they were
  // listed; the tuples are put back in the order given at the end.
  std::vector<std::size_t> byName(unknowns.size()), byText(equations.size());
  for (std::size_t i = 0; i < byName.size(); ++i) byName[i] = i;
  for (std::size_t i = 0; i < byText.size(); ++i) byText[i] = i;
  std::stable_sort(byName.begin(), byName.end(),
                   [&](std::size_t a, std::size_t b) { return print(unknowns[a]) < print(unknowns[b]); });
  std::stable_sort(byText.begin(), byText.end(),
                   [&](std::size_t a, std::size_t b) { return print(equations[a]) < print(equations[b]); });
  Gens fs, xs;
  for (auto i : byText) fs.push_back(difference(G(equations[i])));
  for (auto i : byName) xs.push_back(G(unknowns[i]));
  refuseEnormous(fs);
  SystemSolution out;
  if (isLinear(fs, xs)) {
    gen r = guarded([&] { return giac::_linsolve(seq({list(fs), list(xs)}), ctx()); });
    if (r.type != giac::_VECT || r._VECTptr->size() != xs.size()) return out;  // inconsistent
    out.isMapping = true;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      // In the order given.
      std::size_t k = std::find(byName.begin(), byName.end(), i) - byName.begin();
      gen v = (*r._VECTptr)[k];
      if (v == xs[k]) continue;  // a free unknown
      out.mapping.emplace_back(unknowns[i], simplify(wrap(v)));
    }
    return out;
  }
  std::optional<std::vector<Gens>> sols;
  guarded([&] {
    sols = solveSystemFor(fs, xs, 0);
    return gen(0);
  });
  if (!sols && roots == Roots::NumericFallback && allNumbers(fs, xs)) sols = numericRoots(fs, xs);
  if (!sols) return out;
  for (const auto& t : *sols) {
    if (check(fs, xs, t) == Verdict::Fails) continue;
    std::vector<Expr> tuple(t.size(), wrap(gen(0)));
    for (std::size_t k = 0; k < t.size(); ++k) tuple[byName[k]] = simplify(wrap(t[k]));
    out.tuples.push_back(std::move(tuple));
  }
  return out;
}

std::vector<Expr> solve(const Expr& equation, const Expr& unknown, Roots roots, TypedDecimal typed) {
  if (!isSymbol(unknown)) throw EngineError("the unknown must be a name, not " + print(unknown));
  return detail::withTypedFloats({equation}, typed, [&](const detail::TypedFloats& in) {
    return solveExact(in.exactEvaluated(0), unknown, roots);
  });
}

SystemSolution solveSystem(const std::vector<Expr>& equations, const std::vector<Expr>& unknowns, Roots roots,
                           TypedDecimal typed) {
  for (const auto& u : unknowns)
    if (!isSymbol(u)) throw EngineError("an unknown must be a name, not " + print(u));
  return detail::withTypedFloats(equations, typed, [&](const detail::TypedFloats& in) {
    std::vector<Expr> exact;
    for (std::size_t i = 0; i < equations.size(); ++i) exact.push_back(in.exactEvaluated(i));
    return solveSystemExact(exact, unknowns, roots);
  });
}

}  // namespace morvanta::engine
