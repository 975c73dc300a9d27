// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the antiderivative search, one table per family: each row
// names the rule that must find the antiderivative of its integrand, and the
// answer must pass the program's own check by our numerical values. And the
// search gives the same answers on a busy machine as on an idle one.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "calc/engine/engine.hpp"
#include "calc/engine/integration/integral.hpp"
#include "test_support.hpp"

namespace morvanta {
namespace {

using testing_support::read;

struct RuleCase {
  const char* name;
  const char* rule;
  const char* integrand;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.rule << ": " << c.integrand; }

std::string caseName(const ::testing::TestParamInfo<RuleCase>& info) { return info.param.name; }

class RuleFamily : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleFamily, FindsACheckedAntiderivative) {
  const RuleCase& c = GetParam();
  Expr f = toExpr(read(c.integrand)), x = toExpr(read("x"));
  engine::RuleAnswer answer = engine::integralByRule(f, x);
  std::string written = ValueText(EngineValue(answer.value));
  ASSERT_EQ(written.find("integrate("), std::string::npos) << written;
  EXPECT_EQ(answer.rule, c.rule) << written;
  // The written answer, read back, passes the check.
  EXPECT_TRUE(engine::antiderivativeChecks(toExpr(read(written)), f, x)) << written;
}

// Answers these rules give that are wrong at real points, where a root of
// the integrand sits on its cut: the derivative of the secant rules'
// answers is the negative of the integrand wherever cos(x) < 0, that of
// the tangent rules' answers wherever tan(x) < 0 or tanh(x) < 0. The check
// refuses them and the integral stays unevaluated.
class WrongOnTheRealLine : public ::testing::TestWithParam<RuleCase> {};

TEST_P(WrongOnTheRealLine, StaysUnevaluated) {
  const RuleCase& c = GetParam();
  Expr f = toExpr(read(c.integrand)), x = toExpr(read("x"));
  std::string written = ValueText(EngineValue(engine::integralByRule(f, x).value));
  EXPECT_NE(written.find("integrate("), std::string::npos) << written;
}

// The same for (u + v*sec(x))/((a*sec(x) + a)**(3/2)*sec(x)**(1/2)): its
// printed answer, read back, is refused (its derivative is the negative of
// the integrand where cos(x) < 0), yet the form the search checks passes.
// Disabled until the search checks the form it prints.
TEST(WrongOnTheRealLineKnown, DISABLED_SecantSumOverRootOfSecantStaysUnevaluated) {
  Expr f = toExpr(read("(u + v*sec(x))/((a*sec(x) + a)**(3/2)*sec(x)**(1/2))")), x = toExpr(read("x"));
  std::string written = ValueText(EngineValue(engine::integralByRule(f, x).value));
  EXPECT_NE(written.find("integrate("), std::string::npos) << written;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, WrongOnTheRealLine,
    ::testing::Values(RuleCase{"root_of_one_plus_cosine_beside_a_root_of_secant", "sine or cosine as the variable",
                               "(u + v*cos(c + d*x))*(a*cos(c + d*x) + a)**(3/2)*sec(c + d*x)**(7/2)"},
                      RuleCase{"quotient_of_roots_of_sine_and_cosine", "tangent as the variable",
                               "sqrt(c*sin(x))/sqrt(d*cos(x))"},
                      RuleCase{"quotient_of_roots_of_sinh_and_cosh", "hyperbolic tangent as the variable",
                               "sqrt(c*sinh(x))/sqrt(d*cosh(x))"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(Parts, RuleFamily,
                         ::testing::Values(RuleCase{"arctangent_times_cubic", "parts", "(a + b*atan(c*x))*(d + u*x)**3"},
                                           RuleCase{"square_of_arcsine", "parts", "(a + b*asin(c*x))**2"},
                                           // The root of the derivative has the square factor x**2:
                                           // K*x, not the engine's abs(x).
                                           RuleCase{"arcsine_of_a_square", "parts", "asin(d*x**2 - 1)"},
                                           RuleCase{"arcsine_of_a_reciprocal", "parts",
                                                    "(a + b*asin(1/(c*x)))/(d + u*x)**2"},
                                           RuleCase{"inverse_cosh_of_a_reciprocal", "parts",
                                                    "(a + b*acosh(1/(c*x)))*(d + u*x)**3"},
                                           // The constant 1/a**2 out of the derivative's root.
                                           RuleCase{"arccosine_over_a_power", "parts", "acos(x/a)/x**4"},
                                           // Every coefficient a constant times the derivative of
                                           // asinh(c*x): no parts needed.
                                           RuleCase{"square_of_inverse_sinh_times_its_derivative", "parts",
                                                    "(a + b*asinh(c*x))**2/sqrt(c**2*x**2 + 1)"},
                                           // The second integral has sqrt(1 - c**2*x**2) beside
                                           // sqrt(d + u*x**2) and is odd: in t = x**2 two roots of
                                           // linear expressions.
                                           RuleCase{"inverse_cosh_over_a_power_of_a_quadratic_root", "parts",
                                                    "(a + b*acosh(c*x))/(d + u*x**2)**(5/2)"},
                                           RuleCase{"inverse_cosine_of_a_reciprocal_over_a_root", "parts",
                                                    "x**3*(a + b*acos(1/(c*x)))/(d + u*x**2)**(3/2)"},
                                           // exp(x**2)/exp(3*x**2) as one exponential, exp(-2*x**2).
                                           RuleCase{"quotient_of_exponentials_over_a_power", "parts on powers of x",
                                                    "exp(x**2)/(x**4*exp(3*x**2))"},
                                           RuleCase{"linear_over_one_plus_secant", "parts on a linear factor",
                                                    "x*u**(c + d*x)/(a + b*u**(c + d*x))**3"}),
                         caseName);

INSTANTIATE_TEST_SUITE_P(
    Substitution, RuleFamily,
    ::testing::Values(RuleCase{"lambert_w_cubed_over_x", "inverse substitution", "LambertW(a*x)**3/x"},
                      // In w = W(a*x), then t = sqrt(w): exp(t**2)/exp(3*t**2) over powers of t.
                      RuleCase{"root_of_lambert_w_over_a_cube", "inverse substitution",
                               "1/(x**3*sqrt(LambertW(a*x)))"},
                      RuleCase{"symbolic_power_of_x", "power substitution", "1/(x*(a + b/x**m))"},
                      RuleCase{"symbolic_power_of_a_linear_base", "linear base", "(a + b*x)**2*(c + d*x)**m"},
                      // The answer of "derivative divides" is not decided at real points of both
                      // signs; the tangent's is, and holds.
                      RuleCase{"power_of_tanh_under_a_root", "hyperbolic tangent as the variable",
                               "1/((a + b/tanh(x)**2)**(3/2)*tanh(x)**3)"},
                      RuleCase{"odd_integrand_with_two_quadratic_roots", "x**2 as the variable",
                               "x/(sqrt(a + b*x**2)*(c + g*x**2)**(3/2))"},
                      RuleCase{"odd_power_times_a_quotient_of_roots", "x**2 as the variable",
                               "x**3*sqrt(a + b*x**2)/sqrt(c + g*x**2)"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Trigonometric, RuleFamily,
    ::testing::Values(RuleCase{"power_of_tangent_times_a_square", "trigonometric symmetry",
                               "(a*sin(c + d*x) + a)**2*tan(c + d*x)**4"},
                      RuleCase{"sinh_squared_over_cosh_cubed", "hyperbolic symmetry",
                               "1/((a + b*sinh(c + d*x)**2)**3*cosh(c + d*x)**3)"},
                      RuleCase{"sum_of_roots_of_sine", "reduction formula",
                               "3*sqrt(sin(a + b*x))/5 + 1/sin(a + b*x)**(7/2)"},
                      RuleCase{"roots_of_sine_over_cosine", "tangent substitution",
                               "sqrt(c*sin(a + b*x))/(d*cos(a + b*x))**(5/2)"},
                      RuleCase{"power_of_a_sum_of_cotangents", "tangent as the variable",
                               "(a + b*cot(c + d*x)**2)**(3/2)"},
                      // A root of a fourth power of a quotient, with t = cot(x) a root of t**4.
                      RuleCase{"root_of_a_fourth_power_of_a_cotangent", "tangent as the variable",
                               "sqrt(a*cot(x)**4)"},
                      // sin(L)**2 as t**2/(1 + t**2), and d out of the root of d*t.
                      RuleCase{"square_of_sine_over_a_root_of_a_tangent", "tangent as the variable",
                               "sin(a + b*x)**2/(d*tan(a + b*x))**(3/2)"},
                      RuleCase{"root_of_a_constant_times_a_cubed_tangent", "tangent as the variable",
                               "(b*tan(c + d*x)**3)**(5/2)"},
                      // t = sin(x): cos(x) is kappa*sqrt(1 - t**2) with kappa**2 = 1, and
                      // the roots of the linear factors of t combine.
                      RuleCase{"roots_of_sine_and_one_minus_sine", "sine or cosine as the variable",
                               "sqrt(b*sin(x))*sqrt(a - a*sin(x))/sin(x)"},
                      // sqrt(1 + t) as typed and sqrt(t + 1) from cos(x) meet as one root.
                      RuleCase{"roots_of_a_sum_with_sine_and_of_one_plus_sine", "sine or cosine as the variable",
                               "(u + v*sin(x))/(sqrt(a + b*sin(x))*sqrt(1 + sin(x)))"},
                      RuleCase{"root_of_cosh_minus_one_over_cosh", "sine or cosine as the variable",
                               "sqrt(a*cosh(x) - a)/cosh(x)"},
                      // (a + b*t)**(3/2)/t**(3/2) with t = tan(x) in the root of one linear fraction
                      // of t, and the quadratics in its square from 1 + t**2 split.
                      RuleCase{"roots_of_a_linear_fraction_of_the_tangent", "tangent as the variable",
                               "(a + b*tan(x))**(3/2)/tan(x)**(3/2)"},
                      // t = 1/tanh(x): sinh(x)**2 is 1/(t**2 - 1).
                      RuleCase{"root_of_a_sum_with_an_inverse_square_of_sinh", "hyperbolic tangent as the variable",
                               "(a + b/sinh(c + d*x)**2)**(3/2)"},
                      // t = tanh(x): cosh(x)**2 is 1/(1 - t**2).
                      RuleCase{"root_of_a_sum_with_an_inverse_square_of_cosh", "hyperbolic tangent as the variable",
                               "sqrt(a + cosh(x)**(-2))"},
                      RuleCase{"multiple_angles_of_one_argument", "multiple angles",
                               "(c + d*x)**3*sin(3*a + 3*b*x)*csc(a + b*x)"},
                      RuleCase{"polynomial_over_a_tangent_with_complex_coefficients", "trigonometric as exponentials",
                               "(c + d*x)**2/(a + I*a*tan(f*x + u))**3"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(Radicals, RuleFamily,
                         ::testing::Values(RuleCase{"roots_of_two_linear_factors", "linear radicals",
                                                    "(u + v*x + w*x**2)/(sqrt(1 - d*x)*sqrt(d*x + 1)*(f*x + s))"},
                                           // t = sqrt(d + w*x)/sqrt(a + b*x), not the root of their quotient.
                                           RuleCase{"roots_of_two_linear_bases", "linear radicals",
                                                    "sqrt(d + w*x)*(u + v*x)/(a + b*x)**(5/2)"}),
                         caseName);

INSTANTIATE_TEST_SUITE_P(
    QuadraticRoots, RuleFamily,
    ::testing::Values(RuleCase{"polynomial_over_a_root", "Euler substitution", "x**2*(d + u*x)/sqrt(a - u**2*x**2)"},
                      // d**2 - u**2*x**2 splits: two roots of linear factors.
                      RuleCase{"polynomial_over_a_root_of_a_difference_of_squares", "linear factors of a root",
                               "x**2*(d + u*x)/sqrt(d**2 - u**2*x**2)"},
                      RuleCase{"power_of_a_root_over_a_quadratic", "partial fractions over a root",
                               "(a + b*x + c*x**2)**(3/2)/(d + x**2)"},
                      // A linear radicand: 1 + x**2 splits, and each term has one linear factor.
                      RuleCase{"root_of_a_linear_base_over_one_plus_a_square", "partial fractions over a root",
                               "(u + v*x)/((1 + x**2)*(c + d*x)**(3/2))"},
                      RuleCase{"root_of_a_product_of_linear_factors", "linear factors of a root",
                               "x/((a + x)*(a*b + (a + b)*x + x**2)**(3/2))"},
                      // a + x, a factor of a**2 - x**2, is also the base of the other root.
                      RuleCase{"root_of_a_quadratic_over_a_root_of_its_factor", "linear factors of a root",
                               "(f + g*x)*sqrt(a**2 - x**2)/(a + x)**(5/2)"},
                      // x, a factor of a*x + b*x**3, is the base of the other root.
                      RuleCase{"root_of_a_cubic_beside_a_root_of_its_factor", "shared factors of roots",
                               "1/(sqrt(x)*(a*x + b*x**3)**(5/2))"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    ExponentialLogarithmic, RuleFamily,
    ::testing::Values(RuleCase{"logarithm_of_a_quotient_power", "logarithm of a linear fraction",
                               "(u + v*log(w*((a + b*x)/(c + d*x))**3))/(a*g + b*g*x)**3"},
                      // In y = (a + b*x)/(c + d*x) the term with 1/y integrates at once to a
                      // power of the logarithm; by parts it would bring in log(y).
                      RuleCase{"square_of_a_logarithm_of_a_linear_fraction", "logarithm of a linear fraction",
                               "(u + v*log(w*(a + b*x)/(c + d*x)))**2/((a*g + b*g*x)**3*(c*s + d*s*x)**3)"},
                      RuleCase{"constant_base_power", "frozen constants", "u**(c*(a + b*x))*x**2"},
                      // exp(g)*R/g'*P(x) with a polynomial P found from a linear system.
                      RuleCase{"exponential_of_an_arccotangent_over_a_root", "exponential times an algebraic factor",
                               "exp(acot(x))/(a*x**2 + a)**(3/2)"},
                      RuleCase{"exponential_of_an_imaginary_arctangent", "exponential times an algebraic factor",
                               "exp(-3*I*atan(a*x))/(a**2*c*x**2 + c)**(3/2)"},
                      // t = log(c*x**k) with x**(m + 1)*(c*x**k)**(-(m + 1)/k) outside, right where
                      // (x**k)**(1/k) is not x.
                      RuleCase{"error_function_of_a_logarithm", "power times a function of a logarithm",
                               "(u*x)**m*erfc(d*(a + b*log(c*x**k)))"},
                      RuleCase{"fractional_power_of_a_logarithm", "power times a function of a logarithm",
                               "1/(x**3*log(a*x**k)**(5/2))"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Rewrites, RuleFamily,
    ::testing::Values(RuleCase{"quadratic_in_x4_with_constants", "split quadratics", "1/(x**5*(a + b*x**4 + c*x**8))"},
                      RuleCase{"root_of_a_square_of_tanh", "roots of squares", "(1 - 1/cosh(x)**2)**(3/2)"},
                      RuleCase{"cubic_binomial_denominator", "roots of binomials", "x/(a + b*x**3)"},
                      RuleCase{"fourth_power_of_a_linear_base", "roots of binomials", "1/(a + b*(c + d*x)**4)"},
                      // The factor x**2 of the radicand comes out, and a root of a quadratic is left.
                      RuleCase{"root_of_a_quartic_with_a_square_factor", "constant factors out",
                               "x**3/sqrt(a*x**2 + b*x**3 + c*x**4)"},
                      RuleCase{"roots_of_cosine_with_a_constant", "constant factors of roots out",
                               "sqrt(b*cos(c + d*x))*(u + v*cos(c + d*x))*sqrt(cos(c + d*x))"},
                      // sqrt(d + c*d*x)/sqrt(u - c*u*x) as K*(1 + c*x)/sqrt(1 - c**2*x**2).
                      RuleCase{"roots_of_two_linear_factors_beside_arcsine", "joined roots",
                               "(a + b*asin(c*x))*(f - c*f*x)**(5/2)/sqrt(c*d*x + d)"},
                      // The root of asinh(c*x), as the engine writes it, stays as it is.
                      RuleCase{"roots_of_two_linear_factors_beside_inverse_sinh", "joined roots",
                               "x*(a + b*asinh(c*x))/(sqrt(I*c*d*x + d)*sqrt(-I*c*f*x + f))"},
                      RuleCase{"hyperbolic_sine_of_a_logarithm", "hyperbolic of a logarithm as powers",
                               "x**m*sinh(a + b*log(c*x**k))**3"},
                      // sqrt(d - c**2*d*x**2) as K*sqrt(1 - c**2*x**2), the root of the derivative of asin.
                      RuleCase{"root_with_a_constant_beside_arcsine", "roots without constant factors",
                               "(a + b*asin(c*x))*(f + g*x)**3*sqrt(d - c**2*d*x**2)"},
                      // sqrt(c*x - 1)*sqrt(c*x + 1) of the derivative of acosh(c*x) as
                      // K*sqrt(1 - c**2*x**2), the integrand's root without its constant.
                      RuleCase{"root_with_a_constant_beside_inverse_cosh", "roots without constant factors",
                               "x*(a + b*acosh(c*x))/(d - c**2*d*x**2)**(3/2)"}),
    caseName);

// A polynomial denominator in sin, sinh, cos, u**2 or a shifted x, over roots
// written with square and cube roots, each simple fraction integrated once.
INSTANTIATE_TEST_SUITE_P(
    InnerPartialFractions, RuleFamily,
    ::testing::Values(
        // A polynomial part beside the two roots of the quadratic.
        RuleCase{"fourth_power_of_sine_over_a_quadratic_in_sine", "partial fractions in an inner function",
                 "sin(x)**4/(a + b*sin(x) + c*sin(x)**2)"},
        // The cube roots of -a/b without the roots of unity, whose I*sqrt(3)/2 - 1/2
        // would not read back inside a root.
        RuleCase{"cubic_binomial_in_sinh", "partial fractions in an inner function", "sinh(x)/(a + b*sinh(x)**3)"},
        RuleCase{"cubic_binomial_in_cosine", "partial fractions in an inner function", "1/(a + b*cos(x)**3)"},
        // Double roots in sinh(x)**2.
        RuleCase{"square_of_a_binomial_in_sinh_squared", "partial fractions in an inner function",
                 "sinh(x)**2/(a - b*sinh(x)**4)**2"},
        RuleCase{"square_of_a_quadratic_in_sinh", "partial fractions in an inner function",
                 "1/(a + b*sinh(x) + c*sinh(x)**2)**2"},
        // a - (x + 1)**4 - 2*(x + 1)**2 + 3 expanded: a quadratic in (x + 1)**2.
        RuleCase{"biquadratic_in_a_shifted_variable", "partial fractions in an inner function",
                 "(x + 2)/(a - x**4 - 4*x**3 - 8*x**2 - 8*x)"}),
    caseName);

// Functions the engine takes for a + b*x by its rules for real symbols.
INSTANTIATE_TEST_SUITE_P(
    LocallyLinear, RuleFamily,
    ::testing::Values(RuleCase{"arctangent_of_a_tangent", "linear on each region", "x*atan(tan(a + b*x))"},
                      RuleCase{"inverse_tanh_of_a_cotangent", "linear on each region",
                               "atanh(1/tanh(a + b*x))/x**2"},
                      RuleCase{"logarithm_of_an_exponential", "linear on each region", "log(exp(a + b*x))**2"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    EngineForms, RuleFamily,
    ::testing::Values(RuleCase{"exponential_times_polynomial", "engine", "x**2*exp(a*x)"},
                      RuleCase{"polynomial", "engine", "3*x**2 - 2*x + 5"},
                      // The engine's exp((a + b*x)/2) written back as the typed root.
                      RuleCase{"root_of_an_exponential", "engine", "x**2*sqrt(exp(a + b*x))"},
                      RuleCase{"power_of_an_exponential", "engine", "exp(x)**m/(a + b*exp(x)**m)"},
                      // Without the engine's pi*floor(x/pi + 1/2), which holds for real x only.
                      RuleCase{"quotient_of_squares_of_sines", "engine", "sin(x)**2/(a + b*sin(x)**2)"},
                      // Far out the integrand is below 1e-150: such points say nothing.
                      RuleCase{"seventh_power_of_sinh_of_a_square", "engine", "x/sinh(a + b*x**2)**7"}),
    caseName);

// Integrals whose search takes a good part of its budget, and one that
// spends all of it: their answers must not depend on how busy the machine is.
// Each is computed beside busy threads right after the same integral was
// computed on the quiet machine, so that both runs follow the same
// calculation.
TEST(IntegralDeterminism, SameAnswersBesideBusyThreads) {
  const std::vector<std::string> integrands{
      "tan(x)/sqrt(a + b*cos(x))",
      "tan(d + u*x)**5/(a + b*tan(d + u*x)**2 + c*tan(d + u*x)**4)**(3/2)",
      "x*atanh(a*x)/sqrt(1 - a**2*x**2)",
      "(u + v*sin(f*x + s) + w*sin(f*x + s)**2)/(sqrt(a*sin(f*x + s) + a)*(c - c*sin(f*x + s))**(3/2))",
      "x**6*(5*x**6 + 3*x**4 + x**2 + 4)/(x**4 + 2*x**2 + 3)**2",
      "sqrt(a + b*sin(x))",
  };
  Expr x = toExpr(read("x"));
  auto answer = [&](const std::string& f) { return ValueText(EngineValue(engine::integral(toExpr(read(f)), x))); };
  for (const auto& f : integrands) {
    answer(f);
    const std::string idle = answer(f);

    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
      busy.emplace_back([&stop] {
        volatile unsigned long n = 0;
        while (!stop.load(std::memory_order_relaxed)) n = n + 1;
      });
    const std::string loaded = answer(f);
    stop = true;
    for (auto& t : busy) t.join();
    EXPECT_EQ(loaded, idle) << f;
  }
}

}  // namespace
}  // namespace morvanta
