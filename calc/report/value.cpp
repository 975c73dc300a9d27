// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/report/value.hpp"

#include <mpfr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "calc/engine/engine.hpp"
#include "calc/report/failure.hpp"

namespace morvanta {

// Converts numbers to an engine expression, to a double or to decimal text. toExpr passes an
// engine expression through and throws for containers. nearestDouble rounds an exact fraction
// through MPFR, and floatText takes digits and exponent from std::to_chars but places the point
// itself. They share no state, so they can be called in any order.
Expr toExpr(const EngineValue& v) {
  if (v.isExpr()) return v.expr();
  if (v.isInteger()) return engine::integer(v.integer());
  if (v.isFloat()) return engine::real(v.real());
  throw EngineError("a tuple, list or mapping cannot be used as a single value here");
}

double nearestDouble(const mpq_class& q) {
  mpfr_t m;
  mpfr_init2(m, 53);
  // Rounded once to 53 bits, then into the double's exponent range (a
  // subnormal result is rounded a second time, from an exact 53-bit value).
  const int inexact = mpfr_set_q(m, q.get_mpq_t(), MPFR_RNDN);
  mpfr_subnormalize(m, inexact, MPFR_RNDN);
  const double d = mpfr_get_d(m, MPFR_RNDN);
  mpfr_clear(m);
  return d;
}

std::string floatText(double d) {
  // Settled first, since neither text would have an exponent to split at below.
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "oo" : "-oo";
  // Shortest round-trip digits, independent of the process locale.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  std::string sign;
  // The sign comes from the text, not from a comparison with 0, so negative zero gives -0.0.
  if (sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  auto epos = sci.find('e');
  int exponent = std::atoi(sci.c_str() + epos + 1);
  std::string digits = sci.substr(0, epos);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  if (exponent < -4 || exponent >= 16) {
    std::string m = digits.substr(0, 1);
    if (digits.size() > 1) m += "." + digits.substr(1);
    std::string e = std::to_string(std::abs(exponent));
    if (e.size() < 2) e = "0" + e;
    return sign + m + "e" + (exponent < 0 ? "-" : "+") + e;
  }
  std::string out;
  if (exponent >= 0) {
    // 1234.5 has digits 12345 and exponent 3: four digits go before the point, 5 after it. For
    // 1e15 the single digit is padded with fifteen zeros.
    std::string intPart = digits.substr(0, std::min<std::size_t>(digits.size(), exponent + 1));
    while (intPart.size() < std::size_t(exponent + 1)) intPart += '0';
    std::string frac = digits.size() > std::size_t(exponent + 1) ? digits.substr(exponent + 1) : "0";
    out = intPart + "." + frac;
  } else {
    // 0.00123 has digits 123 and exponent -3, so two zeros follow the point.
    out = "0." + std::string(-exponent - 1, '0') + digits;
  }
  return sign + out;
}

}  // namespace morvanta
