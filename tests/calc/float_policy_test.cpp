// SPDX-License-Identifier: GPL-3.0-or-later
// Floats in the input, in every window: the engine works on the exact numbers
// they stand for, and the result is written in decimals (its symbols,
// functions and integer powers as they are). Each row is a window's result
// lines for one input with a float.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "calc/calculations/calculations.hpp"
#include "calc/calculations/session.hpp"
#include "calc/forms/form_defaults.hpp"

namespace morvanta {
namespace {

enum class Window { Derivative, Antiderivative, DefiniteIntegral, Sum, Solve };

struct FloatCase {
  const char* name;
  Window window;
  const char* formula;  // the formula, or the left side of the equation (= 右辺)
  const char* other;    // the range, or the right side; unused for derivatives
  std::vector<std::string> result;
};
void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.formula << " (" << c.other << ")"; }

class FloatsInTheInput : public testing::TestWithParam<FloatCase> {
 protected:
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(report.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // The lines a window writes for its result: after the echo of the input,
  // before the closing block; for the solver the solutions of the symbolic
  // phase.
  std::vector<std::string> resultLines(Window w) const {
    const auto l = lines();
    if (w == Window::Solve) {
      auto from = std::find(l.begin(), l.end(), "＜方程式の解＞");
      if (from == l.end()) return l;
      return {from + 1, std::find(from, l.end(), "")};
    }
    const std::size_t first = w == Window::Sum ? 4 : 3;
    if (l.size() < first + 3) return l;
    return {l.begin() + first, l.end() - 3};
  }

  std::ostringstream report, failures;
  Session session{report, failures};
};

TEST_P(FloatsInTheInput, GiveTheResultInDecimals) {
  const FloatCase& c = GetParam();
  bool done = false;
  if (c.window == Window::Solve) {
    MainForm f = MainForm::defaults();
    f.EditBox11 = c.formula, f.EditBox12 = c.other;
    f.EditBox21 = f.EditBox22 = "";
    f.EditBox4 = "x";
    f.EditBox5 = "";
    done = session.run([&](Session& s) { Calculation1(s, f); });
  } else {
    const ToolKind kind = c.window == Window::Derivative ? ToolKind::Differentiation
                          : c.window == Window::Sum      ? ToolKind::Series
                                                         : ToolKind::Integration;
    ToolForm f = ToolForm::defaults(kind);
    f.EditBox1 = c.formula;
    f.EditBox5 = c.other;
    done = session.run([&](Session& s) {
      if (kind == ToolKind::Differentiation) Calculation(s, f);
      if (kind == ToolKind::Integration) Calculation_Inte(s, f);
      if (kind == ToolKind::Series) CalculationS(s, f);
    });
  }
  ASSERT_TRUE(done) << failures.str();
  EXPECT_EQ(resultLines(c.window), c.result) << report.str();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FloatsInTheInput,
    testing::Values(
        // The engine's derivative of the floats as read leaves the powers
        // apart: (3.0*x**1.5 + x**1.5)/(2*sqrt(x)).
        FloatCase{"derivative_joins_powers", Window::Derivative, "x**1.5*sqrt(x)", "", {"f'(x) = 2.0*x"}},
        FloatCase{"derivative_of_a_power_product", Window::Derivative, "x**0.5*x**2.5", "", {"f'(x) = 3.0*x**2"}},
        FloatCase{"derivative_integers_as_decimals", Window::Derivative, "exp(0.5*x)*x**2", "",
                  {"f'(x) = 0.5*x*(x + 4.0)*exp(0.5*x)"}},
        // Symbols stay symbols: not x**2/4.
        FloatCase{"antiderivative_of_a_float_times_x", Window::Antiderivative, "0.5*x", "",
                  {"∫f(x)dx = 0.25*x**2"}},
        FloatCase{"antiderivative_of_a_float_power", Window::Antiderivative, "x**0.5", "",
                  {"∫f(x)dx = 0.666666666666667*x**1.5"}},
        FloatCase{"antiderivative_with_a_function", Window::Antiderivative, "1/(x**2 + 0.25)", "",
                  {"∫f(x)dx = 2.0*atan(2.0*x)"}},
        FloatCase{"antiderivative_with_an_exponential", Window::Antiderivative, "x*exp(-0.5*x)", "",
                  {"∫f(x)dx = -2.0*(x + 2.0)*exp(-0.5*x)"}},
        // The two that came out exact: 20*(2**(1/10))**7/17 and 2/7.
        FloatCase{"definite_x_to_0_7", Window::DefiniteIntegral, "x**0.7", "0,2", {"∫(0, 2)f(x)dx = 1.9111821090735"}},
        FloatCase{"definite_x_to_2_5", Window::DefiniteIntegral, "x**2.5", "0,1",
                  {"∫(0, 1)f(x)dx = 0.285714285714286"}},
        FloatCase{"definite_over_the_real_line", Window::DefiniteIntegral, "1/(x**2 + 0.25)", "-oo,oo",
                  {"∫(-oo, oo)f(x)dx = 6.28318530717959"}},
        FloatCase{"definite_with_a_condition", Window::DefiniteIntegral, "exp(-0.5*a*x)", "0,oo",
                  {"∫(0, oo)f(x)dx = 2.0/a", "ただし re(a) > 0"}},
        // A float in a bound alone: the bound is taken as 1/2, and the value
        // 1/24 is still written as a decimal.
        FloatCase{"definite_float_bound", Window::DefiniteIntegral, "x**2", "0,0.5",
                  {"∫(0, 0.5)f(x)dx = 0.0416666666666667"}},
        // The engine leaves the sum with the float exponent unevaluated.
        FloatCase{"sum_with_a_float_exponent", Window::Sum, "1/k**2.0", "1,oo", {"= 1.64493406684823"}},
        FloatCase{"sum_with_a_condition", Window::Sum, "x**k/2.0", "0,oo",
                  {"= -1/(2.0*x - 2.0)", "ただし Abs(x) < 1"}},
        FloatCase{"solve_a_square", Window::Solve, "x**2", "0.25", {"x1 = -0.5", "x2 = 0.5"}},
        FloatCase{"solve_an_exponential", Window::Solve, "exp(x)", "0.5", {"x = -0.693147180559945"}},
        FloatCase{"solve_with_a_symbol", Window::Solve, "x**2 - a*x", "1.5",
                  {"x1 = 0.5*(a + sqrt(a**2 + 6.0))", "x2 = 0.5*(a - sqrt(a**2 + 6.0))"}},
        // A quotient or a negative power of integers reads as a float that
        // stands for its exact number: without a decimal typed, results stay exact.
        FloatCase{"quotient_solve_stays_exact", Window::Solve, "sin(x)", "1/2", {"x1 = pi/6", "x2 = 5*pi/6"}},
        FloatCase{"quotient_power_stays_exact", Window::DefiniteIntegral, "x**(3/2)", "0,1",
                  {"∫(0, 1)f(x)dx = 2/5"}},
        FloatCase{"quotient_antiderivative_stays_exact", Window::Antiderivative, "x**(1/2)", "",
                  {"∫f(x)dx = 2*sqrt(x)*x/3"}},
        FloatCase{"negative_power_sum_stays_exact", Window::Sum, "2**-k", "0,oo", {"= 2"}},
        FloatCase{"quotient_derivative_stays_exact", Window::Derivative, "x**(5/2)/2", "",
                  {"f'(x) = 5*sqrt(x)*x/4"}}),
    [](const testing::TestParamInfo<FloatCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvanta
