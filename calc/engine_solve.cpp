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
#include <functional>
#include <random>

#include "calc/engine_giac.hpp"
#include "calc/engine_numeric_roots.hpp"
#include "calc/failure.hpp"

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

bool hasOp(const gen& g, const giac::unary_function_ptr* const& op) {
  if (g.type == giac::_SYMB) return g._SYMBptr->sommet == *op || hasOp(g._SYMBptr->feuille, op);
  if (g.type == giac::_VECT)
    for (const auto& y : *g._VECTptr)
      if (hasOp(y, op)) return true;
  return false;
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

// --- results ------------------------------------------------------------------

bool usable(const Gens& v) {
  for (const auto& s : v)
    if (hasOp(s, giac::at_rootof) || hasUndef(s) || containsFloat(s)) return false;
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

gen cbrt(const gen& z) { return pw(z, dvd(gen(1), gen(3))); }
gen sqrtOf(const gen& z) { return call(giac::at_sqrt, z); }

// Roots of a x^3 + b x^2 + c x + d by Cardano's formula.
Gens cardano(const gen& a, const gen& b, const gen& c, const gen& d) {
  gen d0 = normal(sub(mul(b, b), mul(3, mul(a, c))));
  gen d1 = normal(add(sub(mul(2, pw(b, 3)), mul(9, mul(a, mul(b, c)))), mul(27, mul(mul(a, a), d))));
  gen disc = normal(sub(mul(d1, d1), mul(4, pw(d0, 3))));
  gen C = cbrt(normal(dvd(add(d1, sqrtOf(disc)), 2)));
  if (giac::is_zero(normal(C), ctx())) C = cbrt(normal(dvd(sub(d1, sqrtOf(disc)), 2)));
  Gens out;
  if (giac::is_zero(normal(C), ctx())) {  // a triple root
    out.push_back(normal(dvd(giac::operator_minus(0, b, ctx()), mul(3, a))));
    return out;
  }
  // The three cube roots of unity.
  gen half = dvd(mul(giac::cst_i, sqrtOf(3)), 2);
  for (const gen& w : {gen(1), add(dvd(gen(-1), 2), half), sub(dvd(gen(-1), 2), half)}) {
    gen Ck = mul(w, C);
    out.push_back(dvd(giac::operator_minus(0, add(add(b, Ck), dvd(d0, Ck)), ctx()), mul(3, a)));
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
    for (const gen& u : {dvd(add(giac::operator_minus(0, p, ctx()), s), 2),
                         dvd(sub(giac::operator_minus(0, p, ctx()), s), 2)}) {
      gen v = sqrtOf(normal(u));
      t.push_back(v);
      t.push_back(giac::operator_minus(0, v, ctx()));
    }
  } else {
    // A non-zero root m of the resolvent 8m^3 + 8p m^2 + (2p^2 - 8r) m - q^2.
    Gens ms = cardano(8, mul(8, p), normal(sub(mul(2, mul(p, p)), mul(8, r))),
                      normal(giac::operator_minus(0, mul(q, q), ctx())));
    gen m;
    for (const auto& cand : ms) {
      gen v = giac::evalf(cand, 1, ctx());
      if (!giac::is_zero(v, ctx()) && !hasUndef(v)) {
        m = cand;
        break;
      }
    }
    if (m.type == giac::_INT_ && m.val == 0) return {};
    gen s2m = sqrtOf(mul(2, m));
    for (int s : {1, -1}) {
      gen inner = giac::operator_minus(0, add(add(mul(2, p), mul(2, m)), dvd(mul(s, mul(2, q)), s2m)), ctx());
      gen root = sqrtOf(inner);
      for (int u : {1, -1}) t.push_back(dvd(add(mul(s, s2m), mul(u, root)), 2));
    }
  }
  Gens out;
  for (const auto& v : t) out.push_back(add(v, shift));
  return out;
}

// Radicals for a cubic or quartic with numeric coefficients.
std::optional<Gens> radicals(const gen& f, const gen& x) {
  auto cs = coefficients(normal(f), x);
  if (!cs) return std::nullopt;
  for (const auto& k : *cs)
    if (!isNumber(k) || containsFloat(k)) return std::nullopt;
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
  return std::nullopt;
}

gen kernelArgument(const gen& kernel) { return kernel._SYMBptr->feuille; }

// The function applications in f whose argument holds x, outermost first.
void kernels(const gen& g, const gen& x, Gens& out) {
  if (g.type == giac::_SYMB) {
    const giac::unary_function_ptr& op = g._SYMBptr->sommet;
    bool arithmetic = op == *giac::at_plus || op == *giac::at_prod || op == *giac::at_neg ||
                      op == *giac::at_inv || op == *giac::at_pow;
    if (!arithmetic && dependsOn(g, x)) {
      appendUnique(out, g);
      return;
    }
    kernels(g._SYMBptr->feuille, x, out);
  } else if (g.type == giac::_VECT) {
    for (const auto& y : *g._VECTptr) kernels(y, x, out);
  }
}

// x occurs only inside one invertible function k(u(x)): solve for k(u) first.
std::optional<Gens> isolate(const gen& f, const gen& x, int depth) {
  Gens ks;
  kernels(f, x, ks);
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
  for (const auto& c : candidates) {
    if (hasUndef(c)) continue;
    gen r = giac::evalf(subst(f, x, c), 1, ctx());
    if (r.type == giac::_SYMB || r.type == giac::_IDNT) {  // symbolic: keep
      out.push_back(c);
      continue;
    }
    gen a = giac::evalf(call(giac::at_abs, r), 1, ctx());
    gen scale = giac::evalf(add(1, call(giac::at_abs, c)), 1, ctx());
    bool ok = false;
    try {
      ok = giac::is_greater(mul(scale, gen(1e-8)), a, ctx());
    } catch (const std::exception&) {
      ok = true;
    }
    if (ok) out.push_back(c);
  }
  return out;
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
  gen f = normal(f0);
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
  // Linear-exponential equations defeat the engine, slowly: ours first.
  if (auto r = attempt([&] { return lambert(num, x); })) return r;
  // The engine's empty answer also means it could not isolate x: try ours then.
  auto engine = engineSolve(f, x);
  if (engine && usable(*engine) && !engine->empty()) return engine;
  if (auto r = attempt([&] { return radicals(num, x); })) return verified(f, x, *r);
  if (auto r = attempt([&] { return isolate(num, x, depth); })) return verified(f, x, *r);
  if (engine && engine->empty()) return engine;  // the engine's word that there is none
  return std::nullopt;
}

// --- numbers ----------------------------------------------------------------------

// A float that is a short decimal (0.5, 0.25, 1.2) as the exact rational it
// stands for; other floats (computed values such as log(0.5)) stay floats.
std::optional<gen> shortDecimal(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  auto e = sci.find('e');
  std::string mant = sci.substr(0, e);
  int exponent = std::atoi(sci.c_str() + e + 1);
  bool negative = mant[0] == '-';
  if (negative) mant.erase(0, 1);
  mant.erase(std::remove(mant.begin(), mant.end(), '.'), mant.end());
  if (mant.size() > 8 || std::abs(exponent) > 12) return std::nullopt;
  // value = 0.mant... shifted: digits d1 d2 ... times 10^(exponent - (n-1))
  int shift = exponent - int(mant.size()) + 1;
  gen num = gen(std::atoi(mant.c_str()));
  gen ten = 10;
  gen v = shift >= 0 ? mul(num, pw(ten, shift)) : dvd(num, pw(ten, -shift));
  return negative ? giac::operator_minus(0, v, ctx()) : v;
}

// Plain decimals in the input become exact rationals, so that 0.5 solves as 1/2.
gen exactInput(const gen& g) {
  switch (g.type) {
    case giac::_DOUBLE_:
      if (auto v = shortDecimal(g._DOUBLE_val)) return *v;
      return g;
    case giac::_REAL: {
      double d = mpfr_get_d(g._REALptr->inf, MPFR_RNDN);
      // Only values that are doubles (typed numbers), not computed ones.
      if (mpfr_cmp_d(g._REALptr->inf, d) == 0)
        if (auto v = shortDecimal(d)) return *v;
      return g;
    }
    case giac::_CPLX:
      return add(exactInput(*g._CPLXptr), mul(exactInput(*(g._CPLXptr + 1)), giac::cst_i));
    case giac::_SYMB:
      if (!containsFloat(g)) return g;
      return ev(giac::symbolic(g._SYMBptr->sommet, exactInput(g._SYMBptr->feuille)));
    case giac::_VECT: {
      giac::vecteur v;
      for (const auto& x : *g._VECTptr) v.push_back(exactInput(x));
      return gen(v, g.subtype);
    }
    default:
      return g;
  }
}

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
          full[j] = normal(v);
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
  if (r && r->type == giac::_VECT && r->_VECTptr->empty()) return std::vector<Gens>{};
  return std::nullopt;
}

}  // namespace

std::vector<Expr> solve(const Expr& equation, const Expr& unknown, Roots roots) {
  if (!isSymbol(unknown)) throw EngineError("the unknown must be a name, not " + print(unknown));
  gen f = detail::exactNumbers(difference(G(equation)));
  gen x = G(unknown);
  std::optional<Gens> sols;
  guarded([&] {
    sols = solveFor(f, x, 0);
    return gen(0);
  });
  Gens found = sols ? *sols : Gens{};
  // Without a closed form: numbers, for polynomials always, otherwise where asked.
  if (!sols && allNumbers({f}, {x}) && (roots == Roots::NumericFallback || coefficients(normal(f), x)))
    for (const auto& t : numericRoots({f}, {x})) found.push_back(t.front());
  std::vector<Expr> out;
  for (const auto& s : found) out.push_back(simplify(wrap(s)));
  return out;
}

SystemSolution solveSystem(const std::vector<Expr>& equations, const std::vector<Expr>& unknowns,
                           Roots roots) {
  for (const auto& u : unknowns)
    if (!isSymbol(u)) throw EngineError("an unknown must be a name, not " + print(u));
  Gens fs, xs;
  for (const auto& e : equations) fs.push_back(detail::exactNumbers(difference(G(e))));
  for (const auto& u : unknowns) xs.push_back(G(u));
  SystemSolution out;
  if (isLinear(fs, xs)) {
    gen r = guarded([&] { return giac::_linsolve(seq({list(fs), list(xs)}), ctx()); });
    if (r.type != giac::_VECT || r._VECTptr->size() != xs.size()) return out;  // inconsistent
    out.isMapping = true;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      gen v = (*r._VECTptr)[i];
      if (v == xs[i]) continue;  // a free unknown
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
    std::vector<Expr> tuple;
    for (const auto& v : t) tuple.push_back(simplify(wrap(v)));
    out.tuples.push_back(std::move(tuple));
  }
  return out;
}

}  // namespace morvanta::engine
