// SPDX-License-Identifier: GPL-3.0-or-later
// The functions of the notation family by family: each reads with its usual
// arguments and prints back as typed, the printed form reads back to the
// same tree, its derivative is the closed form where there is one, and its
// values in complex balls agree with values known independently (closed
// forms, identities, tabulated values) at complex points and on the cuts,
// its partial derivatives with difference quotients of those values.

#include <gtest/gtest.h>

#include <acb.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "calc/engine/giac.hpp"
#include "calc/engine/judge/ball_functions.hpp"
#include "calc/engine/own_functions.hpp"
#include "test_support.hpp"

namespace morvanta {
namespace {

using testing_support::read;
using testing_support::readText;
using Complex = std::complex<double>;

// Pi to double precision. Many expected values below are built from it in ordinary double
// arithmetic, so they carry a few rounding errors of their own, which the tolerance in the value
// test has to leave room for.
const double kPi = std::acos(-1.0);
const Complex kI{0, 1};

// --- reading and printing back ---------------------------------------------

struct TextCase {
  const char* text;
  // Compared character by character with ValueText of the read input, so spacing, the order of
  // terms and the placing of signs all count.
  const char* printed;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to name the parameter in
// failure messages, so it has to stay in the same namespace as the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.text; }

class FunctionTexts : public testing::TestWithParam<TextCase> {};

// Two independent checks on each row: the printed text is the expected one, and reading that text
// again loses nothing. The second takes one of two routes, by number or by tree, depending on
// whether the input has a numeric value.
TEST_P(FunctionTexts, PrintBackAndReadToTheSameTree) {
  const EngineValue typed = read(GetParam().text);
  const std::string printed = ValueText(typed);
  EXPECT_EQ(printed, GetParam().printed);
  // A number reads back as the same number (the reader takes 25/12 as a
  // float); anything else as the same tree.
  if (const auto value = testing_support::numberAt(GetParam().text, {})) {
    // The numeric route evaluates both texts and compares the numbers. For harmonic(4) the printed
    // text is 25/12, which reads as a float, so a comparison of trees would fail although the
    // value is right.
    const auto back = testing_support::numberAt(printed, {});
    ASSERT_TRUE(back) << printed;
    EXPECT_TRUE(testing_support::close(*back, *value, 1e-13)) << *back;
    // Ends the test for numbers, so that the tree comparison below is reached only by inputs
    // without a numeric value.
    return;
  }
  const EngineValue again = read(printed);
  // Both values must hold expressions before expr() is called on them below, hence a fatal
  // assertion rather than an expectation.
  ASSERT_TRUE(typed.isExpr() && again.isExpr()) << printed;
  // G gives access to the giac object behind each expression, so this is giac's own equality on
  // the two trees and not a second comparison of texts.
  EXPECT_TRUE(engine::detail::G(typed.expr()) == engine::detail::G(again.expr())) << ValueText(again);
}

// Most rows print as typed; the others pin down a rewriting or an evaluation. besselj(-3, x)
// becomes -besselj(3, x) because an odd integer order changes the sign, and legendre(2, 3) is (3*9
// - 1)/2 = 13. Mod takes the sign of the divisor: -7 = 3*(-3) + 2 gives 2, and 7 = (-3)*(-3) - 2
// gives -2. cbrt(-8) stays as typed while real_root(-8, 3) becomes -2, since the principal cube
// root of -8 is complex.
INSTANTIATE_TEST_SUITE_P(
    Families, FunctionTexts,
    testing::Values(
        // Hyperbolic and trigonometric reciprocals and inverses stay as typed.
        TextCase{"atanh(x)", "atanh(x)"}, TextCase{"asinh(x)", "asinh(x)"}, TextCase{"acosh(x)", "acosh(x)"},
        TextCase{"coth(x) + sech(x)*csch(x)", "coth(x) + sech(x)*csch(x)"},
        TextCase{"acoth(x) - asech(x)", "acoth(x) - asech(x)"}, TextCase{"acsch(2*x)", "acsch(2*x)"},
        TextCase{"asec(x)/acsc(x)", "asec(x)/acsc(x)"}, TextCase{"atan2(y, x)", "atan2(y, x)"},
        TextCase{"sinc(x)", "sinc(x)"}, TextCase{"Heaviside(x - 1)", "Heaviside(x - 1)"},
        TextCase{"DiracDelta(x)", "DiracDelta(x)"},
        // Gamma family.
        TextCase{"beta(a, b)", "beta(a, b)"}, TextCase{"digamma(x) + trigamma(x)", "digamma(x) + trigamma(x)"},
        TextCase{"loggamma(z)", "loggamma(z)"}, TextCase{"lowergamma(s, x)", "lowergamma(s, x)"},
        TextCase{"uppergamma(s, x)", "uppergamma(s, x)"}, TextCase{"rf(x, k)*ff(x, k)", "rf(x, k)*ff(x, k)"},
        // Error functions and integrals.
        TextCase{"erfi(x) + erf2(x, y)", "erfi(x) + erf2(x, y)"}, TextCase{"erfinv(x)", "erfinv(x)"},
        TextCase{"erfcinv(x)", "erfcinv(x)"}, TextCase{"fresnels(x) - fresnelc(x)", "fresnels(x) - fresnelc(x)"},
        TextCase{"li(x) - Li(x)", "li(x) - Li(x)"}, TextCase{"Shi(x)*Chi(x)", "Shi(x)*Chi(x)"},
        TextCase{"expint(s, x) + E1(x)", "expint(s, x) + E1(x)"},
        // Polylogarithms.
        TextCase{"polylog(2, -x)", "polylog(2, -x)"}, TextCase{"lerchphi(z, s, a)", "lerchphi(z, s, a)"},
        TextCase{"dirichlet_eta(s)", "dirichlet_eta(s)"},
        // Bessel, Hankel and Airy.
        TextCase{"besselj(v, x)", "besselj(v, x)"}, TextCase{"bessely(2, x)", "bessely(2, x)"},
        TextCase{"besseli(0, x) + besselk(0, x)", "besseli(0, x) + besselk(0, x)"},
        TextCase{"hankel1(v, z) - hankel2(v, z)", "hankel1(v, z) - hankel2(v, z)"},
        TextCase{"besselj(-3, x)", "-besselj(3, x)"}, TextCase{"besselk(-v, x)", "besselk(-v, x)"},
        TextCase{"airyai(x) + airybi(x)", "airyai(x) + airybi(x)"},
        TextCase{"airyaiprime(x)*airybiprime(x)", "airyaiprime(x)*airybiprime(x)"},
        // Elliptic integrals.
        TextCase{"elliptic_k(m) - elliptic_e(m)", "elliptic_k(m) - elliptic_e(m)"},
        TextCase{"elliptic_e(x, m)", "elliptic_e(x, m)"}, TextCase{"elliptic_f(x, m)", "elliptic_f(x, m)"},
        TextCase{"elliptic_pi(a, m) + elliptic_pi(a, x, m)", "elliptic_pi(a, m) + elliptic_pi(a, x, m)"},
        TextCase{"elliptic_k(0)", "pi/2"},
        // Hypergeometric functions, with tuples of parameters.
        TextCase{"hyper((a, b), (c,), z)", "hyper((a, b), (c,), z)"}, TextCase{"hyper(a, b, z)", "hyper((a,), (b,), z)"},
        // Orthogonal polynomials.
        TextCase{"legendre(k, x)", "legendre(k, x)"}, TextCase{"assoc_legendre(k, m, x)", "assoc_legendre(k, m, x)"},
        TextCase{"chebyshevt(k, x) + chebyshevu(k, x)", "chebyshevt(k, x) + chebyshevu(k, x)"},
        TextCase{"hermite(3, x)", "hermite(3, x)"}, TextCase{"hermite(3, 2)", "40"},
        TextCase{"laguerre(k, x)", "laguerre(k, x)"}, TextCase{"jacobi(k, a, b, x)", "jacobi(k, a, b, x)"},
        TextCase{"gegenbauer(k, a, x)", "gegenbauer(k, a, x)"}, TextCase{"legendre(2, 3)", "13"}, TextCase{"laguerre(2, 1)", "-1/2"},
        // Combinatorial numbers.
        TextCase{"fibonacci(k) + lucas(k)", "fibonacci(k) + lucas(k)"}, TextCase{"fibonacci(-10)", "-55"},
        TextCase{"lucas(10)", "123"}, TextCase{"harmonic(k)", "harmonic(k)"}, TextCase{"harmonic(4)", "25/12"},
        TextCase{"harmonic(3, 2)", "49/36"}, TextCase{"bernoulli(4)", "-1/30"}, TextCase{"bernoulli(1)", "-1/2"},
        TextCase{"euler(4)", "5"}, TextCase{"euler(k)", "euler(k)"}, TextCase{"catalan(5)", "42"},
        TextCase{"factorial2(7)", "105"}, TextCase{"subfactorial(4)", "9"},
        // Numbers, remainders and roots.
        TextCase{"gcd(12, 18) + lcm(4, 6)", "18"}, TextCase{"gcd(a, b)", "gcd(a, b)"},
        TextCase{"Mod(-7, 3)", "2"}, TextCase{"Mod(7, -3)", "-2"}, TextCase{"Mod(x, 3)", "Mod(x, 3)"},
        TextCase{"frac(x)", "frac(x)"}, TextCase{"frac(-3)", "0"}, TextCase{"root(x, 4)", "root(x, 4)"},
        TextCase{"root(16, 4)", "2"}, TextCase{"cbrt(x)", "cbrt(x)"}, TextCase{"cbrt(-8)", "cbrt(-8)"},
        TextCase{"real_root(-8, 3)", "-2"}, TextCase{"real_root(x, 3)", "real_root(x, 3)"},
        TextCase{"KroneckerDelta(k, k + 1)", "0"}, TextCase{"KroneckerDelta(a, b)", "KroneckerDelta(a, b)"},
        TextCase{"Heaviside(0)", "1/2"}, TextCase{"Heaviside(-2)", "0"}, TextCase{"sinc(0)", "1"}));

// --- derivatives ----------------------------------------------------------------

struct DerivativeCase {
  const char* text;
  // The exact printed form: an equal expression arranged differently fails the test.
  const char* derivative;  // in x
};
void PrintTo(const DerivativeCase& c, std::ostream* os) { *os << c.text; }

class FunctionDerivatives : public testing::TestWithParam<DerivativeCase> {};

TEST_P(FunctionDerivatives, AreTheClosedForms) {
  // Differentiates with respect to x whatever other symbols occur, so y, s, m, k, a, b and c in
  // the rows are constants.
  const Expr d = engine::derivative(read(GetParam().text).expr(), engine::symbol("x"));
  EXPECT_EQ(engine::print(d), GetParam().derivative);
}

// The form matters as well as the value. 1/(x**2*sqrt(1 - 1/x**2)) for asec is also right for x <
// -1: at x = -2 it gives about 0.289, positive as it must be for an increasing function, where
// 1/(x*sqrt(x**2 - 1)) would be negative. In the rows with a fixed order the factor is already
// multiplied out, as in 2*3 = 6 for hermite(3, x).
INSTANTIATE_TEST_SUITE_P(
    Families, FunctionDerivatives,
    testing::Values(
        DerivativeCase{"atanh(x)", "1/(1 - x**2)"}, DerivativeCase{"asinh(x)", "1/sqrt(x**2 + 1)"},
        DerivativeCase{"acoth(x)", "1/(1 - x**2)"},
        DerivativeCase{"asec(x)", "1/(x**2*sqrt(1 - 1/x**2))"},
        DerivativeCase{"atan2(y, x)", "-y/(y**2 + x**2)"},
        DerivativeCase{"Heaviside(x)", "DiracDelta(x)"},
        DerivativeCase{"loggamma(x)", "digamma(x)"}, DerivativeCase{"digamma(x)", "trigamma(x)"},
        DerivativeCase{"lowergamma(s, x)", "x**(s - 1)*exp(-x)"},
        DerivativeCase{"uppergamma(s, x)", "-x**(s - 1)*exp(-x)"},
        DerivativeCase{"erfi(x)", "2*exp(x**2)/sqrt(pi)"},
        DerivativeCase{"fresnels(x)", "sin(pi*x**2/2)"},
        DerivativeCase{"li(x)", "1/log(x)"}, DerivativeCase{"Shi(x)", "sinh(x)/x"},
        DerivativeCase{"E1(x)", "-exp(-x)/x"}, DerivativeCase{"expint(s, x)", "-expint(s - 1, x)"},
        DerivativeCase{"polylog(2, x)", "polylog(1, x)/x"},
        DerivativeCase{"besselj(0, x)", "-besselj(1, x)"},
        DerivativeCase{"besseli(0, x)", "besseli(1, x)"}, DerivativeCase{"besselk(0, x)", "-besselk(1, x)"},
        DerivativeCase{"airyai(x)", "airyaiprime(x)"}, DerivativeCase{"airyaiprime(x)", "x*airyai(x)"},
        DerivativeCase{"hermite(3, x)", "6*hermite(2, x)"},
        DerivativeCase{"chebyshevt(k, x)", "k*chebyshevu(k - 1, x)"},
        DerivativeCase{"elliptic_f(x, m)", "1/sqrt(1 - m*sin(x)**2)"},
        DerivativeCase{"cbrt(x)", "cbrt(x)/(3*x)"},
        DerivativeCase{"hyper((a, b), (c,), x)", "a*b*hyper((a + 1, b + 1), (c + 1,), x)/c"},
        // No closed form in the order: the derivative stays unevaluated.
        DerivativeCase{"besselj(x, 2)", "diff(besselj(x, 2), x)"},
        DerivativeCase{"fibonacci(x)", "diff(fibonacci(x), x)"}));

// --- answers in the families -------------------------------------------------------

struct AnswerCase {
  const char* integrand;
  // One particular antiderivative, printed without a constant of integration.
  const char* antiderivative;  // in x
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.integrand; }

class AnswersInTheFamilies : public testing::TestWithParam<AnswerCase> {};

// Checks that the integral is expressed through the named functions of the family, by comparing
// the printed answer.
TEST_P(AnswersInTheFamilies, UseTheirFunctions) {
  const Expr f = engine::integral(read(GetParam().integrand).expr(), engine::symbol("x"));
  EXPECT_EQ(engine::print(f), GetParam().antiderivative);
}

// Each answer can be checked by differentiating. For erfi(2*x)*sqrt(pi)/4 the derivative of
// erfi(2*x) is 4*exp(4*x**2)/sqrt(pi), and the factor sqrt(pi)/4 leaves exp(4*x**2). For -E1(3*x)
// the minus sign cancels the one in the derivative of E1.
INSTANTIATE_TEST_SUITE_P(Families, AnswersInTheFamilies,
                         testing::Values(AnswerCase{"exp(4*x**2)", "erfi(2*x)*sqrt(pi)/4"},
                                         AnswerCase{"sinh(2*x)/x", "Shi(2*x)"},
                                         AnswerCase{"cosh(3*x)/x", "Chi(3*x)"},
                                         AnswerCase{"exp(-3*x)/x", "-E1(3*x)"}));

// The engine's definite integration answers undef for functions it does not
// know: that is no value, and the integral stays unevaluated, not nan.
TEST(AnswersInTheFamilies, DefiniteIntegralsWithoutAValueStayUnevaluated) {
  // The overload with two bounds asks for the definite integral from 0 to 1; the expected text is
  // the call itself, with its bounds kept.
  const Expr r = engine::integral(read("erfi(x)").expr(), engine::symbol("x"), engine::integer(0), engine::integer(1));
  EXPECT_EQ(engine::print(r), "integrate(erfi(x), x, 0, 1)");
}

// A plain TEST may share its name with the fixture above because the parameterised tests run under
// the prefixed suite name Families/AnswersInTheFamilies.
TEST(AnswersInTheFamilies, HarmonicNumbersSumTheirTerms) {
  // The sum starts at k = 0 with the term 1/1, so it has m + 1 terms and the index of the harmonic
  // number is shifted. For m = 2 it is 1 + 1/2 + 1/3, which is harmonic(3).
  const Expr s = engine::sum(read("1/(k + 1)").expr(), engine::symbol("k"), engine::integer(0), engine::symbol("m"));
  EXPECT_EQ(engine::print(s), "harmonic(m + 1)");
}

// --- values in complex balls ------------------------------------------------------

const giac::unary_function_ptr* opOf(const std::string& name, std::size_t arity) {
  // The project's own functions are looked up first, by name and number of arguments, because
  // names such as elliptic_e, elliptic_pi and harmonic are used here with different numbers of
  // arguments. The names below are giac built-ins and are matched by name alone.
  if (auto op = engine::detail::ownFunction(name, arity)) return op;
  if (name == "coth") return giac::at_coth;
  if (name == "sech") return giac::at_sech;
  if (name == "csch") return giac::at_csch;
  if (name == "acoth") return giac::at_acoth;
  if (name == "asec") return giac::at_asec;
  if (name == "acsc") return giac::at_acsc;
  // An unknown name yields null, which entry() reports as a test failure.
  return nullptr;
}

// Owns an Arb vector of complex balls holding the arguments of one call. The destructor frees it
// on each way out of a test body, including the early return of a failed ASSERT.
struct Balls {
  acb_ptr v;
  // Kept because _acb_vec_clear has to be given the same length as the initialisation.
  std::size_t n;
  // Members are initialised in the order of their declaration, v before n, so the length for v is
  // taken from values and not from n, which has no value yet at that point.
  Balls(const std::vector<Complex>& values) : v(_acb_vec_init(static_cast<slong>(values.size()))), n(values.size()) {
    // The conversion from double is exact, so the balls start with radius zero. Arb has no signed
    // zero: for an argument on a branch cut, the side is decided by the function's convention and
    // not by the sign of a zero imaginary part.
    for (std::size_t i = 0; i < n; ++i) acb_set_d_d(v + i, values[i].real(), values[i].imag());
  }
  ~Balls() { _acb_vec_clear(v, static_cast<slong>(n)); }
};

// Takes the midpoint of the ball, rounded to the nearest double in each part. The radius is
// dropped, so comparisons made with the result concern the midpoint only.
Complex toComplex(const acb_t z) {
  return {arf_get_d(arb_midref(acb_realref(z)), ARF_RND_NEAR), arf_get_d(arb_midref(acb_imagref(z)), ARF_RND_NEAR)};
}

// Finds the table entry for a function by way of its giac operator. It uses EXPECT because the
// ASSERT macros return without a value and so cannot stand in a function that returns one; callers
// stop the test themselves by asserting on the pointer they need.
const engine::detail::BallFunction& entry(const std::string& name, std::size_t arity) {
  const giac::unary_function_ptr* op = opOf(name, arity);
  EXPECT_NE(op, nullptr) << name;
  // The lookup dereferences the operator, so it is skipped when the name was not found.
  const engine::detail::BallFunction* f = op ? engine::detail::ballFunction(*op) : nullptr;
  EXPECT_NE(f, nullptr) << name;
  // A stand-by entry with null function pointers, returned after a failed lookup. It is static
  // because the function returns a reference, which must outlive the call.
  static const engine::detail::BallFunction none{nullptr, 0, nullptr, nullptr};
  return f ? *f : none;
}

struct ValueCase {
  const char* name;
  // Real arguments are written as plain numbers and become complex numbers with imaginary part
  // zero.
  std::vector<Complex> args;
  Complex expected;
};
void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << c.name << "(";
  for (std::size_t i = 0; i < c.args.size(); ++i) *os << (i ? ", " : "") << c.args[i];
  *os << ")";
}

class BallValues : public testing::TestWithParam<ValueCase> {};

// Evaluates the table's function at 128 bits, far beyond double, so that the difference from the
// expected value is mainly the rounding of the expected value itself.
TEST_P(BallValues, AgreeWithIndependentValues) {
  const auto& c = GetParam();
  const auto& f = entry(c.name, c.args.size());
  ASSERT_TRUE(f.value);
  // The function receives a bare pointer with no length, so the number of arguments has to match
  // its arity before the call.
  ASSERT_EQ(static_cast<std::size_t>(f.arity), c.args.size());
  Balls a(c.args);
  acb_t out;
  acb_init(out);
  // The function reports by its return value whether it has a result, and out is read only after a
  // true.
  ASSERT_TRUE(f.value(out, a.v, 128));
  const Complex got = toComplex(out);
  acb_clear(out);
  // The tolerance is relative for values larger than 1 and absolute below. An expected 55 allows a
  // difference of 1.1e-12, and an expected 0 still allows 2e-14, where a purely relative bound
  // would allow nothing.
  EXPECT_LE(std::abs(got - c.expected), 2e-14 * std::max(1.0, std::abs(c.expected))) << got;
}

const Complex z0{1.5, 0.5};   // a complex point off every cut
const Complex z1{-0.7, 1.2};  // another, in the left half-plane

// Reciprocal functions are checked through the function they invert: asec(2) = acos(1/2) = pi/3
// and asech(0.5) = acosh(2). The arguments of atan2 are in the order y, x, so (1, -1) lies in the
// second quadrant and gives 3*pi/4. At 0, sinc takes its limit 1 and Heaviside the value 1/2.
INSTANTIATE_TEST_SUITE_P(
    Elementary, BallValues,
    testing::Values(
        ValueCase{"coth", {z0}, std::cosh(z0) / std::sinh(z0)}, ValueCase{"sech", {z1}, 1.0 / std::cosh(z1)},
        ValueCase{"csch", {z1}, 1.0 / std::sinh(z1)}, ValueCase{"acoth", {z0}, std::atanh(1.0 / z0)},
        ValueCase{"asec", {2.0}, kPi / 3}, ValueCase{"acsc", {2.0}, kPi / 6},
        ValueCase{"asech", {0.5}, std::acosh(2.0)}, ValueCase{"acsch", {z1}, std::asinh(1.0 / z1)},
        ValueCase{"atan2", {1.0, -1.0}, 3 * kPi / 4}, ValueCase{"atan2", {-1.0, -1.0}, -3 * kPi / 4},
        ValueCase{"atan2", {0.0, -2.0}, kPi},  // on the cut: the upper side, as arg(-2)
        ValueCase{"sinc", {z1}, std::sin(z1) / z1}, ValueCase{"sinc", {0.0}, 1.0},
        ValueCase{"Heaviside", {0.0}, 0.5}, ValueCase{"Heaviside", {-3.0}, 0.0},
        ValueCase{"Heaviside", {2.0}, 1.0}, ValueCase{"DiracDelta", {2.0}, 0.0}));

// Euler's constant, needed because digamma(1) is its negative.
const double kEulerGamma = 0.57721566490153286;

// Special arguments reduce these functions to elementary ones: loggamma(10) is log(9!) =
// log(362880), and the incomplete gamma functions with s = 1 are 1 - exp(-x) and exp(-x). rf and
// ff with 3 are products of three factors, going up and down from the first argument.
INSTANTIATE_TEST_SUITE_P(
    Gamma, BallValues,
    testing::Values(
        ValueCase{"beta", {2.5, 1.5}, std::tgamma(2.5) * std::tgamma(1.5) / std::tgamma(4.0)},
        ValueCase{"digamma", {1.0}, -kEulerGamma}, ValueCase{"trigamma", {1.0}, kPi * kPi / 6},
        ValueCase{"loggamma", {10.0}, std::log(362880.0)},
        // On the cut, the principal branch of log gamma, not log of gamma.
        ValueCase{"loggamma", {-2.5}, Complex{std::log(std::fabs(std::tgamma(-2.5))), -3 * kPi}},
        ValueCase{"lowergamma", {1.0, z1}, 1.0 - std::exp(-z1)}, ValueCase{"uppergamma", {1.0, z0}, std::exp(-z0)},
        ValueCase{"uppergamma", {0.5, 2.0}, std::sqrt(kPi) * std::erfc(std::sqrt(2.0))},
        ValueCase{"rf", {z1, 3.0}, z1 * (z1 + 1.0) * (z1 + 2.0)},
        ValueCase{"ff", {z1, 3.0}, z1 * (z1 - 1.0) * (z1 - 2.0)}));

// Several rows are tied together by identities: erfcinv(1.5) = erfinv(1 - 1.5), the negative of
// the erfinv row; Li is li shifted to vanish at 2; and expint(2, x) = exp(-x) - x*E1(x), taken at
// x = 1.
INSTANTIATE_TEST_SUITE_P(
    ErrorFunctionsAndIntegrals, BallValues,
    testing::Values(
        ValueCase{"erfi", {1.0}, 1.6504257587975429}, ValueCase{"erfinv", {0.5}, 0.47693627620446987},
        ValueCase{"erfcinv", {1.5}, -0.47693627620446987},
        ValueCase{"erf2", {0.5, 2.0}, std::erf(2.0) - std::erf(0.5)},
        ValueCase{"fresnels", {1.0}, 0.43825914739035477}, ValueCase{"fresnelc", {1.0}, 0.77989340037682283},
        ValueCase{"li", {2.0}, 1.0451637801174928}, ValueCase{"Li", {2.0}, 0.0},
        ValueCase{"Shi", {1.0}, 1.0572508753757285}, ValueCase{"Chi", {1.0}, 0.83786694098020824},
        ValueCase{"E1", {1.0}, 0.21938393439552027},
        ValueCase{"expint", {2.0, 1.0}, std::exp(-1.0) - 0.21938393439552027},
        // On the cut of E1: the upper side, E1(-1) = -Ei(1) - I*pi.
        ValueCase{"E1", {-1.0}, Complex{-1.8951178163559368, -kPi}}));

// lerchphi(z, 1, 1) is the series of z**n/(n + 1), which sums to -log(1 - z)/z. Its argument is
// z1/2 because z1 has modulus about 1.39, outside the unit disc where the series converges, while
// the half has about 0.69.
INSTANTIATE_TEST_SUITE_P(
    Polylogarithms, BallValues,
    testing::Values(
        ValueCase{"polylog", {2.0, 0.5}, kPi * kPi / 12 - std::log(2.0) * std::log(2.0) / 2},
        ValueCase{"polylog", {1.0, z1}, -std::log(1.0 - z1)}, ValueCase{"polylog", {2.0, -1.0}, -kPi * kPi / 12},
        ValueCase{"lerchphi", {z1 / 2.0, 1.0, 1.0}, -std::log(1.0 - z1 / 2.0) / (z1 / 2.0)},
        ValueCase{"dirichlet_eta", {1.0}, std::log(2.0)}, ValueCase{"dirichlet_eta", {2.0}, kPi * kPi / 12}));

INSTANTIATE_TEST_SUITE_P(
    BesselHankelAiry, BallValues,
    testing::Values(
        // The half-integer orders in closed form.
        ValueCase{"besselj", {0.5, z0}, std::sqrt(2.0 / (kPi * z0)) * std::sin(z0)},
        ValueCase{"bessely", {0.5, z1}, -std::sqrt(2.0 / (kPi * z1)) * std::cos(z1)},
        ValueCase{"besseli", {0.5, z1}, std::sqrt(2.0 / (kPi * z1)) * std::sinh(z1)},
        ValueCase{"besselk", {0.5, z0}, std::sqrt(kPi / (2.0 * z0)) * std::exp(-z0)},
        ValueCase{"hankel1", {0.5, z0}, -kI * std::sqrt(2.0 / (kPi * z0)) * std::exp(kI * z0)},
        ValueCase{"hankel2", {0.5, z0}, kI * std::sqrt(2.0 / (kPi * z0)) * std::exp(-kI * z0)},
        ValueCase{"besselj", {0.0, 1.0}, 0.76519768655796655},
        ValueCase{"airyai", {0.0}, 0.35502805388781724}, ValueCase{"airybi", {0.0}, 0.61492662744600074},
        ValueCase{"airyaiprime", {0.0}, -0.25881940379280680},
        ValueCase{"airybiprime", {0.0}, 0.44828835735382636}));

// The last argument is the parameter m, the square of the modulus, not the modulus itself.
// Incomplete integrals at amplitude pi/2 must equal the complete ones, elliptic_pi with first
// argument 0 reduces to elliptic_k or elliptic_f, and elliptic_e(x, 0) is x because its integrand
// is 1.
INSTANTIATE_TEST_SUITE_P(
    Elliptic, BallValues,
    testing::Values(
        ValueCase{"elliptic_k", {0.5}, 1.8540746773013719}, ValueCase{"elliptic_e", {0.5}, 1.3506438810476755},
        ValueCase{"elliptic_k", {0.0}, kPi / 2},
        ValueCase{"elliptic_f", {kPi / 2, 0.5}, 1.8540746773013719},
        ValueCase{"elliptic_e", {kPi / 2, 0.5}, 1.3506438810476755}, ValueCase{"elliptic_e", {z1, 0.0}, z1},
        ValueCase{"elliptic_pi", {0.0, 0.5}, 1.8540746773013719},
        ValueCase{"elliptic_pi", {0.0, kPi / 2, 0.5}, 1.8540746773013719}));

// The low degrees are written out as polynomials, which fixes the normalisation. For jacobi of
// degree 1 this is (a + 1) + (a + b + 2)*(x - 1)/2, with a = 0.5 and b = 1.5 giving 1.5 + 4*(x -
// 1)/2.
INSTANTIATE_TEST_SUITE_P(
    OrthogonalPolynomials, BallValues,
    testing::Values(
        ValueCase{"legendre", {2.0, z1}, (3.0 * z1 * z1 - 1.0) / 2.0},
        ValueCase{"assoc_legendre", {1.0, 1.0, 0.5}, -std::sqrt(0.75)},  // the Condon-Shortley phase
        ValueCase{"chebyshevt", {3.0, z1}, 4.0 * z1 * z1 * z1 - 3.0 * z1},
        ValueCase{"chebyshevu", {2.0, z1}, 4.0 * z1 * z1 - 1.0},
        ValueCase{"hermite", {3.0, z1}, 8.0 * z1 * z1 * z1 - 12.0 * z1},  // the physicists'
        ValueCase{"laguerre", {2.0, z1}, (z1 * z1 - 4.0 * z1 + 2.0) / 2.0},
        ValueCase{"jacobi", {1.0, 0.5, 1.5, z1}, 1.5 + 4.0 * (z1 - 1.0) / 2.0},
        ValueCase{"gegenbauer", {2.0, 1.5, z1}, 2 * 1.5 * 2.5 * z1 * z1 - 1.5}));

// harmonic is also checked between the integers, where harmonic(1/2) = 2 - 2*log(2). cbrt(-8) is
// 2*exp(I*pi/3) = 1 + sqrt(3)*I, whereas real_root gives the real root -2 for the same number.
INSTANTIATE_TEST_SUITE_P(
    Numbers, BallValues,
    testing::Values(
        ValueCase{"fibonacci", {10.0}, 55.0}, ValueCase{"lucas", {10.0}, 123.0},
        ValueCase{"harmonic", {4.0}, 25.0 / 12}, ValueCase{"harmonic", {3.0, 2.0}, 49.0 / 36},
        ValueCase{"harmonic", {0.5}, 2 - 2 * std::log(2.0)}, ValueCase{"bernoulli", {4.0}, -1.0 / 30},
        ValueCase{"euler", {4.0}, 5.0}, ValueCase{"catalan", {5.0}, 42.0}, ValueCase{"factorial2", {7.0}, 105.0},
        ValueCase{"subfactorial", {4.0}, 9.0}, ValueCase{"gcd", {12.0, 18.0}, 6.0}, ValueCase{"lcm", {4.0, 6.0}, 12.0},
        ValueCase{"Mod", {-7.0, 3.0}, 2.0}, ValueCase{"Mod", {7.0, -3.0}, -2.0}, ValueCase{"frac", {2.75}, 0.75},
        ValueCase{"root", {z1, 4.0}, std::exp(std::log(z1) / 4.0)},
        ValueCase{"cbrt", {-8.0}, Complex{1, std::sqrt(3.0)}},  // principal, on the cut
        ValueCase{"real_root", {-8.0, 3.0}, -2.0}, ValueCase{"real_root", {8.0, 3.0}, 2.0},
        ValueCase{"KroneckerDelta", {2.0, 2.0}, 1.0}, ValueCase{"KroneckerDelta", {2.0, 3.0}, 0.0}));

// hyper is not in the table of balls (its parameters are tuples): its values
// at numbers come from the engine's evaluation of it.
TEST(HypergeometricValues, AgreeWithClosedForms) {
  struct Case {
    const char* text;
    double value;
  };
  for (const auto& c : {Case{"hyper((1, 1), (2,), 0.5)", 2 * std::log(2.0)},  // -log(1 - z)/z
                        Case{"hyper((0.5,), (1.5,), -0.25)", std::sqrt(kPi) * std::erf(0.5)},  // erf(x)*sqrt(pi)/(2*x)
                        Case{"hyper(1, 1, 0.75)", std::exp(0.75)}}) {
    // The text goes through the reader and the numerical evaluation, so these rows also cover the
    // tuple notation, and in the last one the plain arguments that stand for tuples of one.
    const auto v = testing_support::numberAt(c.text, {});
    ASSERT_TRUE(v) << c.text;
    EXPECT_NEAR(*v, c.value, 1e-13) << c.text;
  }
}

// Where a function has no value the table refuses it rather than guess.
TEST(BallValues, AreRefusedWhereNotDefinedOrNotDecided) {
  struct Refused {
    const char* name;
    std::vector<Complex> args;
  };
  // The reasons differ: Heaviside has no value off the real line, DiracDelta none at 0, erfinv is
  // refused at a complex point, bernoulli and gcd need integers, Mod cannot divide by 0, and
  // digamma has a pole at -2.
  for (const auto& c : {Refused{"Heaviside", {kI}}, Refused{"DiracDelta", {0.0}}, Refused{"erfinv", {z0}},
                        Refused{"bernoulli", {0.5}}, Refused{"gcd", {1.5, 3.0}}, Refused{"Mod", {1.0, 0.0}},
                        Refused{"digamma", {-2.0}}}) {
    const auto& f = entry(c.name, c.args.size());
    // Makes sure the function is in the table, so that the false expected below is a refusal and
    // not a missing entry.
    ASSERT_TRUE(f.value) << c.name;
    Balls a(c.args);
    acb_t out;
    acb_init(out);
    EXPECT_FALSE(f.value(out, a.v, 128)) << c.name;
    acb_clear(out);
  }
}

// --- partial derivatives against difference quotients ----------------------------

struct PartialCase {
  const char* name;
  std::vector<Complex> args;
  // Counted from 0: the argument with respect to which the derivative is taken.
  int index;
};
void PrintTo(const PartialCase& c, std::ostream* os) { *os << c.name << " in argument " << c.index; }

class BallPartials : public testing::TestWithParam<PartialCase> {};

// (f(a + h) - f(a - h))/(2*h) along the real axis, at 128 bits with h = 2**-50.
TEST_P(BallPartials, AgreeWithDifferenceQuotients) {
  const auto& c = GetParam();
  const auto& f = entry(c.name, c.args.size());
  // Checked separately from the value, since an entry holds the two as separate pointers.
  ASSERT_TRUE(f.partial);
  const long prec = 128;
  // Three copies of the same point: a stays where it is for the partial derivative, up and down
  // are shifted in one argument.
  Balls a(c.args), up(c.args), down(c.args);
  acb_t h, fu, fd, quotient, partial;
  // acb_t is an array type, so the list holds pointers to the five variables and the loop
  // initialises the variables themselves, not copies.
  for (auto* b : {h, fu, fd, quotient, partial}) acb_init(b);
  acb_one(h);
  // Scaling 1 by a power of two is exact, so the step carries no error. The truncation error of
  // the quotient is of the order of h**2 = 2**-100, and the subtraction cancels about 50 of the
  // 128 bits, which leaves more than the 53 of a double.
  acb_mul_2exp_si(h, h, -50);
  acb_add(up.v + c.index, up.v + c.index, h, prec);
  acb_sub(down.v + c.index, down.v + c.index, h, prec);
  ASSERT_TRUE(f.value(fu, up.v, prec) && f.value(fd, down.v, prec));
  acb_sub(quotient, fu, fd, prec);
  acb_div(quotient, quotient, h, prec);
  // Halves the quotient after the division by h, which completes the division by 2*h.
  acb_mul_2exp_si(quotient, quotient, -1);
  ASSERT_TRUE(f.partial(partial, a.v, c.index, prec));
  const Complex want = toComplex(quotient), got = toComplex(partial);
  // Relative above 1 and absolute below, as for the values, but wider.
  EXPECT_LE(std::abs(got - want), 1e-13 * std::max(1.0, std::abs(want))) << got << " vs " << want;
  for (auto* b : {h, fu, fd, quotient, partial}) acb_clear(b);
}

// A row covers one argument only. atan2, beta, rf, ff, erf2, Mod, root and the two-argument
// elliptic_e are listed for both of theirs, the Bessel and Hankel functions only for the one after
// the order. Stepped functions are taken away from their jumps: at Mod(7.5, 2) the quotient stays
// 3 on both sides, so the partials are 1 and -3. erfinv and erfcinv are taken at a real point
// inside their range.
INSTANTIATE_TEST_SUITE_P(
    Families, BallPartials,
    testing::Values(
        PartialCase{"coth", {z0}, 0}, PartialCase{"sech", {z1}, 0}, PartialCase{"csch", {z1}, 0},
        PartialCase{"acoth", {z0}, 0}, PartialCase{"asec", {z1}, 0}, PartialCase{"acsc", {z0}, 0},
        PartialCase{"asech", {z1}, 0}, PartialCase{"acsch", {z0}, 0}, PartialCase{"atan2", {z1, z0}, 0},
        PartialCase{"atan2", {z1, z0}, 1}, PartialCase{"sinc", {z1}, 0}, PartialCase{"beta", {z0, z1}, 0},
        PartialCase{"beta", {z0, z1}, 1}, PartialCase{"digamma", {z1}, 0}, PartialCase{"trigamma", {z0}, 0},
        PartialCase{"loggamma", {z1}, 0}, PartialCase{"lowergamma", {z0, z1}, 1},
        PartialCase{"uppergamma", {z0, z1}, 1}, PartialCase{"rf", {z0, z1}, 0}, PartialCase{"rf", {z0, z1}, 1},
        PartialCase{"ff", {z0, z1}, 0}, PartialCase{"ff", {z0, z1}, 1}, PartialCase{"erfi", {z1}, 0},
        PartialCase{"erfinv", {0.3}, 0}, PartialCase{"erfcinv", {0.3}, 0}, PartialCase{"erf2", {z0, z1}, 0},
        PartialCase{"erf2", {z0, z1}, 1}, PartialCase{"fresnels", {z1}, 0}, PartialCase{"fresnelc", {z0}, 0},
        PartialCase{"li", {z1}, 0}, PartialCase{"Li", {z0}, 0}, PartialCase{"Shi", {z1}, 0},
        PartialCase{"Chi", {z0}, 0}, PartialCase{"expint", {z1, z0}, 1}, PartialCase{"E1", {z1}, 0},
        PartialCase{"polylog", {z0, z1 / 2.0}, 1}, PartialCase{"lerchphi", {z1 / 2.0, z0, z0}, 0},
        PartialCase{"lerchphi", {z1 / 2.0, z0, z0}, 2}, PartialCase{"besselj", {z1, z0}, 1},
        PartialCase{"bessely", {z1, z0}, 1}, PartialCase{"besseli", {z1, z0}, 1},
        PartialCase{"besselk", {z1, z0}, 1}, PartialCase{"hankel1", {z1, z0}, 1},
        PartialCase{"hankel2", {z1, z0}, 1}, PartialCase{"airyai", {z1}, 0}, PartialCase{"airybi", {z0}, 0},
        PartialCase{"airyaiprime", {z1}, 0}, PartialCase{"airybiprime", {z0}, 0},
        PartialCase{"elliptic_k", {z1}, 0}, PartialCase{"elliptic_e", {z1}, 0},
        PartialCase{"elliptic_e", {z0, z1}, 0}, PartialCase{"elliptic_e", {z0, z1}, 1},
        PartialCase{"elliptic_f", {z1, z0}, 0}, PartialCase{"elliptic_pi", {z1 / 2.0, z0, z1}, 1},
        PartialCase{"legendre", {z0, z1}, 1}, PartialCase{"assoc_legendre", {z0, 0.5, z1}, 2},
        PartialCase{"chebyshevt", {z0, z1}, 1}, PartialCase{"chebyshevu", {z0, z1}, 1},
        PartialCase{"hermite", {z0, z1}, 1}, PartialCase{"laguerre", {z0, z1}, 1},
        PartialCase{"jacobi", {z0, 0.5, 1.5, z1}, 3}, PartialCase{"gegenbauer", {z0, 1.5, z1}, 2},
        PartialCase{"harmonic", {z0}, 0}, PartialCase{"harmonic", {z0, 2.5}, 0}, PartialCase{"Mod", {7.5, 2.0}, 0},
        PartialCase{"Mod", {7.5, 2.0}, 1}, PartialCase{"frac", {2.25}, 0}, PartialCase{"root", {z1, z0}, 0},
        PartialCase{"root", {z1, z0}, 1}, PartialCase{"cbrt", {z1}, 0}, PartialCase{"real_root", {-8.0, 3.0}, 0}));

// The closed-form derivative trees agree with the partials of the ball table:
// the tree's value, through the engine's numerical evaluation of our
// functions, at a point.
TEST(FunctionDerivatives, TreesAgreeWithTheBallPartials) {
  // Orders and parameters are fixed numbers here, some of them fractions, so that x is the only
  // symbol left to substitute.
  for (const char* text : {"besselj(1/3, x)", "elliptic_k(x)", "legendre(5/2, x)", "polylog(3, x)",
                           "erfinv(x)", "uppergamma(3/2, x)", "lerchphi(x, 2, 3/2)", "harmonic(x, 3)"}) {
    const Expr d = engine::derivative(read(text).expr(), engine::symbol("x"));
    // One point serves all the functions: 3/10 lies inside the interval from -1 to 1, which erfinv
    // needs and where the series of polylog and lerchphi converge.
    const giac::gen at = giac::gen(3) / giac::gen(10);
    // Substitutes the point into the derivative tree and evaluates it numerically. This passes
    // through the evaluation of whatever functions the tree contains, not only the one that was
    // differentiated.
    const giac::gen dv = giac::evalf(giac::subst(engine::detail::G(d), giac::gen(engine::detail::G(engine::symbol("x"))), at, false, engine::detail::ctx()), 1, engine::detail::ctx());
    // The reference is a central difference of the function's own values, here at 0.3 + 1e-6 and
    // on the next line at 0.3 - 1e-6.
    const giac::gen fu = giac::evalf(giac::subst(engine::detail::G(read(text).expr()), giac::gen(engine::detail::G(engine::symbol("x"))), at + giac::gen(1) / giac::gen(1000000), false, engine::detail::ctx()), 1, engine::detail::ctx());
    const giac::gen fd = giac::evalf(giac::subst(engine::detail::G(read(text).expr()), giac::gen(engine::detail::G(engine::symbol("x"))), at - giac::gen(1) / giac::gen(1000000), false, engine::detail::ctx()), 1, engine::detail::ctx());
    // Multiplying by 500000 divides by the distance 2e-6 between the two points.
    const giac::gen q = giac::evalf((fu - fd) * giac::gen(500000), 1, engine::detail::ctx());
    // evalf_double brings the result to giac's double type, whose number is then read directly
    // from the object.
    const double got = giac::evalf_double(dv, 1, engine::detail::ctx())._DOUBLE_val;
    const double want = giac::evalf_double(q, 1, engine::detail::ctx())._DOUBLE_val;
    // The bound is much wider than in the ball test: with a step of 1e-6, rounding in double
    // precision alone can put an error of about 1e-10 into the quotient.
    EXPECT_NEAR(got, want, 1e-8 * std::max(1.0, std::fabs(want))) << text << ": " << engine::print(d);
  }
}

}  // namespace
}  // namespace morvanta
