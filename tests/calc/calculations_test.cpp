// SPDX-License-Identifier: GPL-3.0-or-later
// The four calculations run through a session, as the windows' buttons run
// them: the reports line by line, where they stop when they fail, and the
// symbol table they share.

#include "calc/calculations/calculations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "calc/engine/engine.hpp"
#include "calc/forms/form_defaults.hpp"
#include "calc/calculations/session.hpp"
#include "test_support.hpp"

namespace morvanta {
namespace {

using testing_support::close;
using testing_support::numberAt;
using testing_support::read;

const std::string kSolution = "############### SOLUTION ###############";
const std::string kDifferential = "############### DIFFERENTIAL SOLUTION ###############";
const std::string kIntegral = "############### INTEGRAL SOLUTION ###############";
const std::string kSeries = "############### SERIES SOLUTION ###############";
const std::vector<std::string> kClosing = {"", "Calculation Completed", ""};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Calculations : public testing::Test {
 protected:
  // Runs one calculation; true when it completed.
  template <class Form>
  bool run(void (*calculation)(Session&, const Form&), const Form& form) {
    return session.run([&](Session& s) { calculation(s, form); });
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(report.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // The lines of the last calculations, and a fresh start for the next.
  std::vector<std::string> take() {
    auto l = lines();
    report.str("");
    failures.str("");
    return l;
  }

  static MainForm oneEquation(const std::string& left, const std::string& right,
                              const std::string& unknowns) {
    MainForm f = MainForm::defaults();
    f.EditBox11 = left;
    f.EditBox12 = right;
    f.EditBox21 = "";
    f.EditBox22 = "";
    f.EditBox4 = unknowns;
    return f;
  }
  static MainForm system(std::vector<std::pair<std::string, std::string>> rows, const std::string& unknowns) {
    MainForm f = MainForm::defaults();
    rows.resize(4);
    f.EditBox11 = rows[0].first, f.EditBox12 = rows[0].second;
    f.EditBox21 = rows[1].first, f.EditBox22 = rows[1].second;
    f.EditBox31 = rows[2].first, f.EditBox32 = rows[2].second;
    f.EditBox41 = rows[3].first, f.EditBox42 = rows[3].second;
    f.EditBox4 = unknowns;
    return f;
  }
  std::ostringstream report, failures;
  Session session{report, failures};
};

// --- The tool windows --------------------------------------------------------------------------

TEST_F(Calculations, DifferentiationOfTheDefaults) {
  ASSERT_TRUE(run(Calculation, ToolForm::defaults(ToolKind::Differentiation))) << failures.str();
  EXPECT_EQ(lines(), std::vector<std::string>({kDifferential, "", "f(x) = (x + a)**2 - b*x - log(c*x)",
                                               "f'(x) = 2*(x + a) - b - 1/x"}) +
                         kClosing);
  EXPECT_EQ(failures.str(), "");
}

TEST_F(Calculations, IntegrationOfTheDefaults) {
  ASSERT_TRUE(run(Calculation_Inte, ToolForm::defaults(ToolKind::Integration))) << failures.str();
  EXPECT_EQ(lines(),
            std::vector<std::string>({kIntegral, "", "f(x) = exp(-x**2)", "∫(-oo, oo)f(x)dx = sqrt(pi)"}) +
                kClosing);
}

// The value after "= " read back and evaluated with x bound to a number.
double valueAfter(const std::string& line, const std::string& prefix, double x) {
  EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
  auto v = numberAt(line.substr(prefix.size()), {{"x", EngineValue(x)}});
  EXPECT_TRUE(v) << line;
  return v.value_or(NAN);
}

TEST_F(Calculations, IntegrationWithoutARangeGivesAnAntiderivative) {
  ToolForm f = ToolForm::defaults(ToolKind::Integration);
  f.EditBox5 = "";
  ASSERT_TRUE(run(Calculation_Inte, f)) << failures.str();
  const auto l = lines();
  ASSERT_EQ(l.size(), 4 + kClosing.size());
  // Checked by its value: ∫₀^0.7 exp(-t²) dt, the antiderivative being 0 at 0.
  const double at = valueAfter(l[3], "∫f(x)dx = ", 0.7);
  EXPECT_TRUE(close(at - valueAfter(l[3], "∫f(x)dx = ", 0.0), std::sqrt(M_PI) / 2 * std::erf(0.7))) << l[3];
}

TEST_F(Calculations, IntegrationOverAFiniteRange) {
  ToolForm f = ToolForm::defaults(ToolKind::Integration);
  f.EditBox5 = "0,1";
  ASSERT_TRUE(run(Calculation_Inte, f)) << failures.str();
  const auto l = lines();
  ASSERT_EQ(l.size(), 4 + kClosing.size());
  EXPECT_TRUE(close(valueAfter(l[3], "∫(0, 1)f(x)dx = ", 0.0), std::sqrt(M_PI) / 2 * std::erf(1.0))) << l[3];
}

// Where the value is too large for a float, the engine's numerical check of
// its exact value overflows: the result is still the one exact value.
TEST_F(Calculations, AnIntegralTooLargeForAFloatIsOneValue) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"exp(x)", "0,1000"}, {"x", "0,10**200"}, {"exp(-x)", "-1000,0"}};
  const std::vector<std::string> want = {"∫(0, 1000)f(x)dx = exp(1000) - 1",
                                         "∫(0, " + std::string("1") + std::string(200, '0') + ")f(x)dx = 5" +
                                             std::string(399, '0'),
                                         "∫(-1000, 0)f(x)dx = exp(1000) - 1"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    report.str("");
    ToolForm f = ToolForm::defaults(ToolKind::Integration);
    f.EditBox1 = cases[i].first;
    f.EditBox5 = cases[i].second;
    ASSERT_TRUE(run(Calculation_Inte, f)) << failures.str();
    const auto l = lines();
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[3], want[i]) << cases[i].first;
  }
}

// 1/x has no integral over a range that holds its pole; a principal value of 0
// would be a wrong answer given silently.
TEST_F(Calculations, AnIntegralOverAPoleIsNotZero) {
  ToolForm f = ToolForm::defaults(ToolKind::Integration);
  f.EditBox1 = "1/x";
  f.EditBox5 = "-1,1";
  if (run(Calculation_Inte, f)) {
    const auto l = lines();
    ASSERT_GE(l.size(), 4u);
    EXPECT_NE(l[3], "∫(-1, 1)f(x)dx = 0");
  }
}

// Definite integrals that the engine's own definite integration leaves
// unevaluated or gives only as a float, written exactly as F(b) - F(a) with
// F from the antiderivative search. The values are known to 30 digits, by
// independent quadrature or from a closed form. A quotient of integers such
// as 3/2 reads as a float that stands for its exact number, and the value
// stays exact; an integrand with a decimal number typed gives a decimal.
struct KnownIntegral {
  const char* formula;
  const char* range;
  double value;
  bool decimal = false;
};
void PrintTo(const KnownIntegral& c, std::ostream* os) { *os << c.formula << " over " << c.range; }

class IntegralFromAnAntiderivative : public Calculations, public testing::WithParamInterface<KnownIntegral> {};

TEST_P(IntegralFromAnAntiderivative, IsWrittenWithItsKnownValue) {
  const KnownIntegral& c = GetParam();
  ToolForm f = ToolForm::defaults(ToolKind::Integration);
  f.EditBox1 = c.formula;
  f.EditBox5 = c.range;
  ASSERT_TRUE(run(Calculation_Inte, f)) << failures.str();
  const auto l = lines();
  ASSERT_GE(l.size(), 4u);
  const std::string prefix = "∫(" + std::string(c.range).replace(std::string(c.range).find(','), 1, ", ") + ")f(x)dx = ";
  const std::string value = l[3].substr(std::min(l[3].size(), prefix.size()));
  EXPECT_EQ(value.find("integrate("), std::string::npos) << l[3];
  if (c.decimal)
    EXPECT_NE(value.find('.'), std::string::npos) << "not a decimal: " << l[3];
  else
    EXPECT_EQ(value.find('.'), std::string::npos) << "not exact: " << l[3];
  EXPECT_TRUE(close(valueAfter(l[3], prefix, 0.0), c.value, 1e-12)) << l[3];
}

INSTANTIATE_TEST_SUITE_P(
    Definite, IntegralFromAnAntiderivative,
    testing::Values(
        // The engine gives a float.
        KnownIntegral{"asinh(x)/(1 + x**2)**(3/2)", "0,1", 0.276651649860257858685404019521},
        KnownIntegral{"asinh(x)/sqrt(1 + x**2)**3", "0,1", 0.276651649860257858685404019521},
        // The engine gives no value; the antiderivative has complex roots of
        // unity in it, the difference is real.
        KnownIntegral{"x**6*(1 - x**3)/(x**6 - x**3 + 1)", "0,1", 0.0539125806994446263499287720659},
        KnownIntegral{"x**6*(1 - x**3)/(x**6 - x**3 + 1)", "1,2", -3.2876130702318666751171646257},
        // The engine gives no value; F has atan(1/x), which the bound 0 takes
        // as a limit.
        KnownIntegral{"x**4*acot(x)/(x**2 + 1)", "0,1", 0.106245183297198291160471553053},
        // 6*sin(1): x**(-5/6) has a share of 1e-5 of its integral within
        // 1e-30 of 0, and the quadrature that checks F(1) - F(0) has to
        // reach much closer to 0 than that.
        KnownIntegral{"cos(x**(1/6))/x**(5/6)", "0,1", 5.04882590884737903991501392978},
        // Bounds the other way round.
        KnownIntegral{"x**4*acot(x)/(x**2 + 1)", "2,1", -0.92277727855069316958085472908}));

// Where F(b) - F(a) is not the integral (F jumps or has a pole inside the
// range), no value is written unless it is the right one: the difference
// is compared with our quadrature of the integrand first.
TEST_F(Calculations, AnAntiderivativeAcrossAPoleGivesNoValue) {
  // Poles at 0.52 and 1.93: the integral diverges, and F(oo) - F(0) is 0.
  ToolForm f = ToolForm::defaults(ToolKind::Integration);
  f.EditBox1 = "(1 - x**2)/(x**4 - 4*x**2 + 1)";
  f.EditBox5 = "0,oo";
  ASSERT_TRUE(run(Calculation_Inte, f)) << failures.str();
  const auto l = lines();
  ASSERT_GE(l.size(), 4u);
  const std::string value = l[3].substr(l[3].find("= ") + 2);
  EXPECT_TRUE(value.rfind("integrate(", 0) == 0 || value == "nan" || value == "oo" || value == "-oo") << l[3];
}

// The engine's numerical integration over an infinite range gives huge
// finite floats for integrals that diverge; a float is written only where
// our own quadrature confirms it. Values our quadrature confirms after
// splitting a real range at the branch point 0 are still written.
struct NumericIntegral {
  const char* formula;
  const char* range;
  const char* expected;  // the text after "= ", or "" for "stays unevaluated"
};
void PrintTo(const NumericIntegral& c, std::ostream* os) { *os << c.formula << " over " << c.range; }

class NumericDefiniteIntegral : public Calculations, public testing::WithParamInterface<NumericIntegral> {};

TEST_P(NumericDefiniteIntegral, IsWrittenOnlyWhereOurQuadratureConfirmsIt) {
  const NumericIntegral& c = GetParam();
  ToolForm f = ToolForm::defaults(ToolKind::Integration);
  f.EditBox1 = c.formula;
  f.EditBox5 = c.range;
  ASSERT_TRUE(run(Calculation_Inte, f)) << failures.str();
  const auto l = lines();
  ASSERT_GE(l.size(), 4u);
  const std::string value = l[3].substr(l[3].find("= ") + 2);
  if (*c.expected == '\0')
    EXPECT_EQ(value.rfind("integrate(", 0), 0u) << l[3];
  else
    EXPECT_EQ(value, c.expected) << l[3];
}

INSTANTIATE_TEST_SUITE_P(
    Definite, NumericDefiniteIntegral,
    testing::Values(NumericIntegral{"x/(1/cosh(x))**(3/2)", "0,oo", ""},
                    NumericIntegral{"-x*sqrt(1/cosh(x))/3 + x/(1/cosh(x))**(3/2)", "0,oo", ""},
                    // 2/7 + 2*I/7 from the exact form, in decimals.
                    NumericIntegral{"x**2.5", "-1,1", "0.285714285714286 + 0.285714285714286*I"},
                    NumericIntegral{"sin(x)**0.5", "1,2", "0.977745773661651"}));

// The antiderivative the window writes is the one its text reads back as:
// where the printer's text reads as another tree than the one the search
// checked, that tree is checked again. These integrands had answers whose
// text, read back, was wrong at real points of both signs and at far
// complex points; the written answer, if any, must hold as read.
class WrittenAntiderivative : public Calculations, public testing::WithParamInterface<const char*> {};

TEST_P(WrittenAntiderivative, HoldsAsItReadsBack) {
  ToolForm f = ToolForm::defaults(ToolKind::Integration);
  f.EditBox1 = GetParam();
  f.EditBox5 = "";
  ASSERT_TRUE(run(Calculation_Inte, f)) << failures.str();
  const auto l = take();
  const std::string prefix = "∫f(x)dx = ";
  ASSERT_EQ(l[3].rfind(prefix, 0), 0u) << l[3];
  const std::string F = l[3].substr(prefix.size());
  if (F.rfind("integrate(", 0) == 0) return;
  EXPECT_TRUE(engine::checksAsAntiderivative(toExpr(read(F)), toExpr(read(GetParam())), toExpr(read("x")))) << F;
}

INSTANTIATE_TEST_SUITE_P(Integrals, WrittenAntiderivative,
                         testing::Values("(a + b*acosh(c*x))**2*(d + u*x**2)**2", "(c*cot(a + b*x))**(2/3)"));

TEST_F(Calculations, SeriesOfTheDefaults) {
  ASSERT_TRUE(run(CalculationS, ToolForm::defaults(ToolKind::Series))) << failures.str();
  EXPECT_EQ(lines(), std::vector<std::string>({kSeries, "", "A = 1/k**2", "Σ(k=(1, oo))A(k)", "= pi**2/6"}) +
                         kClosing);
}

TEST_F(Calculations, SeriesOverAFiniteRangeIsExact) {
  ToolForm f = ToolForm::defaults(ToolKind::Series);
  f.EditBox5 = "1,10";
  ASSERT_TRUE(run(CalculationS, f)) << failures.str();
  EXPECT_EQ(lines(),
            std::vector<std::string>({kSeries, "", "A = 1/k**2", "Σ(k=(1, 10))A(k)", "= 1968329/1270080"}) +
                kClosing);
}

// --- The equation solver -----------------------------------------------------------------------

const std::string kDefaultSubstitution = "a,b,c,d,e,f,g,h,r,j,k,l=5,-4,0.5,8,7,-6,10,14,4,9,7,74";

// The equation line is compared by value: the order of its terms is the printer's.
void expectEquationLine(const std::string& line, const std::string& left, const std::string& right) {
  const auto eq = line.find(" = ");
  ASSERT_NE(eq, std::string::npos) << line;
  for (double x : {0.5, 1.7}) {
    const SubstitutionBindings point{{"x", EngineValue(x)}};
    EXPECT_TRUE(close(*numberAt(line.substr(0, eq), point), *numberAt(left, point))) << line;
    EXPECT_TRUE(close(*numberAt(line.substr(eq + 3), point), *numberAt(right, point))) << line;
  }
}

TEST_F(Calculations, OneEquationWithTwoSolutions) {
  ASSERT_TRUE(run(Calculation1, oneEquation("x**2-5*x+6", "0", "x"))) << failures.str();
  const auto l = lines();
  ASSERT_EQ(l.size(), 13u + kClosing.size()) << report.str();
  EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 3),
            std::vector<std::string>({kSolution, "", "＜入力式＞"}));
  expectEquationLine(l[3], "x**2-5*x+6", "0");
  EXPECT_EQ(std::vector<std::string>(l.begin() + 4, l.end()),
            std::vector<std::string>({"", "＜方程式の解＞", "x1 = 2", "x2 = 3", "", "＜方程式の数値解＞",
                                      kDefaultSubstitution + "のとき", "x1 = 2.0", "x2 = 3.0"}) +
                kClosing);
}

TEST_F(Calculations, OneSolutionHasNoNumberAndTheSubstitutionIsUsed) {
  ASSERT_TRUE(run(Calculation1, oneEquation("a*x", "b", "x"))) << failures.str();
  const auto l = lines();
  EXPECT_EQ(
      l, std::vector<std::string>({kSolution, "", "＜入力式＞", "a*x = b", "", "＜方程式の解＞", "x = b/a",
                                   "", "＜方程式の数値解＞", kDefaultSubstitution + "のとき", "x = -0.8"}) +
             kClosing);
}

TEST_F(Calculations, WithoutASubstitutionTheNumericPhaseHasNoWhenLine) {
  MainForm f = oneEquation("x**2", "2", "x");
  f.EditBox5 = "";
  ASSERT_TRUE(run(Calculation1, f)) << failures.str();
  const auto l = lines();
  ASSERT_GE(l.size(), 6u);
  const std::vector<std::string> numeric(l.end() - 6, l.end());
  EXPECT_EQ(numeric[0], "＜方程式の数値解＞") << report.str();
  // ±√2 in whatever order the engine gives them.
  for (int n : {1, 2}) {
    ASSERT_EQ(numeric[n].rfind("x" + std::to_string(n) + " = ", 0), 0u) << numeric[n];
    EXPECT_TRUE(close(std::fabs(std::stod(numeric[n].substr(5))), std::sqrt(2.0))) << numeric[n];
  }
}

// With EditBox21 empty, rows 3 and 4 are not looked at.
TEST_F(Calculations, AnEmptySecondRowMeansOneEquationWhateverFollows) {
  MainForm f = oneEquation("x", "3", "x");
  f.EditBox31 = "not read (";
  f.EditBox41 = "y";
  ASSERT_TRUE(run(Calculation1, f)) << failures.str();
  EXPECT_EQ(lines()[5], "＜方程式の解＞");
  EXPECT_EQ(lines()[6], "x = 3");
}

TEST_F(Calculations, TwoLinearEquationsGiveAMapping) {
  ASSERT_TRUE(run(Calculation1, system({{"x+y", "4"}, {"x-y", "2"}}, "x,y"))) << failures.str();
  EXPECT_EQ(lines(), std::vector<std::string>({kSolution, "", "＜入力式＞", "1: x + y = 4", "2: x - y = 2",
                                               "", "＜連立2元方程式の解＞", "{x: 3, y: 1}", "x = 3", "y = 1",
                                               "", "＜連立2元方程式の数値解＞",
                                               kDefaultSubstitution + "のとき", "x = 3.0", "y = 1.0"}) +
                         kClosing);
}

// Each unknown is written beside its own value, in the order of the unknowns field.
TEST_F(Calculations, AMappingFollowsTheOrderOfTheUnknowns) {
  ASSERT_TRUE(run(Calculation1, system({{"x+y", "4"}, {"x-y", "2"}}, "y,x"))) << failures.str();
  const auto l = lines();
  ASSERT_EQ(l.size(), 15u + kClosing.size()) << report.str();
  EXPECT_EQ(l[8], "y = 1");
  EXPECT_EQ(l[9], "x = 3");
  EXPECT_EQ(l[13], "y = 1.0");
  EXPECT_EQ(l[14], "x = 3.0");
}

TEST_F(Calculations, TwoNonlinearEquationsGiveNumberedTuples) {
  MainForm f = system({{"x**2+y**2", "5"}, {"y", "2*x"}}, "x,y");
  f.EditBox5 = "";
  ASSERT_TRUE(run(Calculation1, f)) << failures.str();
  const auto l = lines();
  ASSERT_EQ(l.size(), 18u + kClosing.size()) << report.str();
  EXPECT_EQ(std::vector<std::string>(l.begin() + 6, l.end()),
            std::vector<std::string>({"＜連立2元方程式の解＞", "[(1, 2), (-1, -2)]", "x1 = 1", "y1 = 2",
                                      "x2 = -1", "y2 = -2", "", "＜連立2元方程式の数値解＞", "x1 = 1.0",
                                      "y1 = 2.0", "x2 = -1.0", "y2 = -2.0"}) +
                kClosing);
}

// Three rows: no raw result line, and the fourth right side is not read.
TEST_F(Calculations, ThreeEquationsIgnoreTheFourthRow) {
  MainForm f = system({{"x+y+z", "6"}, {"x-y", "0"}, {"z", "a"}}, "x,y,z");
  f.EditBox42 = "not read (";
  f.EditBox5 = "a=2";
  ASSERT_TRUE(run(Calculation1, f)) << failures.str();
  const auto l = lines();
  ASSERT_GE(l.size(), 10u) << report.str();
  EXPECT_EQ(l[5], "3: z = a");
  EXPECT_EQ(l[7], "＜連立3元方程式の解＞");
  EXPECT_EQ(l[8].rfind("x = ", 0), 0u) << l[8];  // a solution line, not a raw result
  EXPECT_EQ(
      std::vector<std::string>(l.end() - 8, l.end()),
      std::vector<std::string>({"＜連立3元方程式の数値解＞", "a=2のとき", "x = 2.0", "y = 2.0", "z = 2.0"}) +
          kClosing);
}

TEST_F(Calculations, FourEquations) {
  MainForm f = system({{"x+y", "1"}, {"y+z", "2"}, {"z+w", "3"}, {"w", "4"}}, "x,y,z,w");
  f.EditBox5 = "";
  ASSERT_TRUE(run(Calculation1, f)) << failures.str();
  EXPECT_EQ(lines(), std::vector<std::string>(
                         {kSolution, "", "＜入力式＞", "1: x + y = 1", "2: y + z = 2", "3: z + w = 3",
                          "4: w = 4", "", "＜連立4元方程式の解＞", "x = -2", "y = 3", "z = -1", "w = 4", "",
                          "＜連立4元方程式の数値解＞", "x = -2.0", "y = 3.0", "z = -1.0", "w = 4.0"}) +
                         kClosing);
}

// No solution: the heading stands alone and the calculation goes on.
TEST_F(Calculations, AnEquationWithoutSolutions) {
  MainForm f = oneEquation("exp(x)", "0", "x");
  f.EditBox5 = "";
  ASSERT_TRUE(run(Calculation1, f)) << failures.str();
  EXPECT_EQ(lines(), std::vector<std::string>({kSolution, "", "＜入力式＞", "exp(x) = 0", "",
                                               "＜方程式の解＞", "", "＜方程式の数値解＞"}) +
                         kClosing);
}

// The default form is the system the program is shown with: it must be solved
// in both phases. With the default substitution its real y-solutions are
// -0.722767608285349 and 4.80476827750326.
TEST_F(Calculations, TheDefaultSystemIsSolvedInBothPhases) {
  ASSERT_TRUE(run(Calculation1, MainForm::defaults())) << failures.str();
  const auto l = lines();
  const auto at = [&](const std::string& heading) {
    return std::find(l.begin(), l.end(), heading) - l.begin();
  };
  const auto symbolic = at("＜連立2元方程式の解＞"), numeric = at("＜連立2元方程式の数値解＞");
  ASSERT_LT(numeric, static_cast<long>(l.size())) << report.str();
  EXPECT_EQ(l[3], "1: a*sin(x) + b*y + log(c) = j");
  EXPECT_EQ(l[4], "2: g*sin(x) + h*y + r - exp(y) = k");
  EXPECT_GT(numeric - symbolic, 3) << "no symbolic solution:\n" << report.str();
  std::vector<double> ys;
  for (auto i = numeric + 2; i < static_cast<long>(l.size()); ++i)
    if (l[i].rfind("y", 0) == 0) ys.push_back(std::stod(l[i].substr(l[i].find(" = ") + 3)));
  for (double expected : {-0.722767608285349, 4.80476827750326})
    EXPECT_TRUE(std::any_of(ys.begin(), ys.end(), [&](double y) { return close(y, expected); }))
        << "y = " << expected << " is missing:\n"
        << report.str();
}

// The numeric phase where symbols keep no value: a short value is written
// with its numbers evaluated; a long one says which symbols are left.
struct SymbolsLeftCase {
  const char* name;
  const char* left;
  const char* substitution;
  std::vector<std::string> numeric;  // the lines after the numeric heading
};
void PrintTo(const SymbolsLeftCase& c, std::ostream* os) { *os << c.name; }

class SymbolsLeftInTheNumericPhase : public Calculations, public testing::WithParamInterface<SymbolsLeftCase> {};

TEST_P(SymbolsLeftInTheNumericPhase, AreNamedWhereTheValueWouldBeLong) {
  MainForm f = oneEquation(GetParam().left, "b", "x");
  f.EditBox5 = GetParam().substitution;
  ASSERT_TRUE(run(Calculation1, f)) << failures.str();
  const auto l = lines();
  const auto heading = std::find(l.begin(), l.end(), "＜方程式の数値解＞");
  ASSERT_NE(heading, l.end()) << report.str();
  EXPECT_EQ(std::vector<std::string>(heading + 1, l.end()), GetParam().numeric + kClosing);
}

const std::string kNoValue = "数値にできません（値のない記号: ";

INSTANTIATE_TEST_SUITE_P(
    Cases, SymbolsLeftInTheNumericPhase,
    testing::Values(
        SymbolsLeftCase{"short_quadratic_roots_are_written", "x**2+a*x", "",
                        {"x1 = 0.5*(sqrt(a**2.0 + 4.0*b) - a)", "x2 = -0.5*(a + sqrt(a**2.0 + 4.0*b))"}},
        SymbolsLeftCase{"one_symbol_left_short", "x**2+a*x", "b=2",
                        {"b=2のとき", "x1 = 0.5*(sqrt(a**2.0 + 8.0) - a)", "x2 = -0.5*(a + sqrt(a**2.0 + 8.0))"}},
        // The quartic's roots run to 650 characters each.
        SymbolsLeftCase{"quartic_roots_name_both_symbols", "x**4+a*x", "",
                        {"x1 = " + kNoValue + "a, b）", "x2 = " + kNoValue + "a, b）", "x3 = " + kNoValue + "a, b）",
                         "x4 = " + kNoValue + "a, b）"}},
        SymbolsLeftCase{"quartic_roots_name_the_symbol_left", "x**4+a*x", "a=1",
                        {"a=1のとき", "x1 = " + kNoValue + "b）", "x2 = " + kNoValue + "b）", "x3 = " + kNoValue + "b）",
                         "x4 = " + kNoValue + "b）"}}));

// The default system without a substitution: its values keep their
// symbols and LambertW branches, and stay as short as the exact ones (they
// once ran to 58,000 characters each).
TEST_F(Calculations, TheDefaultSystemWithoutASubstitutionKeepsItsValuesShort) {
  MainForm f = MainForm::defaults();
  f.EditBox5 = "";
  ASSERT_TRUE(run(Calculation1, f)) << failures.str();
  const auto l = lines();
  const auto heading = std::find(l.begin(), l.end(), "＜連立2元方程式の数値解＞");
  ASSERT_NE(heading, l.end()) << report.str();
  ASSERT_EQ(l.end() - heading, 1 + 8 + 3) << report.str();
  for (auto i = heading + 1; i != heading + 9; ++i) {
    EXPECT_LT(i->size(), 200u) << *i;
    EXPECT_NE(i->find("LambertW("), std::string::npos) << *i;
    EXPECT_EQ(i->find("-1.0)"), std::string::npos) << *i;
  }
}

// --- Where failing calculations stop ---------------------------------------------------------------

struct StopCase {
  const char* name;
  std::function<void(Session&)> calculation;
  std::vector<std::string> written;  // the report up to the failure
  const char* kind;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class FailingCalculations : public Calculations, public testing::WithParamInterface<StopCase> {};

TEST_P(FailingCalculations, StopWhereTheyFailAndNameTheKind) {
  EXPECT_FALSE(session.run(GetParam().calculation));
  EXPECT_EQ(lines(), GetParam().written);
  EXPECT_EQ(failures.str().rfind(std::string("Failure (") + GetParam().kind + ")", 0), 0u) << failures.str();
}

std::function<void(Session&)> solving(const MainForm& form) {
  return [form](Session& s) { Calculation1(s, form); };
}
std::function<void(Session&)> solvingDefaultsWith(void (*change)(MainForm&)) {
  MainForm form = MainForm::defaults();
  change(form);
  return solving(form);
}
template <class Form>
std::function<void(Session&)> tool(void (*calculation)(Session&, const Form&), ToolKind kind,
                                   void (*change)(ToolForm&)) {
  ToolForm form = ToolForm::defaults(kind);
  change(form);
  return [calculation, form](Session& s) { calculation(s, form); };
}

// The main form after "数式削除": everything but the declaration list emptied.
MainForm clearedForm() {
  MainForm f;
  f.EditBox3 = kDefaultDeclarations;
  return f;
}

const std::string kRow1 = "1: a*sin(x) + b*y + log(c) = j";
const std::string kRow2 = "2: g*sin(x) + h*y + r - exp(y) = k";

INSTANTIATE_TEST_SUITE_P(
    Stops, FailingCalculations,
    testing::Values(
        StopCase{"ClearedFormFailsOnTheFirstLeftSide", solving(clearedForm()), {kSolution}, "ReadError"},
        StopCase{"EmptyRightSideOfOneEquation",
                 solvingDefaultsWith([](MainForm& f) {
                   f.EditBox21 = "";
                   f.EditBox12 = "";
                 }),
                 {kSolution},
                 "ReadError"},
        StopCase{"ABlankSecondRowSelectsTwoEquations",
                 solvingDefaultsWith([](MainForm& f) { f.EditBox21 = " "; }),
                 {kSolution, "", "＜入力式＞", kRow1},
                 "ReadError"},
        StopCase{"EmptyRightSideOfTheThirdRow",
                 solvingDefaultsWith([](MainForm& f) { f.EditBox31 = "z"; }),
                 {kSolution, "", "＜入力式＞", kRow1, kRow2},
                 "ReadError"},
        StopCase{"UnknownNameInTheUnknowns",
                 solvingDefaultsWith([](MainForm& f) { f.EditBox4 = "x,n"; }),
                 {kSolution, "", "＜入力式＞", kRow1, kRow2, "", "＜連立2元方程式の解＞"},
                 "NameError"},
        // In a system the numeric heading and the when-line come before the substitution...
        StopCase{"MismatchedSubstitutionInASystem",
                 solvingDefaultsWith([](MainForm& f) {
                   f.EditBox11 = "x+y", f.EditBox12 = "4";
                   f.EditBox21 = "x-y", f.EditBox22 = "2";
                   f.EditBox5 = "a,b=1";
                 }),
                 {kSolution, "", "＜入力式＞", "1: x + y = 4", "2: x - y = 2", "", "＜連立2元方程式の解＞",
                  "{x: 3, y: 1}", "x = 3", "y = 1", "", "＜連立2元方程式の数値解＞", "a,b=1のとき"},
                 "SubstitutionError"},
        // ...for one equation they come after it.
        StopCase{"MismatchedSubstitutionInOneEquation",
                 solvingDefaultsWith([](MainForm& f) {
                   f.EditBox11 = "x", f.EditBox12 = "3", f.EditBox21 = "";
                   f.EditBox4 = "x", f.EditBox5 = "a,b=1";
                 }),
                 {kSolution, "", "＜入力式＞", "x = 3", "", "＜方程式の解＞", "x = 3"},
                 "SubstitutionError"},
        StopCase{"EmptySeriesRange",
                 tool(CalculationS, ToolKind::Series, [](ToolForm& f) { f.EditBox5 = ""; }),
                 {kSeries},
                 "ReadError"},
        StopCase{"UndeclaredNameInASeries",
                 tool(CalculationS, ToolKind::Series, [](ToolForm& f) { f.EditBox1 = "1/n**2"; }),
                 {kSeries},
                 "NameError"},
        StopCase{"EmptyDifferentiationVariable",
                 tool(Calculation, ToolKind::Differentiation, [](ToolForm& f) { f.EditBox4 = ""; }),
                 {kDifferential},
                 "ReadError"},
        StopCase{"DifferentiationByANumber",
                 tool(Calculation, ToolKind::Differentiation, [](ToolForm& f) { f.EditBox4 = "2"; }),
                 {kDifferential, "", "f(2) = (x + a)**2 - b*x - log(c*x)"},
                 "EngineError"},
        StopCase{"BlankIntegrationRange",
                 tool(Calculation_Inte, ToolKind::Integration, [](ToolForm& f) { f.EditBox5 = "  "; }),
                 {kIntegral, ""},
                 "ReadError"},
        StopCase{"IntegrationRangeWithOneBound",
                 tool(Calculation_Inte, ToolKind::Integration, [](ToolForm& f) { f.EditBox5 = "0"; }),
                 {kIntegral, ""},
                 "ReadError"}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// --- The run-wide symbol table ---------------------------------------------------------------------

TEST_F(Calculations, ANameDeclaredByOneCalculationIsKnownToTheNext) {
  ToolForm diff = ToolForm::defaults(ToolKind::Differentiation);
  diff.EditBox3 = "n";
  diff.EditBox1 = "x**n";
  // Nothing has declared x yet: the first calculation fails, but n stays declared.
  EXPECT_FALSE(run(Calculation, diff));
  take();
  diff.EditBox3 = "x";
  ASSERT_TRUE(run(Calculation, diff)) << failures.str();
  EXPECT_EQ(take()[2], "f(x) = x**n");
  // A later calculation in another window, whose list holds neither name.
  MainForm f = oneEquation("n*x", "1", "x");
  f.EditBox3 = "";
  f.EditBox5 = "n=4";
  ASSERT_TRUE(run(Calculation1, f)) << failures.str();
  EXPECT_EQ(take()[6], "x = 1/n");
}

void programHandler(int) {}

// Ctrl+C during a calculation ends that calculation only; outside one, the
// program's own handler is in place again.
TEST_F(Calculations, CtrlCInterruptsOneCalculation) {
  const auto before = std::signal(SIGINT, programHandler);
  EXPECT_FALSE(session.run([](Session& s) {
    std::raise(SIGINT);
    Calculation(s, ToolForm::defaults(ToolKind::Differentiation));
  }));
  EXPECT_EQ(lines(), std::vector<std::string>({kDifferential}));
  EXPECT_EQ(failures.str().rfind("Failure (Interrupted)", 0), 0u) << failures.str();
  take();
  EXPECT_TRUE(run(Calculation, ToolForm::defaults(ToolKind::Differentiation))) << failures.str();
  EXPECT_EQ(std::signal(SIGINT, before), &programHandler);
}

TEST_F(Calculations, TheSessionGoesOnAfterAFailure) {
  EXPECT_FALSE(run(CalculationS, ToolForm{"1/k**2", kDefaultDeclarations, "k", ""}));
  take();
  ASSERT_TRUE(run(CalculationS, ToolForm::defaults(ToolKind::Series))) << failures.str();
  EXPECT_EQ(take().back(), "");
  EXPECT_EQ(failures.str(), "");
}

}  // namespace
}  // namespace morvanta
