// SPDX-License-Identifier: GPL-3.0-or-later
// Values and partial derivatives in complex balls of the orthogonal
// polynomials (any complex degree, Arb's hypergeometric forms), the
// combinatorial numbers (of integers only, or by their gamma and Binet forms
// where these are the usual extension), remainders and roots.

#include <arb_hypgeom.h>
#include <acb_hypgeom.h>

#include "calc/engine/judge/ball_function_parts.hpp"

namespace morvanta::engine::detail::balls {
namespace {

// --- orthogonal polynomials ---------------------------------------------------

// Ferrers' P_n^m(x) with the Condon-Shortley phase (Arb's type 0).
void legendreP(acb_t out, const acb_t n, const acb_t m, const acb_t x, long prec) {
  acb_hypgeom_legendre_p(out, n, m, x, 0, prec);
}
// The arguments arrive as one array, so a is the degree and a + 1 points to x; no number is added.
// The order m keeps the zero a Ball starts with, which makes this the ordinary Legendre function.
// As in most functions here, a result that is not finite is reported as false, and the caller must
// not use out then.
bool legendreValue(acb_t out, acb_srcptr a, long prec) {
  Ball m;
  legendreP(out, a, m, a + 1, prec);
  return finite(out);
}
bool assocLegendreValue(acb_t out, acb_srcptr a, long prec) {
  legendreP(out, a, a + 1, a + 2, prec);
  return finite(out);
}
// d/dx P_n^m = ((n + 1)*x*P_n^m - (n - m + 1)*P_(n+1)^m)/(1 - x**2).
bool legendreSlope(acb_t out, const acb_t n, const acb_t m, const acb_t x, long prec) {
  // p and q hold the neighbouring degrees n and n + 1, and c serves twice: as n + 1 for the degree
  // of q and the factor of p, then as n - m + 1 for the factor of q, so the subtraction of m must
  // come after both uses. For n = 1, m = 0, x = 0.5 the numerator is 2*0.5*0.5 - 2*(-0.125) =
  // 0.75, over 1 - 0.25 = 0.75, which gives 1.
  Ball p, q, c, w;
  legendreP(p, n, m, x, prec);
  acb_add_ui(c, n, 1, prec);
  legendreP(q, c, m, x, prec);
  acb_mul(p, p, c, prec);
  acb_mul(p, p, x, prec);
  acb_sub(c, c, m, prec);
  acb_mul(q, q, c, prec);
  acb_sub(out, p, q, prec);
  acb_sqr(w, x, prec);
  acb_sub_ui(w, w, 1, prec);
  acb_neg(w, w);
  // A ball for x that touches 1 or -1 makes this divisor contain zero; the quotient is then not
  // finite and the slope is refused.
  acb_div(out, out, w, prec);
  return finite(out);
}
// The index i counts the arguments from 0, so 1 is x here. The degree has no derivative in this
// table: for i = 0 the && stops before anything is computed, and out stays untouched.
bool legendrePartial(acb_t out, acb_srcptr a, int i, long prec) {
  Ball m;
  return i == 1 && legendreSlope(out, a, m, a + 1, prec);
}
bool assocLegendrePartial(acb_t out, acb_srcptr a, int i, long prec) {
  return i == 2 && legendreSlope(out, a, a + 1, a + 2, prec);
}
bool chebyshevTValue(acb_t out, acb_srcptr a, long prec) {
  acb_hypgeom_chebyshev_t(out, a, a + 1, prec);
  return finite(out);
}
bool chebyshevUValue(acb_t out, acb_srcptr a, long prec) {
  acb_hypgeom_chebyshev_u(out, a, a + 1, prec);
  return finite(out);
}
// For n = 2 and x = 0.5 this is 2*U_1(0.5) = 2, the slope 4*x of 2*x**2 - 1.
bool chebyshevTPartial(acb_t out, acb_srcptr a, int i, long prec) {  // n*U_(n-1)(x)
  if (i != 1) return false;
  Ball n;
  acb_sub_ui(n, a, 1, prec);
  acb_hypgeom_chebyshev_u(out, n, a + 1, prec);
  acb_mul(out, out, a, prec);
  return finite(out);
}
// T_(n+1) and U_n enter as separate balls, so near x = 1 or -1 both the difference and the divisor
// lose accuracy, and a divisor containing zero ends in false. For n = 1, x = 0.5: (2*(-0.5) -
// 0.5*1)/(0.25 - 1) = 2, the slope of U_1 = 2*x.
bool chebyshevUPartial(acb_t out, acb_srcptr a, int i, long prec) {  // ((n + 1)*T_(n+1) - x*U_n)/(x**2 - 1)
  if (i != 1) return false;
  Ball n, t, u, w;
  acb_add_ui(n, a, 1, prec);
  acb_hypgeom_chebyshev_t(t, n, a + 1, prec);
  acb_mul(t, t, n, prec);
  acb_hypgeom_chebyshev_u(u, a, a + 1, prec);
  acb_mul(u, u, a + 1, prec);
  acb_sub(out, t, u, prec);
  acb_sqr(w, a + 1, prec);
  acb_sub_ui(w, w, 1, prec);
  acb_div(out, out, w, prec);
  return finite(out);
}
bool hermiteValue(acb_t out, acb_srcptr a, long prec) {
  acb_hypgeom_hermite_h(out, a, a + 1, prec);
  return finite(out);
}
bool hermitePartial(acb_t out, acb_srcptr a, int i, long prec) {  // 2*n*H_(n-1)(x)
  if (i != 1) return false;
  Ball n;
  acb_sub_ui(n, a, 1, prec);
  acb_hypgeom_hermite_h(out, n, a + 1, prec);
  acb_mul(out, out, a, prec);
  // Scaling by a power of two only shifts the exponent, so the doubling adds no rounding error to
  // the ball.
  acb_mul_2exp_si(out, out, 1);
  return finite(out);
}
// The zero ball m is the upper parameter of the plain Laguerre polynomial; the derivative below
// needs that parameter raised to 1.
bool laguerreValue(acb_t out, acb_srcptr a, long prec) {
  Ball m;
  acb_hypgeom_laguerre_l(out, a, m, a + 1, prec);
  return finite(out);
}
bool laguerrePartial(acb_t out, acb_srcptr a, int i, long prec) {  // -L_(n-1)^(1)(x)
  if (i != 1) return false;
  Ball n, one;
  acb_sub_ui(n, a, 1, prec);
  acb_one(one);
  acb_hypgeom_laguerre_l(out, n, one, a + 1, prec);
  acb_neg(out, out);
  return finite(out);
}
bool jacobiValue(acb_t out, acb_srcptr a, long prec) {
  acb_hypgeom_jacobi_p(out, a, a + 1, a + 2, a + 3, prec);
  return finite(out);
}
// The arguments are n, the two upper parameters and x, so x has index 3. Only x can be
// differentiated in; p and q are the two parameters each raised by one, while c is built from the
// unraised ones. With n = 1 and both parameters 0 the factor is (1 + 0 + 0 + 1)/2 = 1, the slope
// of P_1 = x.
bool jacobiPartial(acb_t out, acb_srcptr a, int i, long prec) {  // (n + a + b + 1)/2*P_(n-1)^(a+1, b+1)(x)
  if (i != 3) return false;
  Ball n, p, q, c;
  acb_sub_ui(n, a, 1, prec);
  acb_add_ui(p, a + 1, 1, prec);
  acb_add_ui(q, a + 2, 1, prec);
  acb_hypgeom_jacobi_p(out, n, p, q, a + 3, prec);
  acb_add(c, a, a + 1, prec);
  acb_add(c, c, a + 2, prec);
  acb_add_ui(c, c, 1, prec);
  acb_mul(out, out, c, prec);
  acb_mul_2exp_si(out, out, -1);
  return finite(out);
}
bool gegenbauerValue(acb_t out, acb_srcptr a, long prec) {
  acb_hypgeom_gegenbauer_c(out, a, a + 1, a + 2, prec);
  return finite(out);
}
// The factor a in the formula is the parameter at index 1, not the array. It multiplies with its
// original value, while the polynomial takes the raised copy p.
bool gegenbauerPartial(acb_t out, acb_srcptr a, int i, long prec) {  // 2*a*C_(n-1)^(a+1)(x)
  if (i != 2) return false;
  Ball n, p;
  acb_sub_ui(n, a, 1, prec);
  acb_add_ui(p, a + 1, 1, prec);
  acb_hypgeom_gegenbauer_c(out, n, p, a + 2, prec);
  acb_mul(out, out, a + 1, prec);
  acb_mul_2exp_si(out, out, 1);
  return finite(out);
}

// --- combinatorial numbers ----------------------------------------------------

// (phi**z - cos(pi*z)*phi**(-z))/sqrt(5) for fibonacci, phi**z + cos(pi*z)*phi**(-z) for lucas.
bool binet(acb_t out, const acb_t z, bool lucas, long prec) {
  // phi is built as (sqrt(5) + 1)/2 and its negative power comes from inverting p, which saves a
  // second acb_pow. For z = 3, p is about 4.236, q about 0.236 and the cosine -1, so lucas gives
  // 4.236 - 0.236 = 4 and fibonacci (4.236 + 0.236)/2.236 = 2.
  Ball phi, p, q, c;
  acb_set_ui(phi, 5);
  acb_sqrt(phi, phi, prec);
  acb_add_ui(phi, phi, 1, prec);
  acb_mul_2exp_si(phi, phi, -1);
  acb_pow(p, phi, z, prec);
  acb_inv(q, p, prec);
  acb_cos_pi(c, z, prec);
  acb_mul(q, q, c, prec);
  if (lucas) {
    acb_add(out, p, q, prec);
  } else {
    acb_sub(out, p, q, prec);
    // c held the cosine until it was multiplied into q; from here it is free to hold 1/sqrt(5).
    acb_set_ui(c, 5);
    acb_rsqrt(c, c, prec);
    acb_mul(out, out, c, prec);
  }
  return finite(out);
}
bool fibonacciValue(acb_t out, acb_srcptr a, long prec) { return binet(out, a, false, prec); }
bool lucasValue(acb_t out, acb_srcptr a, long prec) { return binet(out, a, true, prec); }

// harmonic(n) = digamma(n + 1) + EulerGamma; harmonic(n, m) = zeta(m) - zeta(m, n + 1).
bool harmonicValue(acb_t out, acb_srcptr a, long prec) {
  Ball g;
  acb_add_ui(out, a, 1, prec);
  acb_digamma(out, out, prec);
  // Only the real part of g is written, so this relies on a new Ball being zero for the imaginary
  // part. For n = 2 the sum is digamma(3) + EulerGamma = 1.5.
  arb_const_euler(acb_realref(g.v), prec);
  acb_add(out, out, g, prec);
  return finite(out);
}
// EulerGamma is a constant, so the derivative is that of the digamma term alone: the polygamma of
// order 1 at the shifted argument n + 1.
bool harmonicPartial(acb_t out, acb_srcptr a, int, long prec) {
  Ball n;
  acb_add_ui(n, a, 1, prec);
  return polygammaOf(out, 1, n, prec);
}
// The second zeta removes the tail after the term n: for n = 2, m = 2 what is left is 1 + 1/4 =
// 1.25. At m = 1 both zetas have their pole, so no finite value comes out.
bool harmonic2Value(acb_t out, acb_srcptr a, long prec) {
  Ball n, h;
  acb_add_ui(n, a, 1, prec);
  acb_hurwitz_zeta(h, a + 1, n, prec);
  acb_zeta(out, a + 1, prec);
  acb_sub(out, out, h, prec);
  return finite(out);
}
// The Hurwitz zeta falls by m*zeta(m + 1, n + 1) as n grows; it is subtracted in the value, so the
// sign here is positive. The derivative in the order m is refused.
bool harmonic2Partial(acb_t out, acb_srcptr a, int i, long prec) {  // m*zeta(m + 1, n + 1) in n
  if (i != 0) return false;
  Ball n, s;
  acb_add_ui(n, a, 1, prec);
  acb_add_ui(s, a + 1, 1, prec);
  acb_hurwitz_zeta(out, s, n, prec);
  acb_mul(out, out, a + 1, prec);
  return finite(out);
}

// Numbers of integers only: the argument an exact integer in range.
bool bernoulliValue(acb_t out, acb_srcptr a, long prec) {
  slong n;
  // exactInteger has to come first, since the range tests read the n it fills in. The upper bound
  // also limits the work a single point can ask for.
  if (!exactInteger(a, n) || n < 0 || n > 100000) return false;
  fmpz_t f;
  fmpz_init_set_si(f, n);
  arb_bernoulli_fmpz(acb_realref(out), f, prec);
  fmpz_clear(f);
  // The Arb call fills only the real part, so the imaginary part must be cleared or out would keep
  // whatever it held before.
  arb_zero(acb_imagref(out));
  return finite(out);
}
bool eulerValue(acb_t out, acb_srcptr a, long prec) {
  slong n;
  if (!exactInteger(a, n) || n < 0 || n > 100000) return false;
  fmpz_t f;
  fmpz_init_set_si(f, n);
  arb_euler_number_fmpz(acb_realref(out), f, prec);
  fmpz_clear(f);
  arb_zero(acb_imagref(out));
  return finite(out);
}
// Dividing by gamma is done through its reciprocal, which is entire and simply zero at gamma's
// poles. Only the numerator can then blow up, where 2*n + 1 is zero or a negative integer, and
// finite catches that. For n = 3: 720/(6*24) = 5.
bool catalanValue(acb_t out, acb_srcptr a, long prec) {  // gamma(2*n + 1)/(gamma(n + 1)*gamma(n + 2))
  Ball t, r;
  acb_mul_2exp_si(t, a, 1);
  acb_add_ui(t, t, 1, prec);
  acb_gamma(out, t, prec);
  acb_add_ui(t, a, 1, prec);
  acb_rgamma(r, t, prec);
  acb_mul(out, out, r, prec);
  acb_add_ui(t, a, 2, prec);
  acb_rgamma(r, t, prec);
  acb_mul(out, out, r, prec);
  return finite(out);
}
bool factorial2Value(acb_t out, acb_srcptr a, long prec) {
  slong n;
  if (!exactInteger(a, n) || n < -1 || n > 100000) return false;
  fmpz_t f;
  fmpz_init_set_ui(f, 1);
  // The product runs down in steps of two, for example 7*5*3 = 105. For n = -1, 0 and 1 the loop
  // does not run and the starting 1 is the answer.
  for (slong k = n; k > 1; k -= 2) fmpz_mul_ui(f, f, static_cast<ulong>(k));
  // The integer is computed exactly and rounded to prec bits only at the end, with the rounding
  // error kept in the ball. It is finite by construction, so no finite test follows.
  acb_set_fmpz(out, f);
  acb_set_round(out, out, prec);
  fmpz_clear(f);
  return true;
}
bool subfactorialValue(acb_t out, acb_srcptr a, long prec) {  // !n = n*!(n - 1) + (-1)**n
  slong n;
  if (!exactInteger(a, n) || n < 0 || n > 100000) return false;
  fmpz_t f;
  fmpz_init_set_ui(f, 1);
  // The starting 1 is !0, and each pass turns !(k - 1) into !k: 0, 1, 2, 9 for k = 1 to 4. The
  // value never goes below zero, since only k = 1 can meet a subtraction from 1 and it gives
  // exactly 0.
  for (slong k = 1; k <= n; ++k) {
    fmpz_mul_ui(f, f, static_cast<ulong>(k));
    if (k % 2) fmpz_sub_ui(f, f, 1);
    else fmpz_add_ui(f, f, 1);
  }
  acb_set_fmpz(out, f);
  acb_set_round(out, out, prec);
  fmpz_clear(f);
  return true;
}

// gcd and lcm of exact integers.
template <bool Lcm>
bool gcdValue(acb_t out, acb_srcptr a, long) {
  if (!acb_is_int(a) || !acb_is_int(a + 1)) return false;
  fmpz_t x, y;
  fmpz_init(x);
  fmpz_init(y);
  // acb_is_int accepts only exact integers, so the midpoint is the whole number and the rounding
  // mode has no effect.
  arf_get_fmpz(x, arb_midref(acb_realref(a)), ARF_RND_DOWN);
  arf_get_fmpz(y, arb_midref(acb_realref(a + 1)), ARF_RND_DOWN);
  // out is written only when both numbers are under 4096 bits, but x and y are cleared on either
  // path. The result is not rounded, which is why the precision argument has no name.
  const bool small = fmpz_bits(x) < 4096 && fmpz_bits(y) < 4096;
  if (small) {
    if (Lcm) fmpz_lcm(x, x, y);
    else fmpz_gcd(x, x, y);
    acb_set_fmpz(out, x);
  }
  fmpz_clear(x);
  fmpz_clear(y);
  return small;
}
bool kroneckerValue(acb_t out, acb_srcptr a, long) {
  // Two identical balls with a radius do not prove equal numbers, so 1 needs both to be exact.
  // Disjoint balls prove a difference and give 0; overlapping ones that are not both exact and
  // equal stay undecided.
  if (acb_is_exact(a) && acb_is_exact(a + 1) && acb_equal(a, a + 1)) acb_one(out);
  else if (!acb_overlaps(a, a + 1)) acb_zero(out);
  else return false;
  return true;
}

// --- remainders and roots ------------------------------------------------------

// floor(q) for a real ball q away from the integers.
bool decidedFloor(arb_t out, const arb_t q, long prec) {
  // If the ball reaches over an integer, its floor is a ball with a radius rather than one number,
  // and the test below rejects it. An exact q that is itself an integer still passes.
  arb_floor(out, q, prec);
  return arb_is_exact(out) != 0;
}
// Mod(a, b) = a - b*floor(a/b): the sign of b.
bool modValue(acb_t out, acb_srcptr a, long prec) {
  // The divisor must be certainly nonzero before the division. For a = -7, b = 3 the floor of
  // -2.33 is -3 and the result is -7 + 9 = 2; for a = 7, b = -3 it is 7 - 9 = -2.
  if (!isReal(a) || !isReal(a + 1) || arb_contains_zero(acb_realref(a + 1))) return false;
  arb_t q;
  arb_init(q);
  arb_div(q, acb_realref(a), acb_realref(a + 1), prec);
  const bool ok = decidedFloor(q, q, prec);
  if (ok) {
    arb_mul(q, q, acb_realref(a + 1), prec);
    arb_sub(acb_realref(out), acb_realref(a), q, prec);
    arb_zero(acb_imagref(out));
  }
  arb_clear(q);
  return ok;
}
bool modPartial(acb_t out, acb_srcptr a, int i, long prec) {  // 1 in a, -floor(a/b) in b
  // The value is computed only for its checks and is overwritten afterwards. Since it succeeded,
  // the same quotient at the same precision has a decided floor below, so that result needs no
  // second test.
  if (!modValue(out, a, prec)) return false;
  if (i == 0) {
    acb_one(out);
    return true;
  }
  arb_t q;
  arb_init(q);
  arb_div(q, acb_realref(a), acb_realref(a + 1), prec);
  decidedFloor(q, q, prec);
  arb_neg(acb_realref(out), q);
  arb_zero(acb_imagref(out));
  arb_clear(q);
  return true;
}
// frac(x) = x - floor(x), part by part for a complex x.
bool fracValue(acb_t out, acb_srcptr a, long prec) {
  arb_t f;
  arb_init(f);
  bool ok = decidedFloor(f, acb_realref(a), prec);
  if (ok) arb_sub(acb_realref(out), acb_realref(a), f, prec);
  if (ok && isReal(a)) {
    arb_zero(acb_imagref(out));
  } else if (ok) {
    ok = decidedFloor(f, acb_imagref(a), prec);
    if (ok) arb_sub(acb_imagref(out), acb_imagref(a), f, prec);
  }
  arb_clear(f);
  return ok;
}
bool fracPartial(acb_t out, acb_srcptr a, int, long prec) {
  if (!isReal(a) || !fracValue(out, a, prec)) return false;
  acb_one(out);
  return true;
}

// x**(1/n), principal.
bool principalRoot(acb_t out, const acb_t x, const acb_t n, long prec) {
  Ball e;
  acb_inv(e, n, prec);
  acb_pow(out, x, e, prec);
  return finite(out);
}
bool rootValue(acb_t out, acb_srcptr a, long prec) { return principalRoot(out, a, a + 1, prec); }
bool rootPartial(acb_t out, acb_srcptr a, int i, long prec) {
  Ball r, t;
  if (!rootValue(r, a, prec)) return false;
  if (i == 0) {  // root/(n*x)
    acb_mul(t, a, a + 1, prec);
    acb_div(out, r, t, prec);
  } else {  // -root*log(x)/n**2
    // This is the same principal logarithm that the power uses, so the derivative in n stays on
    // the branch of the value r.
    acb_log(t, a, prec);
    acb_mul(out, r, t, prec);
    acb_sqr(t, a + 1, prec);
    acb_div(out, out, t, prec);
    acb_neg(out, out);
  }
  return finite(out);
}
// This is the principal cube root, complex for a negative x: -8 gives 1 + sqrt(3)*I, whereas
// real_root(-8, 3) gives -2.
bool cbrtValue(acb_t out, acb_srcptr a, long prec) {
  Ball e;
  acb_set_ui(e, 3);
  acb_inv(e, e, prec);
  acb_pow(out, a, e, prec);
  return finite(out);
}
bool cbrtPartial(acb_t out, acb_srcptr a, int, long prec) {  // cbrt(x)/(3*x)
  if (!cbrtValue(out, a, prec)) return false;
  acb_div(out, out, a, prec);
  acb_div_ui(out, out, 3, prec);
  return finite(out);
}
// real_root(x, n): -(-x)**(1/n) for a negative x and an odd n, else the principal root.
bool realRootValue(acb_t out, acb_srcptr a, long prec) {
  slong n;
  // The test is against 0 and not 1 because a negative odd n leaves -1 in C++: -3 % 2 is -1.
  const bool odd = exactInteger(a + 1, n) && n % 2 != 0;
  if (odd && isReal(a) && arb_is_negative(acb_realref(a))) {
    Ball m;
    acb_neg(m, a);
    if (!principalRoot(out, m, a + 1, prec)) return false;
    acb_neg(out, out);
    return true;
  }
  // The two sides of 0 use different formulas, so a ball holding both signs cannot be given one of
  // them. An even or non-integer n skips this and takes the principal root, even for a negative x.
  if (odd && isReal(a) && !arb_is_nonnegative(acb_realref(a))) return false;  // a ball across 0
  return rootValue(out, a, prec);
}
// One formula serves both signs of x because the minus signs cancel: for x = -8, n = 3 it is
// -2/(3*(-8)) = 1/12, the same slope as at 8.
bool realRootPartial(acb_t out, acb_srcptr a, int i, long prec) {  // real_root/(n*x) in x
  if (i != 0) return false;
  Ball t;
  if (!realRootValue(out, a, prec)) return false;
  acb_mul(t, a, a + 1, prec);
  acb_div(out, out, t, prec);
  return finite(out);
}

}  // namespace

std::vector<Entry> polynomialAndNumberEntries() {
  // The number in each row is the argument count and must match how far the functions read into
  // their array, up to a + 3 for jacobi. It also tells the two harmonic rows apart. Rows with
  // noPartial offer a value only.
  return {
        {"legendre", nullptr, 2, legendreValue, legendrePartial},
        {"assoc_legendre", nullptr, 3, assocLegendreValue, assocLegendrePartial},
        {"chebyshevt", nullptr, 2, chebyshevTValue, chebyshevTPartial},
        {"chebyshevu", nullptr, 2, chebyshevUValue, chebyshevUPartial},
        {"hermite", nullptr, 2, hermiteValue, hermitePartial},
        {"laguerre", nullptr, 2, laguerreValue, laguerrePartial},
        {"jacobi", nullptr, 4, jacobiValue, jacobiPartial},
        {"gegenbauer", nullptr, 3, gegenbauerValue, gegenbauerPartial},
        {"fibonacci", nullptr, 1, fibonacciValue, noPartial},
        {"lucas", nullptr, 1, lucasValue, noPartial},
        {"harmonic", nullptr, 1, harmonicValue, harmonicPartial},
        {"harmonic", nullptr, 2, harmonic2Value, harmonic2Partial},
        {"bernoulli", nullptr, 1, bernoulliValue, noPartial},
        {"euler", nullptr, 1, eulerValue, noPartial},
        {"catalan", nullptr, 1, catalanValue, noPartial},
        {"factorial2", nullptr, 1, factorial2Value, noPartial},
        {"subfactorial", nullptr, 1, subfactorialValue, noPartial},
        {"gcd", nullptr, 2, gcdValue<false>, noPartial},
        {"lcm", nullptr, 2, gcdValue<true>, noPartial},
        {"Mod", nullptr, 2, modValue, modPartial},
        {"frac", nullptr, 1, fracValue, fracPartial},
        {"root", nullptr, 2, rootValue, rootPartial},
        {"cbrt", nullptr, 1, cbrtValue, cbrtPartial},
        {"real_root", nullptr, 2, realRootValue, realRootPartial},
        {"KroneckerDelta", nullptr, 2, kroneckerValue, noPartial},
  };
}

}  // namespace morvanta::engine::detail::balls
