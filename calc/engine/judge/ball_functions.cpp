// SPDX-License-Identifier: GPL-3.0-or-later
// Values and partial derivatives in complex balls of the functions of the
// notation that the engine rewrites or does not have, on the branches and in
// the normalisations of the README's table of functions. Each value is
// Arb's enclosure; a value that Arb does not give finite, or a function taken
// where it is not analytic (Heaviside at 0, Mod at a jump), is refused.

#include "calc/engine/judge/ball_functions.hpp"

#include <acb_dirichlet.h>
#include <acb_elliptic.h>
#include <acb_hypgeom.h>
#include <arb_hypgeom.h>

#include <cstring>
#include <vector>

#include "calc/engine/judge/ball_function_parts.hpp"
#include "calc/engine/own_functions.hpp"

namespace morvanta::engine::detail {
namespace {

using namespace balls;

// --- elementary -------------------------------------------------------------

// f(1/z) for the inverse functions of reciprocals: acoth(z) = atanh(1/z).
template <void (*F)(acb_t, const acb_t, slong)>
bool ofReciprocal(acb_t out, acb_srcptr a, long prec) {
  // A ball around z that contains 0 has no finite inverse, so the final test refuses it. For
  // example asec(2) goes through r = 1/2 to acos(1/2) = 1.0472.
  Ball r;
  acb_inv(r, a, prec);
  F(out, r, prec);
  return finite(out);
}

// Gives one of Arb's one-argument functions the shape of Entry::value. F is a template argument,
// so each use is a plain function whose address can stand in the table, and the finite test turns
// a pole or an undefined point into false.
template <void (*F)(acb_t, const acb_t, slong)>
bool unary(acb_t out, acb_srcptr a, long prec) {
  F(out, a, prec);
  return finite(out);
}

// 1/(z**2*sqrt(1 - 1/z**2)) times sign, the derivative of asec (+) and acsc (-).
bool inverseSecantSlope(acb_t out, const acb_t z, int sign, long prec) {
  // Keeping z**2 outside the root gives the right sign on both sides of the origin, where
  // z*sqrt(z**2 - 1) would flip for negative z. For z = 2: w = 1/4, then -3/4, 3/4, 0.8660, times
  // 4 is 3.4641, and the inverse is 0.2887. For z = -2 the result is the same.
  Ball w;
  acb_inv(w, z, prec);
  acb_sqr(w, w, prec);
  acb_sub_ui(w, w, 1, prec);
  acb_neg(w, w);
  acb_sqrt(w, w, prec);
  acb_mul(w, w, z, prec);
  acb_mul(w, w, z, prec);
  // At z = 1 or -1 the root is 0 and the inverse is not finite, so the slope is refused at the
  // branch points.
  acb_inv(out, w, prec);
  if (sign < 0) acb_neg(out, out);
  return finite(out);
}

bool cothPartial(acb_t out, acb_srcptr a, int, long prec) {  // -csch(z)**2
  acb_csch(out, a, prec);
  acb_sqr(out, out, prec);
  acb_neg(out, out);
  return finite(out);
}
bool sechPartial(acb_t out, acb_srcptr a, int, long prec) {  // -sech(z)*tanh(z)
  Ball t;
  // out already holds sech(z) when a is read again for tanh, so out must not be one of the
  // argument balls. Many of the functions below rely on the same rule.
  acb_sech(out, a, prec);
  acb_tanh(t, a, prec);
  acb_mul(out, out, t, prec);
  acb_neg(out, out);
  return finite(out);
}
bool cschPartial(acb_t out, acb_srcptr a, int, long prec) {  // -csch(z)*coth(z)
  Ball t;
  acb_csch(out, a, prec);
  acb_coth(t, a, prec);
  acb_mul(out, out, t, prec);
  acb_neg(out, out);
  return finite(out);
}
// 1 - z**2 is formed as -(z**2 - 1), since the subtraction takes the integer on the right. For z =
// 2: 4, 3, -3, then -1/3. At z = 1 or -1 the inverse is not finite and the result is false.
bool acothPartial(acb_t out, acb_srcptr a, int, long prec) {  // 1/(1 - z**2)
  acb_sqr(out, a, prec);
  acb_sub_ui(out, out, 1, prec);
  acb_neg(out, out);
  acb_inv(out, out, prec);
  return finite(out);
}
bool asecPartial(acb_t out, acb_srcptr a, int, long prec) { return inverseSecantSlope(out, a, 1, prec); }
bool acscPartial(acb_t out, acb_srcptr a, int, long prec) { return inverseSecantSlope(out, a, -1, prec); }
bool asechPartial(acb_t out, acb_srcptr a, int, long prec) {  // -1/(z**2*sqrt(1/z - 1)*sqrt(1/z + 1))
  // The two roots must stay separate: sqrt(w - 1)*sqrt(w + 1) and sqrt(w**2 - 1) differ in sign
  // for w = 1/z in the left half-plane. At w = -2 the first is -1.7321 and the second 1.7321. For
  // z = 1/2: w = 2, p = 1, q = 1.7321, the product times 1/4 is 0.4330, and the result is -2.3094.
  Ball w, p, q;
  acb_inv(w, a, prec);
  acb_sub_ui(p, w, 1, prec);
  acb_sqrt(p, p, prec);
  acb_add_ui(q, w, 1, prec);
  acb_sqrt(q, q, prec);
  acb_mul(p, p, q, prec);
  acb_mul(p, p, a, prec);
  acb_mul(p, p, a, prec);
  acb_inv(out, p, prec);
  acb_neg(out, out);
  return finite(out);
}
bool acschPartial(acb_t out, acb_srcptr a, int, long prec) {  // -1/(z**2*sqrt(1 + 1/z**2))
  // For z = 1: w = 1, then 2, then 1.4142, and the result is -0.7071. As in the slope of asec,
  // z**2 stays outside the root, so that the value is also right for negative z.
  Ball w;
  acb_inv(w, a, prec);
  acb_sqr(w, w, prec);
  acb_add_ui(w, w, 1, prec);
  acb_sqrt(w, w, prec);
  acb_mul(w, w, a, prec);
  acb_mul(w, w, a, prec);
  acb_inv(out, w, prec);
  acb_neg(out, out);
  return finite(out);
}

// atan2(y, x) = -I*log((x + I*y)/sqrt(x**2 + y**2)), arg(x + I*y) for real x, y.
bool atan2Value(acb_t out, acb_srcptr a, long prec) {
  // The arguments come in the order y, x, as atan2 is written; the partial derivative below counts
  // its index the same way.
  const acb_struct* y = a;
  const acb_struct* x = a + 1;
  if (isReal(x) && isReal(y)) {
    // The angle is undefined at the origin, and arb_atan2 still gives a finite ball when both
    // arguments may be 0, so the finite test alone would let this case through. One argument that
    // contains 0 is no obstacle.
    if (arb_contains_zero(acb_realref(x)) && arb_contains_zero(acb_realref(y))) return false;
    arb_atan2(acb_realref(out), acb_realref(y), acb_realref(x), prec);
    // arb_atan2 writes the real part alone; the imaginary part of out would otherwise keep what it
    // held before.
    arb_zero(acb_imagref(out));
    return finite(out);
  }
  // The complex case follows the formula with the logarithm: w = (x + I*y) times the reciprocal
  // root r. Where x**2 + y**2 may be 0, r is not finite and the value is refused.
  Ball w, r, t;
  acb_mul_onei(w, y);
  acb_add(w, w, x, prec);
  acb_sqr(r, x, prec);
  acb_sqr(t, y, prec);
  acb_add(r, r, t, prec);
  acb_rsqrt(r, r, prec);
  acb_mul(w, w, r, prec);
  acb_log(w, w, prec);
  acb_div_onei(out, w);
  return finite(out);
}
// Index 0 is the slope in y and index 1 the slope in x. For y = 1, x = 2 the common denominator is
// 5 and the slopes are 2/5 and -1/5.
bool atan2Partial(acb_t out, acb_srcptr a, int i, long prec) {  // x/(x**2 + y**2), -y/(x**2 + y**2)
  Ball r, t;
  acb_sqr(r, a, prec);
  acb_sqr(t, a + 1, prec);
  acb_add(r, r, t, prec);
  if (i == 0) {
    acb_div(out, a + 1, r, prec);
  } else {
    acb_div(out, a, r, prec);
    acb_neg(out, out);
  }
  return finite(out);
}

bool sincPartial(acb_t out, acb_srcptr a, int, long prec) {  // (cos(z) - sinc(z))/z, 0 at 0
  // The quotient below is 0/0 at the origin, so the limit is given for an exact zero. A wider ball
  // around 0 cannot be divided by and is refused instead.
  if (acb_is_zero(a)) {
    acb_zero(out);
    return true;
  }
  if (acb_contains_zero(a)) return false;
  Ball c;
  acb_cos(c, a, prec);
  // out serves as scratch for sinc(z) until the subtraction. At z = pi the cosine is -1 and sinc
  // is 0, which gives -1/pi.
  acb_sinc(out, a, prec);
  acb_sub(out, c, out, prec);
  acb_div(out, out, a, prec);
  return finite(out);
}

// Heaviside(x) for real x: 0, 1/2 at 0, 1; DiracDelta(x) is 0 away from 0.
bool heavisideValue(acb_t out, acb_srcptr a, long) {
  // The step is defined for real arguments only, and isReal asks for an imaginary part that is
  // exactly 0, not merely small.
  if (!isReal(a)) return false;
  if (acb_is_zero(a)) {
    acb_set_d(out, 0.5);
    return true;
  }
  // The sign must hold for the whole ball. One that straddles 0 without being exactly 0 could lie
  // on either side of the jump, so no value is given.
  if (arb_is_positive(acb_realref(a))) acb_one(out);
  else if (arb_is_negative(acb_realref(a))) acb_zero(out);
  else return false;
  return true;
}
// Serves as the value of DiracDelta and, through the wrapper below, as the slope of both Heaviside
// and DiracDelta. A ball that touches 0 is refused, since these are not functions in the ordinary
// sense there.
bool zeroAwayFromOrigin(acb_t out, acb_srcptr a, long) {
  if (!isReal(a) || arb_contains_zero(acb_realref(a))) return false;
  acb_zero(out);
  return true;
}
bool zeroAwayFromOriginPartial(acb_t out, acb_srcptr a, int, long prec) { return zeroAwayFromOrigin(out, a, prec); }

// --- gamma family -----------------------------------------------------------

bool betaValue(acb_t out, acb_srcptr a, long prec) {
  // gamma(a)*gamma(b)/gamma(a + b) is built with the reciprocal gamma, which has no poles: at a =
  // 1/2, b = -1/2 the sum is 0, its factor is 0 and so is beta. With a = 2, b = 3 the result is
  // 1*2/24 = 1/12. A pole in gamma(a) or gamma(b) fails the finite test.
  Ball s, g;
  acb_add(s, a, a + 1, prec);
  acb_rgamma(s, s, prec);
  acb_gamma(g, a, prec);
  acb_mul(s, s, g, prec);
  acb_gamma(g, a + 1, prec);
  acb_mul(out, s, g, prec);
  return finite(out);
}
bool betaPartial(acb_t out, acb_srcptr a, int i, long prec) {  // beta*(digamma(a_i) - digamma(a + b))
  Ball s, d;
  // out holds beta itself from here on and is multiplied by the difference of digammas at the end,
  // so a refused value also refuses the slope.
  if (!betaValue(out, a, prec)) return false;
  acb_add(s, a, a + 1, prec);
  acb_digamma(s, s, prec);
  acb_digamma(d, a + i, prec);
  acb_sub(d, d, s, prec);
  acb_mul(out, out, d, prec);
  return finite(out);
}

// digamma is the polygamma of order 0, and a derivative raises the order by one: trigamma and the
// slope of digamma are both order 1, the slope of trigamma is order 2.
bool trigammaValue(acb_t out, acb_srcptr a, long prec) { return polygammaOf(out, 1, a, prec); }
bool digammaPartial(acb_t out, acb_srcptr a, int, long prec) { return polygammaOf(out, 1, a, prec); }
bool trigammaPartial(acb_t out, acb_srcptr a, int, long prec) { return polygammaOf(out, 2, a, prec); }
bool loggammaPartial(acb_t out, acb_srcptr a, int, long prec) {
  acb_digamma(out, a, prec);
  return finite(out);
}

// z**(s - 1)*exp(-z): the slope of the incomplete gammas in z.
bool gammaIntegrand(acb_t out, const acb_t s, const acb_t z, long prec) {
  // For s = 3, z = 2 the power is 2**2 = 4 and the result 4*exp(-2) = 0.5413.
  Ball e, t;
  acb_sub_ui(t, s, 1, prec);
  acb_pow(out, z, t, prec);
  acb_neg(e, z);
  acb_exp(e, e, prec);
  acb_mul(out, out, e, prec);
  return finite(out);
}
// The arguments are s, z. The flag 0 asks for the plain integral, not the one divided by gamma(s);
// the slope z**(s - 1)*exp(-z) fits only this form.
bool lowerGammaValue(acb_t out, acb_srcptr a, long prec) {
  acb_hypgeom_gamma_lower(out, a, a + 1, 0, prec);
  return finite(out);
}
bool upperGammaValue(acb_t out, acb_srcptr a, long prec) {
  acb_hypgeom_gamma_upper(out, a, a + 1, 0, prec);
  return finite(out);
}
// Only the slope in z, index 1, is known. The index is tested first, so out stays untouched for
// the order s.
bool lowerGammaPartial(acb_t out, acb_srcptr a, int i, long prec) {
  return i == 1 && gammaIntegrand(out, a, a + 1, prec);
}
// The lower and upper functions add up to gamma(s), which does not depend on z, so this slope is
// the other with its sign changed.
bool upperGammaPartial(acb_t out, acb_srcptr a, int i, long prec) {
  if (i != 1 || !gammaIntegrand(out, a, a + 1, prec)) return false;
  acb_neg(out, out);
  return true;
}

// rf(x, k) = gamma(x + k)/gamma(x); ff(x, k) = rf(x - k + 1, k).
bool rfValue(acb_t out, acb_srcptr a, long prec) {
  acb_rising(out, a, a + 1, prec);
  return finite(out);
}
bool ffValue(acb_t out, acb_srcptr a, long prec) {
  // The falling factorial becomes a rising one from its lowest factor. ff(5, 2): x = 5 - 2 + 1 =
  // 4, and 4*5 = 20.
  Ball x;
  acb_sub(x, a, a + 1, prec);
  acb_add_ui(x, x, 1, prec);
  acb_rising(out, x, a + 1, prec);
  return finite(out);
}
// rf: rf*(digamma(x + k) - digamma(x)) in x, rf*digamma(x + k) in k.
bool rfPartial(acb_t out, acb_srcptr a, int i, long prec) {
  Ball top, d;
  if (!rfValue(out, a, prec)) return false;
  acb_add(top, a, a + 1, prec);
  acb_digamma(top, top, prec);
  // digamma(x) belongs to gamma(x) in the denominator, which varies with x but not with k, so only
  // the slope in x subtracts it. For k = 1 the difference is 1/x, and times rf = x it gives 1.
  if (i == 0) {
    acb_digamma(d, a, prec);
    acb_sub(top, top, d, prec);
  }
  acb_mul(out, out, top, prec);
  return finite(out);
}
// ff = gamma(x + 1)/gamma(x - k + 1): ff*(digamma(x + 1) - digamma(x - k + 1))
// in x, ff*digamma(x - k + 1) in k.
bool ffPartial(acb_t out, acb_srcptr a, int i, long prec) {
  Ball low, d;
  if (!ffValue(out, a, prec)) return false;
  acb_sub(low, a, a + 1, prec);
  acb_add_ui(low, low, 1, prec);
  acb_digamma(low, low, prec);
  // low is digamma(x - k + 1). The slope in k uses it as it is: k enters with a minus sign inside
  // a gamma in the denominator, and the two signs cancel. The slope in x needs the difference from
  // digamma(x + 1).
  if (i == 0) {
    acb_add_ui(d, a, 1, prec);
    acb_digamma(d, d, prec);
    acb_sub(low, d, low, prec);
  }
  acb_mul(out, out, low, prec);
  return finite(out);
}

// --- error functions and integrals -----------------------------------------

// c*exp(s*z**2), with c = 2/sqrt(pi) times sign.
bool gaussian(acb_t out, const acb_t z, int s, long prec) {
  // s sets the sign in the exponent only: 1 for the slope of erfi, -1 for that of erf. The factor
  // c is positive in both cases, so the value at z = 0 is 1.1284.
  Ball c;
  acb_sqr(out, z, prec);
  if (s < 0) acb_neg(out, out);
  acb_exp(out, out, prec);
  acb_const_pi(c, prec);
  acb_rsqrt(c, c, prec);
  acb_mul_2exp_si(c, c, 1);
  acb_mul(out, out, c, prec);
  return finite(out);
}
bool erfiPartial(acb_t out, acb_srcptr a, int, long prec) { return gaussian(out, a, 1, prec); }

// erfinv and erfcinv on their real intervals.
template <void (*F)(arb_t, const arb_t, slong)>
bool realInverse(acb_t out, acb_srcptr a, long prec) {
  if (!isReal(a)) return false;
  // Beyond the real interval, or at an end where the inverse is infinite, F gives no finite ball
  // and the last test refuses it.
  F(acb_realref(out), acb_realref(a), prec);
  arb_zero(acb_imagref(out));
  return finite(out);
}
// sqrt(pi)/2*exp(w**2) times sign, w the inverse's value.
template <void (*F)(arb_t, const arb_t, slong)>
bool realInversePartial(acb_t out, acb_srcptr a, int sign, long prec) {
  // This is the rule for the slope of an inverse: 1 over the slope of erf at w. At erfinv(0), w =
  // 0 and the result is sqrt(pi)/2 = 0.8862.
  Ball w, c;
  if (!realInverse<F>(w, a, prec)) return false;
  acb_sqr(out, w, prec);
  acb_exp(out, out, prec);
  acb_const_pi(c, prec);
  acb_sqrt(c, c, prec);
  acb_mul_2exp_si(c, c, -1);
  acb_mul(out, out, c, prec);
  if (sign < 0) acb_neg(out, out);
  return finite(out);
}
// The integer passed on is a sign, not an argument index, so realInversePartial cannot go into the
// table directly; these two wrappers fix it. erfcinv takes -1 because erfc decreases.
bool erfinvPartial(acb_t out, acb_srcptr a, int, long prec) {
  return realInversePartial<arb_hypgeom_erfinv>(out, a, 1, prec);
}
bool erfcinvPartial(acb_t out, acb_srcptr a, int, long prec) {
  return realInversePartial<arb_hypgeom_erfcinv>(out, a, -1, prec);
}

bool erf2Value(acb_t out, acb_srcptr a, long prec) {  // erf(y) - erf(x)
  Ball e;
  acb_hypgeom_erf(e, a, prec);
  acb_hypgeom_erf(out, a + 1, prec);
  acb_sub(out, out, e, prec);
  return finite(out);
}
// Each end of the difference depends on one argument, so a + i picks the end and the slope of erf
// there is enough. The lower end, index 0, is subtracted and changes sign.
bool erf2Partial(acb_t out, acb_srcptr a, int i, long prec) {
  if (!gaussian(out, a + i, -1, prec)) return false;
  if (i == 0) acb_neg(out, out);
  return true;
}

// The normalised Fresnel integrals, S(z) = int(sin(pi*t**2/2), t, 0, z).
bool fresnelsValue(acb_t out, acb_srcptr a, long prec) {
  // Arb fills S and C from one call; the null pointer leaves out the one not wanted, here C. The
  // flag 1 chooses the normalisation with pi/2 in the integrand, which the slope below depends on.
  acb_hypgeom_fresnel(out, nullptr, a, 1, prec);
  return finite(out);
}
bool fresnelcValue(acb_t out, acb_srcptr a, long prec) {
  acb_hypgeom_fresnel(nullptr, out, a, 1, prec);
  return finite(out);
}
// The slopes of the two Fresnel integrals, with F the sine or the cosine. out first holds pi as
// scratch. For z = 1: t = pi/2, so S has slope 1 and C slope 0.
template <void (*F)(acb_t, const acb_t, slong)>
bool ofHalfPiSquare(acb_t out, acb_srcptr a, int, long prec) {  // F(pi*z**2/2)
  Ball t;
  acb_sqr(t, a, prec);
  acb_const_pi(out, prec);
  acb_mul(t, t, out, prec);
  acb_mul_2exp_si(t, t, -1);
  F(out, t, prec);
  return finite(out);
}

bool liValue(acb_t out, acb_srcptr a, long prec) {
  acb_hypgeom_li(out, a, 0, prec);
  return finite(out);
}
// The flag 1 gives li(z) - li(2). The offset is a constant, so both logarithmic integrals share
// liPartial.
bool offsetLiValue(acb_t out, acb_srcptr a, long prec) {
  acb_hypgeom_li(out, a, 1, prec);
  return finite(out);
}
// At z = 1 the logarithm is 0 and its inverse is not finite, so the slope is refused at the
// singularity of li.
bool liPartial(acb_t out, acb_srcptr a, int, long prec) {  // 1/log(z)
  acb_log(out, a, prec);
  acb_inv(out, out, prec);
  return finite(out);
}
// A ball that contains 0 gives no finite quotient, so no slope is given at the origin.
template <void (*F)(acb_t, const acb_t, slong)>
bool overZ(acb_t out, acb_srcptr a, int, long prec) {  // F(z)/z: Shi' = sinh(z)/z, Chi' = cosh(z)/z
  F(out, a, prec);
  acb_div(out, out, a, prec);
  return finite(out);
}

bool expintValue(acb_t out, acb_srcptr a, long prec) {
  acb_hypgeom_expint(out, a, a + 1, prec);
  return finite(out);
}
// The arguments are nu, z, and the slope in the order nu is not known here. One order lower is the
// only change: for nu = 2 the slope is -expint(1, z).
bool expintPartial(acb_t out, acb_srcptr a, int i, long prec) {  // -expint(nu - 1, z) in z
  if (i != 1) return false;
  Ball s;
  acb_sub_ui(s, a, 1, prec);
  acb_hypgeom_expint(out, s, a + 1, prec);
  acb_neg(out, out);
  return finite(out);
}
bool e1Value(acb_t out, acb_srcptr a, long prec) {
  Ball s;
  acb_one(s);
  acb_hypgeom_expint(out, s, a, prec);
  return finite(out);
}
// The order-0 integral has the closed form exp(-z)/z, so this agrees with expintPartial at nu = 1
// without another call for an exponential integral.
bool e1Partial(acb_t out, acb_srcptr a, int, long prec) {  // -exp(-z)/z
  acb_neg(out, a);
  acb_exp(out, out, prec);
  acb_div(out, out, a, prec);
  acb_neg(out, out);
  return finite(out);
}

// --- polylogarithms and zeta relatives ---------------------------------------

bool polylogValue(acb_t out, acb_srcptr a, long prec) {
  acb_polylog(out, a, a + 1, prec);
  return finite(out);
}
bool polylogPartial(acb_t out, acb_srcptr a, int i, long prec) {  // polylog(s - 1, z)/z in z
  if (i != 1) return false;
  Ball s;
  acb_sub_ui(s, a, 1, prec);
  // Lowering s by one multiplies the term z**k/k**s by k, as differentiation does; the division by
  // z then restores the power k - 1. A ball for z that contains 0 is refused by that division.
  acb_polylog(out, s, a + 1, prec);
  acb_div(out, out, a + 1, prec);
  return finite(out);
}
// lerchphi(z, s, a) = sum(z**k/(k + a)**s, k, 0, oo).
bool lerchValue(acb_t out, acb_srcptr a, long prec) {
  acb_dirichlet_lerch_phi(out, a, a + 1, a + 2, prec);
  return finite(out);
}
bool lerchPartial(acb_t out, acb_srcptr a, int i, long prec) {
  Ball s, t;
  // Differentiation brings down a factor k, written as (k + a) - a: the first part lowers s by
  // one, the second is a times the function itself. The arguments stand as z, s, a at indices 0,
  // 1, 2.
  if (i == 0) {  // (lerchphi(z, s - 1, a) - a*lerchphi(z, s, a))/z
    acb_sub_ui(s, a + 1, 1, prec);
    acb_dirichlet_lerch_phi(out, a, s, a + 2, prec);
    acb_dirichlet_lerch_phi(t, a, a + 1, a + 2, prec);
    acb_mul(t, t, a + 2, prec);
    acb_sub(out, out, t, prec);
    acb_div(out, out, a, prec);
    return finite(out);
  }
  if (i == 2) {  // -s*lerchphi(z, s + 1, a)
    acb_add_ui(s, a + 1, 1, prec);
    acb_dirichlet_lerch_phi(out, a, s, a + 2, prec);
    acb_mul(out, out, a + 1, prec);
    acb_neg(out, out);
    return finite(out);
  }
  // The slope in the exponent s is not known.
  return false;
}
bool etaValue(acb_t out, acb_srcptr a, long prec) {
  acb_dirichlet_eta(out, a, prec);
  return finite(out);
}

// --- Bessel, Hankel and Airy --------------------------------------------------

using Bessel = void (*)(acb_t, const acb_t, const acb_t, slong);

// The arguments are the order nu and then z. hankel below has the same signature as Arb's Bessel
// functions, so it fits as F here and in besselPartial.
template <Bessel F>
bool besselValue(acb_t out, acb_srcptr a, long prec) {
  F(out, a, a + 1, prec);
  return finite(out);
}
// H1 = J + I*Y, H2 = J - I*Y.
template <int Sign>
void hankel(acb_t out, const acb_t nu, const acb_t z, slong prec) {
  Ball j, y;
  acb_hypgeom_bessel_j(j, nu, z, prec);
  acb_hypgeom_bessel_y(y, nu, z, prec);
  acb_mul_onei(y, y);
  if (Sign > 0) acb_add(out, j, y, prec);
  else acb_sub(out, j, y, prec);
}
// In z: (F(nu - 1) + s*F(nu + 1))*c, with s = -1, c = 1/2 for J, Y and the
// Hankel functions, s = 1, c = 1/2 for I, s = 1, c = -1/2 for K.
template <Bessel F, int S, int C>
bool besselPartial(acb_t out, acb_srcptr a, int i, long prec) {
  // No slope in the order nu is given. S and C carry only signs; the half comes from the exact
  // shift by 2**-1. For J with nu = 0, lo = -J1 and hi = J1, so the result is -J1, as it should
  // be.
  if (i != 1) return false;
  Ball n, lo, hi;
  acb_sub_ui(n, a, 1, prec);
  F(lo, n, a + 1, prec);
  acb_add_ui(n, a, 1, prec);
  F(hi, n, a + 1, prec);
  if (S < 0) acb_sub(out, lo, hi, prec);
  else acb_add(out, lo, hi, prec);
  acb_mul_2exp_si(out, out, -1);
  if (C < 0) acb_neg(out, out);
  return finite(out);
}

// Which of Ai, Ai', Bi, Bi' (0 to 3), times z when `timesZ`.
bool airy(acb_t out, const acb_t z, int which, bool timesZ, long prec) {
  // The numbering follows the order in which Arb returns the four values, and airyPartial relies
  // on each function standing directly before its derivative.
  Ball v[4];
  acb_hypgeom_airy(v[0], v[1], v[2], v[3], z, prec);
  acb_set(out, v[which]);
  if (timesZ) acb_mul(out, out, z, prec);
  return finite(out);
}
template <int Which>
bool airyValue(acb_t out, acb_srcptr a, long prec) { return airy(out, a, Which, false, prec); }
// Ai' = airyaiprime, airyaiprime' = z*Ai, and the same for Bi.
template <int Which>
bool airyPartial(acb_t out, acb_srcptr a, int, long prec) {
  // An even Which moves to its derivative in the next slot; an odd one uses Ai'' = z*Ai and goes
  // back one. For Which = 3, Bi', this gives slot 2 times z, that is z*Bi.
  return Which % 2 == 0 ? airy(out, a, Which + 1, false, prec) : airy(out, a, Which - 1, true, prec);
}

// --- elliptic integrals (parameter m = k**2) ----------------------------------

bool ellipticKValue(acb_t out, acb_srcptr a, long prec) {
  acb_elliptic_k(out, a, prec);
  return finite(out);
}
bool ellipticEValue(acb_t out, acb_srcptr a, long prec) {
  acb_elliptic_e(out, a, prec);
  return finite(out);
}
// w is 1 - m first, and later the whole denominator. At m = 1/2: K = 1.8541, E = 1.3506, so
// (1.3506 - 0.9270)/0.5 = 0.8472. At m = 0 and m = 1 the denominator is 0 and the slope is
// refused.
bool ellipticKPartial(acb_t out, acb_srcptr a, int, long prec) {  // (E - (1 - m)*K)/(2*m*(1 - m))
  Ball k, e, w;
  acb_elliptic_k(k, a, prec);
  acb_elliptic_e(e, a, prec);
  acb_sub_ui(w, a, 1, prec);
  acb_neg(w, w);
  acb_mul(k, k, w, prec);
  acb_sub(out, e, k, prec);
  acb_mul(w, w, a, prec);
  acb_mul_2exp_si(w, w, 1);
  acb_div(out, out, w, prec);
  return finite(out);
}
// At m = 1/2 the difference is -0.5034, divided by m it is -1.0069, and halved again -0.5034. A
// ball for m that contains 0 is refused by the division.
bool ellipticEPartial(acb_t out, acb_srcptr a, int, long prec) {  // (E - K)/(2*m)
  Ball k;
  acb_elliptic_k(k, a, prec);
  acb_elliptic_e(out, a, prec);
  acb_sub(out, out, k, prec);
  acb_div(out, out, a, prec);
  acb_mul_2exp_si(out, out, -1);
  return finite(out);
}
// sqrt(1 - m*sin(phi)**2) to the power p (1 or -1).
bool ellipticRoot(acb_t out, const acb_t phi, const acb_t m, int p, long prec) {
  // This one root serves the slopes in phi: as it is for E, inverted for F and inside the
  // incomplete Pi. With sin(phi)**2 = 1 and m = 3/4 it is sqrt(1/4) = 1/2 for p = 1 and 2 for p =
  // -1.
  acb_sin(out, phi, prec);
  acb_sqr(out, out, prec);
  acb_mul(out, out, m, prec);
  acb_sub_ui(out, out, 1, prec);
  acb_neg(out, out);
  if (p > 0) acb_sqrt(out, out, prec);
  else acb_rsqrt(out, out, prec);
  return finite(out);
}
// The arguments are phi, m. The 0 before prec means that phi is taken as it is, not as a multiple
// of pi; the slopes, which use sin(phi), need the same reading.
bool ellipticEIncValue(acb_t out, acb_srcptr a, long prec) {
  acb_elliptic_e_inc(out, a, a + 1, 0, prec);
  return finite(out);
}
bool ellipticEIncPartial(acb_t out, acb_srcptr a, int i, long prec) {
  if (i == 0) return ellipticRoot(out, a, a + 1, 1, prec);
  Ball f;  // (E(phi, m) - F(phi, m))/(2*m)
  acb_elliptic_e_inc(out, a, a + 1, 0, prec);
  acb_elliptic_f(f, a, a + 1, 0, prec);
  acb_sub(out, out, f, prec);
  acb_div(out, out, a + 1, prec);
  acb_mul_2exp_si(out, out, -1);
  return finite(out);
}
bool ellipticFValue(acb_t out, acb_srcptr a, long prec) {
  acb_elliptic_f(out, a, a + 1, 0, prec);
  return finite(out);
}
// Only the slope in phi is known; the one in m is refused before any work.
bool ellipticFPartial(acb_t out, acb_srcptr a, int i, long prec) {
  return i == 0 && ellipticRoot(out, a, a + 1, -1, prec);
}
bool ellipticPiValue(acb_t out, acb_srcptr a, long prec) {
  acb_elliptic_pi(out, a, a + 1, prec);
  return finite(out);
}
bool ellipticPiIncValue(acb_t out, acb_srcptr a, long prec) {
  acb_elliptic_pi_inc(out, a, a + 1, a + 2, 0, prec);
  return finite(out);
}
// The arguments are n, phi, m, so phi has index 1. The root leaves its inverse in out, and the
// factor 1 - n*sin(phi)**2 is then divided out; where it may be 0 the result is not finite.
bool ellipticPiIncPartial(acb_t out, acb_srcptr a, int i, long prec) {  // in phi
  if (i != 1) return false;
  Ball s;  // 1/((1 - n*sin(phi)**2)*sqrt(1 - m*sin(phi)**2))
  if (!ellipticRoot(out, a + 1, a + 2, -1, prec)) return false;
  acb_sin(s, a + 1, prec);
  acb_sqr(s, s, prec);
  acb_mul(s, s, a, prec);
  acb_sub_ui(s, s, 1, prec);
  acb_neg(s, s);
  acb_div(out, out, s, prec);
  return finite(out);
}


// Gives the hyperbolic cotangent the exact signature that unary takes as its template argument.
void acbCoth(acb_t r, const acb_t z, slong prec) { acb_coth(r, z, prec); }

// The table is built on the first call and not changed afterwards, so the pointers that
// ballFunction hands out stay valid until the program ends.
const std::vector<BallFunction>& table() {
  static const std::vector<BallFunction> functions = [] {
    // Each entry here sets either a name, looked up below among our own functions, or the address
    // of an engine operator, and leaves the other null.
    std::vector<Entry> entries = {
        {nullptr, &giac::at_coth, 1, unary<acbCoth>, cothPartial},
        {nullptr, &giac::at_sech, 1, unary<acb_sech>, sechPartial},
        {nullptr, &giac::at_csch, 1, unary<acb_csch>, cschPartial},
        {nullptr, &giac::at_acoth, 1, ofReciprocal<acb_atanh>, acothPartial},
        {nullptr, &giac::at_asec, 1, ofReciprocal<acb_acos>, asecPartial},
        {nullptr, &giac::at_acsc, 1, ofReciprocal<acb_asin>, acscPartial},
        {"asech", nullptr, 1, ofReciprocal<acb_acosh>, asechPartial},
        {"acsch", nullptr, 1, ofReciprocal<acb_asinh>, acschPartial},
        {"atan2", nullptr, 2, atan2Value, atan2Partial},
        {"sinc", nullptr, 1, unary<acb_sinc>, sincPartial},
        {"Heaviside", nullptr, 1, heavisideValue, zeroAwayFromOriginPartial},
        {"DiracDelta", nullptr, 1, zeroAwayFromOrigin, zeroAwayFromOriginPartial},
        {"beta", nullptr, 2, betaValue, betaPartial},
        {"digamma", nullptr, 1, unary<acb_digamma>, digammaPartial},
        {"trigamma", nullptr, 1, trigammaValue, trigammaPartial},
        {"loggamma", nullptr, 1, unary<acb_lgamma>, loggammaPartial},
        {"lowergamma", nullptr, 2, lowerGammaValue, lowerGammaPartial},
        {"uppergamma", nullptr, 2, upperGammaValue, upperGammaPartial},
        {"rf", nullptr, 2, rfValue, rfPartial},
        {"ff", nullptr, 2, ffValue, ffPartial},
        {"erfi", nullptr, 1, unary<acb_hypgeom_erfi>, erfiPartial},
        {"erfinv", nullptr, 1, realInverse<arb_hypgeom_erfinv>, erfinvPartial},
        {"erfcinv", nullptr, 1, realInverse<arb_hypgeom_erfcinv>, erfcinvPartial},
        {"erf2", nullptr, 2, erf2Value, erf2Partial},
        {"fresnels", nullptr, 1, fresnelsValue, ofHalfPiSquare<acb_sin>},
        {"fresnelc", nullptr, 1, fresnelcValue, ofHalfPiSquare<acb_cos>},
        {"li", nullptr, 1, liValue, liPartial},
        {"Li", nullptr, 1, offsetLiValue, liPartial},
        {"Shi", nullptr, 1, unary<acb_hypgeom_shi>, overZ<acb_sinh>},
        {"Chi", nullptr, 1, unary<acb_hypgeom_chi>, overZ<acb_cosh>},
        {"expint", nullptr, 2, expintValue, expintPartial},
        {"E1", nullptr, 1, e1Value, e1Partial},
        {"polylog", nullptr, 2, polylogValue, polylogPartial},
        {"lerchphi", nullptr, 3, lerchValue, lerchPartial},
        {"dirichlet_eta", nullptr, 1, etaValue, noPartial},
        {"besselj", nullptr, 2, besselValue<acb_hypgeom_bessel_j>, besselPartial<acb_hypgeom_bessel_j, -1, 1>},
        {"bessely", nullptr, 2, besselValue<acb_hypgeom_bessel_y>, besselPartial<acb_hypgeom_bessel_y, -1, 1>},
        {"besseli", nullptr, 2, besselValue<acb_hypgeom_bessel_i>, besselPartial<acb_hypgeom_bessel_i, 1, 1>},
        {"besselk", nullptr, 2, besselValue<acb_hypgeom_bessel_k>, besselPartial<acb_hypgeom_bessel_k, 1, -1>},
        {"hankel1", nullptr, 2, besselValue<hankel<1>>, besselPartial<hankel<1>, -1, 1>},
        {"hankel2", nullptr, 2, besselValue<hankel<-1>>, besselPartial<hankel<-1>, -1, 1>},
        {"airyai", nullptr, 1, airyValue<0>, airyPartial<0>},
        {"airyaiprime", nullptr, 1, airyValue<1>, airyPartial<1>},
        {"airybi", nullptr, 1, airyValue<2>, airyPartial<2>},
        {"airybiprime", nullptr, 1, airyValue<3>, airyPartial<3>},
        {"elliptic_k", nullptr, 1, ellipticKValue, ellipticKPartial},
        {"elliptic_e", nullptr, 1, ellipticEValue, ellipticEPartial},
        {"elliptic_e", nullptr, 2, ellipticEIncValue, ellipticEIncPartial},
        {"elliptic_f", nullptr, 2, ellipticFValue, ellipticFPartial},
        {"elliptic_pi", nullptr, 2, ellipticPiValue, noPartial},
        {"elliptic_pi", nullptr, 3, ellipticPiIncValue, ellipticPiIncPartial},
    };
    // The entries from the other source join before the lookup, so their names are resolved in the
    // same way.
    for (const auto& e : polynomialAndNumberEntries()) entries.push_back(e);
    std::vector<BallFunction> t;
    for (const auto& e : entries) {
      const giac::unary_function_ptr* const* op = e.op;
      if (e.name) {
        // The number of arguments must match as well as the name: elliptic_e stands in the list
        // with 1 and with 2 arguments, elliptic_pi with 2 and with 3, and each form has its own
        // formulas.
        for (const auto& own : ownFunctions())
          if (std::strcmp(own.name, e.name) == 0 && own.arity == static_cast<std::size_t>(e.arity)) op = own.op;
      }
      // A name that matches none of our own functions leaves op null, and the entry is left out of
      // the table. ballFunction then answers nullptr for it, without an error.
      if (op) t.push_back({op, e.arity, e.value, e.partial});
    }
    return t;
  }();
  return functions;
}

}  // namespace

// A linear search by operator alone. The number of arguments is not compared here; it is in the
// entry for the caller. The op is held as the address of a pointer, hence the two dereferences.
const BallFunction* ballFunction(const giac::unary_function_ptr& op) {
  for (const auto& f : table())
    if (**f.op == op) return &f;
  // A function without an entry is an ordinary outcome, so callers must test the result before
  // using it.
  return nullptr;
}

}  // namespace morvanta::engine::detail
