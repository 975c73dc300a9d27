// SPDX-License-Identifier: GPL-3.0-or-later
// Indefinite and definite integrals.
//
// An antiderivative is looked for in several forms of the integrand, within
// one time budget, and each one found is differentiated back and compared
// with the integrand at random points before it is returned. What does not
// check, or is not found in time, comes back as the unevaluated integral:
// an unevaluated integral is an honest answer, a wrong antiderivative is not.

#include <mpfr.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

#include "calc/engine_giac.hpp"
#include "calc/failure.hpp"

namespace morvanta::engine {
namespace {

using detail::ctx;
using detail::dependsOn;
using detail::G;
using detail::guarded;
using detail::seq;
using detail::wrap;
using giac::gen;
using Clock = std::chrono::steady_clock;

// The whole search for one antiderivative, checks included.
constexpr auto kBudget = std::chrono::milliseconds(900);
// The first, plain attempt may use most of it; later forms share the rest.
constexpr int kFirstAttemptMs = 550;
// Printed answers longer than this are a last resort: the reader takes at
// most 10000 characters, and nobody reads them anyway.
constexpr std::size_t kLongAnswer = 4000;
// Candidate antiderivatives with more nodes than this are not even checked.
constexpr long kMostNodes = 20000;

class Deadline {
 public:
  Deadline() : end_(Clock::now() + kBudget) {}
  // A part of another budget: at most `ms` of what is left of it.
  Deadline(const Deadline& whole, int ms)
      : end_(std::min(whole.end_, Clock::now() + std::chrono::milliseconds(ms))) {}
  int leftMs() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
    return left > 0 ? int(left) : 0;
  }
  bool over() const { return leftMs() < 5; }

 private:
  Clock::time_point end_;
};

// An engine operation within at most `ms` milliseconds and what is left of
// the budget. Nothing when it failed or ran out of time; the user's Ctrl+C
// still comes through as Interrupted.
std::optional<gen> within(const Deadline& d, int ms, const std::function<gen()>& f) {
  int t = std::min(ms, d.leftMs());
  if (t < 5) return std::nullopt;
  auto r = detail::withinBudget(t, f);
  if (r && (r->type == giac::_STRNG || giac::is_undef(*r))) return std::nullopt;
  return r;
}

bool hasOp(const gen& g, const giac::unary_function_ptr& op) { return giac::has_op(g, op); }

// sin, cos, tan and their hyperbolic counterparts.
bool isCircularOrHyperbolic(const gen& g) {
  return g.is_symb_of_sommet(giac::at_sin) || g.is_symb_of_sommet(giac::at_cos) ||
         g.is_symb_of_sommet(giac::at_tan) || g.is_symb_of_sommet(giac::at_sinh) ||
         g.is_symb_of_sommet(giac::at_cosh) || g.is_symb_of_sommet(giac::at_tanh);
}

bool containsAny(const gen& g, std::initializer_list<const giac::unary_function_ptr* const*> ops) {
  for (auto op : ops)
    if (hasOp(g, **op)) return true;
  return false;
}

// --- exact numbers -------------------------------------------------------------

// A floating-point number that is a fraction with a small denominator to
// within its own precision (the reader turns `5/2` and `1/3` into floats)
// becomes that fraction: the engine integrates x**(5/2) in closed form, but
// x**2.5 only numerically, and not always correctly.
std::optional<gen> smallFraction(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  // Continued fraction convergents p/q with q up to 1000.
  double v = d;
  long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  for (int i = 0; i < 20; ++i) {
    double a = std::floor(v);
    if (std::fabs(a) > 1e12) return std::nullopt;
    long long ai = static_cast<long long>(a);
    long long p2 = ai * p1 + p0, q2 = ai * q1 + q0;
    if (q2 > 1000) return std::nullopt;
    if (std::fabs(double(p2) / double(q2) - d) <= 4e-16 * std::fabs(d)) {
      gen g = q2 == 1 ? gen(p2) : giac::rdiv(gen(p2), gen(q2), ctx());
      return g;
    }
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    double frac = v - a;
    if (frac == 0) return std::nullopt;
    v = 1 / frac;
  }
  return std::nullopt;
}

gen exactNumbers(const gen& g) {
  switch (g.type) {
    case giac::_DOUBLE_:
      if (auto q = smallFraction(g._DOUBLE_val)) return *q;
      return g;
    case giac::_REAL:
      if (auto q = smallFraction(mpfr_get_d(g._REALptr->inf, MPFR_RNDN))) {
        // Only when the real holds no more than a double does.
        if (mpfr_cmp_d(g._REALptr->inf, mpfr_get_d(g._REALptr->inf, MPFR_RNDN)) == 0) return *q;
      }
      return g;
    case giac::_CPLX:
      return gen(exactNumbers(*g._CPLXptr), exactNumbers(*(g._CPLXptr + 1)));
    case giac::_VECT: {
      giac::vecteur v;
      for (const auto& a : *g._VECTptr) v.push_back(exactNumbers(a));
      return gen(v, g.subtype);
    }
    case giac::_SYMB:
      return giac::symbolic(g._SYMBptr->sommet, exactNumbers(g._SYMBptr->feuille));
    default:
      return g;
  }
}

// A symbol of the adapter's own that stands in for a subexpression while the
// engine integrates; no user symbol can have its name.
const std::string kStandInPrefix = "integration_t";

gen standIn() {
  static int counter = 0;
  return gen(giac::identificateur(kStandInPrefix + std::to_string(++counter)));
}

bool isStandIn(const gen& g) {
  return g.type == giac::_IDNT && std::string(g._IDNTptr->id_name).rfind(kStandInPrefix, 0) == 0;
}

// --- the check -----------------------------------------------------------------

std::optional<std::complex<double>> complexValue(const gen& g) {
  auto real = [](const gen& r) -> std::optional<double> {
    switch (r.type) {
      case giac::_INT_:
        return double(r.val);
      case giac::_DOUBLE_:
        return r._DOUBLE_val;
      case giac::_REAL:
        return mpfr_get_d(r._REALptr->inf, MPFR_RNDN);
      case giac::_ZINT:
        return mpz_get_d(*r._ZINTptr);
      default:
        return std::nullopt;
    }
  };
  if (g.type == giac::_CPLX) {
    auto re = real(*g._CPLXptr), im = real(*(g._CPLXptr + 1));
    if (re && im) return std::complex<double>(*re, *im);
    return std::nullopt;
  }
  if (auto re = real(g)) return std::complex<double>(*re, 0);
  return std::nullopt;
}

bool finite(const std::complex<double>& z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// Rebuilds a tree bottom-up, letting `f` replace each function node.
gen rewrite(const gen& g, const std::function<std::optional<gen>(const gen&)>& f) {
  gen r = g;
  if (g.type == giac::_SYMB) {
    r = giac::symbolic(g._SYMBptr->sommet, rewrite(g._SYMBptr->feuille, f));
  } else if (g.type == giac::_VECT) {
    giac::vecteur v;
    for (const auto& a : *g._VECTptr) v.push_back(rewrite(a, f));
    r = gen(v, g.subtype);
  }
  if (r.type == giac::_SYMB) {
    if (auto n = f(r)) return *n;
  }
  return r;
}

gen argOf(const gen& g) { return g._SYMBptr->feuille; }

// The operands of a sum or product: a single one is not always in a vector.
std::vector<gen> operands(const gen& g) {
  const gen& a = argOf(g);
  if (a.type == giac::_VECT) return std::vector<gen>(a._VECTptr->begin(), a._VECTptr->end());
  return {a};
}

// Base and exponent of a power node.
bool isPower(const gen& g) {
  return g.is_symb_of_sommet(giac::at_pow) && argOf(g).type == giac::_VECT && argOf(g)._VECTptr->size() == 2;
}
gen baseOf(const gen& g) { return (*argOf(g)._VECTptr)[0]; }
gen exponentOf(const gen& g) { return (*argOf(g)._VECTptr)[1]; }

// The engine evaluates asin, acos, asinh, acosh and atanh outside their real
// domain to undef; through logarithms and square roots, whose complex values
// it does evaluate, they take their principal values.
gen principalForms(const gen& e) {
  return rewrite(e, [](const gen& g) -> std::optional<gen> {
    auto ln = [](const gen& a) { return giac::symbolic(giac::at_ln, a); };
    auto sq = [](const gen& a) { return giac::symbolic(giac::at_sqrt, a); };
    const gen i = giac::cst_i;
    if (g.is_symb_of_sommet(giac::at_asinh)) return ln(argOf(g) + sq(argOf(g) * argOf(g) + 1));
    if (g.is_symb_of_sommet(giac::at_acosh)) return ln(argOf(g) + sq(argOf(g) + 1) * sq(argOf(g) - 1));
    if (g.is_symb_of_sommet(giac::at_atanh)) return (ln(1 + argOf(g)) - ln(1 - argOf(g))) / gen(2);
    if (g.is_symb_of_sommet(giac::at_asin)) return -i * ln(i * argOf(g) + sq(1 - argOf(g) * argOf(g)));
    if (g.is_symb_of_sommet(giac::at_acos))
      return giac::cst_pi / gen(2) + i * ln(i * argOf(g) + sq(1 - argOf(g) * argOf(g)));
    return std::nullopt;
  });
}

// Whether d/dx F equals f at four random points where both are finite: x
// and every other symbol between 0.3 and 1.7, relative 1e-8, evaluated at
// the engine's 20 digits.
bool derivativeMatches(const gen& F, const gen& f, const gen& x, const Deadline& d, unsigned seed = 20261214,
                       int points = 4) {
  auto dF = within(d, 400, [&] { return giac::derive(F, x, ctx()); });
  if (!dF) return false;
  giac::vecteur vars;
  for (const auto& v : giac::lidnt(gen(giac::makevecteur(*dF, f)))) {
    if (detail::userName(v) || isStandIn(v)) vars.push_back(v);
  }
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(300, 1700);
  int good = 0;
  for (int attempt = 0; attempt < 4 * points && good < points; ++attempt) {
    giac::vecteur values;
    for (std::size_t i = 0; i < vars.size(); ++i)
      values.push_back(giac::rdiv(gen(pick(rng)), gen(1000), ctx()));
    std::optional<std::complex<double>> want, got;
    auto at = [&](const gen& e) -> std::optional<std::complex<double>> {
      auto v = within(d, 200, [&] {
        // Exact values in, 40 digits out: an antiderivative of many large
        // terms loses digits to cancellation in its derivative.
        gen s = vars.empty() ? e : giac::subst(principalForms(e), vars, values, false, ctx());
        return giac::_evalf(seq({s, gen(40)}), ctx());
      });
      if (!v) return std::nullopt;
      return complexValue(*v);
    };
    want = at(f);
    if (!want || !finite(*want)) {
      if (d.over()) return false;
      continue;  // a singular point of the integrand: try another one
    }
    got = at(*dF);
    if (!got || !finite(*got)) return false;
    double scale = std::max({std::abs(*want), std::abs(*got), 1e-30});
    if (std::abs(*got - *want) > 1e-8 * scale) return false;
    ++good;
  }
  return good == points;
}

// --- forms of the integrand ----------------------------------------------------

bool isUnevaluated(const gen& r) { return hasOp(r, *giac::at_integrate); }

std::optional<gen> integrateOnce(const gen& f, const gen& x, const Deadline& d, int ms) {
  auto r = within(d, ms, [&] { return giac::_integrate(seq({f, x}), ctx()); });
  if (!r || isUnevaluated(*r)) return std::nullopt;
  return r;
}

bool hasHyperbolic(const gen& f) { return containsAny(f, {&giac::at_sinh, &giac::at_cosh, &giac::at_tanh}); }
bool hasTrig(const gen& f) {
  return containsAny(
      f, {&giac::at_sin, &giac::at_cos, &giac::at_tan, &giac::at_cot, &giac::at_sec, &giac::at_csc});
}

gen evaluated(const gen& g) { return giac::eval(g, 1, ctx()); }

// Inverse hyperbolic functions as logarithms.
gen inverseHyperbolicAsLog(const gen& f) {
  return evaluated(rewrite(f, [](const gen& g) -> std::optional<gen> {
    auto ln = [](const gen& a) { return giac::symbolic(giac::at_ln, a); };
    auto sq = [](const gen& a) { return giac::symbolic(giac::at_sqrt, a); };
    if (g.is_symb_of_sommet(giac::at_asinh)) {
      gen z = argOf(g);
      return ln(z + sq(z * z + 1));
    }
    if (g.is_symb_of_sommet(giac::at_acosh)) {
      gen z = argOf(g);
      return ln(z + sq(z + 1) * sq(z - 1));
    }
    if (g.is_symb_of_sommet(giac::at_atanh)) {
      gen z = argOf(g);
      return (ln(1 + z) - ln(1 - z)) / gen(2);
    }
    return std::nullopt;
  }));
}

// Subexpressions that stand for something else during one attempt, and what
// they stand for.
struct StandIns {
  giac::vecteur symbols, meanings;
  // Later stand-ins may stand for expressions of earlier ones.
  gen restore(const gen& g) const {
    gen r = g;
    for (std::size_t i = symbols.size(); i-- > 0;) r = giac::subst(r, symbols[i], meanings[i], false, ctx());
    return r;
  }
};

// Functions of the constants alone (log(u), sqrt(b**2 - 4*a*c), u**(1/3))
// become plain symbols: the engine then makes no assumption about their sign.
gen frozenConstants(const gen& f, const gen& x, StandIns& s) {
  return evaluated(rewrite(f, [&](const gen& g) -> std::optional<gen> {
    if (dependsOn(g, x)) {
      // b**(x-dependent): exp(exponent*log(b)), with log(b) frozen.
      if (isPower(g)) {
        gen b = baseOf(g), e = exponentOf(g);
        // (Numbers stay: 4**x is exp(2*x*log(2)) to the engine.)
        if (!dependsOn(b, x) && dependsOn(e, x) && !giac::lidnt(b).empty()) {
          gen t = standIn();
          s.symbols.push_back(t);
          s.meanings.push_back(giac::symbolic(giac::at_ln, b));
          return giac::symbolic(giac::at_exp, e * t);
        }
      }
      return std::nullopt;
    }
    // Arithmetic of the constants stays as it is.
    if (g.is_symb_of_sommet(giac::at_plus) || g.is_symb_of_sommet(giac::at_prod) ||
        g.is_symb_of_sommet(giac::at_neg) || g.is_symb_of_sommet(giac::at_inv))
      return std::nullopt;
    if (isPower(g) && exponentOf(g).type == giac::_INT_) return std::nullopt;
    for (std::size_t i = 0; i < s.meanings.size(); ++i)
      if (s.meanings[i] == g) return s.symbols[i];
    gen t = standIn();
    s.symbols.push_back(t);
    s.meanings.push_back(g);
    return t;
  }));
}

// A power P**r with P = c*Q1**k1*Q2**k2... is K*Q1**(k1*r)*Q2**(k2*r) with
// K = P**r/(Q1**(k1*r)*...) constant wherever it is defined (its logarithmic
// derivative is zero). Taking K out as a symbol turns sqrt((a + b*x)**2)
// into K*(a + b*x) and (w*x)**m into K*x**m, right on every interval.
std::optional<gen> constantFactorsOut(const gen& f, const gen& x, StandIns& s, const Deadline& d) {
  gen g;
  try {
    g = rewrite(f, [&](const gen& g) -> std::optional<gen> {
      if (!isPower(g) && !g.is_symb_of_sommet(giac::at_sqrt)) return std::nullopt;
      gen P = g.is_symb_of_sommet(giac::at_sqrt) ? argOf(g) : baseOf(g);
      gen r = g.is_symb_of_sommet(giac::at_sqrt) ? giac::rdiv(gen(1), gen(2), ctx()) : exponentOf(g);
      if (!dependsOn(P, x) || dependsOn(r, x) || r.type == giac::_INT_) return std::nullopt;
      auto F = within(d, 100, [&] { return giac::factor(P, false, ctx()); });
      if (!F) return std::nullopt;
      std::vector<gen> factors;
      if (F->is_symb_of_sommet(giac::at_prod)) {
        for (const auto& a : operands(*F)) factors.push_back(a);
      } else {
        factors.push_back(*F);
      }
      gen rest(1);
      bool worth = false;
      for (const auto& q : factors) {
        if (!dependsOn(q, x)) {
          worth = true;
          continue;
        }
        gen base = q, k(1);
        if (isPower(q)) {
          base = baseOf(q);
          k = exponentOf(q);
        }
        gen e = giac::ratnormal(k * r, ctx());
        if (e.type == giac::_INT_) worth = true;
        rest = rest * giac::symbolic(giac::at_pow, seq({base, e}));
      }
      if (!worth) return std::nullopt;
      gen t = standIn();
      s.symbols.push_back(t);
      s.meanings.push_back(g / rest);
      return t * rest;
    });
  } catch (const Failure&) {
    throw;
  } catch (const std::exception&) {
    detail::rethrowIfInterrupted();
    return std::nullopt;
  }
  return within(d, 100, [&] { return evaluated(g); });
}

std::optional<gen> squareRootOf(const gen& g);
void collect(const gen& g, const gen& x, const std::function<bool(const gen&)>& want, std::vector<gen>& out);
gen mergedPowers(const gen& g, const gen& t);

// Whether g is constant in x: its values at three random points agree.
bool numericallyConstant(const gen& g, const gen& x, const Deadline& d) {
  giac::vecteur vars;
  for (const auto& v : giac::lidnt(g))
    if (detail::userName(v) || isStandIn(v)) vars.push_back(v);
  if (std::find(vars.begin(), vars.end(), x) == vars.end()) return true;
  std::mt19937 rng(1214);
  std::uniform_int_distribution<int> pick(300, 1700);
  // The other symbols keep their values; x takes three.
  giac::vecteur values;
  for (std::size_t k = 0; k < vars.size(); ++k)
    values.push_back(giac::rdiv(gen(pick(rng)), gen(1000), ctx()));
  std::size_t xi = std::size_t(std::find(vars.begin(), vars.end(), x) - vars.begin());
  std::optional<std::complex<double>> first;
  for (int i = 0; i < 3; ++i) {
    values[xi] = giac::rdiv(gen(pick(rng)), gen(1000), ctx());
    auto v = within(d, 50, [&] {
      return giac::_evalf(seq({giac::subst(principalForms(g), vars, values, false, ctx()), gen(30)}), ctx());
    });
    auto z = v ? complexValue(*v) : std::nullopt;
    if (!z || !finite(*z) || std::abs(*z) < 1e-12) return false;
    if (!first) first = z;
    if (std::abs(*z - *first) > 1e-12 * std::abs(*first)) return false;
  }
  return true;
}

// Square roots of trigonometric and hyperbolic expressions that are squares,
// or whose product with another one is: 1 - 1/cosh(x)**2 is tanh(x)**2,
// (a + a*sin(L))*(c - c*sin(L)) is a*c*cos(L)**2. With W**2 = K*P, P**p is
// W**(2*p) times a constant; with W**2 = K*P*Q, Q**q is W**(2*q)*P**(-q)
// times a constant, and the integrand becomes rational in sin and cos.
std::optional<gen> squareRoots(const gen& f, const gen& x, StandIns& s, const Deadline& d) {
  struct Root {
    gen node, base, exponent;
  };
  std::vector<Root> roots;
  std::vector<gen> nodes;
  collect(
      f, x, [](const gen& g) { return squareRootOf(g) || (isPower(g) && exponentOf(g).type == giac::_FRAC); },
      nodes);
  for (const auto& n : nodes) {
    gen half = giac::rdiv(gen(1), gen(2), ctx());
    Root r{n, isPower(n) ? baseOf(n) : argOf(n), isPower(n) ? exponentOf(n) : half};
    if (r.exponent.type == giac::_FRAC && r.exponent._FRACptr->den == gen(2)) roots.push_back(r);
  }
  if (roots.empty()) return std::nullopt;
  // Candidates for W: the functions of the arguments f has.
  std::vector<gen> ws;
  std::vector<gen> fns;
  collect(f, x, isCircularOrHyperbolic, fns);
  for (const auto& g : fns) {
    bool hyperbolic = g.is_symb_of_sommet(giac::at_sinh) || g.is_symb_of_sommet(giac::at_cosh) ||
                      g.is_symb_of_sommet(giac::at_tanh);
    for (auto op :
         hyperbolic
             ? std::vector<const giac::unary_function_ptr*>{giac::at_sinh, giac::at_cosh, giac::at_tanh}
             : std::vector<const giac::unary_function_ptr*>{giac::at_sin, giac::at_cos, giac::at_tan}) {
      gen w = giac::symbolic(*op, argOf(g));
      if (std::find(ws.begin(), ws.end(), w) == ws.end()) ws.push_back(w);
    }
  }
  if (ws.empty()) return std::nullopt;
  auto replaceBy = [&](const Root& r, const gen& by) -> gen {
    gen t = standIn();
    s.symbols.push_back(t);
    s.meanings.push_back(r.node / by);
    return t * by;
  };
  giac::vecteur from, to;
  auto done = [&](const Root& r) { return std::find(from.begin(), from.end(), r.node) != from.end(); };
  for (const auto& r : roots) {
    for (const auto& w : ws) {
      if (d.over()) return std::nullopt;
      if (!done(r) && numericallyConstant(r.base / (w * w), x, d)) {
        from.push_back(r.node);
        to.push_back(replaceBy(r, giac::pow(w, gen(2) * r.exponent, ctx())));
      }
    }
  }
  for (std::size_t i = 0; i < roots.size(); ++i)
    for (std::size_t j = 0; j < roots.size(); ++j) {
      const Root &P = roots[i], &Q = roots[j];
      if (i == j || done(P) || done(Q) || P.base == Q.base) continue;
      for (const auto& w : ws) {
        if (d.over()) return std::nullopt;
        if (!done(Q) && numericallyConstant(P.base * Q.base / (w * w), x, d)) {
          from.push_back(Q.node);
          to.push_back(replaceBy(Q, giac::pow(w, gen(2) * Q.exponent, ctx()) *
                                        giac::symbolic(giac::at_pow, seq({P.base, -Q.exponent}))));
        }
      }
    }
  if (from.empty()) return std::nullopt;
  return within(d, 100, [&] {
    gen g = evaluated(giac::subst(f, from, to, false, ctx()));
    // sqrt(P)*P**(-1/2) and the like cancel.
    for (const auto& r : roots) g = evaluated(mergedPowers(g, r.base));
    return g;
  });
}

// A factor a + b*y + c*y**2 of the denominator, y = x**k, whose roots the
// engine does not split by itself (symbolic or irrational coefficients),
// becomes c*(y - r1)*(y - r2) with r1, r2 = (-b +- Q)/(2*c) and Q a stand-in
// for sqrt(b**2 - 4*a*c): partial fractions over real quadratics follow.
std::optional<gen> splitQuadratics(const gen& f, const gen& x, StandIns& s, const Deadline& d) {
  auto nd = within(d, 150, [&] {
    gen r = giac::ratnormal(f, ctx());
    return gen(giac::makevecteur(giac::_numer(r, ctx()), giac::_denom(r, ctx())));
  });
  if (!nd) return std::nullopt;
  gen num = (*nd->_VECTptr)[0], den = (*nd->_VECTptr)[1];
  auto F = within(d, 150, [&] { return giac::factor(den, false, ctx()); });
  if (!F) return std::nullopt;
  std::vector<gen> factors;
  if (F->is_symb_of_sommet(giac::at_prod)) {
    for (const auto& a : operands(*F)) factors.push_back(a);
  } else {
    factors.push_back(*F);
  }
  gen newDen(1);
  bool changed = false;
  for (const auto& q0 : factors) {
    gen q = q0, m(1);
    if (isPower(q)) {
      q = baseOf(q0);
      m = exponentOf(q0);
    }
    auto coefs = within(d, 50, [&] { return giac::_coeff(seq({q, x}), ctx()); });
    gen replacement = q;
    if (coefs && coefs->type == giac::_VECT && coefs->_VECTptr->size() >= 3 &&
        (coefs->_VECTptr->size() - 1) % 2 == 0) {
      const giac::vecteur& c = *coefs->_VECTptr;  // highest degree first
      std::size_t n = c.size() - 1, k = n / 2;
      bool quadratic = !giac::is_zero(c[0]) && !giac::is_zero(c[n]);
      for (std::size_t i = 1; i < n && quadratic; ++i)
        if (i != k && !giac::is_zero(c[i])) quadratic = false;
      for (const auto& ci : c)
        if (dependsOn(ci, x)) quadratic = false;
      if (quadratic) {
        gen A = c[n], B = c[k], C = c[0];
        gen disc = giac::ratnormal(B * B - gen(4) * A * C, ctx());
        bool square =
            giac::is_zero(disc) || (disc.type == giac::_INT_ && disc.val > 0 &&
                                    std::sqrt(double(disc.val)) == std::floor(std::sqrt(double(disc.val))));
        if (!square) {
          gen Q = standIn();
          s.symbols.push_back(Q);
          s.meanings.push_back(giac::symbolic(giac::at_sqrt, disc));
          gen y = giac::pow(x, gen(int(k)), ctx());
          gen r1 = (-B + Q) / (gen(2) * C), r2 = (-B - Q) / (gen(2) * C);
          replacement = C * (y - r1) * (y - r2);
          changed = true;
        }
      }
    }
    newDen = newDen * giac::pow(replacement, m, ctx());
  }
  if (!changed) return std::nullopt;
  return num / newDen;
}

// --- the search ------------------------------------------------------------------

// Whether some power has a base with symbols but without x, and x in the exponent.
bool hasConstantBasePower(const gen& f, const gen& x) {
  if (f.type == giac::_VECT) {
    for (const auto& a : *f._VECTptr)
      if (hasConstantBasePower(a, x)) return true;
    return false;
  }
  if (f.type != giac::_SYMB) return false;
  if (isPower(f)) {
    const gen& b = baseOf(f);
    if (!dependsOn(b, x) && dependsOn(exponentOf(f), x) && !giac::lidnt(b).empty()) return true;
  }
  if (f.is_symb_of_sommet(giac::at_exp) && hasOp(argOf(f), *giac::at_ln)) return true;
  return hasConstantBasePower(argOf(f), x);
}

// How many different bases f takes square roots or fractional powers of.
int fractionalPowers(const gen& f) {
  std::vector<gen> bases;
  std::function<void(const gen&)> walk = [&](const gen& g) {
    if (g.type == giac::_VECT) {
      for (const auto& a : *g._VECTptr) walk(a);
      return;
    }
    if (g.type != giac::_SYMB) return;
    std::optional<gen> base;
    if (g.is_symb_of_sommet(giac::at_sqrt)) base = argOf(g);
    if (isPower(g) && exponentOf(g).type == giac::_FRAC) base = baseOf(g);
    if (base && std::find(bases.begin(), bases.end(), *base) == bases.end()) bases.push_back(*base);
    walk(argOf(g));
  };
  walk(f);
  return int(bases.size());
}

// Whether f is a rational function of x: sums, products and integer powers
// of x and of expressions free of x.
bool isRational(const gen& f, const gen& x) {
  if (!dependsOn(f, x) || f == x) return true;
  if (f.type != giac::_SYMB) return f.type != giac::_VECT;
  if (isPower(f)) return exponentOf(f).type == giac::_INT_ && isRational(baseOf(f), x);
  if (f.is_symb_of_sommet(giac::at_plus) || f.is_symb_of_sommet(giac::at_prod) ||
      f.is_symb_of_sommet(giac::at_neg) || f.is_symb_of_sommet(giac::at_inv)) {
    const gen& a = argOf(f);
    if (a.type != giac::_VECT) return isRational(a, x);
    for (const auto& t : *a._VECTptr)
      if (!isRational(t, x)) return false;
    return true;
  }
  return false;
}

std::optional<gen> antiderivative(const gen& f, const gen& x, const Deadline& d, int depth);

// Whether g, written out, has at most `limit` nodes. The engine shares
// subtrees: an answer that is small in memory can be astronomically long
// written out, and printing or checking it would not end in time.
bool fewNodes(const gen& g, long limit) {
  long left = limit;
  std::function<bool(const gen&)> walk = [&](const gen& n) {
    if (--left < 0) return false;
    if (n.type == giac::_SYMB) return walk(n._SYMBptr->feuille);
    if (n.type == giac::_VECT) {
      for (const auto& a : *n._VECTptr)
        if (!walk(a)) return false;
    }
    return true;
  };
  return walk(g);
}

// The printed length of a value, for choosing the shortest equivalent form.
std::size_t size(const gen& g) {
  try {
    return print(wrap(g)).size();
  } catch (const std::exception&) {
    return std::size_t(-1);
  }
}

// An antiderivative that checks, in the shortest form that still checks.
std::optional<gen> accepted(const gen& F, const gen& f, const gen& x, const Deadline& d) {
  std::vector<gen> forms{F};
  if (auto r = within(d, 100, [&] { return giac::ratnormal(F, ctx()); })) forms.push_back(*r);
  std::sort(forms.begin(), forms.end(), [](const gen& a, const gen& b) { return size(a) < size(b); });
  for (const auto& c : forms)
    if (derivativeMatches(c, f, x, d)) return c;
  return std::nullopt;
}

// A sum term by term, each term in all its forms.
std::optional<gen> termwise(const gen& f, const gen& x, const Deadline& d, int depth) {
  if (!f.is_symb_of_sommet(giac::at_plus)) return std::nullopt;
  const gen& terms = argOf(f);
  if (terms.type != giac::_VECT) return std::nullopt;
  gen total(0);
  gen constant(0);
  for (const auto& t : *terms._VECTptr) {
    if (!dependsOn(t, x)) {
      constant = constant + t;
      continue;
    }
    auto r = antiderivative(t, x, d, depth + 1);
    if (!r) return std::nullopt;
    total = total + *r;
  }
  if (!giac::is_zero(constant)) total = total + constant * x;
  return total;
}

// Functions whose derivative is simpler than they are: integrated by parts.
bool isPartsCandidate(const gen& g) {
  return g.is_symb_of_sommet(giac::at_ln) || g.is_symb_of_sommet(giac::at_atan) ||
         g.is_symb_of_sommet(giac::at_asin) || g.is_symb_of_sommet(giac::at_acos) ||
         g.is_symb_of_sommet(giac::at_acot) || g.is_symb_of_sommet(giac::at_asinh) ||
         g.is_symb_of_sommet(giac::at_acosh) || g.is_symb_of_sommet(giac::at_atanh) ||
         g.is_symb_of_sommet(giac::at_erf) || g.is_symb_of_sommet(giac::at_erfc);
}

void collect(const gen& g, const gen& x, const std::function<bool(const gen&)>& want, std::vector<gen>& out) {
  if (g.type == giac::_SYMB) {
    if (want(g) && dependsOn(g, x) && std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
    collect(argOf(g), x, want, out);
  } else if (g.type == giac::_VECT) {
    for (const auto& a : *g._VECTptr) collect(a, x, want, out);
  }
}

// f as a polynomial in h of degree 1 to 3: the coefficients, lowest first.
std::optional<std::vector<gen>> polynomialIn(const gen& f, const gen& h, const Deadline& d) {
  gen t = standIn();
  auto ft = within(d, 100, [&] { return giac::subst(f, h, t, false, ctx()); });
  if (!ft || !dependsOn(*ft, t)) return std::nullopt;
  std::vector<gen> coefs;
  gen dk = *ft;
  gen factorial(1);
  for (int k = 0; k <= 4; ++k) {
    if (k > 0) {
      auto n = within(d, 100, [&] { return giac::ratnormal(giac::derive(dk, t, ctx()), ctx()); });
      if (!n) return std::nullopt;
      dk = *n;
      factorial = factorial * gen(k);
      if (giac::is_zero(dk)) return coefs;
      if (k == 4) return std::nullopt;
    }
    auto c = within(d, 100, [&] { return giac::ratnormal(giac::subst(dk, t, gen(0), false, ctx()), ctx()); });
    if (!c || dependsOn(*c, t)) return std::nullopt;
    coefs.push_back(*c / factorial);
  }
  return std::nullopt;
}

// E'/E, taken apart over products and powers with constant exponents:
// log(w*((a + b*x)/(c + d*x))**n) has the derivative n*(1/(x + a/b) - ...)
// without the powers ((a + b*x)/(c + d*x))**(n - 1) that the engine's
// derivative keeps and cannot cancel.
gen logDerivative(const gen& E, const gen& x) {
  if (!dependsOn(E, x)) return gen(0);
  if (E.is_symb_of_sommet(giac::at_prod)) {
    gen sum(0);
    for (const auto& a : operands(E)) sum = sum + logDerivative(a, x);
    return sum;
  }
  if (E.is_symb_of_sommet(giac::at_inv)) return -logDerivative(argOf(E), x);
  if (E.is_symb_of_sommet(giac::at_neg)) return logDerivative(argOf(E), x);
  if (E.is_symb_of_sommet(giac::at_sqrt)) return logDerivative(argOf(E), x) / gen(2);
  if (isPower(E) && !dependsOn(exponentOf(E), x)) return exponentOf(E) * logDerivative(baseOf(E), x);
  return giac::derive(E, x, ctx()) / E;
}

std::optional<std::pair<gen, bool>> inverseHyperbolicInLog(const gen& h);

gen derivativeOf(const gen& h, const gen& x) {
  if (auto ih = inverseHyperbolicInLog(h)) {
    const gen& z = ih->first;
    gen w = ih->second ? z * z + gen(1) : z * z - gen(1);
    return giac::ratnormal(giac::derive(z, x, ctx()), ctx()) / giac::symbolic(giac::at_sqrt, w);
  }
  if (h.is_symb_of_sommet(giac::at_ln)) return giac::ratnormal(logDerivative(argOf(h), x), ctx());
  return giac::ratnormal(giac::derive(h, x, ctx()), ctx());
}

// By parts: f = B0 + B1*h + B2*h**2 + ..., and the integral of Bk*h**k is
// Gk*h**k minus the integral of Gk*k*h**(k-1)*h', with Gk an antiderivative
// of Bk. The logarithm or inverse function h stays as written.
std::optional<gen> byParts(const gen& f, const gen& x, const Deadline& d, int depth) {
  std::vector<gen> candidates;
  collect(f, x, isPartsCandidate, candidates);
  for (const auto& h : candidates) {
    if (d.over()) return std::nullopt;
    auto coefs = polynomialIn(f, h, d);
    if (!coefs || coefs->size() < 2) continue;
    auto dh = within(d, 100, [&] { return derivativeOf(h, x); });
    if (!dh) continue;
    gen total(0);
    bool ok = true;
    for (std::size_t k = 0; k < coefs->size() && ok; ++k) {
      const gen& B = (*coefs)[k];
      if (giac::is_zero(B)) continue;
      auto Gk = antiderivative(B, x, d, depth + 1);
      if (!Gk) {
        ok = false;
        break;
      }
      if (k == 0) {
        total = total + *Gk;
        continue;
      }
      gen hk1 = k == 1 ? gen(1) : giac::pow(h, gen(int(k - 1)), ctx());
      auto rest = within(d, 100, [&] { return evaluated(*Gk * gen(int(k)) * hk1 * *dh); });
      if (!rest) {
        ok = false;
        break;
      }
      auto R = antiderivative(*rest, x, d, depth + 1);
      if (!R) {
        ok = false;
        break;
      }
      total = total + *Gk * giac::pow(h, gen(int(k)), ctx()) - *R;
    }
    if (ok) return total;
  }
  return std::nullopt;
}

// The radicand of sqrt(R), which the engine also keeps as R**(1/2).
std::optional<gen> squareRootOf(const gen& g) {
  if (g.is_symb_of_sommet(giac::at_sqrt)) return argOf(g);
  if (isPower(g) && exponentOf(g) == giac::rdiv(gen(1), gen(2), ctx())) return baseOf(g);
  return std::nullopt;
}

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

// The engine writes asinh(z) as log(z + sqrt(z**2 + 1)) and acosh(z) as
// log(z + sqrt(z**2 - 1)): z, and whether it is the former.
std::optional<std::pair<gen, bool>> inverseHyperbolicInLog(const gen& h) {
  if (!h.is_symb_of_sommet(giac::at_ln) || !argOf(h).is_symb_of_sommet(giac::at_plus)) return std::nullopt;
  auto terms = operands(argOf(h));
  if (terms.size() != 2) return std::nullopt;
  for (int i = 0; i < 2; ++i) {
    auto radicand = squareRootOf(terms[i]);
    if (!radicand) continue;
    const gen& z = terms[1 - i];
    // Nested roots are not for it: simplifying them can take long.
    if (fractionalPowers(*radicand) > 0 || giac::has_i(*radicand)) continue;
    try {
      gen rest = giac::ratnormal(*radicand - z * z, ctx());
      if (rest == gen(1)) return std::make_pair(z, true);
      if (rest == gen(-1)) return std::make_pair(z, false);
    } catch (const std::exception&) {
      detail::rethrowIfInterrupted();
    }
  }
  return std::nullopt;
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

bool isSubstitutionCandidate(const gen& g) {
  return isPartsCandidate(g) || g.is_symb_of_sommet(giac::at_LambertW);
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

// --- trigonometric and hyperbolic integrands ----------------------------------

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
  giac::vecteur from, to;
  if (hyperbolic) {
    from = giac::makevecteur(fn(&giac::at_sinh), fn(&giac::at_cosh), fn(&giac::at_tanh));
    to = giac::makevecteur(S, C, S / C);
  } else {
    from = giac::makevecteur(fn(&giac::at_sin), fn(&giac::at_cos), fn(&giac::at_tan), fn(&giac::at_cot),
                             fn(&giac::at_sec), fn(&giac::at_csc));
    to = giac::makevecteur(S, C, S / C, C / S, gen(1) / C, gen(1) / S);
  }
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
    std::function<gen(const gen&)> convert = [&](const gen& n) -> gen {
      if (auto m = monomial(n)) {
        gen a = giac::ratnormal(m->first, ctx()), b = giac::ratnormal(m->second, ctx());
        return power(t, a) * power(w, giac::ratnormal(-(a + b) / gen(2), ctx()));
      }
      if (n.type == giac::_SYMB) return giac::symbolic(n._SYMBptr->sommet, convert(argOf(n)));
      if (n.type == giac::_VECT) {
        giac::vecteur v;
        for (const auto& a : *n._VECTptr) v.push_back(convert(a));
        return gen(v, n.subtype);
      }
      return n;
    };
    h = convert(h);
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

std::optional<gen> slope(const gen& L, const gen& x);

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
  std::function<gen(const gen&)> convert = [&](const gen& n) -> gen {
    if (auto e = exponent(n)) return giac::symbolic(giac::at_pow, seq({Y, giac::ratnormal(*e, ctx())}));
    if (n.type == giac::_SYMB) return giac::symbolic(n._SYMBptr->sommet, convert(argOf(n)));
    if (n.type == giac::_VECT) {
      giac::vecteur v;
      for (const auto& a : *n._VECTptr) v.push_back(convert(a));
      return gen(v, n.subtype);
    }
    return n;
  };
  auto expanded = within(d, 150, [&] { return giac::expand(convert(f), ctx()); });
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
      // a as Y**s, through inverses, roots and powers.
      gen b = a, s(1);
      while (b != Y) {
        if (b.is_symb_of_sommet(giac::at_inv)) {
          s = -s;
          b = argOf(b);
        } else if (auto r = squareRootOf(b)) {
          s = s * giac::rdiv(gen(1), gen(2), ctx());
          b = *r;
        } else if (isPower(b) && giac::lidnt(exponentOf(b)).empty()) {
          s = s * exponentOf(b);
          b = baseOf(b);
        } else {
          break;
        }
      }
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

// --- symbolic powers -------------------------------------------------------------

// Whether f holds a power of an expression in x with a symbolic exponent,
// (c + d*x)**n or (w*x)**m: the engine expands such products into very long
// answers, or none in time.
bool hasSymbolicPower(const gen& f, const gen& x) {
  if (f.type == giac::_VECT) {
    for (const auto& a : *f._VECTptr)
      if (hasSymbolicPower(a, x)) return true;
    return false;
  }
  if (f.type != giac::_SYMB) return false;
  if (isPower(f)) {
    const gen& e = exponentOf(f);
    if (dependsOn(baseOf(f), x) && !dependsOn(e, x) && !giac::lidnt(e).empty()) return true;
  }
  // Only the arithmetic of the integrand counts, not the inside of log(c*x**n).
  if (!f.is_symb_of_sommet(giac::at_plus) && !f.is_symb_of_sommet(giac::at_prod) &&
      !f.is_symb_of_sommet(giac::at_neg) && !f.is_symb_of_sommet(giac::at_inv) && !isPower(f))
    return false;
  return hasSymbolicPower(argOf(f), x);
}

// The sum of the terms of an expanded integrand, each integrated alone.
std::optional<gen> expandedTermwise(const gen& f, const gen& x, const Deadline& d, int depth) {
  auto e = within(d, 150, [&] { return giac::expand(f, ctx()); });
  if (!e || size(*e) > 4000) return std::nullopt;
  if (!e->is_symb_of_sommet(giac::at_plus)) return antiderivative(*e, x, d, depth + 1);
  return termwise(*e, x, d, depth);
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

// --- linear radicals ------------------------------------------------------------

// A root B**r of the integrand: sqrt(B), B**(p/q) or exp(r*log(B)) with r a
// fraction.
std::optional<std::pair<gen, gen>> rootOf(const gen& n) {
  if (n.is_symb_of_sommet(giac::at_sqrt)) return std::make_pair(argOf(n), giac::rdiv(gen(1), gen(2), ctx()));
  if (isPower(n) && exponentOf(n).type == giac::_FRAC) return std::make_pair(baseOf(n), exponentOf(n));
  if (n.is_symb_of_sommet(giac::at_exp)) {
    gen A = argOf(n);
    if (A.is_symb_of_sommet(giac::at_neg)) A = argOf(A);
    std::vector<gen> logs;
    if (A.is_symb_of_sommet(giac::at_prod)) {
      for (const auto& a : operands(A))
        if (a.is_symb_of_sommet(giac::at_ln)) logs.push_back(a);
    }
    if (logs.size() != 1) return std::nullopt;
    try {
      gen c = giac::ratnormal(argOf(n) / logs[0], ctx());
      if (c.type == giac::_FRAC) return std::make_pair(argOf(logs[0]), c);
    } catch (const std::exception&) {
      detail::rethrowIfInterrupted();
    }
  }
  return std::nullopt;
}

// Roots of linear expressions or of one ratio of them, as in
// (1 - 2*x)**(3/2)/(5*x + 3)**(3/2) or exp(3*atanh(a*x)/2), which reads as
// exp(3*log((1 + a*x)/(1 - a*x))/4): with t**q = L1/L2 the integrand becomes
// rational in t. For one ratio B, B**r is exactly t**(q*r); for two bases
// L1**r*L2**s with r + s an integer, the powers of L2 combine.
std::optional<gen> byLinearRatio(const gen& f, const gen& x, const Deadline& d, int depth) {
  std::vector<gen> roots;
  collect(
      f, x, [](const gen& g) { return rootOf(g).has_value(); }, roots);
  std::vector<gen> bases;
  long q = 1;
  for (const auto& n : roots) {
    auto [B, r] = *rootOf(n);
    if (r._FRACptr->den.type != giac::_INT_) return std::nullopt;
    if (std::find(bases.begin(), bases.end(), B) == bases.end()) bases.push_back(B);
    q = std::lcm(q, long(r._FRACptr->den.val));
  }
  if (bases.empty() || bases.size() > 2 || q > 12) return std::nullopt;
  auto linear = [&](const gen& L) {
    auto k = within(d, 50, [&] { return giac::ratnormal(giac::derive(L, x, ctx()), ctx()); });
    return k && !dependsOn(*k, x) && !giac::is_zero(*k);
  };
  gen L1, L2;
  bool ratio = bases.size() == 1;
  if (ratio) {
    auto nd = within(d, 100, [&] {
      gen r = giac::ratnormal(bases[0], ctx());
      return gen(giac::makevecteur(giac::_numer(r, ctx()), giac::_denom(r, ctx())));
    });
    if (!nd) return std::nullopt;
    L1 = (*nd->_VECTptr)[0];
    L2 = (*nd->_VECTptr)[1];
  } else {
    L1 = bases[0];
    L2 = bases[1];
  }
  // One of them may be constant: a root of one linear expression.
  bool linear1 = linear(L1), linear2 = linear(L2);
  if (!(linear1 || linear2) || (!linear1 && dependsOn(L1, x)) || (!linear2 && dependsOn(L2, x)))
    return std::nullopt;
  gen t = standIn();
  auto g = within(d, 200, [&] {
    gen a1 = giac::derive(L1, x, ctx()), b1 = giac::subst(L1, x, gen(0), false, ctx());
    gen a2 = giac::derive(L2, x, ctx()), b2 = giac::subst(L2, x, gen(0), false, ctx());
    gen tq = giac::pow(t, gen(int(q)), ctx());
    gen X = giac::ratnormal((b1 - b2 * tq) / (a2 * tq - a1), ctx());
    gen l2 = giac::ratnormal(giac::subst(L2, x, X, false, ctx()), ctx());
    gen h = rewrite(f, [&](const gen& n) -> std::optional<gen> {
      auto root = rootOf(n);
      if (!root) return std::nullopt;
      gen tr = giac::pow(t, giac::ratnormal(gen(int(q)) * root->second, ctx()), ctx());
      if (ratio && root->first == bases[0]) return tr;
      if (!ratio && root->first == L1) return tr * giac::pow(l2, root->second, ctx());
      if (!ratio && root->first == L2) return giac::pow(l2, root->second, ctx());
      return std::nullopt;
    });
    h = giac::subst(h, x, X, false, ctx());
    return giac::ratnormal(h * giac::derive(X, t, ctx()), ctx());
  });
  if (!g || dependsOn(*g, x)) return std::nullopt;
  auto r = antiderivative(*g, t, d, depth + 1);
  if (!r) return std::nullopt;
  return within(d, 100, [&] {
    gen back = giac::pow(ratio ? bases[0] : L1 / L2, giac::rdiv(gen(1), gen(int(q)), ctx()), ctx());
    return giac::subst(*r, t, back, false, ctx());
  });
}

// --- the derivative divides --------------------------------------------------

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

// --- by parts on a power of x ---------------------------------------------------

// x**(-k) times v, k >= 2, with v exp(P(x)), erf(b*x) and the like: by
// parts the power goes down, x**(1 - k)*v/(1 - k) minus the integral of
// x**(1 - k)*v'/(1 - k). The engine answers exp(-b**2*x**2)/x**2 with
// nothing, exp(-b**2*x**2) with erf.
std::optional<gen> byPartsOnPower(const gen& f, const gen& x, const Deadline& d, int depth) {
  for (int k = 2; k <= 6; ++k) {
    if (d.over()) return std::nullopt;
    auto v = within(d, 100, [&] { return giac::ratnormal(f * giac::pow(x, gen(k), ctx()), ctx()); });
    if (!v) return std::nullopt;
    auto atZero = within(d, 50, [&] { return evaluated(giac::subst(*v, x, gen(0), false, ctx())); });
    if (!atZero) return std::nullopt;
    auto z = complexValue(*atZero);
    if (!z && atZero->type != giac::_SYMB && atZero->type != giac::_IDNT) continue;
    if (z && (!finite(*z) || std::abs(*z) == 0)) continue;
    gen u = giac::pow(x, gen(1 - k), ctx()) / gen(1 - k);
    auto rest = within(d, 100, [&] { return giac::ratnormal(u * giac::derive(*v, x, ctx()), ctx()); });
    if (!rest) return std::nullopt;
    auto R = antiderivative(*rest, x, d, depth + 1);
    if (!R) return std::nullopt;
    return u * *v - *R;
  }
  return std::nullopt;
}

// exp(g)*R with g = a*x + b*x**2 and R a sum of powers of x, the negative
// ones included: the integral of x**k*exp(g), k <= -2, is
// x**(k + 1)*exp(g)/(k + 1) minus that of x**(k + 1)*g'*exp(g)/(k + 1),
// applied from the lowest power up until what is left has no negative
// powers (the engine integrates it, with erf) or has 1/x (no elementary
// integral unless its coefficient cancels).
std::optional<gen> byPartsOnPowers(const gen& f0, const gen& x, const Deadline& d, int depth) {
  // exp(t)**(-4) as exp(-4*t).
  gen f = rewrite(f0, [](const gen& n) -> std::optional<gen> {
    if (isPower(n) && baseOf(n).is_symb_of_sommet(giac::at_exp))
      return giac::symbolic(giac::at_exp, exponentOf(n) * argOf(baseOf(n)));
    if (n.is_symb_of_sommet(giac::at_inv) && argOf(n).is_symb_of_sommet(giac::at_exp))
      return giac::symbolic(giac::at_exp, -argOf(argOf(n)));
    return std::nullopt;
  });
  std::vector<gen> exps;
  collect(
      f, x, [](const gen& g) { return g.is_symb_of_sommet(giac::at_exp); }, exps);
  if (exps.size() != 1) return std::nullopt;
  // f = R*exp(A)**m, the exponential perhaps in a denominator.
  gen E = exps.front(), g = argOf(E);
  gen T = standIn();
  auto parts = within(d, 150, [&] {
    gen h = giac::ratnormal(giac::subst(f, E, T, false, ctx()), ctx());
    for (int m : {1, -1, 2, -2, 3, -3, 4, -4}) {
      gen R = giac::ratnormal(h / giac::pow(T, gen(m), ctx()), ctx());
      if (dependsOn(R, T)) continue;
      g = gen(m) * g;
      E = giac::symbolic(giac::at_exp, g);
      gen dg = giac::ratnormal(giac::derive(g, x, ctx()), ctx());
      return gen(giac::makevecteur(giac::_numer(R, ctx()), giac::_denom(R, ctx()), dg));
    }
    return giac::undef;
  });
  if (!parts) return std::nullopt;
  gen num = (*parts->_VECTptr)[0], den = (*parts->_VECTptr)[1], dg = (*parts->_VECTptr)[2];
  if (!isRational(num, x) || !isRational(den, x) || !isRational(dg, x)) return std::nullopt;
  // g' = alpha + beta*x.
  auto dgc = within(d, 50, [&] { return giac::_coeff(seq({dg, x}), ctx()); });
  if (!dgc || dgc->type != giac::_VECT || dgc->_VECTptr->size() > 2) return std::nullopt;
  gen alpha = dgc->_VECTptr->back(), beta = dgc->_VECTptr->size() == 2 ? dgc->_VECTptr->front() : gen(0);
  // The denominator: c*x**K.
  auto denc = within(d, 50, [&] { return giac::_coeff(seq({den, x}), ctx()); });
  if (!denc || denc->type != giac::_VECT) return std::nullopt;
  const giac::vecteur& dc = *denc->_VECTptr;
  int K = int(dc.size()) - 1;
  for (int i = 1; i <= K; ++i)
    if (!giac::is_zero(dc[i])) return std::nullopt;
  if (K < 2) return std::nullopt;
  auto numc = within(d, 50, [&] { return giac::_coeff(seq({num, x}), ctx()); });
  if (!numc || numc->type != giac::_VECT) return std::nullopt;
  std::map<int, gen> coef;  // power of x -> coefficient
  const giac::vecteur& nc = *numc->_VECTptr;
  for (std::size_t i = 0; i < nc.size(); ++i) coef[int(nc.size() - 1 - i) - K] = nc[i] / dc[0];
  gen total(0);
  for (int k = coef.begin()->first; k <= -2; ++k) {
    if (d.over()) return std::nullopt;
    auto c = within(d, 50, [&] { return giac::ratnormal(coef[k], ctx()); });
    if (!c) return std::nullopt;
    coef.erase(k);
    if (giac::is_zero(*c)) continue;
    gen q = *c / gen(k + 1);
    total = total + q * giac::pow(x, gen(k + 1), ctx()) * E;
    coef[k + 1] = coef[k + 1] - q * alpha;
    coef[k + 2] = coef[k + 2] - q * beta;
  }
  gen rest(0);
  for (auto& [k, c] : coef) {
    auto cn = within(d, 50, [&] { return giac::ratnormal(c, ctx()); });
    if (!cn) return std::nullopt;
    if (giac::is_zero(*cn)) continue;
    if (k == -1) return std::nullopt;
    rest = rest + *cn * giac::pow(x, gen(k), ctx());
  }
  if (giac::is_zero(rest)) return total;
  auto R = antiderivative(rest * E, x, d, depth + 1);
  if (!R) return std::nullopt;
  return total + *R;
}

// Whether every exponential in f is exp(P(x)) with a polynomial P: by
// parts x**(-k)*exp(P) then only lowers the power.
bool polynomialExponents(const gen& f, const gen& x) {
  std::vector<gen> exps;
  collect(
      f, x, [](const gen& g) { return g.is_symb_of_sommet(giac::at_exp); }, exps);
  for (const auto& e : exps) {
    gen a = argOf(e);
    if (!isRational(a, x) || dependsOn(giac::_denom(giac::ratnormal(a, ctx()), ctx()), x)) return false;
  }
  return true;
}

// exp(g)*R whose antiderivative is exp(g)*S: S' + g'*S = R, so S is near
// R/g'. One term of R/g' expanded, or all of it, is tried as S:
// u**(c*(a + b*x))*(b*c*v*x*log(u)*log(d*x) + n*v + v)*log(d*x)**n/x has
// S = v*log(d*x)**(n + 1).
std::optional<gen> byExponentialFactor(const gen& f, const gen& x, const Deadline& d) {
  std::vector<gen> exps;
  collect(
      f, x, [](const gen& g) { return g.is_symb_of_sommet(giac::at_exp); }, exps);
  if (exps.size() != 1) return std::nullopt;
  const gen E = exps.front();
  auto Q = within(d, 150, [&] {
    gen R = giac::subst(f, E, gen(1), false, ctx());
    gen dg = giac::derive(argOf(E), x, ctx());
    return giac::expand(giac::ratnormal(R / dg, ctx()), ctx());
  });
  if (!Q || dependsOn(*Q, E)) return std::nullopt;
  std::vector<gen> candidates;
  if (Q->is_symb_of_sommet(giac::at_plus)) {
    auto terms = operands(*Q);
    if (terms.size() > 8) return std::nullopt;
    candidates = terms;
  }
  candidates.push_back(*Q);
  for (const auto& S : candidates) {
    if (d.over()) return std::nullopt;
    if (!dependsOn(S, x)) continue;
    gen F = E * S;
    if (derivativeMatches(F, f, x, d)) return F;
  }
  return std::nullopt;
}

std::optional<gen> slope(const gen& L, const gen& x);

// P*h with P linear in x and h not rational: by parts, P*H minus P' times
// the integral of H, H an antiderivative of h: x*u**(c + d*x)/(a + b*u**(c + d*x))**3,
// (c + d*x)/(a + a*sec(f*x + u)).
std::optional<gen> byPartsOnLinearFactor(const gen& f, const gen& x, const Deadline& d, int depth) {
  if (!f.is_symb_of_sommet(giac::at_prod)) return std::nullopt;
  for (const auto& P : operands(f)) {
    if (d.over()) return std::nullopt;
    auto k = slope(P, x);
    if (!k || !isRational(P, x)) continue;
    auto h = within(d, 100, [&] { return giac::ratnormal(f / P, ctx()); });
    if (!h || isRational(*h, x)) continue;
    auto H = antiderivative(*h, x, d, depth + 1);
    if (!H) continue;
    auto R = antiderivative(*H, x, d, depth + 1);
    if (!R) continue;
    return P * *H - *k * *R;
  }
  return std::nullopt;
}

// --- logarithms of linear fractions ------------------------------------------

// The linear expressions whose products and powers make up a logarithm's
// argument; false when something else depends on x.
bool linearFactors(const gen& A, const gen& x, std::vector<gen>& out) {
  if (!dependsOn(A, x)) return true;
  if (A.is_symb_of_sommet(giac::at_prod)) {
    for (const auto& a : operands(A))
      if (!linearFactors(a, x, out)) return false;
    return true;
  }
  if (A.is_symb_of_sommet(giac::at_inv) || A.is_symb_of_sommet(giac::at_neg))
    return linearFactors(argOf(A), x, out);
  if (isPower(A)) return !dependsOn(exponentOf(A), x) && linearFactors(baseOf(A), x, out);
  gen k = giac::ratnormal(giac::derive(A, x, ctx()), ctx());
  if (dependsOn(k, x) || giac::is_zero(k)) return false;
  for (const auto& L : out)
    if (!dependsOn(giac::ratnormal(A / L, ctx()), x)) return true;  // the same up to a factor
  out.push_back(A);
  return true;
}

// An integrand rational in x and in logarithms of powers of two linear
// expressions, log(w*((a + b*x)/(c + d*x))**n): with y = (a + b*x)/(c + d*x)
// the logarithm becomes log(w*y**n), which goes by parts in y, and the rest
// stays rational.
std::optional<gen> byLinearFractionOfLog(const gen& f, const gen& x, const Deadline& d, int depth) {
  // A logarithm inside an exponential is byLinearRatio's: exp(3*log(L1/L2)/4) is a root.
  if (hasOp(f, *giac::at_exp)) return std::nullopt;
  std::vector<gen> logs;
  collect(
      f, x, [](const gen& g) { return g.is_symb_of_sommet(giac::at_ln); }, logs);
  if (logs.empty()) return std::nullopt;
  std::vector<gen> bases;
  auto found = within(d, 100, [&] {
    for (const auto& l : logs)
      if (!linearFactors(argOf(l), x, bases)) return gen(0);
    return gen(1);
  });
  if (!found || giac::is_zero(*found) || bases.size() != 2) return std::nullopt;
  gen y = standIn();
  gen L1 = bases[0], L2 = bases[1];
  gen back = L1 / L2;
  auto g = within(d, 200, [&] {
    gen a1 = giac::derive(L1, x, ctx()), b1 = giac::subst(L1, x, gen(0), false, ctx());
    gen a2 = giac::derive(L2, x, ctx()), b2 = giac::subst(L2, x, gen(0), false, ctx());
    gen X = giac::ratnormal((y * b2 - b1) / (a1 - a2 * y), ctx());
    gen h = rewrite(giac::subst(f, x, X, false, ctx()), [](const gen& n) -> std::optional<gen> {
      if (n.is_symb_of_sommet(giac::at_ln)) {
        // Powers with symbolic exponents first, so that their bases reduce to y.
        gen A = rewrite(argOf(n), [](const gen& m) -> std::optional<gen> {
          if (isPower(m) && exponentOf(m).type != giac::_INT_)
            return giac::symbolic(giac::at_pow, seq({giac::ratnormal(baseOf(m), ctx()), exponentOf(m)}));
          return std::nullopt;
        });
        return giac::symbolic(giac::at_ln, giac::ratnormal(A, ctx()));
      }
      return std::nullopt;
    });
    // Worth it only when every logarithm became one of c*y**k.
    std::vector<gen> newLogs;
    collect(
        h, y, [](const gen& n) { return n.is_symb_of_sommet(giac::at_ln); }, newLogs);
    for (const auto& l : newLogs)
      if (dependsOn(giac::ratnormal(y * logDerivative(argOf(l), y), ctx()), y)) return giac::undef;
    return giac::ratnormal(h * giac::derive(X, y, ctx()), ctx());
  });
  if (!g || dependsOn(*g, x)) return std::nullopt;
  auto r = antiderivative(*g, y, d, depth + 1);
  if (!r) return std::nullopt;
  return within(d, 100, [&] { return giac::subst(*r, y, back, false, ctx()); });
}

// --- substitutions t = L**m and t = exp(k*x) ----------------------------------------

// The slope of L if L is linear in x.
std::optional<gen> slope(const gen& L, const gen& x) {
  if (!dependsOn(L, x)) return std::nullopt;
  gen k = giac::ratnormal(giac::derive(L, x, ctx()), ctx());
  if (dependsOn(k, x) || giac::is_zero(k)) return std::nullopt;
  return k;
}

// Products with several powers of t, t**(1/n)*t**(-1/n - 1), as one power
// t**(-1): the engine keeps powers with symbolic exponents apart.
gen mergedPowers(const gen& g, const gen& t) {
  return rewrite(g, [&](const gen& n) -> std::optional<gen> {
    if (!n.is_symb_of_sommet(giac::at_prod)) return std::nullopt;
    gen exponent(0), rest(1);
    int merged = 0;
    for (const auto& a : operands(n)) {
      // a as t**e, through inverses, powers and square roots.
      gen base = a, e(1);
      while (base != t) {
        if (base.is_symb_of_sommet(giac::at_inv)) {
          e = -e;
          base = argOf(base);
        } else if (auto r = squareRootOf(base)) {
          e = e * giac::rdiv(gen(1), gen(2), ctx());
          base = *r;
        } else if (isPower(base) && !dependsOn(exponentOf(base), t)) {
          e = e * exponentOf(base);
          base = baseOf(base);
        } else {
          break;
        }
      }
      if (base == t) {
        exponent = exponent + e;
        ++merged;
      } else {
        rest = rest * a;
      }
    }
    if (merged < 2) return std::nullopt;
    gen e = giac::ratnormal(exponent, ctx());
    if (e.type == giac::_INT_) return rest * giac::pow(t, e, ctx());
    return rest * giac::symbolic(giac::at_pow, seq({t, e}));
  });
}

// Whether some root in g has a root under it: x**2 = t where x also
// occurs alone leaves sqrt(2*t - sqrt(t) + 3), worse than before.
bool nestedRoots(const gen& g) {
  if (g.type == giac::_VECT) {
    for (const auto& a : *g._VECTptr)
      if (nestedRoots(a)) return true;
    return false;
  }
  if (g.type != giac::_SYMB) return false;
  std::optional<gen> radicand = squareRootOf(g);
  if (!radicand && isPower(g) && exponentOf(g).type == giac::_FRAC) radicand = baseOf(g);
  if (radicand && fractionalPowers(*radicand) > 0) return true;
  return nestedRoots(argOf(g));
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

// t = exp(k*x) when every exponential of f is exp(c + q*k*x) with q
// rational and x occurs nowhere else: 2**x/sqrt(a + b/4**x) in t = 2**x.
std::optional<gen> byExponentialSubstitution(const gen& f, const gen& x, const Deadline& d, int depth) {
  // exp(A), or b**A with a constant b: A*log(b).
  auto exponent = [&](const gen& n) -> std::optional<gen> {
    if (n.is_symb_of_sommet(giac::at_exp)) return argOf(n);
    if (isPower(n) && !dependsOn(baseOf(n), x) && dependsOn(exponentOf(n), x))
      return exponentOf(n) * giac::symbolic(giac::at_ln, baseOf(n));
    return std::nullopt;
  };
  std::vector<gen> exps;
  collect(
      f, x, [&](const gen& g) { return exponent(g).has_value(); }, exps);
  if (exps.empty()) return std::nullopt;
  auto k = slope(*exponent(exps.front()), x);
  if (!k) return std::nullopt;
  gen t = standIn();
  auto g = within(d, 150, [&] {
    gen h = rewrite(f, [&](const gen& n) -> std::optional<gen> {
      auto A = exponent(n);
      if (!A || !dependsOn(n, x)) return std::nullopt;
      auto kn = slope(*A, x);
      if (!kn) return std::nullopt;
      gen q = giac::ratnormal(*kn / *k, ctx());
      // log(4)/log(2): a number the engine does not reduce by itself.
      if (q.type != giac::_INT_ && q.type != giac::_FRAC && giac::lidnt(q).empty()) {
        auto v = complexValue(giac::evalf(q, 1, ctx()));
        if (v && v->imag() == 0) {
          if (auto exact = smallFraction(v->real())) q = *exact;
        }
      }
      if (q.type != giac::_INT_ && q.type != giac::_FRAC) return std::nullopt;
      gen c = giac::ratnormal(giac::subst(*A, x, gen(0), false, ctx()), ctx());
      return giac::symbolic(giac::at_exp, c) * giac::pow(t, q, ctx());
    });
    return evaluated(h / (*k * t));
  });
  if (!g || dependsOn(*g, x)) return std::nullopt;
  auto r = antiderivative(*g, t, d, depth + 1);
  if (!r) return std::nullopt;
  return within(d, 100,
                [&] { return giac::subst(*r, t, giac::symbolic(giac::at_exp, *k * x), false, ctx()); });
}

// The engine on another form of the integrand.
std::optional<gen> inForm(const gen& f, const gen& x, const Deadline& d,
                          const std::function<gen(const gen&)>& form, int ms) {
  if (d.over()) return std::nullopt;
  auto g = within(d, 150, [&] { return form(f); });
  if (!g || *g == f) return std::nullopt;
  return integrateOnce(*g, x, d, ms);
}

// The search itself: the engine on the integrand as given, by parts, by
// substitution, the engine on other forms, term by term. Every result
// returned has been checked against `f`.
std::optional<gen> antiderivative(const gen& f, const gen& x, const Deadline& d, int depth) {
  if (!dependsOn(f, x)) return f * x;
  if (depth > 4 || d.over()) return std::nullopt;
  // An answer too long to read back is kept only until a shorter one is found.
  std::optional<gen> tooLong;
  auto check = [&](const std::optional<gen>& r) -> std::optional<gen> {
    // rootof(...) has no written form that reads back.
    if (!r || d.over() || !fewNodes(*r, kMostNodes) || hasOp(*r, *giac::at_rootof)) return std::nullopt;
    auto ok = accepted(*r, f, x, d);
    if (ok && depth == 0 && size(*ok) > kLongAnswer) {
      if (!tooLong || size(*ok) < size(*tooLong)) tooLong = ok;
      return std::nullopt;
    }
    return ok;
  };
  // Stand-ins for constants, constant factors or roots: integrate, restore.
  auto withStandIns = [&](int kind, const Deadline& d, bool fewerRoots = false) -> std::optional<gen> {
    if (d.over()) return std::nullopt;
    StandIns s;
    // (The last two run engine calls of their own within the budget.)
    auto g = kind == 0   ? within(d, 150, [&] { return frozenConstants(f, x, s); })
             : kind == 1 ? constantFactorsOut(f, x, s, d)
             : kind == 2 ? splitQuadratics(f, x, s, d)
                         : squareRoots(f, x, s, d);
    if (!g || s.symbols.empty() || *g == f) return std::nullopt;
    if (fewerRoots && fractionalPowers(*g) >= fractionalPowers(f)) return std::nullopt;
    auto r = antiderivative(*g, x, d, depth + 1);
    if (!r) return std::nullopt;
    return check(within(d, 100, [&] { return s.restore(*r); }));
  };

  std::vector<gen> parts;
  collect(f, x, isSubstitutionCandidate, parts);
  bool rational = isRational(f, x);
  // The engine turns b**(c*x) with a symbol b into a tangle of Abs(b) and
  // sign(b): with log(b) frozen it does not.
  if (depth == 0 && hasConstantBasePower(f, x)) {
    if (auto r = withStandIns(0, d)) return r;
  }
  bool trigonometric = hasTrig(f) || hasHyperbolic(f);
  int first = depth > 0 ? 200 : !parts.empty() || rational || trigonometric ? 350 : kFirstAttemptMs;
  if (depth <= 1 && hasSymbolicPower(f, x)) {
    if (auto r = check(byPowerSubstitution(f, x, Deadline(d, 300), depth))) return r;
    if (auto r = check(byLinearBase(f, x, d, depth))) return r;
    StandIns s;
    if (auto g = constantFactorsOut(f, x, s, d); g && !s.symbols.empty()) {
      if (auto r = expandedTermwise(*g, x, d, depth)) {
        if (auto ok = check(within(d, 100, [&] { return s.restore(*r); }))) return ok;
      }
    }
    if (auto r = check(expandedTermwise(f, x, d, depth))) return r;
  }
  // Fractional powers of trigonometric and hyperbolic functions with
  // constant factors, sqrt(b*cos(x))*sqrt(cos(x)): the engine spends its
  // time on them, without the constants the roots often combine.
  if (depth <= 1 && (hasTrig(f) || hasHyperbolic(f)) && fractionalPowers(f) > 0) {
    if (auto r = check(byReductionFormula(f, x, d, depth))) return r;
    if (fractionalPowers(f) > 1 && depth == 0) {
      if (auto r = withStandIns(1, Deadline(d, 350), true)) return r;
    }
    if (auto r = withStandIns(3, Deadline(d, 350), true)) return r;
    if (hasTrig(f)) {
      // With the constant factors of the roots out first: sqrt(c*sin(L)) as K*sqrt(sin(L)).
      Deadline part(d, 300);
      StandIns s;
      gen g = f;
      if (auto h = constantFactorsOut(f, x, s, part)) g = *h;
      if (auto r = byTangent(g, x, part, depth)) {
        if (auto ok = check(within(d, 100, [&] { return s.restore(*r); }))) return ok;
      }
    }
  }
  if (depth <= 1 && hasOp(f, *giac::at_ln)) {
    if (auto r = check(byLinearFractionOfLog(f, x, Deadline(d, depth == 0 ? 500 : 250), depth))) return r;
  }
  // A polynomial in a logarithm or inverse function goes by parts before the
  // engine, which often spends the whole budget on such integrands.
  if (!parts.empty()) {
    // Leave the engine its turn when parts go deep.
    Deadline partsBudget(d, depth == 0 ? 400 : 250);
    if (auto r = check(byParts(f, x, partsBudget, depth))) return r;
  }
  if (auto r = check(integrateOnce(f, x, d, first))) return r;
  if (!parts.empty()) {
    if (auto r = check(bySubstitution(f, x, d, depth))) return r;
  }
  if (depth <= 1 && !rational && hasOp(f, *giac::at_exp)) {
    if (auto r = check(byExponentialFactor(f, x, Deadline(d, 200)))) return r;
  }
  if (depth <= 3 && !rational && hasOp(f, *giac::at_exp)) {
    if (auto r = check(byPartsOnPowers(f, x, d, depth))) return r;
  }
  if (depth <= 2 && !rational && containsAny(f, {&giac::at_exp, &giac::at_erf, &giac::at_erfc}) &&
      polynomialExponents(f, x)) {
    if (auto r = check(byPartsOnPower(f, x, d, depth))) return r;
  }
  if (depth <= 1 && !rational) {
    if (auto r = check(byPowerSubstitution(f, x, d, depth))) return r;
    if (hasOp(f, *giac::at_exp) || hasOp(f, *giac::at_pow)) {
      if (auto r = check(byExponentialSubstitution(f, x, d, depth))) return r;
    }
  }
  if (depth >= 2) return std::nullopt;
  if (auto r = check(byDerivativeDividing(f, x, d, depth))) return r;
  if (auto r = check(byLinearRatio(f, x, d, depth))) return r;
  if (hasTrig(f)) {
    if (auto r = check(bySymmetry(f, x, false, d, depth))) return r;
  }
  if (hasHyperbolic(f)) {
    if (auto r = check(bySymmetry(f, x, true, d, depth))) return r;
  }
  if (rational) {
    if (auto r = withStandIns(2, d)) return r;
  }

  if (depth == 0 && !rational) {
    if (auto r = check(byPartsOnLinearFactor(f, x, d, depth))) return r;
  }
  std::vector<std::function<gen(const gen&)>> forms;
  if (containsAny(f, {&giac::at_asinh, &giac::at_acosh, &giac::at_atanh}))
    forms.push_back(inverseHyperbolicAsLog);
  if (hasHyperbolic(f)) forms.push_back([](const gen& g) { return giac::_hyp2exp(g, ctx()); });
  if (hasTrig(f)) {
    forms.push_back([](const gen& g) { return giac::_tan2sincos(g, ctx()); });
    forms.push_back([](const gen& g) { return giac::_tlin(giac::_tan2sincos(g, ctx()), ctx()); });
    forms.push_back([](const gen& g) { return giac::_halftan(g, ctx()); });
  }
  forms.push_back([&x](const gen& g) { return giac::_partfrac(seq({g, x}), ctx()); });
  for (const auto& form : forms)
    if (auto r = check(inForm(f, x, d, form, 250))) return r;

  for (int kind = 0; kind < (rational ? 2 : 3); ++kind)
    if (auto r = withStandIns(kind, d)) return r;

  auto expanded = within(d, 150, [&] { return giac::expand(f, ctx()); });
  if (expanded && size(*expanded) < 4000) {
    if (auto r = check(termwise(*expanded, x, d, depth))) return r;
  }
  if (auto r = check(termwise(f, x, d, depth))) return r;
  return tooLong;
}

}  // namespace

Expr integral(const Expr& f, const Expr& x) {
  if (!isSymbol(x)) throw EngineError("the variable of integration must be a symbol, not " + print(x));
  Deadline d;
  gen integrand = G(f);
  gen exact = integrand;
  if (auto e = within(d, 100, [&] { return giac::eval(exactNumbers(integrand), 1, ctx()); })) exact = *e;
  // Checked against the exact form: it differs from the written one by
  // less than the check's tolerance.
  auto r = antiderivative(exact, G(x), d, 0);
  // The answer goes out only if it checks by our own values, made without
  // the engine's rules for real symbols, and in a form without the
  // real-only functions that those rules bring in (log(Abs(u)) as log(u)),
  // against the integrand as typed (the engine reads sqrt(x**2) as Abs(x)).
  if (r) r = detail::checkedAntiderivative(*r, integrand, G(x));
  if (r) {
    // A stand-in left over would print as a name nobody declared.
    bool clean = true;
    for (const auto& v : giac::lidnt(*r))
      if (isStandIn(v)) clean = false;
    if (clean) return wrap(*r);
  }
  return wrap(giac::symbolic(giac::at_integrate, seq({integrand, G(x)})));
}

}  // namespace morvanta::engine
