// SPDX-License-Identifier: GPL-3.0-or-later
// How plain floating-point numbers are written: the shortest text that reads
// back as the same double, with a point, in exponent form at the extremes.

#include <gtest/gtest.h>
#include <locale.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "calc/report/value.hpp"

namespace morvanta {
namespace {

struct FloatCase {
  double value;
  const char* text;
};
void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.text; }

class FloatText : public testing::TestWithParam<FloatCase> {};

TEST_P(FloatText, IsTheShortestDecimalText) { EXPECT_EQ(floatText(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Values, FloatText,
    testing::Values(FloatCase{0.5, "0.5"}, FloatCase{2.0, "2.0"}, FloatCase{-2.5, "-2.5"},
                    FloatCase{0.1, "0.1"}, FloatCase{0.1 + 0.2, "0.30000000000000004"},
                    FloatCase{1.0 / 3.0, "0.3333333333333333"},
                    FloatCase{123456789012345.0, "123456789012345.0"}, FloatCase{100000.0, "100000.0"},
                    // The switch to exponent form: below 1e-4 and from 1e16 on.
                    FloatCase{1e-4, "0.0001"}, FloatCase{1.25e-4, "0.000125"}, FloatCase{1e-05, "1e-05"},
                    FloatCase{-1.25e-5, "-1.25e-05"}, FloatCase{9999999999999998.0, "9999999999999998.0"},
                    FloatCase{1e15, "1000000000000000.0"}, FloatCase{1e+16, "1e+16"},
                    FloatCase{1.5e+300, "1.5e+300"}, FloatCase{1e100, "1e+100"},
                    FloatCase{DBL_MAX, "1.7976931348623157e+308"},
                    FloatCase{std::numeric_limits<double>::denorm_min(), "5e-324"}, FloatCase{0.0, "0.0"},
                    // Negative zero keeps its sign, so that it reads back as itself.
                    FloatCase{-0.0, "-0.0"}, FloatCase{std::numeric_limits<double>::quiet_NaN(), "nan"},
                    FloatCase{std::numeric_limits<double>::infinity(), "oo"},
                    FloatCase{-std::numeric_limits<double>::infinity(), "-oo"}));

// Parses in the "C" locale whatever the process locale is.
double parseC(const std::string& text) {
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  char* end = nullptr;
  double d = strtod_l(text.c_str(), &end, c);
  EXPECT_EQ(end, text.c_str() + text.size()) << text;
  return d;
}

std::size_t significantDigits(const std::string& text) {
  std::string mantissa = text.substr(0, text.find('e'));
  std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string::npos) return 0;
  std::size_t last = mantissa.find_last_of("123456789");
  std::size_t n = 0;
  for (std::size_t i = first; i <= last; ++i) n += mantissa[i] != '.';
  return n;
}

TEST(FloatTextProperty, RandomDoublesReadBackBitForBit) {
  std::mt19937_64 random(20261214);
  std::uniform_real_distribution<double> ordinary(-1e6, 1e6);
  for (int i = 0; i < 20000; ++i) {
    // Half from all bit patterns (every exponent), half ordinary sizes.
    double d = i % 2 ? std::bit_cast<double>(random()) : ordinary(random);
    if (!std::isfinite(d)) continue;
    const std::string text = floatText(d);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(parseC(text)), std::bit_cast<std::uint64_t>(d)) << text;
    const double size = std::fabs(d);
    const bool exponentForm = size != 0 && (size < 1e-4 || size >= 1e16);
    EXPECT_EQ(text.find('e') != std::string::npos, exponentForm) << text;
    if (!exponentForm) {
      EXPECT_NE(text.find('.'), std::string::npos) << text;
    }
    EXPECT_LE(significantDigits(text), 17u) << text;
  }
}

// The text is not only exact but shortest: a double with a short decimal form
// is written with exactly that form.
TEST(FloatTextProperty, ShortDecimalsStayShort) {
  std::mt19937 random(7);
  std::uniform_int_distribution<long> mantissa(1, 999999);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 2000; ++i) {
    const std::string literal = std::to_string(mantissa(random)) + "e" + std::to_string(exponent(random));
    const double d = parseC(literal);
    EXPECT_LE(significantDigits(floatText(d)), 6u) << literal << " -> " << floatText(d);
  }
}

}  // namespace
}  // namespace morvanta
