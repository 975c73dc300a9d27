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
#include <optional>
#include <random>
#include <vector>

#include "calc/engine_giac.hpp"
#include "calc/failure.hpp"

namespace morvanta::engine {
namespace {

using detail::ctx;
using detail::G;
using detail::guarded;
using detail::wrap;
using giac::gen;
using Clock = std::chrono::steady_clock;

// The whole search for one antiderivative, checks included.
constexpr auto kBudget = std::chrono::milliseconds(900);
// The first, plain attempt may use most of it; later forms share the rest.
constexpr int kFirstAttemptMs = 550;

gen seq(std::initializer_list<gen> v) {
  giac::vecteur w;
  for (const auto& x : v) w.push_back(x);
  return gen(w, giac::_SEQ__VECT);
}

class Deadline {
 public:
  Deadline() : end_(Clock::now() + kBudget) {}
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

bool containsAny(const gen& g, std::initializer_list<const giac::unary_function_ptr* const*> ops) {
  for (auto op : ops)
    if (hasOp(g, **op)) return true;
  return false;
}

bool dependsOn(const gen& g, const gen& x) {
  if (g == x) return true;
  if (g.type == giac::_SYMB) return dependsOn(g._SYMBptr->feuille, x);
  if (g.type == giac::_VECT) {
    for (const auto& a : *g._VECTptr)
      if (dependsOn(a, x)) return true;
  }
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
    case giac::_SYMB: return giac::symbolic(g._SYMBptr->sommet, exactNumbers(g._SYMBptr->feuille));
    default: return g;
  }
}

// --- the check -----------------------------------------------------------------

std::optional<std::complex<double>> complexValue(const gen& g) {
  auto real = [](const gen& r) -> std::optional<double> {
    switch (r.type) {
      case giac::_INT_: return double(r.val);
      case giac::_DOUBLE_: return r._DOUBLE_val;
      case giac::_REAL: return mpfr_get_d(r._REALptr->inf, MPFR_RNDN);
      case giac::_ZINT: return mpz_get_d(*r._ZINTptr);
      default: return std::nullopt;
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

// Whether d/dx F equals f at three random points where both are finite: x
// and every other symbol between 0.3 and 1.7, relative 1e-8, evaluated at
// the engine's 20 digits.
bool derivativeMatches(const gen& F, const gen& f, const gen& x, const Deadline& d) {
  auto dF = within(d, 400, [&] { return giac::derive(F, x, ctx()); });
  if (!dF) return false;
  giac::vecteur vars;
  for (const auto& v : giac::lidnt(gen(giac::makevecteur(*dF, f)))) {
    if (detail::userName(v)) vars.push_back(v);
  }
  std::mt19937 rng(20261214);
  std::uniform_int_distribution<int> pick(300, 1700);
  int good = 0;
  for (int attempt = 0; attempt < 8 && good < 3; ++attempt) {
    giac::vecteur values;
    for (std::size_t i = 0; i < vars.size(); ++i) values.push_back(giac::rdiv(gen(pick(rng)), gen(1000), ctx()));
    std::optional<std::complex<double>> want, got;
    auto at = [&](const gen& e) -> std::optional<std::complex<double>> {
      auto v = within(d, 200, [&] {
        gen s = vars.empty() ? e : giac::subst(e, vars, values, false, ctx());
        return giac::evalf(s, 1, ctx());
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
  return good == 3;
}

// --- forms of the integrand ----------------------------------------------------

bool isUnevaluated(const gen& r) { return hasOp(r, *giac::at_integrate); }

std::optional<gen> integrateOnce(const gen& f, const gen& x, const Deadline& d, int ms) {
  auto r = within(d, ms, [&] { return giac::_integrate(seq({f, x}), ctx()); });
  if (!r || isUnevaluated(*r)) return std::nullopt;
  return r;
}

bool hasHyperbolic(const gen& f) {
  return containsAny(f, {&giac::at_sinh, &giac::at_cosh, &giac::at_tanh});
}
bool hasTrig(const gen& f) {
  return containsAny(f, {&giac::at_sin, &giac::at_cos, &giac::at_tan, &giac::at_cot, &giac::at_sec, &giac::at_csc});
}

// Further forms of the integrand worth a try when the first finds nothing.
std::vector<std::function<gen(const gen&)>> otherForms(const gen& f, const gen& x) {
  std::vector<std::function<gen(const gen&)>> forms;
  if (hasHyperbolic(f)) {
    forms.push_back([](const gen& g) { return giac::_hyp2exp(g, ctx()); });
  }
  if (hasTrig(f)) {
    forms.push_back([](const gen& g) { return giac::_tan2sincos(g, ctx()); });
    forms.push_back([](const gen& g) { return giac::_tlin(giac::_tan2sincos(g, ctx()), ctx()); });
    forms.push_back([](const gen& g) { return giac::_halftan(g, ctx()); });
  }
  forms.push_back([x](const gen& g) { return giac::_partfrac(seq({g, x}), ctx()); });
  forms.push_back([](const gen& g) { return giac::expand(g, ctx()); });
  return forms;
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

std::optional<gen> antiderivative(const gen& f, const gen& x, const Deadline& d);

// A sum term by term, each term in all its forms.
std::optional<gen> termwise(const gen& f, const gen& x, const Deadline& d) {
  if (!f.is_symb_of_sommet(giac::at_plus)) return std::nullopt;
  const gen& terms = f._SYMBptr->feuille;
  if (terms.type != giac::_VECT) return std::nullopt;
  gen total(0);
  gen constant(0);
  for (const auto& t : *terms._VECTptr) {
    if (!dependsOn(t, x)) {
      constant = constant + t;
      continue;
    }
    auto r = antiderivative(t, x, d);
    if (!r) return std::nullopt;
    total = total + *r;
  }
  if (!giac::is_zero(constant)) total = total + constant * x;
  return total;
}

// The search itself: the integrand as given, then its other forms, then
// term by term. Every result returned has been checked against `f`.
std::optional<gen> antiderivative(const gen& f, const gen& x, const Deadline& d) {
  if (!dependsOn(f, x)) return f * x;
  if (auto r = integrateOnce(f, x, d, kFirstAttemptMs)) {
    if (auto ok = accepted(*r, f, x, d)) return ok;
  }
  for (const auto& form : otherForms(f, x)) {
    if (d.over()) return std::nullopt;
    auto g = within(d, 150, [&] { return form(f); });
    if (!g || *g == f) continue;
    if (auto r = integrateOnce(*g, x, d, 300)) {
      if (auto ok = accepted(*r, f, x, d)) return ok;
    }
  }
  if (!d.over()) return termwise(f, x, d);
  return std::nullopt;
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
  if (auto r = antiderivative(exact, G(x), d)) return wrap(*r);
  return wrap(giac::symbolic(giac::at_integrate, seq({integrand, G(x)})));
}

}  // namespace morvanta::engine
