// SPDX-License-Identifier: GPL-3.0-or-later
// Our own numerical value of an engine expression at a point: every symbol
// given a complex number, every function on its principal branch, computed in
// long double complex arithmetic. It shares nothing with the engine's
// rewriting rules (which treat symbols as real), so it can judge the
// engine's answers: an antiderivative is checked by differentiating it
// numerically, a sum or a definite integral by computing it numerically.

#include <mpfr.h>

#include <cmath>
#include <complex>
#include <limits>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;
using C = Complex;
using R = long double;

constexpr R kPi = 3.141592653589793238462643383279502884L;
constexpr R kEulerGamma = 0.577215664901532860606512090082402431L;

std::optional<R> realNumber(const gen& g) {
  switch (g.type) {
    case giac::_INT_: return R(g.val);
    case giac::_DOUBLE_: return R(g._DOUBLE_val);
    case giac::_REAL: return mpfr_get_ld(g._REALptr->inf, MPFR_RNDN);
    case giac::_ZINT: {
      long exp = 0;
      double m = mpz_get_d_2exp(&exp, *g._ZINTptr);
      return std::ldexp(R(m), int(exp));
    }
    default: return std::nullopt;
  }
}

// Whether a complex value is really real (no imaginary part at all).
bool isReal(const C& z) { return z.imag() == 0; }

// z**n for an integer n, by squaring: exact signs for negative bases.
C integerPower(C z, long n) {
  if (n < 0) return C(1) / integerPower(z, -n);
  C r(1);
  while (n) {
    if (n & 1) r *= z;
    z *= z;
    n >>= 1;
  }
  return r;
}

// Lanczos approximation (g = 7, 9 terms), about 15 digits; reflection for
// the left half-plane.
C gammaOf(C z) {
  static const R c[] = {0.99999999999980993L,  676.5203681218851L,     -1259.1392167224028L,
                        771.32342877765313L,   -176.61502916214059L,   12.507343278686905L,
                        -0.13857109526572012L, 9.9843695780195716e-6L, 1.5056327351493116e-7L};
  if (z.real() < 0.5L) return kPi / (std::sin(kPi * z) * gammaOf(C(1) - z));
  z -= C(1);
  C x = c[0];
  for (int i = 1; i < 9; ++i) x += c[i] / (z + R(i));
  C t = z + R(7.5L);
  return std::sqrt(2 * kPi) * std::pow(t, z + R(0.5L)) * std::exp(-t) * x;
}

// Power series, for moderate arguments only: far out their terms cancel.
constexpr R kSeriesReach = 6;

// erfc(z) for Re(z) > 0 by its continued fraction
// e**(-z**2)/sqrt(pi) * 1/(z + (1/2)/(z + 1/(z + (3/2)/(z + ...)))), evaluated
// from the tail at two depths: nothing where they disagree.
std::optional<C> erfcContinuedFraction(const C& z) {
  auto tail = [&](int depth) {
    C t = z;
    for (int n = depth; n >= 1; --n) t = z + R(n) / R(2) / t;
    return C(1) / t;
  };
  C a = tail(400), b = tail(800);
  if (std::abs(a - b) > 1e-17L * std::abs(b)) return std::nullopt;
  return std::exp(-z * z) / std::sqrt(kPi) * b;
}

std::optional<C> erfSeries(const C& z) {
  C term = z, sum = z, z2 = z * z;
  for (int n = 1; n < 400; ++n) {
    term *= -z2 / R(n);
    C add = term / R(2 * n + 1);
    sum += add;
    if (std::abs(add) < 1e-22L * std::abs(sum)) break;
  }
  return sum * R(2) / std::sqrt(kPi);
}

// The series near zero (its terms grow like exp(|z|**2), so only there);
// beyond, erfc's continued fraction in the right half-plane and erf's
// oddness in the left one.
std::optional<C> erfcOf(const C& z);
std::optional<C> erfOf(const C& z) {
  if (std::abs(z) <= 3) return erfSeries(z);
  if (z.real() < 0) {
    auto e = erfOf(-z);
    if (!e) return std::nullopt;
    return -*e;
  }
  auto c = erfcContinuedFraction(z);
  if (!c) return std::nullopt;
  return C(1) - *c;
}
std::optional<C> erfcOf(const C& z) {
  if (std::abs(z) <= 3) {
    auto e = erfSeries(z);
    return C(1) - *e;
  }
  if (z.real() < 0) {
    auto e = erfcOf(-z);
    if (!e) return std::nullopt;
    return C(2) - *e;
  }
  return erfcContinuedFraction(z);
}

// Ei, Si and Ci by their series around zero, with log(z) principal.
std::optional<C> expIntegralOf(const C& z, int which) {
  if (std::abs(z) > 2 * kSeriesReach || z == C(0)) return std::nullopt;
  C sum(0), term(1);
  for (int n = 1; n < 400; ++n) {
    term *= z / R(n);  // z**n/n!
    C add;
    if (which == 0) {
      add = term / R(n);
    } else if (which == 1) {  // Si: odd n, alternating
      if (n % 2 == 0) continue;
      add = term / R(n) * R(((n - 1) / 2) % 2 ? -1 : 1);
    } else {  // Ci: even n, alternating
      if (n % 2) continue;
      add = term / R(n) * R((n / 2) % 2 ? -1 : 1);
    }
    sum += add;
    if (n > 8 && std::abs(term) < 1e-22L * (std::abs(sum) + 1e-30L)) break;
  }
  if (which == 1) return sum;
  return C(kEulerGamma) + std::log(z) + sum;
}

// W_k(z) by Halley's iteration from the asymptotic start on branch k (near
// the branch point, from the series in sqrt(2*(e*z + 1)) on branch 0 and -1).
std::optional<C> lambertW(const C& z, long k) {
  if (z == C(0)) return k == 0 ? std::optional<C>(C(0)) : std::nullopt;
  C w;
  const C p = std::sqrt(R(2) * (std::exp(R(1)) * z + R(1)));
  if (k == 0 && std::abs(z) < 1) {
    w = std::abs(z + std::exp(R(-1))) < 0.3L ? C(-1) + p - p * p / R(3) : z * (C(1) - z);
  } else if (k == -1 && std::abs(z + std::exp(R(-1))) < 0.3L && z.imag() >= 0 && std::abs(z.imag()) < 0.1L) {
    w = C(-1) - p - p * p / R(3);
  } else {
    C l = std::log(z) + C(0, 2 * kPi * R(k));
    w = l - std::log(l);
  }
  for (int i = 0; i < 100; ++i) {
    C e = std::exp(w), f = w * e - z;
    C step = f / (e * (w + R(1)) - (w + R(2)) * f / (R(2) * w + R(2)));
    w -= step;
    if (!isFinite(w)) return std::nullopt;
    if (std::abs(step) < 1e-19L * (1 + std::abs(w))) break;
  }
  if (std::abs(w * std::exp(w) - z) > 1e-14L * (1 + std::abs(z))) return std::nullopt;
  // Halley may settle on a neighbouring branch: the branch of w is told by
  // the imaginary part of w + log(w) = log(z) + 2*pi*I*k.
  C back = (w + std::log(w) - std::log(z)) / C(0, 2 * kPi);
  if (std::abs(back.real() - R(k)) > 1e-6L && !(std::abs(z + std::exp(R(-1))) < 1e-9L)) return std::nullopt;
  return w;
}

std::optional<long> integerOf(const gen& g) {
  if (g.type == giac::_INT_) return long(g.val);
  return std::nullopt;
}

class Evaluator {
 public:
  explicit Evaluator(const PointValues& values) : values_(values) {}

  std::optional<C> operator()(const gen& g) const {
    auto v = value(g);
    if (!v || !isFinite(*v)) return std::nullopt;
    return v;
  }

 private:
  // A value without an imaginary part is a real number, whatever the sign
  // of its zero: 1/(-0.7 + 0i) is -1.43 - 0i, and a negative zero would put
  // acosh, log and sqrt of it on the lower side of their branch cuts, where
  // the exact value of the same real number lies on the upper side.
  std::optional<C> value(const gen& g) const {
    auto v = valueOf(g);
    if (v && v->imag() == 0) v = C(v->real(), 0);
    return v;
  }

  std::optional<C> valueOf(const gen& g) const {
    if (auto r = realNumber(g)) return C(*r);
    switch (g.type) {
      case giac::_FRAC: {
        auto n = value(g._FRACptr->num), d = value(g._FRACptr->den);
        if (!n || !d || *d == C(0)) return std::nullopt;
        return *n / *d;
      }
      case giac::_CPLX: {
        auto re = value(*g._CPLXptr), im = value(*(g._CPLXptr + 1));
        if (!re || !im) return std::nullopt;
        return C(re->real(), im->real());
      }
      case giac::_IDNT: return identifier(g);
      case giac::_SYMB: return function(g._SYMBptr->sommet, g._SYMBptr->feuille);
      default: return std::nullopt;
    }
  }

  std::optional<C> identifier(const gen& g) const {
    for (const auto& [name, v] : values_)
      if (name == g) return v;
    if (g == giac::cst_pi) return C(kPi);
    if (g == giac::cst_euler_gamma) return C(kEulerGamma);
    return std::nullopt;  // infinity, undef, or a symbol without a value
  }

  std::vector<C> arguments(const gen& a, bool& ok) const {
    std::vector<C> out;
    auto one = [&](const gen& x) {
      auto v = value(x);
      if (!v || !isFinite(*v)) ok = false;
      else out.push_back(*v);
    };
    if (a.type == giac::_VECT)
      for (const auto& x : *a._VECTptr) one(x);
    else
      one(a);
    return out;
  }

  std::optional<C> function(const giac::unary_function_ptr& op, const gen& a) const {
    if (op == *giac::at_pow) return power(a);
    bool ok = true;
    std::vector<C> v = arguments(a, ok);
    if (!ok || v.empty()) return std::nullopt;
    const C z = v[0];
    const bool one = v.size() == 1;
    if (op == *giac::at_plus) {
      C s(0);
      R largest = 0;
      for (const auto& x : v) {
        s += x;
        largest = std::max(largest, std::abs(x));
      }
      if (largest > 0) cancellation_ = std::max(cancellation_, largest / std::max(std::abs(s), largest * R(1e-30L)));
      return s;
    }
    if (op == *giac::at_prod) {
      C p(1);
      for (const auto& x : v) p *= x;
      return p;
    }
    if (!one && !(op == *giac::at_LambertW || op == *giac::at_comb || op == *giac::at_min ||
                  op == *giac::at_max || op == *giac::at_ln))
      return std::nullopt;
    if (op == *giac::at_neg) return -z;
    if (op == *giac::at_inv) return z == C(0) ? std::nullopt : std::optional<C>(C(1) / z);
    if (op == *giac::at_exp) return std::exp(z);
    if (op == *giac::at_ln) {
      if (z == C(0)) return std::nullopt;
      if (one) return std::log(z);
      if (v.size() != 2 || v[1] == C(0) || v[1] == C(1)) return std::nullopt;
      return std::log(z) / std::log(v[1]);
    }
    if (op == *giac::at_sqrt) return std::sqrt(z);
    if (op == *giac::at_sin) return std::sin(z);
    if (op == *giac::at_cos) return std::cos(z);
    if (op == *giac::at_tan) return std::tan(z);
    if (op == *giac::at_cot) return C(1) / std::tan(z);
    if (op == *giac::at_sec) return C(1) / std::cos(z);
    if (op == *giac::at_csc) return C(1) / std::sin(z);
    // On the cut beyond 1, a real number takes the value of the exact form
    // asin(x) = -I*log(I*x + sqrt(1 - x**2)), which is the lower side's.
    if (op == *giac::at_asin) return std::asin(z.imag() == 0 && z.real() > 1 ? C(z.real(), -R(0)) : z);
    if (op == *giac::at_acos) return std::acos(z.imag() == 0 && z.real() > 1 ? C(z.real(), -R(0)) : z);
    if (op == *giac::at_atan) return std::atan(z);
    if (op == *giac::at_acot) return z == C(0) ? C(kPi / 2) : std::atan(C(1) / z);
    if (op == *giac::at_sinh) return std::sinh(z);
    if (op == *giac::at_cosh) return std::cosh(z);
    if (op == *giac::at_tanh) return std::tanh(z);
    if (op == *giac::at_asinh) return std::asinh(z);
    if (op == *giac::at_acosh) return std::acosh(z);
    if (op == *giac::at_atanh) {
      // Next to 1 or -1 the last digits of z decide the value: atanh(1/tanh(u))
      // far out, where 1/tanh(u) is 1 + 1e-18, has no correct digit left.
      if (std::abs(R(1) - z * z) < R(1e-12L)) return std::nullopt;
      return std::atanh(z);
    }
    if (op == *giac::at_abs) return C(std::abs(z));
    if (op == *giac::at_sign) return z == C(0) ? C(0) : z / std::abs(z);
    if (op == *giac::at_re) return C(z.real());
    if (op == *giac::at_im) return C(z.imag());
    if (op == *giac::at_conj) return std::conj(z);
    if (op == *giac::at_arg) return C(std::arg(z));
    if (op == *giac::at_floor) return isReal(z) ? std::optional<C>(C(std::floor(z.real()))) : std::nullopt;
    if (op == *giac::at_ceil) return isReal(z) ? std::optional<C>(C(std::ceil(z.real()))) : std::nullopt;
    if (op == *giac::at_min || op == *giac::at_max) {
      R best = v[0].real();
      for (const auto& x : v) {
        if (!isReal(x)) return std::nullopt;
        best = op == *giac::at_min ? std::min(best, x.real()) : std::max(best, x.real());
      }
      return C(best);
    }
    if (op == *giac::at_Gamma) return gammaOf(z);
    if (op == *giac::at_factorial) return gammaOf(z + R(1));
    if (op == *giac::at_comb) {
      if (v.size() != 2) return std::nullopt;
      return gammaOf(v[0] + R(1)) / (gammaOf(v[1] + R(1)) * gammaOf(v[0] - v[1] + R(1)));
    }
    if (op == *giac::at_erf) return erfOf(z);
    if (op == *giac::at_erfc) return erfcOf(z);
    if (op == *giac::at_Ei) return expIntegralOf(z, 0);
    if (op == *giac::at_Si) return expIntegralOf(z, 1);
    if (op == *giac::at_Ci) return expIntegralOf(z, 2);
    if (op == *giac::at_LambertW) {
      long k = 0;
      if (v.size() == 2) {
        if (!isReal(v[1]) || v[1].real() != std::floor(v[1].real())) return std::nullopt;
        k = long(v[1].real());
      }
      return lambertW(z, k);
    }
    return std::nullopt;  // rootof, unevaluated integrals and sums, piecewise forms, ...
  }

  std::optional<C> power(const gen& a) const {
    if (a.type != giac::_VECT || a._VECTptr->size() != 2) return std::nullopt;
    const gen& e = (*a._VECTptr)[1];
    auto b = value((*a._VECTptr)[0]);
    if (!b) return std::nullopt;
    if (auto n = integerOf(e)) {
      if (*b == C(0) && *n < 0) return std::nullopt;
      return integerPower(*b, *n);
    }
    auto x = value(e);
    if (!x) return std::nullopt;
    if (*b == C(0)) return x->real() > 0 ? std::optional<C>(C(0)) : std::nullopt;
    if (*x == C(0.5L)) return std::sqrt(*b);
    return std::exp(*x * std::log(*b));
  }

  const PointValues& values_;

 public:
  // The largest ratio of a sum's largest term to the sum met so far: the
  // digits lost to cancellation are its logarithm.
  mutable R cancellation_ = 1;
};

}  // namespace

std::optional<Complex> pointValue(const giac::gen& g, const PointValues& values) { return Evaluator(values)(g); }

std::optional<Complex> pointValue(const giac::gen& g, const PointValues& values, long double& cancellation) {
  Evaluator e(values);
  auto v = e(g);
  cancellation = e.cancellation_;
  return v;
}

std::vector<giac::gen> freeIdentifiers(const giac::gen& g) {
  std::vector<giac::gen> out;
  for (const auto& v : giac::lidnt(g)) {
    if (v == giac::cst_pi || v == giac::cst_euler_gamma || giac::is_inf(v) || giac::is_undef(v)) continue;
    if (v.type == giac::_IDNT) out.push_back(v);
  }
  return out;
}

}  // namespace morvanta::engine::detail
