// SPDX-License-Identifier: GPL-3.0-or-later
// Symbols stand for any complex number: what is read keeps the value typed,
// and derivatives, integrals and sums hold for complex values of the
// symbols, with the condition written where a value holds only under one.
// The engine reasons as if symbols were real; these rows each show one way
// that used to leak into a report.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "calc/calculations/calculations.hpp"
#include "calc/forms/form_defaults.hpp"
#include "calc/engine/integration/integral.hpp"
#include "calc/calculations/session.hpp"
#include "test_support.hpp"

namespace morvanta {
namespace {

using testing_support::numberAt;
using testing_support::read;
using testing_support::readText;

// The value of a text with the symbols bound to complex numbers given as
// text, and its distance from another text's value there.
std::optional<double> distanceAt(const std::string& a, const std::string& b,
                                 const std::vector<std::pair<std::string, std::string>>& at) {
  SubstitutionBindings point;
  for (const auto& [name, value] : at) point.insert_or_assign(name, read(value));
  return numberAt("Abs((" + a + ") - (" + b + "))", point);
}

const std::vector<std::vector<std::pair<std::string, std::string>>> kComplexPoints = {
    {{"x", "0.7 + 0.4*I"}, {"a", "-0.8 + 0.3*I"}, {"b", "0.6 - 1.1*I"}, {"k", "0.3 + 0.5*I"}},
    {{"x", "-1.3 - 0.6*I"}, {"a", "0.9 + 0.2*I"}, {"b", "-0.5 + 0.7*I"}, {"k", "-0.4 + 0.2*I"}},
    {{"x", "-0.6 + 1.2*I"}, {"a", "1.4 - 0.9*I"}, {"b", "2.1 + 0.1*I"}, {"k", "1.1 - 0.3*I"}},
};

// --- reading keeps what was typed --------------------------------------------------------

struct Echo {
  const char* name;
  const char* typed;
  const char* written;
};
void PrintTo(const Echo& e, std::ostream* os) { *os << e.typed; }

class TypedValue : public testing::TestWithParam<Echo> {};

TEST_P(TypedValue, IsWrittenAsTypedWhereTheEngineWouldRewriteIt) {
  const std::string written = readText(GetParam().typed);
  EXPECT_EQ(written, GetParam().written);
  // Whatever the form, it has the typed value at complex points.
  for (const auto& at : kComplexPoints) {
    auto d = distanceAt(written, GetParam().written, at);
    ASSERT_TRUE(d);
    EXPECT_LT(*d, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reading, TypedValue,
    testing::Values(Echo{"root_of_a_square", "sqrt(x**2)", "sqrt(x**2)"},  // not Abs(x)
                    Echo{"power_with_an_even_exponent", "x**(2*k)", "x**(2*k)"},
                    Echo{"power_of_a_power", "(x**a)**b", "(x**a)**b"},  // not x**(a*b)
                    Echo{"logarithm_of_an_exponential", "log(exp(x))", "log(exp(x))"},
                    Echo{"inverse_of_a_function", "asin(sin(x))", "asin(sin(x))"},
                    Echo{"power_of_a_square", "(x**2)**a", "(x**2)**a"},
                    // Not the engine's split into real and imaginary parts,
                    // sqrt(2*sqrt(k**2 + x**2) + 2*k)*(I*x/(k + sqrt(k**2 + x**2)) + 1)/2,
                    // which is wrong at about one complex point in eight.
                    Echo{"root_with_an_imaginary_term", "(a - b)*sqrt(k + I*x)", "(a - b)*sqrt(k + I*x)"},
                    Echo{"root_with_an_imaginary_term_among_products", "a*b*sqrt(k + I*x)", "a*b*sqrt(k + I*x)"},
                    // Not -log(x + sqrt(x*x - 1)), which is wrong where Re(x) < 0.
                    Echo{"negated_inverse_hyperbolic_cosine", "-acosh(x)", "-acosh(x)"},
                    Echo{"exponential_of_a_negated_inverse", "exp(-acosh(x))", "exp(-acosh(x))"},
                    // Not c*g*(x**m)**(1/4)/a: they differ where m*log(x) leaves
                    // the strip |Im| < pi, which few points near the unit circle reach.
                    Echo{"quarter_power_among_five_symbols", "c*g*x**(m/4)/a", "c*g*x**(m/4)/a"},
                    // What holds for every complex value is still simplified.
                    Echo{"exponential_of_a_logarithm", "exp(log(x))", "x"},
                    Echo{"square_of_a_root", "sqrt(x)**2", "x"},
                    Echo{"root_of_a_number", "sqrt(8)", "2*sqrt(2)"}),
    [](const testing::TestParamInfo<Echo>& info) { return std::string(info.param.name); });

// --- results in the tool windows ---------------------------------------------------------

struct ToolCase {
  const char* name;
  ToolKind kind;
  const char* formula;
  const char* range;
  const char* result;     // the value written after the window's "=" (by meaning)
  const char* condition;  // the ただし line's condition, or "" for none
};
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.formula << " over " << c.range; }

class ToolResult : public testing::TestWithParam<ToolCase> {
 protected:
  std::vector<std::string> run(const ToolCase& c) {
    ToolForm f = ToolForm::defaults(c.kind);
    f.EditBox1 = c.formula;
    f.EditBox5 = c.range;
    bool done = session.run([&](Session& s) {
      if (c.kind == ToolKind::Differentiation) Calculation(s, f);
      else if (c.kind == ToolKind::Integration) Calculation_Inte(s, f);
      else CalculationS(s, f);
    });
    EXPECT_TRUE(done) << failures.str();
    std::vector<std::string> out;
    std::istringstream in(report.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  std::ostringstream report, failures;
  Session session{report, failures};
};

TEST_P(ToolResult, HoldsForComplexValuesWithItsCondition) {
  const ToolCase& c = GetParam();
  auto lines = run(c);
  // The result line: the last one before the condition or the closing block.
  std::size_t at = 0;
  const std::string marker = c.kind == ToolKind::Series ? "= " : c.kind == ToolKind::Integration ? "∫" : "f'(";
  while (at < lines.size() && lines[at].rfind(marker, 0) != 0) ++at;
  ASSERT_LT(at + 1, lines.size()) << report.str();
  const std::string& line = lines[at];
  const std::string value = line.substr(line.find("= ") + 2);
  for (const char* realOnly : {"Abs(", "sign(", "re(", "im("})
    EXPECT_EQ(value.find(realOnly), std::string::npos) << line;
  const std::string next = lines[at + 1];
  if (std::string(c.condition).empty()) {
    EXPECT_EQ(next, "") << report.str();
    // No condition: the value holds at complex points.
    for (const auto& p : kComplexPoints) {
      auto d = distanceAt(value, c.result, p);
      ASSERT_TRUE(d) << value;
      EXPECT_LT(*d, 1e-8) << value << " against " << c.result;
    }
  } else {
    EXPECT_EQ(next, std::string("ただし ") + c.condition) << report.str();
    auto d = distanceAt(value, c.result, {{"x", "0.4"}, {"a", "0.7"}, {"b", "1.3"}});
    ASSERT_TRUE(d) << value;
    EXPECT_LT(*d, 1e-8) << value << " against " << c.result;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Results, ToolResult,
    testing::Values(
        // Antiderivatives: no log(Abs(u)); log(u) holds for complex u.
        ToolCase{"reciprocal", ToolKind::Integration, "1/x", "", "log(x)", ""},
        ToolCase{"tangent", ToolKind::Integration, "tan(x)", "", "-log(cos(x))", ""},
        ToolCase{"difference_of_squares", ToolKind::Integration, "1/(x**2 - 1)", "", "log(x - 1)/2 - log(x + 1)/2", ""},
        ToolCase{"root_of_a_square", ToolKind::Integration, "sqrt(x**2)", "", "x*sqrt(x**2)/2", ""},
        // Derivatives: sqrt(x**2)' is x/sqrt(x**2), not x/Abs(x).
        ToolCase{"derivative_of_a_root_of_a_square", ToolKind::Differentiation, "sqrt(4*x**2)", "", "4*x/sqrt(4*x**2)", ""},
        ToolCase{"derivative_of_a_power_of_a_power", ToolKind::Differentiation, "(x**a)**b", "",
                 "b*(x**a)**(b - 1)*a*x**(a - 1)", ""},
        // Not 1/sqrt(x**2 - 1), which has the wrong sign where Re(x) < 0.
        ToolCase{"derivative_of_an_inverse_hyperbolic_cosine", ToolKind::Differentiation, "acosh(x)", "",
                 "1/(sqrt(x - 1)*sqrt(x + 1))", ""},
        ToolCase{"derivative_of_a_negated_inverse_hyperbolic_cosine", ToolKind::Differentiation, "exp(-acosh(x))",
                 "", "-exp(-acosh(x))/(sqrt(x - 1)*sqrt(x + 1))", ""},
        ToolCase{"derivative_of_a_branch_of_LambertW", ToolKind::Differentiation, "LambertW(x, -1)", "",
                 "LambertW(x, -1)/(x*(LambertW(x, -1) + 1))", ""},
        // Definite integrals that converge only for some values of a.
        ToolCase{"moment_of_an_exponential", ToolKind::Integration, "x*exp(-a*x)", "0,oo", "1/a**2", "re(a) > 0"},
        ToolCase{"exponential", ToolKind::Integration, "exp(-a*x)", "0,oo", "1/a", "re(a) > 0"},
        ToolCase{"lorentzian", ToolKind::Integration, "1/(x**2 + a**2)", "-oo,oo", "pi/a", "re(a) > 0"},
        ToolCase{"gaussian_with_a_parameter", ToolKind::Integration, "exp(-a*x**2)", "-oo,oo", "sqrt(pi/a)",
                 "re(a) > 0"},
        ToolCase{"gaussian", ToolKind::Integration, "exp(-x**2)", "-oo,oo", "sqrt(pi)", ""},
        ToolCase{"parameter_in_a_bound", ToolKind::Integration, "x", "0,a", "a**2/2", ""},
        // exp(-acosh(x)) is x + sqrt(x**2 - 1) for real x < -1, not x - sqrt(x**2 - 1).
        // On the cut of acosh the integrand takes the values of the exact
        // acosh(-2) = log(2 + sqrt(3)) + I*pi; the engine's own definite
        // integral gave the conjugate, and 1/x of a real float the other side.
        ToolCase{"square_of_inverse_hyperbolic_cosine_on_its_cut", ToolKind::Integration, "acosh(x)**2", "-3,-2",
                 "-7.42605567132429 + 9.78888484909174*I", ""},
        ToolCase{"inverse_hyperbolic_cosine_of_a_reciprocal_on_its_cut", ToolKind::Integration, "acosh(1/x)",
                 "-0.9,-0.5", "0.358122568230863 + 1.25663706143592*I", ""},
        ToolCase{"negated_inverse_hyperbolic_cosine_left_of_minus_one", ToolKind::Integration, "exp(-acosh(x))",
                 "-3,-2", "-5/2 + 3*sqrt(2) - sqrt(3) - log(3 + 2*sqrt(2))/2 + log(2 + sqrt(3))/2", ""},
        // The engine's own definite integration gives no value: F(b) - F(a)
        // with F from the antiderivative search, compared with quadrature.
        ToolCase{"lambert_w_moment", ToolKind::Integration, "x*LambertW(a*x)", "0,1",
                 "LambertW(a)/2 - 1/4 + 1/(4*LambertW(a)) - 1/(8*LambertW(a)**2) + 1/(8*a**2)", ""},
        ToolCase{"complementary_error_function_moment", ToolKind::Integration, "x*erfc(b*x)", "0,oo", "1/(4*b**2)",
                 "Abs(im(b)) < re(b)"},
        // Sums: the value of a power series where it converges.
        ToolCase{"logarithmic_series", ToolKind::Series, "x**k/k", "1,oo", "-log(1 - x)", "Abs(x) < 1"},
        ToolCase{"geometric_series", ToolKind::Series, "x**k", "1,oo", "x/(1 - x)", "Abs(x) < 1"},
        ToolCase{"cosine_series", ToolKind::Series, "(-1)**k*x**(2*k)/factorial(2*k)", "0,oo", "cos(x)", ""},
        ToolCase{"exponential_series", ToolKind::Series, "x**k/factorial(k)", "0,oo", "exp(x)", ""}),
    [](const testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

// 2*atan(sqrt((a - 1)/(a + 1))*tan(x/2))/sqrt(a**2 - 1) is an antiderivative
// that jumps at x = pi, and its difference over 0..2*pi is 0: the integral,
// 2*pi/sqrt(a**2 - 1) for a > 1, is either written right or not at all.
TEST(ComplexValues, AnAntiderivativeThatJumpsGivesNoWrongDefiniteIntegral) {
  std::ostringstream report, failures;
  Session session{report, failures};
  ToolForm f = ToolForm::defaults(ToolKind::Integration);
  f.EditBox1 = "1/(a + cos(x))";
  f.EditBox5 = "0,2*pi";
  ASSERT_TRUE(session.run([&](Session& s) { Calculation_Inte(s, f); })) << failures.str();
  std::istringstream in(report.str());
  std::string line;
  while (std::getline(in, line) && line.rfind("∫", 0) != 0) {
  }
  const std::string value = line.substr(line.find("= ") + 2);
  if (value.rfind("integrate(", 0) == 0) return;
  auto d = distanceAt(value, "2*pi/sqrt(a**2 - 1)", {{"a", "1.3"}});
  ASSERT_TRUE(d) << value;
  EXPECT_LT(*d, 1e-8) << value;
}

// An antiderivative the engine writes with roots of -a/b and log(Abs(...))
// holds only for constants of opposite signs: whatever is written must
// differentiate back to the integrand at complex points, or the integral
// stays unevaluated.
TEST(ComplexValues, AntiderivativesAreRightForPositiveAndComplexConstants) {
  for (const char* f : {"1/(a + b*x**3)", "1/(a + b*x**2)", "x/(a + b*x**4)"}) {
    SCOPED_TRACE(f);
    const std::string F = ValueText(engine::integral(toExpr(read(f)), toExpr(read("x"))));
    if (F.rfind("integrate(", 0) == 0) continue;
    const std::string dF = ValueText(engine::derivative(toExpr(read(F)), toExpr(read("x"))));
    for (const auto& p : kComplexPoints) {
      auto d = distanceAt(dF, f, p);
      ASSERT_TRUE(d) << F;
      EXPECT_LT(*d, 1e-7) << F;
    }
    auto d = distanceAt(dF, f, {{"x", "0.4"}, {"a", "0.7"}, {"b", "1.3"}});
    ASSERT_TRUE(d) << F;
    EXPECT_LT(*d, 1e-7) << F;
  }
}

// Answers of the engine's kind that are right on most of the plane and
// wrong on regions, far out where sqrt(exp(a*x)) is -exp(a*x/2) or
// log(exp(a*x)) is a*x - 2*pi*I: the check meets those regions. The forms
// that hold everywhere pass it.
struct CheckCase {
  const char* integrand;
  const char* wrong;
  const char* right;
};

TEST(ComplexValues, AntiderivativeCheckMeetsTheRegionsWhereAnAnswerIsWrong) {
  const CheckCase cases[] = {
      {"x*sqrt(exp(a*x))", "2*x*exp(a*x/2)/a - 4*exp(a*x/2)/a**2", "(2*x/a - 4/a**2)*sqrt(exp(a*x))"},
      {"log(exp(a*x))", "a*x**2/2", "x*log(exp(a*x)) - a*x**2/2"},
      // Wrong where arg(a) - arg(x) leaves (-pi, pi]: points whose symbols
      // turn together meet no such place.
      {"sqrt(a/x)", "2*sqrt(a)*sqrt(x)", "2*x*sqrt(a/x)"},
  };
  const Expr x = toExpr(read("x"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.integrand);
    const Expr f = toExpr(read(c.integrand));
    EXPECT_FALSE(engine::antiderivativeChecks(toExpr(read(c.wrong)), f, x));
    EXPECT_TRUE(engine::antiderivativeChecks(toExpr(read(c.right)), f, x));
  }
}

}  // namespace
}  // namespace morvanta
