// SPDX-License-Identifier: GPL-3.0-or-later
// Floats the user typed as exact numbers become those numbers.
//
// The reader reads 0.5 and 1.2 as floats, and 5/2 and 1/3 too (the division
// of two integers in the numeric notation). The engine treats a float as an
// approximation: it solves x**2 = 0.5 numerically and integrates x**2.5
// only numerically, and not always correctly, where it would answer
// x**2 = 1/2 and x**(5/2) in closed form. So before the engine sees an
// expression from the user, every float that is a short decimal or a
// fraction with a small denominator becomes that exact number; other floats
// (computed values, long decimals) stay floats. One policy for every
// calculation, so that the same input gets the same treatment everywhere:
// TypedFloats (float_policy.cpp) applies it at every entry point of the
// adapter, and writes the result of an input with floats in decimals.

#include <mpfr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {

using giac::gen;

namespace {

// A float that is a decimal of at most 8 significant digits as it is
// written shortest (0.5, 0.25, 1.2, 3e-5), as that decimal fraction.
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
  // The digits d1 d2 ... dn times 10**(exponent - (n - 1)).
  int shift = exponent - int(mant.size()) + 1;
  gen num(std::atoi(mant.c_str()));
  gen v = shift >= 0 ? num * giac::pow(gen(10), gen(shift), ctx())
                     : giac::rdiv(num, giac::pow(gen(10), gen(-shift), ctx()), ctx());
  return negative ? -v : v;
}

// The exact number a float stands for, if it stands for one.
std::optional<gen> exactNumber(double d) {
  if (auto v = shortDecimal(d)) return v;
  return smallFraction(d);
}

gen exactParts(const gen& g) {
  switch (g.type) {
    case giac::_DOUBLE_:
      if (auto q = exactNumber(g._DOUBLE_val)) return *q;
      return g;
    case giac::_REAL: {
      double d = mpfr_get_d(g._REALptr->inf, MPFR_RNDN);
      // Only a real that holds no more than a double does: a typed number,
      // not a computed one.
      if (mpfr_cmp_d(g._REALptr->inf, d) == 0)
        if (auto q = exactNumber(d)) return *q;
      return g;
    }
    case giac::_CPLX:
      return exactParts(*g._CPLXptr) + exactParts(*(g._CPLXptr + 1)) * giac::cst_i;
    case giac::_VECT: {
      giac::vecteur v;
      for (const auto& a : *g._VECTptr) v.push_back(exactParts(a));
      return gen(v, g.subtype);
    }
    case giac::_SYMB:
      if (!containsFloat(g)) return g;
      return giac::symbolic(g._SYMBptr->sommet, exactParts(g._SYMBptr->feuille));
    default:
      return g;
  }
}

}  // namespace

// Continued-fraction convergents p/q with q up to 1000, accepted when p/q is
// the float to within its own precision.
std::optional<gen> smallFraction(double d) {
  if (!std::isfinite(d)) return std::nullopt;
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

gen exactNumbersAsTyped(const gen& g) { return exactParts(g); }

gen exactNumbers(const gen& g) {
  if (!containsFloat(g)) return g;
  return giac::eval(exactParts(g), 1, ctx());
}

}  // namespace morvanta::engine::detail
