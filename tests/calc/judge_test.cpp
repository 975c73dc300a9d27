// SPDX-License-Identifier: GPL-3.0-or-later
// The judge seen from inside: values of each family of functions at complex
// points and on branch cuts against values known independently (closed
// forms, identities, tabulated values), derivatives carried by the tape,
// and the verdicts of the antiderivative check.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calc/engine/giac.hpp"
#include "calc/engine/judge/judge.hpp"
#include "test_support.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;
using testing_support::read;
using Z = std::complex<double>;

gen expr(const std::string& text) { return G(read(text).expr()); }

const double kPi = 3.14159265358979323846;
const double kSqrtPi = 1.77245385090551602730;
const double kEulerGamma = 0.57721566490153286061;

struct ValueCase {
  const char* text;  // a function of x
  Z at;
  Z want;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.text << " at " << c.at; }

class Values : public testing::TestWithParam<ValueCase> {};

TEST_P(Values, MatchKnownValues) {
  const ValueCase& c = GetParam();
  const CompiledExpression e(expr(c.text), {expr("x")});
  ASSERT_TRUE(e.evaluable()) << c.text;
  auto v = valueAt(e, {Complex(c.at.real(), c.at.imag())});
  ASSERT_TRUE(v.has_value()) << c.text;
  const Z got(double(v->mid.real()), double(v->mid.imag()));
  EXPECT_LE(std::abs(got - c.want), 1e-14 * std::max(1.0, std::abs(c.want))) << c.text << " gave " << got;
}

// Roots, powers and logarithms: on their cuts an exactly real argument takes
// the principal value (arguments in (-pi, pi]).
INSTANTIATE_TEST_SUITE_P(
    Elementary, Values,
    testing::Values(ValueCase{"sqrt(x)", -4, Z(0, 2)}, ValueCase{"log(x)", -1, Z(0, kPi)},
                    ValueCase{"x**(1/3)", -8, Z(1, std::sqrt(3.0))},
                    ValueCase{"x**(5/2)", -1, Z(0, 1)},  // exp(5/2*log(-1)) = exp(5*pi*i/2)
                    ValueCase{"x**x", Z(0, 1), Z(std::exp(-kPi / 2), 0)},
                    ValueCase{"exp(x)", Z(0, kPi / 3), Z(0.5, std::sqrt(3.0) / 2)},
                    ValueCase{"sin(x)", Z(1, 1), Z(std::sin(1) * std::cosh(1), std::cos(1) * std::sinh(1))},
                    ValueCase{"tan(x)", Z(0, 1), Z(0, std::tanh(1))},
                    ValueCase{"cot(x)", Z(0, 1), Z(0, -1 / std::tanh(1))},
                    ValueCase{"sec(x)", Z(0, 1), Z(1 / std::cosh(1), 0)},
                    ValueCase{"cosh(x)", Z(0, kPi), Z(-1, 0)},
                    ValueCase{"tanh(x)", Z(0, kPi / 4), Z(0, 1)}));

// The inverse functions beyond their branch points, by their logarithmic
// forms: asin(x) = -i*log(i*x + sqrt(1 - x**2)), acosh(x) =
// log(x + sqrt(x + 1)*sqrt(x - 1)), and atanh(x) = log((1 + x)/(1 - x))/2
// on the real line (not odd there: i*pi/2 on both sides).
INSTANTIATE_TEST_SUITE_P(
    InverseOnCuts, Values,
    testing::Values(ValueCase{"asin(x)", 2, Z(kPi / 2, -std::log(2 + std::sqrt(3.0)))},
                    ValueCase{"asin(x)", -2, Z(-kPi / 2, std::log(2 + std::sqrt(3.0)))},
                    ValueCase{"acos(x)", 2, Z(0, std::log(2 + std::sqrt(3.0)))},
                    ValueCase{"acosh(x)", 0.5, Z(0, kPi / 3)},
                    ValueCase{"acosh(x)", -2, Z(std::log(2 + std::sqrt(3.0)), kPi)},
                    ValueCase{"atanh(x)", 2, Z(std::log(3.0) / 2, kPi / 2)},
                    ValueCase{"atanh(x)", -2, Z(-std::log(3.0) / 2, kPi / 2)},
                    ValueCase{"atan(x)", Z(1, 1), Z(1.0172219678978514, 0.40235947810852510)},
                    ValueCase{"asinh(x)", Z(0, 2), Z(std::log(2 + std::sqrt(3.0)), kPi / 2)}));

// Special functions: tabulated values, and identities such as
// erf(i*y) = i*erfi(y), Ci(-x) = Ci(x) + i*pi, W(x)*exp(W(x)) = x.
INSTANTIATE_TEST_SUITE_P(
    Special, Values,
    testing::Values(ValueCase{"erf(x)", Z(0, 1), Z(0, 1.6504257587975429)},
                    ValueCase{"erfc(x)", -1, Z(1.8427007929497149, 0)},
                    ValueCase{"erf(x)", 10, Z(1, 0)},
                    ValueCase{"Ei(x)", 1, Z(1.8951178163559368, 0)},
                    ValueCase{"Si(x)", 1, Z(0.94608307036718301, 0)},
                    ValueCase{"Ci(x)", 1, Z(0.33740392290096813, 0)},
                    ValueCase{"Ci(x)", -1, Z(0.33740392290096813, kPi)},
                    ValueCase{"Si(x)", -1000, Z(-1.5702331219687713, 0)},
                    ValueCase{"gamma(x)", 0.5, Z(kSqrtPi, 0)}, ValueCase{"gamma(x)", -0.5, Z(-2 * kSqrtPi, 0)},
                    ValueCase{"gamma(x)", Z(0, 1), Z(-0.15494982830181069, -0.49801566811835604)},
                    ValueCase{"factorial(x)", 5, Z(120, 0)},
                    ValueCase{"zeta(x)", 2, Z(kPi * kPi / 6, 0)}, ValueCase{"zeta(x)", -1, Z(-1.0 / 12, 0)},
                    ValueCase{"polygamma(0, x)", 1, Z(-kEulerGamma, 0)}, ValueCase{"polygamma(1, x)", 1, Z(kPi * kPi / 6, 0)},
                    ValueCase{"LambertW(x)", 1, Z(0.56714329040978387, 0)},
                    ValueCase{"LambertW(x*exp(1))", 1, Z(1, 0)},
                    ValueCase{"LambertW(x*exp(x))", 0.5, Z(0.5, 0)}));

struct DerivativeCase {
  const char* F;
  const char* f;  // F' in x
  Z at;
};

void PrintTo(const DerivativeCase& c, std::ostream* os) { *os << c.F << " at " << c.at; }

class Derivatives : public testing::TestWithParam<DerivativeCase> {};

// The tape's derivative against the derivative written out, at points on
// and off the cuts: they agree, and the derivative of another function
// (the written one plus 1/1000) is told apart from it.
TEST_P(Derivatives, AgreeWithTheDerivativeWrittenOut) {
  const DerivativeCase& c = GetParam();
  const std::vector<gen> vars{expr("x")};
  const CompiledExpression F(expr(c.F), vars), f(expr(c.f), vars),
      wrong(expr(std::string("(") + c.f + ") + 1/1000"), vars);
  const std::vector<Complex> at{Complex(c.at.real(), c.at.imag())};
  EXPECT_EQ(compareDerivative(F, f, at, Complex(1)), Agreement::Agree);
  EXPECT_EQ(compareDerivative(F, f, at, Complex(0, 1)), Agreement::Agree);
  EXPECT_EQ(compareDerivative(F, wrong, at, Complex(1)), Agreement::Differ);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Derivatives,
    testing::Values(DerivativeCase{"sqrt(x)", "1/(2*sqrt(x))", -2}, DerivativeCase{"log(x)", "1/x", Z(-1, 0.5)},
                    DerivativeCase{"x**(3/2)", "3*sqrt(x)/2", -3}, DerivativeCase{"x**x", "x**x*(log(x) + 1)", Z(0.5, 1)},
                    DerivativeCase{"asin(x)", "1/sqrt(1 - x**2)", 2}, DerivativeCase{"acosh(x)", "1/(sqrt(x - 1)*sqrt(x + 1))", -3},
                    DerivativeCase{"atanh(x)", "1/(1 - x**2)", 3}, DerivativeCase{"acot(x)", "-1/(1 + x**2)", Z(0.3, -0.2)},
                    DerivativeCase{"tan(x)*sec(x)", "sec(x)**3 + tan(x)**2*sec(x)", Z(0.4, 0.3)},
                    DerivativeCase{"erf(x)", "2*exp(-x**2)/sqrt(pi)", Z(1, 2)}, DerivativeCase{"Ei(x)", "exp(x)/x", -2},
                    DerivativeCase{"Ci(x)", "cos(x)/x", -2}, DerivativeCase{"Si(x)", "sin(x)/x", Z(3, 1)},
                    DerivativeCase{"gamma(x)", "gamma(x)*polygamma(0, x)", Z(0.5, 1)}, DerivativeCase{"polygamma(0, x)", "polygamma(1, x)", Z(2, 1)},
                    DerivativeCase{"LambertW(x)", "LambertW(x)/(x*(1 + LambertW(x)))", Z(2, 1)}));

// An expression with a node the judge does not evaluate is undecided at
// every point, never guessed.
TEST(Judge, UnknownNodesAreNotEvaluable) {
  const std::vector<gen> vars{expr("x")};
  EXPECT_FALSE(CompiledExpression(expr("x + y"), vars).evaluable());
  EXPECT_FALSE(CompiledExpression(expr("exp(x) + oo"), vars).evaluable());
  const CompiledExpression a(expr("x + y"), vars), b(expr("x"), vars);
  EXPECT_EQ(compareValues(a, b, {Complex(1)}), Agreement::Undecided);
}

// The engine's own atanh node (the reader writes atanh as a logarithm) takes
// the reader's value: log((1 + x)/(1 - x))/2, i*pi/2 on both sides of 1.
TEST(Judge, AtanhNodeAsRead) {
  const gen x = expr("x");
  const CompiledExpression e(giac::symbolic(giac::at_atanh, x), {x});
  for (double at : {2.0, -2.0}) {
    auto v = valueAt(e, {Complex(at)});
    ASSERT_TRUE(v.has_value());
    EXPECT_NEAR(double(v->mid.real()), std::copysign(std::log(3.0) / 2, at), 1e-15);
    EXPECT_NEAR(double(v->mid.imag()), kPi / 2, 1e-15);
  }
}

// A value whose balls at every precision straddle the tolerance is
// undecided: at a pole, and where two nearly equal values differ by less
// than the digits the precision gives.
TEST(Judge, OpenPointsAreUndecided) {
  const std::vector<gen> vars{expr("x")};
  const CompiledExpression pole(expr("1/(x - 1)"), vars), one(gen(1), vars);
  EXPECT_EQ(compareValues(pole, one, {Complex(1)}), Agreement::Undecided);
  const CompiledExpression near(expr("1 + exp(-x)"), vars);
  EXPECT_EQ(compareValues(near, one, {Complex(1000)}), Agreement::Agree);  // within 1e-9
  EXPECT_EQ(compareValues(near, one, {Complex(2)}), Agreement::Differ);
}

// F = -x plus terms the judge decides only where x is real and negative:
// floor(x) - floor(x) (no value at complex points) and 0/(x - Abs(x))
// (no value at positive points). Every point but the negative reals is
// undecided; there F' = -1 differs from f = 1, which refuses F.
TEST(Checks, ADifferenceAtRealPointsRefusesWhereAllElseIsUndecided) {
  const gen x = expr("x");
  const gen floorX = giac::symbolic(giac::at_floor, x);
  const gen absX = giac::symbolic(giac::at_abs, x);
  const gen blind = giac::symbolic(
      giac::at_prod, gen(giac::makevecteur(gen(0), giac::symbolic(giac::at_inv, giac::symbolic(
                                                  giac::at_plus, gen(giac::makevecteur(
                                                                     x, giac::symbolic(giac::at_neg, absX))))))));
  const gen F = giac::symbolic(
      giac::at_plus,
      gen(giac::makevecteur(giac::symbolic(giac::at_neg, x), floorX, giac::symbolic(giac::at_neg, floorX), blind)));
  EXPECT_EQ(antiderivativeVerdict(F, gen(1), x), CheckVerdict::Differs);
  EXPECT_FALSE(checkedAntiderivative(F, gen(1), x).has_value());
}

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The integral suite's trig-6: this answer's derivative is the negative of
// the integrand at every real point (a root of sin(c + d*x) - 1 on its cut
// there), while it agrees at complex points. The real points refuse it;
// the suite's own antiderivative holds.
TEST(Checks, RefusesTrig6WrongOnTheRealLine) {
  const gen f = expr("cos(c + d*x)**7/(a*sin(c + d*x) + a)**(5/2)");
  const gen x = expr("x");
  std::string text = fileText(MORVANTA_JUDGE_DATA "/trig6_wrong_answer.txt");
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const gen wrong = expr(text);
  EXPECT_EQ(antiderivativeVerdict(wrong, f, x), CheckVerdict::Differs);
  const gen right = expr(
      "16*(a*sin(c + d*x) + a)**(3/2)/(3*a**4*d) - 24*(a*sin(c + d*x) + a)**(5/2)/(5*a**5*d) + "
      "12*(a*sin(c + d*x) + a)**(7/2)/(7*a**6*d) - 2*(a*sin(c + d*x) + a)**(9/2)/(9*a**7*d)");
  EXPECT_EQ(antiderivativeVerdict(right, f, x), CheckVerdict::Holds);
}

// Answers right for positive values only are refused by the real points of
// either sign: x**2/2 for sqrt(x**2), and b**(3/2)*x for
// (b*sec(u))**(3/2)/sec(u)**(3/2), which is b**(3/2) only where cos(u) > 0
// (for positive b). Principal powers and logarithms hold on their cuts.
TEST(Checks, RealPointsOfBothSigns) {
  const gen x = expr("x");
  EXPECT_EQ(antiderivativeVerdict(expr("x**2/2"), expr("sqrt(x**2)"), x), CheckVerdict::Differs);
  EXPECT_EQ(antiderivativeVerdict(expr("log(x)"), expr("1/x"), x), CheckVerdict::Holds);
  EXPECT_EQ(antiderivativeVerdict(expr("b**(3/2)*x"), expr("(b*sec(c + d*x))**(3/2)/sec(c + d*x)**(3/2)"), x),
            CheckVerdict::Differs);
  EXPECT_EQ(antiderivativeVerdict(expr("2*x**(3/2)/3"), expr("sqrt(x)"), x), CheckVerdict::Holds);
}

}  // namespace
}  // namespace morvanta::engine::detail
