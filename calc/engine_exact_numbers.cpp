// SPDX-License-Identifier: GPL-3.0-or-later
// Floats typed as short fractions become exact numbers.

#include <mpfr.h>

#include <cmath>

#include "calc/engine_giac.hpp"

namespace morvanta::engine::detail {

using giac::gen;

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

}  // namespace morvanta::engine::detail
