// SPDX-License-Identifier: GPL-3.0-or-later
// Numerical values of the special functions erf, erfc, Ei, Si, Ci, gamma,
// factorial and zeta, and of asin, acos, acosh and atanh, at floats and
// complex floats: Arb's ball of the value at a working precision raised
// until it holds every bit of the argument's precision, rounded to it. The
// engine's own evaluation of the special functions hangs on large real
// numbers (erf of 1e5), crashes on large complex ones (gamma of 1e20*I) and
// is wrong in places (erfc of a negative number, Si of -1000, gamma at
// complex numbers with integer parts); it gives nan for asin(2.0) while it
// writes asin(2) as -I*log(2*I + I*sqrt(3)). Arb's values follow the
// principal branches of those exact forms.

#include <acb.h>
#include <acb_hypgeom.h>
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

// The special functions, each once: what it is, the engine function, its
// name in the notation.
struct SpecialEntry {
  Special f;
  const giac::unary_function_ptr* const* op;
  const char* name;
};
const SpecialEntry kSpecials[] = {
    {Special::Erf, &giac::at_erf, "erf"},           {Special::Erfc, &giac::at_erfc, "erfc"},
    {Special::Ei, &giac::at_Ei, "Ei"},              {Special::Si, &giac::at_Si, "Si"},
    {Special::Ci, &giac::at_Ci, "Ci"},              {Special::Gamma, &giac::at_Gamma, "gamma"},
    {Special::Factorial, &giac::at_factorial, "factorial"}, {Special::Zeta, &giac::at_Zeta, "zeta"},
};

std::optional<Special> special(const giac::unary_function_ptr& op) {
  for (const auto& e : kSpecials)
    if (op == **e.op) return e.f;
  return std::nullopt;
}

const char* name(Special f) {
  for (const auto& e : kSpecials)
    if (e.f == f) return e.name;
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
// --- values by Arb -------------------------------------------------------------

constexpr slong kPrecision = 67;  // the engine's 20 decimal digits

bool isInverseFunction(const giac::unary_function_ptr& op) {
  return op == *giac::at_asin || op == *giac::at_acos || op == *giac::at_acosh || op == *giac::at_atanh;
}

// atanh(z) as the notation reads it, log((1 + z)/(1 - z))/2: on the real
// line beyond 1 its imaginary part is pi/2 on both sides, where Arb's odd
// atanh takes -pi/2 beyond 1.
void atanhAsRead(acb_t r, const acb_t z, slong prec) {
  acb_t q;
  acb_init(q);
  acb_sub_ui(q, z, 1, prec);
  acb_neg(q, q);
  acb_add_ui(r, z, 1, prec);
  acb_div(r, r, q, prec);
  acb_log(r, r, prec);
  acb_mul_2exp_si(r, r, -1);
  acb_clear(q);
}

// op, a special or inverse function, of z at prec bits.
void arbFunction(const giac::unary_function_ptr& op, acb_t r, const acb_t z, slong prec) {
  if (op == *giac::at_erf) acb_hypgeom_erf(r, z, prec);
  else if (op == *giac::at_erfc) acb_hypgeom_erfc(r, z, prec);
  else if (op == *giac::at_Ei) acb_hypgeom_ei(r, z, prec);
  else if (op == *giac::at_Si) acb_hypgeom_si(r, z, prec);
  else if (op == *giac::at_Ci) acb_hypgeom_ci(r, z, prec);
  else if (op == *giac::at_Gamma) acb_gamma(r, z, prec);
  else if (op == *giac::at_factorial) {
    acb_add_ui(r, z, 1, prec);
    acb_gamma(r, r, prec);
  } else if (op == *giac::at_Zeta) acb_zeta(r, z, prec);
  else if (op == *giac::at_asin) acb_asin(r, z, prec);
  else if (op == *giac::at_acos) acb_acos(r, z, prec);
  else if (op == *giac::at_acosh) acb_acosh(r, z, prec);
  else if (op == *giac::at_atanh) atanhAsRead(r, z, prec);
  else acb_indeterminate(r);
}

// A float of the engine as a ball, exactly, and its precision in bits (53
// for a double).
void realToBall(const gen& g, arb_t out, slong& bits) {
  if (g.type == giac::_REAL) {
    arf_t m;
    arf_init(m);
    arf_set_mpfr(m, g._REALptr->inf);
    arb_set_arf(out, m);
    arf_clear(m);
    bits = std::max<slong>(bits, std::max<slong>(slong(mpfr_get_prec(g._REALptr->inf)), kPrecision));
  } else if (g.type == giac::_DOUBLE_) {
    arb_set_d(out, g._DOUBLE_val);
    bits = std::max<slong>(bits, 53);
  } else {
    arb_set_d(out, giac::evalf_double(g, 1, ctx())._DOUBLE_val);
    bits = std::max<slong>(bits, 53);
  }
}

// The midpoint of a ball, rounded to a float of the engine with `bits` bits.
// A value below the range of floats is a zero of its sign, as a float's
// underflow is (erfc(4.4e16) is about 10**(-8.6e32)); nothing where it is
// above the range.
std::optional<gen> fromArb(const arb_t x, slong bits) {
  if (bits <= 53) {
    const double d = arf_get_d(arb_midref(x), ARF_RND_NEAR);
    if (std::isfinite(d)) return gen(d);
  }
  mpfr_t m;  // the engine's constructor takes an array, not a parameter's pointer
  mpfr_init2(m, mpfr_prec_t(std::max<slong>(bits, 53)));
  arf_get_mpfr(m, arb_midref(x), MPFR_RNDN);
  std::optional<gen> g;
  if (mpfr_number_p(m)) g = gen{giac::real_object(m)};
  mpfr_clear(m);
  return g;
}

// op of a float or complex float, to every bit of its precision: Arb's
// ball at a working precision raised until it gives them all, rounded.
gen arbValue(const giac::unary_function_ptr& op, const gen& arg) {
  slong bits = 0;
  acb_t z, r;
  acb_init(z);
  acb_init(r);
  if (arg.type == giac::_CPLX) {
    realToBall(*arg._CPLXptr, acb_realref(z), bits);
    realToBall(*(arg._CPLXptr + 1), acb_imagref(z), bits);
  } else {
    realToBall(arg, acb_realref(z), bits);
  }
  bool done = false;
  for (slong prec = bits + 30; prec <= 16 * bits + 512 && !done; prec *= 2) {
    arbFunction(op, r, z, prec);
    done = acb_is_finite(r) && acb_rel_accuracy_bits(r) >= bits + 2;
  }
  std::optional<gen> out;
  if (done) {
    // Arb gives a real function of a real number an exactly real value.
    const bool real = arb_is_zero(acb_imagref(r));
    out = fromArb(acb_realref(r), bits);
    if (out && !real) {
      const auto im = fromArb(acb_imagref(r), bits);
      out = im ? std::optional<gen>(giac::operator_plus(*out, giac::operator_times(*im, giac::cst_i, ctx()), ctx()))
               : std::nullopt;
    }
  }
  acb_clear(z);
  acb_clear(r);
  if (!done)
    throw NotSupported("the value of " + print(wrap(giac::symbolic(op, arg))) + " is not found to " +
                       std::to_string(long(double(bits) * 0.30103)) + " digits");
  if (!out)
    throw NotSupported("the value of " + print(wrap(giac::symbolic(op, arg))) + " is beyond the range of floats");
  return *out;
}

// The values where op has a pole or a limit of its own, at a real float:
// nothing elsewhere.
std::optional<gen> exceptionalValue(const giac::unary_function_ptr& op, const gen& arg) {
  const long double v = toLongDouble(arg);
  if (std::isnan(v)) return giac::undef;
  if (std::isinf(v)) return giac::evalf(op(arg, ctx()), 1, ctx());  // the engine's limits: erf(oo) = 1
  const bool integer = std::floor(v) == v;
  if (op == *giac::at_Gamma && integer && v <= 0) return giac::unsigned_inf;
  if (op == *giac::at_factorial && integer && v <= -1) return giac::unsigned_inf;
  if (op == *giac::at_Zeta && v == 1) return giac::unsigned_inf;
  if ((op == *giac::at_Ei || op == *giac::at_Ci) && v == 0) return giac::minus_inf;
  if (op == *giac::at_Si && v == 0) return gen(0.0);
  return std::nullopt;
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


// The engine's exact zeta of an even positive or a negative integer is a
// Bernoulli number, whose digits grow as n*log(n) and whose computation does
// not answer the interrupt flag: zeta(747564) ran for minutes. Beyond this
// modulus the value is refused, as a factorial beyond its digit bound is.
constexpr long kLargestExactZetaInteger = 1000;

void checkZetaSize(Special f, const gen& arg) {
  if (f != Special::Zeta || (arg.type != giac::_INT_ && arg.type != giac::_ZINT)) return;
  const double n = giac::evalf_double(arg, 1, ctx())._DOUBLE_val;
  const bool bernoulli = n < 0 || std::fmod(n, 2.0) == 0;
  if (!bernoulli || std::fabs(n) <= double(kLargestExactZetaInteger)) return;
  throw NotSupported("zeta of " + print(wrap(arg)) + " has no exact value here: its Bernoulli number is too large " +
                     "(integers up to " + std::to_string(kLargestExactZetaInteger) +
                     " in modulus; a decimal argument gives a decimal value)");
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
  if (!isFloat(numericArg) && numericArg.type != giac::_CPLX) return giac::evalf(op(numericArg, ctx()), 1, ctx());
  if (isFloat(numericArg))
    if (auto v = exceptionalValue(op, numericArg)) return *v;
  return arbValue(op, numericArg);
}

gen applySpecialFunction(const giac::unary_function_ptr& op, const gen& arg) {
  if (isInverseFunction(op)) {
    if (isFloat(arg)) return specialNumericValue(op, arg);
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
  checkZetaSize(f, arg);
  return op(arg, ctx());
}

}  // namespace morvanta::engine::detail
