// SPDX-License-Identifier: GPL-3.0-or-later
// Indefinite integrals: every antiderivative written is differentiated back
// and compared with the integrand at random points; what cannot be found or
// does not check comes back as the unevaluated integral, and the user's
// Ctrl+C still stops the calculation.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <random>
#include <string>

#include "calc/engine/engine.hpp"
#include "calc/report/failure.hpp"
#include "calc/engine/integration/integral.hpp"
#include "calc/reading/reader.hpp"
#include "test_support.hpp"

namespace morvanta {
namespace {

using testing_support::numberAt;
using testing_support::read;

struct Case {
  const char* name;
  const char* integrand;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.integrand; }

// The written antiderivative of a text, as the window writes it.
std::string antiderivative(const std::string& integrand) {
  return ValueText(engine::integral(toExpr(read(integrand)), toExpr(read("x"))));
}

// Whether d/dx of the written antiderivative equals the integrand at four
// random points where the integrand is real, x and the constants between 0.3
// and 1.7.
::testing::AssertionResult differentiatesBack(const std::string& integrand, const std::string& F) {
  std::string dF = ValueText(engine::derivative(toExpr(read(F)), toExpr(read("x"))));
  // A derivative too long to be read back as a field is judged by the
  // program's own check of the written answer instead.
  if (dF.size() > kMaxTextLength) {
    if (engine::antiderivativeChecks(toExpr(read(F)), toExpr(read(integrand)), toExpr(read("x"))))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the check fails for F = " << F;
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.3, 1.7);
  int points = 0;
  for (int draw = 0; draw < 40 && points < 4; ++draw) {
    SubstitutionBindings at;
    for (const char* n : {"a", "b", "c", "d", "f", "g", "h", "m", "p", "q", "s", "u", "v", "w", "x"})
      at.emplace(n, EngineValue(u(rng)));
    auto want = numberAt(integrand, at);
    if (!want) continue;
    ++points;
    auto got = numberAt(dF, at);
    if (!got)
      return ::testing::AssertionFailure() << "F' has no real value where the integrand has: F' = " << dF;
    if (std::fabs(*want - *got) > 1e-7 * std::max(std::fabs(*want), 1e-9))
      return ::testing::AssertionFailure()
             << "F' = " << *got << ", integrand " << *want << " (F = " << F << ")";
  }
  if (points < 4) return ::testing::AssertionFailure() << "the integrand is real at too few points";
  return ::testing::AssertionSuccess();
}

class Antiderivative : public ::testing::TestWithParam<Case> {};

TEST_P(Antiderivative, DifferentiatesBackToTheIntegrand) {
  const Case& c = GetParam();
  std::string F = antiderivative(c.integrand);
  ASSERT_EQ(F.find("integrate("), std::string::npos) << F;
  EXPECT_TRUE(differentiatesBack(c.integrand, F));
}

INSTANTIATE_TEST_SUITE_P(
    Integrals, Antiderivative,
    ::testing::Values(
        Case{"polynomial", "3*x**2 - 2*x + 5"},
        Case{"rational_with_constants", "(u + v*x)/(x**3*(a + b*x)**2)"},
        Case{"exponential_times_polynomial", "x**2*exp(a*x)"},
        Case{"trigonometric_product", "sin(a*x)*cos(b*x)"},
        // 3/2 reads as the float 1.5; the engine's answer for x**1.5 forms
        // was wrong until floats with small denominators became fractions.
        Case{"fractional_power_read_as_float", "(4*x**2 - 24*x + 27)**(-3/2)"},
        Case{"fractional_power_with_constants", "(a + b*x**2)**(5/2)*(u + v*x)/x**2"},
        // The engine alone returns these divided by a once too often.
        Case{"lambert_w_cubed_over_x", "LambertW(a*x)**3/x"},
        Case{"x_over_lambert_w_plus_one", "x/(LambertW(a*x) + 1)"},
        // By parts, the logarithm or inverse function kept as written.
        Case{"arctangent_times_cubic", "(a + b*atan(c*x))*(d + u*x)**3"},
        Case{"logarithm_of_a_power", "(a + b*log(c*(d + u*x)**3))*sqrt(f + g*x)"},
        Case{"erfc_times_x", "x*erfc(b*x)"},
        // A constant base: u**(c*x) as exp(c*x*log(u)) with log(u) kept whole.
        Case{"constant_base_power", "u**(c*(a + b*x))*x**2"},
        // sqrt of a perfect square: sqrt(Q**2)/Q is constant on each interval.
        Case{"square_root_of_a_square", "(a + b*x)/((d + u*x)**3*sqrt(a**2 + 2*a*b*x + b**2*x**2))"},
        Case{"power_of_a_monomial", "(w*x)**m*(a + b*x**2)"},
        Case{"power_of_a_square_of_cosh", "(a*cosh(x)**2)**(7/2)"},
        // The engine finds no time to split a + b*y + c*y**2 with y = x**2;
        // split with a stand-in for sqrt(b**2 - 4*a*c), it integrates.
        Case{"quartic_denominator_with_constants", "x**4/(a + b*x**2 + c*x**4)"},
        Case{"quadratic_in_x4_with_constants", "1/(x**5*(a + b*x**4 + c*x**8))"},
        // acosh(z) reads as log(z + sqrt(z*z - 1)), undefined to the engine's
        // numbers for z < 1 until written with complex logarithms.
        // A function of h times h': t = erf(b*x), t = log(c*x**3).
        Case{"gaussian_over_erf_squared", "exp(-b**2*x**2 + c)/erf(b*x)**2"},
        Case{"tangent_of_a_logarithm", "tan(a + b*log(c*x**3))**3/x"},
        // Odd in the sine: t = cos(f*x + u).
        Case{"sine_power_over_tangent_square", "sin(f*x + u)**5/(a + b*tan(f*x + u)**2)"},
        // The derivative of the logarithm taken apart over the power.
        Case{"logarithm_of_a_quotient_power", "(u + v*log(w*((a + b*x)/(c + d*x))**3))/(a*g + b*g*x)**3"},
        // t**4 = (1 + a*x)/(1 - a*x): exp(3*atanh(a*x)/2) reads as
        // exp(3*log((a*x + 1)/(1 - a*x))/4).
        Case{"exponential_of_inverse_hyperbolic_tangent", "exp(3*atanh(a*x)/2)/x**5"},
        Case{"two_linear_radicals", "(2 - x)**(3/2)/((3*x + 2)**4*(5*x + 3)**(3/2))"},
        // y = c + d*x, then term by term.
        Case{"symbolic_power_of_a_linear_base", "(a + b*x)**2*(c + d*x)**m"},
        // asinh(a*x) arrives as log(a*x + sqrt((a*x)**2 + 1)): t = asinh(a*x)
        // all the same, and its derivative 1/sqrt(...) for the parts.
        Case{"square_of_inverse_hyperbolic_sine", "x*asinh(a*x)**2"},
        // y = (a + b*x)/(c + d*x): the logarithm becomes log(w*y**2).
        Case{"square_of_logarithm_of_a_linear_fraction",
             "(u + v*log(w*(a + b*x)**2/(c + d*x)**2))**2/(a*g + b*g*x)**5"},
        // By parts on x**(-k): exp(-b**2*x**2)/x**2 has erf in its integral.
        Case{"erfc_over_cube", "erfc(b*x)/x**3"},
        Case{"gaussian_over_square", "exp(-b**2*x**2)/x**2"},
        // sqrt(b*cos(L)) is a constant times sqrt(cos(L)): the roots combine.
        Case{"roots_of_cosine_with_a_constant", "sqrt(b*cos(c + d*x))*(u + v*cos(c + d*x))*sqrt(cos(c + d*x))"},
        // t = x**m, t = x**(m/4), t = (c + d*x)**(-2).
        Case{"symbolic_power_substitution", "1/(x*(a + b/x**m))"},
        // t = x**4 for a power of x under the root, nothing else of x left over.
        Case{"constant_base_to_a_power_of_a_linear", "u**(a + b/(c + d*x)**2)/(c + d*x)**7"},
        // exp(g)*S with S one term of R/g': v*log(d*x)**(n + 1) here.
        Case{"exponential_times_derivative_of_a_product",
             "u**(c*(a + b*x))*(b*c*v*x*log(u)*log(d*x) + m*v + v)*log(d*x)**m/x"},
        // By parts on the linear factor: x*H minus the integral of H.
        Case{"linear_times_derivative_of_a_power", "x*u**(c + d*x)/(a + b*u**(c + d*x))**3"},
        Case{"linear_over_one_plus_secant", "(c + d*x)/(a*sec(f*x + u) + a)"},
        // t = 2**x, with 4**x = t**2.
        // (a + a*sin(L))*(c - c*sin(L)) = a*c*cos(L)**2 and 1 - 1/cosh(x)**2 =
        // tanh(x)**2: the roots go, up to constant factors.
        Case{"conjugate_roots_of_sine",
             "(u + v*sin(f*x + s) + w*sin(f*x + s)**2)/(sqrt(a*sin(f*x + s) + a)*(c - c*sin(f*x + s))**(3/2))"},
        Case{"root_of_a_square_of_tanh", "(1 - 1/cosh(x)**2)**(3/2)"},
        // t = W(a/x), then s = sqrt(t), then the negative powers of s times
        // exp(-4*s**2) by parts down to erf.
        Case{"lambert_w_under_a_root", "x**3/sqrt(LambertW(a/x))"},
        // t = log(a*x**m): x = (exp(t)/a)**(1/m) and its powers as one exponential.
        // t = tan(L) for sin(L)**(1/2)*cos(L)**(-5/2), constants of the roots out first.
        Case{"roots_of_sine_over_cosine", "sqrt(c*sin(a + b*x))/(d*cos(a + b*x))**(5/2)"},
        // Neither term is elementary, the sum is: x*G minus the integral of G,
        // G = 2*sinh(x)*cosh(x)**(5/2)/5 - ... from the reduction formula.
        Case{"sum_of_roots_of_cosh_times_x", "3*x*sqrt(cosh(x))/5 + x/cosh(x)**(7/2)"},
        Case{"sum_of_roots_of_sine", "3*sqrt(sin(a + b*x))/5 + 1/sin(a + b*x)**(7/2)"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The engine finds nothing in time, or only something that does not check:
// the integral comes back unevaluated, written as a call.
class Unevaluated : public ::testing::TestWithParam<Case> {};

TEST_P(Unevaluated, ComesBackAsTheIntegral) {
  const Case& c = GetParam();
  // The budget counts the work of this thread, its processor time, which a
  // busy machine does not stretch.
  auto processorSeconds = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  };
  double start = processorSeconds();
  std::string F = antiderivative(c.integrand);
  double seconds = processorSeconds() - start;
  EXPECT_EQ(F.rfind("integrate(", 0), 0u) << F;
  EXPECT_NE(F.find(", x)"), std::string::npos) << F;
  // The budget is under a second of work, the checks of what was found on
  // top of it.
  EXPECT_LT(seconds, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Integrals, Unevaluated,
                         ::testing::Values(
                             // No elementary antiderivative.
                             Case{"sine_over_logarithm", "sin(x)/log(x)"},
                             // Elliptic: every form is tried until the budget runs out.
                             Case{"elliptic_takes_the_whole_budget", "sqrt(a + b*sin(x))"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// The engine's own answers for these do not differentiate back to the
// integrand: what comes back is either unevaluated or an answer that does.
class NeverWrong : public ::testing::TestWithParam<Case> {};

TEST_P(NeverWrong, UnevaluatedOrChecked) {
  const Case& c = GetParam();
  std::string F = antiderivative(c.integrand);
  if (F.rfind("integrate(", 0) != 0) {
    EXPECT_TRUE(differentiatesBack(c.integrand, F));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Integrals, NeverWrong,
    ::testing::Values(Case{"sixth_degree_denominator", "x**6*(1 - x**3)/(x**6 - x**3 + 1)"},
                      Case{"linear_over_secant", "(c + d*x)/(a*sec(f*x + u) + a)"},
                      Case{"power_over_square_root_power", "x**6/((d + u*x)*(d**2 - u**2*x**2)**(5/2))"},
                      // t = x**2 would leave sqrt(2*t - sqrt(t) + 3): not taken.
                      Case{"square_root_of_a_quadratic_over_a_quadratic",
                           "1/(sqrt(2*x**2 - x + 3)*(5*x**2 + 3*x + 2))"},
                      // The forms found for these hold where the symbols are
                      // real only ((x**4)**(3/2) taken as x**6, acosh(z) as
                      // log(z + sqrt(z**2 - 1))): not written.
                      Case{"inverse_hyperbolic_cosine", "acosh(a*x)/x**4"},
                      Case{"power_of_x_under_a_root", "x/(a + b/x**4)**(3/2)"},
                      Case{"quarter_symbolic_powers",
                           "x**(m/4 - 1)*(-a*h + c*f*x**(m/4) + c*g*x**(3*m/4) + c*h*x**m)/(a + c*x**m)**(3/2)"},
                      Case{"powers_of_two_and_four", "2**x/sqrt(a + b/4**x)"},
                      Case{"power_of_a_logarithm_of_a_power", "1/(x**3*log(a*x**m)**(5/2))"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(IntegralInterruption, CtrlCIsNotTakenForTheTimeBudget) {
  {
    engine::InterruptScope scope;
    std::raise(SIGINT);  // as if pressed just before the engine started
    EXPECT_THROW(antiderivative("(u + v*log(w*(a + b*x)**2/(c + d*x)**2))**2/(a*g + b*g*x)**5"), Interrupted);
    // The interruption holds until the calculation ends: whatever the
    // calculation tries next is interrupted too.
    EXPECT_THROW(antiderivative("2*x"), Interrupted);
  }
  // The next calculation runs normally.
  engine::InterruptScope scope;
  EXPECT_EQ(antiderivative("2*x"), "x**2");
}

// The grade of the suite: an answer against a known antiderivative, by the
// values of the two alone. A difference that is constant only on regions
// (a branch of the logarithm, of atan) is constant; one that is wrong only
// at negative or complex points, or by a small term, differs; one we have
// no values for is undecided, never constant.
TEST(ConstantDifference, AnswerAgainstAKnownAntiderivative) {
  using V = engine::DifferenceVerdict;
  const struct {
    const char* answer;
    const char* known;
    V verdict;
  } cases[] = {
      {"x**3/3 + a*x", "x**3/3 + a*x + 5*a", V::Constant},
      {"log(x)", "log(-x)", V::Constant},
      {"log(a + b*x)/b", "log(-a - b*x)/b + a", V::Constant},
      {"atan(x)", "-atan(1/x)", V::Constant},
      {"sqrt(x**2)", "x", V::Differs},
      {"2*sqrt(a)*sqrt(x)", "2*x*sqrt(a/x)", V::Differs},
      {"x + x**2/10**5", "x", V::Differs},
      {"erf(10**4*x)", "erf(10**4*x) + 1", V::Undecided},
  };
  const Expr x = toExpr(read("x"));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " against " + c.known);
    EXPECT_EQ(engine::constantDifferenceVerdict(toExpr(read(c.answer)), toExpr(read(c.known)), x, 31071998),
              c.verdict);
  }
}

}  // namespace
}  // namespace morvanta
