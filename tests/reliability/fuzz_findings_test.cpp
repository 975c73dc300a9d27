// SPDX-License-Identifier: GPL-3.0-or-later
// Texts that the fuzzer over the reader and the printer found, one row each
// with what went wrong. For every text: reading it either fails with a
// Failure or gives a value whose printed text reads back, printed the same.

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "tests/reliability/round_trip.hpp"

namespace morvanta::reliability {
namespace {

struct Finding {
  std::string name;
  std::string text;
  // SameMeaning for a known limitation of the notation: the printed text
  // must then mean the same, not print the same.
  Tolerance tolerance = Tolerance::None;
};
void PrintTo(const Finding& c, std::ostream* os) { *os << c.name; }

std::vector<Finding> findings() {
  return {
      // - a stray UTF-8 continuation byte after a digit became part of the
      //   number's token, and the integer conversion threw invalid_argument
      //   instead of a reading failure
      {"continuation_byte_in_number", "2\x90**159"},
      // - like terms of a sum stay apart as read, and the printer's order of
      //   terms reads back grouped differently
      {"sum_with_repeated_terms", "-1-x-1-x"},
      // - the engine's erfc of a float beyond about 1e5 never returned (its
      //   series does not converge there), and its gamma of a large complex
      //   number crashed
      {"erfc_of_a_huge_float",
       "x**(1/2)+x**(3/erfc(2--+44444444444444444.4)+x**(-1/2444444444444444444+)-x"},
      {"special_functions_far_out", "erf(1e5)+Si(-4e16)*Ci(1e300)+gamma(1e20*I)"},
      // - the engine's exact zeta of a large even integer is a Bernoulli
      //   number it computes for minutes, deaf to the interrupt flag
      {"zeta_of_a_large_even_integer", "x*0*500,-41*I-zeta(747564)"},
      // - read back with x bound to a float, the engine's product of the float
      //   and erfc of a large negative integer evaluated that erfc its own way
      //   and never returned
      {"float_times_erfc_of_a_large_integer", "x**(2/2)+x*erfc(123----+-345678945678+0)"},
      // - an exact fraction inside an engine value prints as a/b, and the
      //   notation reads a/b of two integers as a floating-point division:
      //   atanh(6) prints as log(-7/5)/2, which reads back as the float
      //   0.168236118310606 + 1.5707963267949*I. The notation has no text for
      //   an exact fraction of plain numbers (1/2 and 2**-1 are floats), so
      //   this stays a limitation: the text read back means the same.
      {"exact_fraction_in_a_function", "atanh(6)", Tolerance::SameMeaning},
      // - a float zero inside a symbolic value printed as plain numbers, which
      //   the plain arithmetic then divides by (now the symbolic zero to a
      //   negative power fails as the plain zero does)
      {"float_zero_in_a_power", "(.2*u*pi*.0)**(1-3)"},
      // - a float zero to a symbolic negative power became exp(oo*x), and
      //   oo*x read back is nan (now it stays as typed)
      {"infinite_factor", "0.0**-x-+33"},
  };
}

class FuzzFinding : public testing::TestWithParam<Finding> {};

TEST_P(FuzzFinding, FailsAsAFailureOrReadsBack) {
  const Finding& c = GetParam();
  try {
    EXPECT_EQ(roundTripFault(c.text, c.tolerance), std::nullopt);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not a Failure: " << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, FuzzFinding, testing::ValuesIn(findings()),
                         [](const testing::TestParamInfo<Finding>& info) { return info.param.name; });

}  // namespace
}  // namespace morvanta::reliability
