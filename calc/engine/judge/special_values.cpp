// SPDX-License-Identifier: GPL-3.0-or-later
// Numerical values of the special functions erf, erfc, Ei, Si, Ci, gamma,
// factorial and zeta. The engine's own evaluation of them hangs on large
// real numbers (erf of 1e5), crashes on large complex ones (gamma of
// 1e20*I) and is wrong in places (erfc of a negative number, Si of -1000,
// gamma at complex numbers with integer parts, erf and erfc at complex
// numbers of modulus above 6). So real numbers are computed here with MPFR,
// gamma of a complex number with a Stirling series, and the other functions
// of a complex number are left to the engine only within the modulus where
// its values were checked; beyond it the value is refused, not guessed.
//
// The inverse functions asin, acos, acosh and atanh of a real float outside
// their real domain are here too: the engine gives nan for asin(2.0) while it
// writes asin(2) as -I*log(2*I + I*sqrt(3)). Their float values follow the
// same principal branches as those exact forms.

#include <mpfr.h>

#include <cmath>
#include <complex>
#include <string>

#include "calc/engine/giac.hpp"
#include "calc/report/failure.hpp"
#include "calc/reading/reader.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;
using Complex = std::complex<long double>;

enum class Special { Erf, Erfc, Ei, Si, Ci, Gamma, Factorial, Zeta };

std::optional<Special> special(const giac::unary_function_ptr& op) {
  if (op == *giac::at_erf) return Special::Erf;
  if (op == *giac::at_erfc) return Special::Erfc;
  if (op == *giac::at_Ei) return Special::Ei;
  if (op == *giac::at_Si) return Special::Si;
  if (op == *giac::at_Ci) return Special::Ci;
  if (op == *giac::at_Gamma) return Special::Gamma;
  if (op == *giac::at_factorial) return Special::Factorial;
  if (op == *giac::at_Zeta) return Special::Zeta;
  return std::nullopt;
}

const giac::unary_function_ptr& opOf(Special f) {
  switch (f) {
    case Special::Erf:
      return *giac::at_erf;
    case Special::Erfc:
      return *giac::at_erfc;
    case Special::Ei:
      return *giac::at_Ei;
    case Special::Si:
      return *giac::at_Si;
    case Special::Ci:
      return *giac::at_Ci;
    case Special::Gamma:
      return *giac::at_Gamma;
    case Special::Factorial:
      return *giac::at_factorial;
    case Special::Zeta:
      return *giac::at_Zeta;
  }
  return *giac::at_Zeta;
}

const char* name(Special f) {
  switch (f) {
    case Special::Erf:
      return "erf";
    case Special::Erfc:
      return "erfc";
    case Special::Ei:
      return "Ei";
    case Special::Si:
      return "Si";
    case Special::Ci:
      return "Ci";
    case Special::Gamma:
      return "gamma";
    case Special::Factorial:
      return "factorial";
    case Special::Zeta:
      return "zeta";
  }
  return "";
}

// Whether g is a number: no symbols of the user's, nothing unevaluated.
bool isConstant(const gen& g) {
  if (g.type == giac::_IDNT) return !userName(g).has_value();
  if (g.type == giac::_SYMB) return isConstant(g._SYMBptr->feuille);
  if (g.type == giac::_VECT) {
    for (const auto& x : *g._VECTptr)
      if (!isConstant(x)) return false;
    return true;
  }
  return g.type != giac::_FUNC && g.type != giac::_STRNG;
}

long double toLongDouble(const gen& g) {
  if (g.type == giac::_REAL) return mpfr_get_ld(g._REALptr->inf, MPFR_RNDN);
  if (g.type == giac::_DOUBLE_) return g._DOUBLE_val;
  return giac::evalf_double(g, 1, ctx())._DOUBLE_val;
}

// --- real numbers, with MPFR ------------------------------------------------

class Mp {
 public:
  explicit Mp(mpfr_prec_t p) { mpfr_init2(v, p); }
  ~Mp() { mpfr_clear(v); }
  Mp(const Mp&) = delete;
  Mp& operator=(const Mp&) = delete;
  mpfr_t v;
};

constexpr mpfr_prec_t kPrecision = 67;  // the engine's 20 decimal digits

gen fromMpfr(const mpfr_t x) {
  if (mpfr_nan_p(x)) return giac::undef;
  if (mpfr_inf_p(x)) return mpfr_sgn(x) > 0 ? giac::plus_inf : giac::minus_inf;
  mpfr_t m;  // the engine's constructor takes an array, not a parameter's pointer
  mpfr_init2(m, mpfr_get_prec(x));
  mpfr_set(m, x, MPFR_RNDN);
  gen g{giac::real_object(m)};
  mpfr_clear(m);
  return g;
}

void toMpfr(const gen& g, mpfr_t out) {
  if (g.type == giac::_REAL)
    mpfr_set(out, g._REALptr->inf, MPFR_RNDN);
  else
    mpfr_set_d(out, g._DOUBLE_val, MPFR_RNDN);
}

// Si and Ci of x > 1e6 from their asymptotic series, whose next terms are
// below 1e-40 there: Si = pi/2 - f cos x - g sin x, Ci = f sin x - g cos x.
gen sineCosineIntegralFar(Special f, const mpfr_t x) {
  const mpfr_prec_t p = mpfr_get_prec(x) + 16;
  Mp s(p), c(p), inv2(p), fx(p), gx(p), t(p), r(p);
  mpfr_sin_cos(s.v, c.v, x, MPFR_RNDN);
  mpfr_ui_div(inv2.v, 1, x, MPFR_RNDN);
  mpfr_sqr(inv2.v, inv2.v, MPFR_RNDN);  // 1/x^2
  // f = (1 - 2/x^2 + 24/x^4) / x, g = (1 - 6/x^2 + 120/x^4) / x^2
  mpfr_mul_ui(t.v, inv2.v, 24, MPFR_RNDN);
  mpfr_sub_ui(t.v, t.v, 2, MPFR_RNDN);
  mpfr_mul(t.v, t.v, inv2.v, MPFR_RNDN);
  mpfr_add_ui(t.v, t.v, 1, MPFR_RNDN);
  mpfr_div(fx.v, t.v, x, MPFR_RNDN);
  mpfr_mul_ui(t.v, inv2.v, 120, MPFR_RNDN);
  mpfr_sub_ui(t.v, t.v, 6, MPFR_RNDN);
  mpfr_mul(t.v, t.v, inv2.v, MPFR_RNDN);
  mpfr_add_ui(t.v, t.v, 1, MPFR_RNDN);
  mpfr_mul(gx.v, t.v, inv2.v, MPFR_RNDN);
  if (f == Special::Si) {
    mpfr_const_pi(r.v, MPFR_RNDN);
    mpfr_div_2ui(r.v, r.v, 1, MPFR_RNDN);
    mpfr_mul(t.v, fx.v, c.v, MPFR_RNDN);
    mpfr_sub(r.v, r.v, t.v, MPFR_RNDN);
    mpfr_mul(t.v, gx.v, s.v, MPFR_RNDN);
    mpfr_sub(r.v, r.v, t.v, MPFR_RNDN);
  } else {
    mpfr_mul(r.v, fx.v, s.v, MPFR_RNDN);
    mpfr_mul(t.v, gx.v, c.v, MPFR_RNDN);
    mpfr_sub(r.v, r.v, t.v, MPFR_RNDN);
  }
  Mp out(mpfr_get_prec(x));
  mpfr_set(out.v, r.v, MPFR_RNDN);
  return fromMpfr(out.v);
}

// Si and Ci of a positive x. The engine's values hold up to 1e6 and it
// hangs far beyond; its values for negative numbers are wrong.
gen sineCosineIntegral(Special f, const mpfr_t x) {
  if (mpfr_cmp_ui(x, 1000000) > 0) return sineCosineIntegralFar(f, x);
  return giac::evalf(opOf(f)(fromMpfr(x), ctx()), 1, ctx());
}

gen realValue(Special f, const gen& arg) {
  const mpfr_prec_t p = arg.type == giac::_REAL
                            ? std::max<mpfr_prec_t>(mpfr_get_prec(arg._REALptr->inf), kPrecision)
                            : kPrecision;
  Mp x(p), r(p);
  toMpfr(arg, x.v);
  if (mpfr_nan_p(x.v)) return giac::undef;
  const bool poleOfGamma =
      mpfr_integer_p(x.v) && (f == Special::Gamma ? mpfr_sgn(x.v) <= 0 : mpfr_cmp_si(x.v, -1) <= 0);
  switch (f) {
    case Special::Erf:
      mpfr_erf(r.v, x.v, MPFR_RNDN);
      break;
    case Special::Erfc:
      mpfr_erfc(r.v, x.v, MPFR_RNDN);
      break;
    case Special::Ei:
      if (mpfr_zero_p(x.v)) return giac::minus_inf;
      mpfr_eint(r.v, x.v, MPFR_RNDN);
      break;
    case Special::Gamma:
    case Special::Factorial:
      if (poleOfGamma) return giac::unsigned_inf;
      if (f == Special::Factorial) mpfr_add_ui(x.v, x.v, 1, MPFR_RNDN);
      mpfr_gamma(r.v, x.v, MPFR_RNDN);
      break;
    case Special::Zeta:
      if (mpfr_cmp_ui(x.v, 1) == 0) return giac::unsigned_inf;
      mpfr_zeta(r.v, x.v, MPFR_RNDN);
      break;
    case Special::Si:
    case Special::Ci: {
      if (mpfr_zero_p(x.v)) return f == Special::Si ? gen(0.0) : giac::minus_inf;
      if (mpfr_inf_p(x.v)) break;  // the engine's own limits
      const bool negative = mpfr_sgn(x.v) < 0;
      mpfr_abs(x.v, x.v, MPFR_RNDN);
      gen v = sineCosineIntegral(f, x.v);
      if (!negative) return v;
      // Si is odd; Ci(-x) = Ci(x) + i*pi on the principal branch.
      if (f == Special::Si) return giac::operator_minus(gen(0), v, ctx());
      return giac::operator_plus(
          v, giac::operator_times(giac::evalf(giac::cst_pi, 1, ctx()), giac::cst_i, ctx()), ctx());
    }
  }
  if (mpfr_inf_p(x.v)) {
    // Limits at infinity are the engine's: erf(oo) = 1 and the like.
    return opOf(f)(fromMpfr(x.v), ctx());
  }
  return fromMpfr(r.v);
}

// --- complex numbers -----------------------------------------------------------

// log gamma by Stirling's series, for Re z >= 1/2, shifted up to |z| >= 15
// where eight terms leave an error below 1e-19.
Complex logGammaStirling(Complex z) {
  static const long double c[] = {1.0L / 12,   -1.0L / 360,      1.0L / 1260, -1.0L / 1680,
                                  1.0L / 1188, -691.0L / 360360, 1.0L / 156,  -3617.0L / 122400};
  Complex shift = 0;
  while (std::abs(z) < 15) {
    shift += std::log(z);
    z += 1.0L;
  }
  const long double halfLog2Pi = 0.91893853320467274178032973640562L;
  Complex r = (z - 0.5L) * std::log(z) - z + halfLog2Pi;
  Complex inv = 1.0L / z, inv2 = inv * inv, power = inv;
  for (long double ck : c) {
    r += ck * power;
    power *= inv2;
  }
  return r - shift;
}

Complex gammaComplex(Complex z) {
  const long double pi = 3.14159265358979323846264338327950288L;
  if (z.real() < 0.5L) return pi / (std::sin(pi * z) * gammaComplex(1.0L - z));
  return std::exp(logGammaStirling(z));
}

gen fromComplex(Complex z) {
  auto part = [](long double v) {
    Mp m(kPrecision);
    mpfr_set_ld(m.v, v, MPFR_RNDN);
    return fromMpfr(m.v);
  };
  return giac::operator_plus(part(z.real()), giac::operator_times(part(z.imag()), giac::cst_i, ctx()), ctx());
}

// The modulus up to which the engine's values of a complex number were
// checked against an independent multiprecision implementation.
long double checkedModulus(Special f) {
  switch (f) {
    case Special::Erf:
      return 6;
    case Special::Erfc:
      return 5;
    case Special::Ei:
    case Special::Si:
    case Special::Ci:
      return 40;
    case Special::Zeta:
      return 30;
    case Special::Gamma:
    case Special::Factorial:
      return 1000;
  }
  return 0;
}

std::string modulusText(long double m) { return std::to_string(static_cast<int>(m)); }

gen valueAtComplex(Special f, const gen& z) {
  const Complex w(toLongDouble(*z._CPLXptr), toLongDouble(*(z._CPLXptr + 1)));
  const long double bound = checkedModulus(f);
  if (!std::isfinite(w.real()) || !std::isfinite(w.imag()) || std::abs(w) > bound)
    throw NotSupported(std::string(name(f)) + " of a complex number is computed only up to modulus " +
                       modulusText(bound) + ", not at " + print(wrap(z)));
  if (f == Special::Gamma) return fromComplex(gammaComplex(w));
  if (f == Special::Factorial) return fromComplex(gammaComplex(w + 1.0L));
  if (f == Special::Zeta && std::floor(w.real()) == w.real() && std::floor(w.imag()) == w.imag())
    throw NotSupported("zeta is not computed at complex numbers whose parts are both integers, as at " +
                       print(wrap(z)));
  return giac::evalf(opOf(f)(z, ctx()), 1, ctx());
}

// Digits of n! for an exact integer n, estimated from log gamma.
void checkFactorialSize(Special f, const gen& arg) {
  if ((f != Special::Gamma && f != Special::Factorial) ||
      (arg.type != giac::_INT_ && arg.type != giac::_ZINT))
    return;
  const double n = giac::evalf_double(arg, 1, ctx())._DOUBLE_val;
  if (n < 1000) return;
  const double digits = std::lgamma(n + 1) / std::log(10.0);
  if (digits > double(kMaxIntegerDigits))
    throw NotSupported(std::string(name(f)) + " of " + print(wrap(arg)) + " would have about " +
                       std::to_string(static_cast<long long>(std::min(digits, 9e18))) +
                       " digits, more than " + std::to_string(kMaxIntegerDigits));
}

// --- inverse functions outside the real domain --------------------------------

bool isInverseFunction(const giac::unary_function_ptr& op) {
  return op == *giac::at_asin || op == *giac::at_acos || op == *giac::at_acosh || op == *giac::at_atanh;
}

gen ev(const gen& g) { return giac::evalf(g, 1, ctx()); }
gen plus(const gen& a, const gen& b) { return giac::operator_plus(a, b, ctx()); }
gen minus(const gen& a, const gen& b) { return giac::operator_minus(a, b, ctx()); }
gen times(const gen& a, const gen& b) { return giac::operator_times(a, b, ctx()); }
gen sqrtOf(const gen& g) { return ev((*giac::at_sqrt)(g, ctx())); }
gen logOf(const gen& g) { return ev((*giac::at_ln)(g, ctx())); }

// asin(x) = -I*log(I*x + sqrt(1 - x**2)) for x > 1; asin is odd, which
// avoids the cancellation of that form for x < -1.
gen asinOutside(const gen& x) {
  if (giac::is_strictly_positive(-x, ctx())) return minus(gen(0), asinOutside(minus(gen(0), x)));
  const gen i = giac::cst_i;
  return ev(times(minus(gen(0), i), logOf(plus(times(i, x), sqrtOf(minus(gen(1), times(x, x)))))));
}

// The value of op at a real float x, or nothing when x is inside the domain
// where the engine's own value is real and right.
std::optional<gen> inverseOutside(const giac::unary_function_ptr& op, const gen& x) {
  const long double v = toLongDouble(x);
  if (std::isnan(v)) return std::nullopt;
  if (op == *giac::at_asin && std::fabs(v) > 1) return asinOutside(x);
  if (op == *giac::at_acos && std::fabs(v) > 1)
    return ev(minus(ev(giac::rdiv(giac::cst_pi, gen(2), ctx())), asinOutside(x)));
  // acosh(x) = log(x + sqrt(x + 1)*sqrt(x - 1)) for x < 1
  if (op == *giac::at_acosh && v < 1)
    return logOf(plus(x, times(sqrtOf(plus(x, gen(1))), sqrtOf(minus(x, gen(1))))));
  // atanh(x) = log((1 + x)/(1 - x))/2 for |x| > 1
  if (op == *giac::at_atanh && std::fabs(v) > 1)
    return ev(giac::rdiv(logOf(ev(giac::rdiv(plus(gen(1), x), minus(gen(1), x), ctx()))), gen(2), ctx()));
  return std::nullopt;
}

}  // namespace

bool isSpecialFunction(const giac::unary_function_ptr& op) {
  return special(op).has_value() || isInverseFunction(op);
}

bool evaluatesUnsafely(const giac::unary_function_ptr& op) { return special(op).has_value(); }

namespace {

bool holdsUnsafeConstant(const gen& g) {
  return anyPart(g, [](const gen& x) {
    return x.type == giac::_SYMB && evaluatesUnsafely(x._SYMBptr->sommet) && isConstant(x._SYMBptr->feuille);
  });
}

// g with every special function of a constant replaced by its numerical
// value from specialNumericValue; nothing else is evaluated.
gen withUnsafeConstantsEvaluated(const gen& g) {
  if (g.type == giac::_SYMB) {
    const auto& op = g._SYMBptr->sommet;
    if (evaluatesUnsafely(op) && isConstant(g._SYMBptr->feuille))
      return specialNumericValue(op, numericValue(g._SYMBptr->feuille));
    return giac::symbolic(op, withUnsafeConstantsEvaluated(g._SYMBptr->feuille));
  }
  if (g.type == giac::_VECT) {
    giac::vecteur v;
    for (const auto& x : *g._VECTptr) v.push_back(withUnsafeConstantsEvaluated(x));
    return gen(v, g.subtype);
  }
  return g;
}

}  // namespace

void protectFromFloatEvaluation(gen& a, gen& b) {
  if (isFloatNumber(a) && holdsUnsafeConstant(b)) b = withUnsafeConstantsEvaluated(b);
  if (isFloatNumber(b) && holdsUnsafeConstant(a)) a = withUnsafeConstantsEvaluated(a);
}

gen floatNaNAsUndefined(const gen& g) {
  if (g.type == giac::_REAL && (mpfr_nan_p(g._REALptr->inf) || mpfr_inf_p(g._REALptr->inf))) {
    if (mpfr_nan_p(g._REALptr->inf)) return giac::undef;
    return mpfr_sgn(g._REALptr->inf) > 0 ? giac::plus_inf : giac::minus_inf;
  }
  if (g.type == giac::_DOUBLE_ && !std::isfinite(g._DOUBLE_val)) {
    if (std::isnan(g._DOUBLE_val)) return giac::undef;
    return g._DOUBLE_val > 0 ? giac::plus_inf : giac::minus_inf;
  }
  if (g.type == giac::_CPLX) {
    const gen re = floatNaNAsUndefined(*g._CPLXptr), im = floatNaNAsUndefined(*(g._CPLXptr + 1));
    if (giac::is_undef(re) || giac::is_undef(im)) return giac::undef;
  }
  return g;
}

gen specialNumericValue(const giac::unary_function_ptr& op, const gen& numericArg) {
  if (isInverseFunction(op)) {
    if (isFloat(numericArg))
      if (auto v = inverseOutside(op, numericArg)) return *v;
    return giac::evalf(op(numericArg, ctx()), 1, ctx());
  }
  const Special f = *special(op);
  if (isFloat(numericArg)) return realValue(f, numericArg);
  if (numericArg.type == giac::_CPLX) return valueAtComplex(f, numericArg);
  return giac::evalf(op(numericArg, ctx()), 1, ctx());
}

gen applySpecialFunction(const giac::unary_function_ptr& op, const gen& arg) {
  if (isInverseFunction(op)) {
    if (isFloat(arg))
      if (auto v = inverseOutside(op, arg)) return *v;
    return op(arg, ctx());
  }
  const Special f = *special(op);
  if (!isConstant(arg)) return op(arg, ctx());
  // A float argument, or an exact complex one (where the engine's exact
  // rules give wrong floats), gets its numerical value here.
  if (anyPart(arg, [](const gen& g) { return isFloat(g) || g.type == giac::_CPLX; })) {
    gen v = numericValue(arg);
    if (isFloat(v) || v.type == giac::_CPLX) return specialNumericValue(op, v);
    return op(arg, ctx());
  }
  checkFactorialSize(f, arg);
  return op(arg, ctx());
}

}  // namespace morvanta::engine::detail
