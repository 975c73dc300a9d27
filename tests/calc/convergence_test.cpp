// SPDX-License-Identifier: GPL-3.0-or-later
// Where definite integrals and infinite sums with parameters converge, and
// the conditions written with their values. Each row gives points on both
// sides of its condition's boundary: inside, our own quadrature or partial
// sums settle (and agree with the value written); outside, they do not
// settle or the value written is not theirs. No point is judged by the
// engine. Our quadrature does not settle where an oscillating factor
// overflows before the decaying one underflows (cos(b*x) with im(b) != 0
// far out), so the points inside keep the frequencies real.

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "calc/engine/calculus/known_values.hpp"
#include "calc/engine/calculus/region.hpp"
#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;
using C = Complex;

// Rows build their expressions and valuesAt builds its keys through this one function, so the name
// "a" in a Point meets the same symbol that va() puts into the integrand.
gen sym(const char* name) { return G(symbol(name)); }
// Holds an exact integer, so the bounds and numerators of the rows bring no rounding into the
// engine.
gen num(int n) { return gen(n); }
gen frac(int p, int q) { return gen(p) / gen(q); }
gen ex(const gen& g) { return giac::exp(g, ctx()); }
gen pw(const gen& b, const gen& e) { return giac::pow(b, e, ctx()); }
gen sine(const gen& g) { return giac::sin(g, ctx()); }
gen cosine(const gen& g) { return giac::cos(g, ctx()); }
gen lg(const gen& g) { return giac::ln(g, ctx()); }
// For large x in the right half-plane erfc(b*x) behaves like exp(-(b*x)**2)/(b*x), so it decays
// when re(b**2) > 0. That is the condition Abs(im(b)) < re(b) of its rows: b = 1 + 0.5i gives 1 -
// 0.25 = 0.75 and decays, b = 1 + 1.6i gives 1 - 2.56 = -1.56 and grows.
gen erfc(const gen& g) { return 1 - giac::_erf(g, ctx()); }
// Being a function, it reads giac::plus_inf when a row's lambda runs, not while the static objects
// of this file are set up.
gen oo() { return giac::plus_inf; }

using Point = std::vector<std::pair<const char*, C>>;

// A Point holds plain names and numbers, so it can sit in a static table; its names become engine
// symbols here, inside a running test. The order of the pairs is kept.
PointValues valuesAt(const Point& p) {
  PointValues out;
  for (const auto& [name, v] : p) out.emplace_back(sym(name), v);
  return out;
}

// The first part is relative to the size of both numbers, the second keeps the bound above zero
// when both are zero or nearly so. Two values near 2 may differ by about 4e-7. With a NaN on
// either side the comparison is false, so it counts as no agreement.
bool agrees(const C& a, const C& b) { return std::abs(a - b) <= 1e-7L * (std::abs(a) + std::abs(b)) + 1e-12L; }

// --- the derived region ----------------------------------------------------------------

struct RegionCase {
  // Also the suffix of the generated test's name, so it must be unique within the suite and
  // consist of letters, digits and underscores.
  const char* name;
  std::function<gen()> integrand;  // of x, or the term of k for a sum
  std::function<gen()> lower, upper;
  // Decides three things together: the variable (k or x), the function that derives the region,
  // and the numerical method. An integrand written in the other variable would be taken for one
  // with an additional parameter.
  bool sum;
  // Null and "" are different expectations: null wants an empty result and ends the test before
  // any point is looked at, while "" wants a region that holds without restriction.
  const char* region;          // its text; "" for everywhere, nullptr where nothing is derived
  // May be empty, and then this side of the boundary goes unchecked, as in bose_type, where just
  // the divergent point is tried.
  std::vector<Point> inside;   // where our numerical value settles
  // Stricter than the list of the same name in ValueCase: here a finite numerical value that
  // differs from a closed form is not enough, there must be no numerical value at all.
  std::vector<Point> outside;  // where it does not
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }

class DerivedRegion : public testing::TestWithParam<RegionCase> {};

// Checks a derived region in two independent ways: its text against the row, then its sign at
// sample points against what numerical integration or summation does there. The text alone would
// accept a wrong expectation in the row, and the points alone would accept a boundary shifted by
// less than their distance from it.
TEST_P(DerivedRegion, IsTheConditionOfConvergence) {
  const RegionCase& c = GetParam();
  // Must come before the row's lambdas are called, so that the expressions are built and used
  // within one calculation.
  InterruptScope scope;
  const gen f = c.integrand(), lo = c.lower(), hi = c.upper();
  const gen v = sym(c.sum ? "k" : "x");
  // The integrand and both bounds go in as one vector, so a parameter that stood in a bound would
  // be collected too. In the present rows the bounds are numbers or infinities.
  const auto params = parametersOf(gen(giac::makevecteur(f, lo, hi)), v);
  // sumRegion is not given the upper bound, so a sum row should keep oo() there; a finite one
  // would reach the numerical sum but not the derivation.
  auto region = c.sum ? sumRegion(f, v, lo, params) : integralRegion(f, v, lo, hi, params);
  if (!c.region) {
    // The message dereferences region, which is fine because it is evaluated just when the
    // expectation fails, that is, when a region is present.
    EXPECT_FALSE(region) << regionText(*region);
    return;
  }
  // Fatal, because the lines below dereference region.
  ASSERT_TRUE(region);
  EXPECT_EQ(regionText(*region), c.region);
  // Prepared once for the row and then called with the values of each point; an empty result means
  // that the quadrature or the partial sums did not settle.
  const NumericalValue numerical = c.sum ? numericalSum(f, v, lo, hi) : numericalIntegral(f, v, lo, hi);
  for (const auto& p : c.inside) {
    // The margin is positive inside the region. For "re(a) > -5" the point a = -4.7 must give a
    // positive number and a = -5.3 must not. For the region "" it must be positive as well.
    EXPECT_GT(margin(*region, valuesAt(p)), 0) << p[0].second;
    EXPECT_TRUE(numerical(valuesAt(p))) << "does not settle at " << p[0].second;
  }
  for (const auto& p : c.outside) {
    // Zero belongs to the outside, in keeping with the strict inequalities of the regions.
    EXPECT_LE(margin(*region, valuesAt(p)), 0) << p[0].second;
    EXPECT_FALSE(numerical(valuesAt(p))) << "settles at " << p[0].second;
  }
}

// vx() and vk() are the variables of integration and summation that the tests look up again by
// name. In a sum x is an ordinary parameter, as in polylogarithm_type, where the region is a
// condition on x.
gen vx() { return sym("x"); }
gen vk() { return sym("k"); }
gen va() { return sym("a"); }
gen vb() { return sym("b"); }
gen vc() { return sym("c"); }
gen vs() { return sym("s"); }
// The rows' expressions are built when the tests run, after the engine is set up.
#define VALUE(e) [] { return e; }

// The expected texts follow from solving for the parameter. For x**(-2*a) at infinity re(-2*a) <
// -1 gives re(a) > 1/2; for x**(a/2)*ln(x) at zero re(a)/2 > -1 gives re(a) > -2; for (2*a)**k
// Abs(2*a) < 1 gives Abs(a) < 1/2. Singular terms matter too: k**2 - 2 vanishes between 1 and 2
// and so at no term, k**2 - 4 vanishes at the term k = 2 and no region is expected, and a = -2
// makes the term k = 2 of 1/(k + a)**2 singular.
INSTANTIATE_TEST_SUITE_P(
    Classes, DerivedRegion,
    testing::Values(
        // At a finite end: re(p) > -1 for x**p, logarithms aside.
        RegionCase{"power_at_zero", VALUE(pw(vx(), va() + 4)), VALUE(num(0)), VALUE(num(1)), false, "re(a) > -5",
                   {{{"a", C(-4.7L, 0)}}, {{"a", C(-4.6L, 3)}}, {{"a", C(12, -2)}}},
                   {{{"a", C(-5.3L, 0)}}, {{"a", C(-5.5L, 1)}}}},
        RegionCase{"power_right_of_two", VALUE(pw(vx(), va() - 3)), VALUE(num(0)), VALUE(num(2)), false, "re(a) > 2",
                   {{{"a", C(2.4L, 0)}}, {{"a", C(2.5L, -1)}}},
                   {{{"a", C(1.6L, 0)}}, {{"a", C(1.5L, 0.5L)}}, {{"a", C(0, 0)}}}},
        RegionCase{"power_times_logarithm", VALUE(pw(vx(), va() / 2) * lg(vx())), VALUE(num(0)), VALUE(num(1)), false,
                   "re(a) > -2", {{{"a", C(-1.4L, 0)}}, {{"a", C(-1, 0)}}}, {{{"a", C(-2.6L, 0)}}}},
        RegionCase{"power_at_the_upper_end", VALUE(pw(2 - vx(), va())), VALUE(num(0)), VALUE(num(2)), false,
                   "re(a) > -1", {{{"a", C(0.5L, 0)}}}, {{{"a", C(-1.4L, 0.2L)}}}},
        // A singular point inside the range, from both sides.
        RegionCase{"power_at_an_inner_point", VALUE(pw(vx() * vx() - 1, va())), VALUE(num(0)), VALUE(num(2)), false,
                   "re(a) > -1", {}, {{{"a", C(-1.3L, 0)}}}},
        // At infinity: re(p) < -1, re(c) < 0 for exp(c*x).
        RegionCase{"power_at_infinity", VALUE(pw(vx(), -2 * va())), VALUE(num(1)), VALUE(oo()), false, "re(a) > 1/2",
                   {{{"a", C(0.9L, 0)}}, {{"a", C(0.8L, 4)}}}, {{{"a", C(0.3L, 0)}}, {{"a", C(0.2L, -1)}}}},
        RegionCase{"shifted_exponential", VALUE(ex((vb() - 5) * vx())), VALUE(num(0)), VALUE(oo()), false, "re(b) < 5",
                   {{{"b", C(4.6L, 0)}}, {{"b", C(3, 1)}}, {{"b", C(-11, 0)}}},
                   {{{"b", C(5.4L, 0)}}, {{"b", C(5.5L, -2)}}}},
        RegionCase{"exponential_towards_minus_infinity", VALUE(ex(3 * va() * vx())), VALUE(-oo()), VALUE(num(0)), false,
                   "re(a) > 0", {{{"a", C(0.4L, 0)}}}, {{{"a", C(-0.3L, 0)}}}},
        RegionCase{"gamma_type", VALUE(pw(vx(), vs() + 1) * ex(-vb() * vx())), VALUE(num(0)), VALUE(oo()), false,
                   "re(s) > -2 and re(b) > 0", {{{"s", C(-1.6L, 0)}, {"b", C(1, 0)}}, {{"s", C(2, 1)}, {"b", C(2, -1)}}},
                   {{{"s", C(-2.4L, 0)}, {"b", C(1, 0)}}, {{"s", C(1, 0)}, {"b", C(-0.4L, 0)}}}},
        RegionCase{"bose_type", VALUE(pw(vx(), 3) / (ex(va() * vx()) - 1)), VALUE(num(0)), VALUE(oo()), false, "re(a) > 0", {},
                   {{{"a", C(-0.5L, 0)}}}},
        RegionCase{"gaussian_everywhere", VALUE(ex(-vx() * vx() / 2) * cosine(vb() * vx())), VALUE(-oo()), VALUE(oo()), false, "",
                   {{{"b", C(1, 0)}}, {{"b", C(2.5L, 0)}}}, {}},
        RegionCase{"complementary_error_function", VALUE(vx() * erfc(vb() * vx())), VALUE(num(0)), VALUE(oo()), false,
                   "Abs(im(b)) < re(b)", {{{"b", C(1, 0.5L)}}}, {{{"b", C(1, 1.6L)}}}},
        // Oscillation: sin(b*x) grows like exp(Abs(im(b))*x).
        RegionCase{"damped_cosine", VALUE(ex(-va() * vx()) * cosine(vb() * vx())), VALUE(num(0)), VALUE(oo()), false,
                   "Abs(im(b)) < re(a)", {{{"a", C(2, 0)}, {"b", C(0.3L, 0)}}, {{"a", C(1, 1)}, {"b", C(0.5L, 0)}}},
                   {{{"a", C(1, 0)}, {"b", C(2, 1.5L)}}, {{"a", C(-0.5L, 0)}, {"b", C(1, 0)}}}},
        RegionCase{"dirichlet_type", VALUE(sine(2 * va() * vx()) / vx()), VALUE(num(0)), VALUE(oo()), false, "im(a) = 0 and re(a) != 0",
                   {}, {{{"a", C(1, 0.2L)}}}},
        RegionCase{"cosine_over_a_quadratic", VALUE(cosine(va() * vx()) / (vx() * vx() + 4)), VALUE(num(0)), VALUE(oo()), false,
                   "im(a) = 0", {}, {{{"a", C(1, 0.3L)}}}},
        RegionCase{"poles_off_the_path", VALUE(num(1) / (vx() * vx() + va() * va())), VALUE(-oo()), VALUE(oo()), false, "re(a) != 0",
                   {{{"a", C(0.5L, 2)}}, {{"a", C(-1, 0)}}}, {}},
        // Nothing derived: an oscillation with poles on the path.
        RegionCase{"reciprocal_of_a_sine", VALUE(va() / sine(vx())), VALUE(num(1)), VALUE(oo()), false, nullptr, {}, {}},
        // Sums: ratio and root tests.
        RegionCase{"geometric_of_any_ratio", VALUE(pw(2 * va(), vk())), VALUE(num(0)), VALUE(oo()), true, "Abs(a) < 1/2",
                   {{{"a", C(0.3L, 0.3L)}}, {{"a", C(-0.45L, 0)}}}, {{{"a", C(0.55L, 0)}}, {{"a", C(0, -0.6L)}}}},
        RegionCase{"geometric_around_two", VALUE(pw(va() - 2, vk())), VALUE(num(0)), VALUE(oo()), true, "Abs(a - 2) < 1",
                   {{{"a", C(2.5L, 0.5L)}}, {{"a", C(1.2L, 0)}}}, {{{"a", C(0.9L, 0)}}, {{"a", C(2, 1.1L)}}}},
        RegionCase{"exponential_ratio", VALUE(ex(-va() * vk())), VALUE(num(0)), VALUE(oo()), true, "re(a) > 0",
                   {{{"a", C(0.3L, 5)}}}, {{{"a", C(-0.2L, 1)}}}},
        RegionCase{"polylogarithm_type", VALUE(pw(vx(), 2 * vk()) / (vk() * vk())), VALUE(num(1)), VALUE(oo()), true, "Abs(x) < 1",
                   {{{"x", C(0.5L, -0.5L)}}}, {{{"x", C(1.1L, 0)}}}},
        RegionCase{"factorial_below", VALUE(pw(vx(), vk()) / giac::_factorial(vk(), ctx())), VALUE(num(0)), VALUE(oo()), true, "",
                   {{{"x", C(7, 3)}}}, {}},
        // The p-test: re(s) > 1 for 1/k**s; no term may be singular.
        RegionCase{"zeta_type", VALUE(num(1) / pw(vk(), 2 * vs())), VALUE(num(1)), VALUE(oo()), true, "re(s) > 1/2",
                   {{{"s", C(2, 0)}}}, {{{"s", C(0.4L, 0)}}}},
        RegionCase{"shifted_zeta_type", VALUE(num(1) / pw(vk(), vs() - 3)), VALUE(num(1)), VALUE(oo()), true, "re(s) > 4",
                   {{{"s", C(6, 0)}}}, {{{"s", C(3.8L, 0)}}}},
        RegionCase{"hurwitz_type", VALUE(num(1) / pw(vk() + va(), 2)), VALUE(num(0)), VALUE(oo()), true, "re(a) > 0",
                   {{{"a", C(0.5L, 1)}}}, {{{"a", C(-2, 0)}}}},
        RegionCase{"roots_between_the_integers", VALUE(pw(vx(), vk()) / (vk() * vk() - 2)), VALUE(num(1)), VALUE(oo()), true,
                   "Abs(x) < 1", {{{"x", C(0.5L, 0.3L)}}}, {{{"x", C(-1.2L, 0)}}}},
        RegionCase{"root_at_an_integer", VALUE(pw(vx(), vk()) / (vk() * vk() - 4)), VALUE(num(1)), VALUE(oo()), true, nullptr,
                   {}, {}},
        RegionCase{"zeta_from_zero", VALUE(num(1) / pw(vk(), vs())), VALUE(num(0)), VALUE(oo()), true, nullptr, {}, {}},
        // Alternating: re(s) > 0 for (-1)**k/k**s.
        RegionCase{"alternating", VALUE(pw(num(-1), vk()) / pw(vk(), vs())), VALUE(num(1)), VALUE(oo()), true, "re(s) > 0", {},
                   {{{"s", C(-0.3L, 0)}}}}),
    [](const testing::TestParamInfo<RegionCase>& info) { return std::string(info.param.name); });

// --- the value and its condition -----------------------------------------------------------

struct ValueCase {
  const char* name;
  std::function<gen()> integrand;
  std::function<gen()> lower, upper;
  bool sum;
  // Compared as exact text, so spacing and the order of the parts count. "" stands for a value
  // written without a condition; unlike RegionCase::region it has no null case, as the test has no
  // branch for one.
  const char* condition;
  std::vector<Point> inside;   // the value agrees with ours
  std::vector<Point> outside;  // ours does not settle, or differs
};
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class WrittenValue : public testing::TestWithParam<ValueCase> {};

// Goes through seriesSum and definiteIntegral, which return a value together with its condition,
// and compares that value with numerical results on both sides of the boundary. DerivedRegion
// above tests the derivation of the region without any value.
TEST_P(WrittenValue, HoldsInsideItsConditionAndNotOutside) {
  const ValueCase& c = GetParam();
  InterruptScope scope;
  const gen f = c.integrand(), lo = c.lower(), hi = c.upper();
  const gen v = sym(c.sum ? "k" : "x");
  // wrap turns the engine's expressions into the type these functions take, and G turns the value
  // back for hasOp and pointValue. Here the sum does receive its upper bound.
  const ConditionalResult r =
      c.sum ? seriesSum(wrap(f), wrap(v), wrap(lo), wrap(hi)) : definiteIntegral(wrap(f), wrap(v), wrap(lo), wrap(hi));
  // Fatal, because a value that still contains an integral or a sum is no closed form, and
  // comparing it at points would not test one.
  ASSERT_FALSE(hasOp(G(r.value), *giac::at_integrate) || hasOp(G(r.value), *giac::at_sum)) << print(r.value);
  EXPECT_EQ(r.condition, c.condition) << print(r.value);
  const NumericalValue numerical = c.sum ? numericalSum(f, v, lo, hi) : numericalIntegral(f, v, lo, hi);
  for (const auto& p : c.inside) {
    // want is the numerical result and got is the written value at the same point, computed
    // independently of each other.
    auto want = numerical(valuesAt(p));
    auto got = pointValue(G(r.value), valuesAt(p));
    // Fatal, since both are dereferenced next, so the first point that fails here ends the row.
    // The message tells which is missing: with want present it must be got, which "has no value".
    ASSERT_TRUE(want && got) << p[0].second << (want ? " has no value" : " does not settle");
    EXPECT_TRUE(agrees(*want, *got)) << print(r.value) << " at " << p[0].second;
  }
  for (const auto& p : c.outside) {
    auto want = numerical(valuesAt(p));
    auto got = pointValue(G(r.value), valuesAt(p));
    // Passes in three ways, and the order protects the dereferences. The closed form is often
    // finite beyond the boundary: for a = 0.55 the geometric sum's 1/(1 - 2*a) is 1/(1 - 1.1) =
    // -10, while the partial sums of 1.1**k grow without limit, so want is what must be empty.
    EXPECT_TRUE(!want || !got || !agrees(*want, *got)) << print(r.value) << " at " << p[0].second;
  }
}

// Some points traced: in moment_with_a_shift a = -2.5 leaves the rate 0.5 and the value 2/0.5**3 =
// 16; in two_rates a = -1 and b = 2 leave exp(-x) with the value 1, though a alone would diverge,
// so the condition has to bound the sum of the rates; in scaled_ratio x = 2.5 gives 1/(1 - 2.5/3)
// = 6; in logarithm_around_minus_one x = -1.7 has Abs(x + 1) = 0.7 and x = 0.2 has 1.2.
INSTANTIATE_TEST_SUITE_P(
    Classes, WrittenValue,
    testing::Values(
        // Printed with no condition before: they diverge past the boundary.
        ValueCase{"power_at_zero", VALUE(pw(vx(), va() + 4)), VALUE(num(0)), VALUE(num(1)), false, "re(a) > -5",
                  {{{"a", C(-4.7L, 0)}}, {{"a", C(-4.5L, 2)}}, {{"a", C(11, 3)}}}, {{{"a", C(-5.3L, 0)}}, {{"a", C(-6, 0)}}}},
        ValueCase{"power_of_a_shifted_exponent", VALUE(pw(vx(), vc() + 1)), VALUE(num(0)), VALUE(num(3)), false,
                  "re(c) > -2", {{{"c", C(-1.7L, 0)}}, {{"c", C(-1.6L, -3)}}}, {{{"c", C(-2.3L, 0)}}}},
        ValueCase{"moment_with_a_shift", VALUE(vx() * vx() * ex(-(va() + 3) * vx())), VALUE(num(0)), VALUE(oo()), false, "re(a) > -3",
                  {{{"a", C(-2.5L, 0)}}, {{"a", C(-2, 4)}}, {{"a", C(10, 0)}}}, {{{"a", C(-3.4L, 0)}}}},
        ValueCase{"power_at_infinity", VALUE(pw(vx(), -2 * va())), VALUE(num(1)), VALUE(oo()), false, "re(a) > 1/2",
                  {{{"a", C(0.9L, 0)}}, {{"a", C(1, 2)}}}, {{{"a", C(0.3L, 0)}}}},
        ValueCase{"shifted_exponential", VALUE(ex((vb() - 5) * vx())), VALUE(num(0)), VALUE(oo()), false, "re(b) < 5",
                  {{{"b", C(4.5L, 0)}}, {{"b", C(-10, 2)}}}, {{{"b", C(5.5L, 0)}}}},
        ValueCase{"damped_cosine", VALUE(ex(-va() * vx()) * cosine(vb() * vx())), VALUE(num(0)), VALUE(oo()), false,
                  "Abs(im(b)) < re(a)", {{{"a", C(2, 0)}, {"b", C(0.3L, 0)}}, {{"a", C(3, 1)}, {"b", C(1, 0)}}},
                  {{{"a", C(1, 0)}, {"b", C(0.5L, 1.4L)}}}},
        ValueCase{"damped_sine", VALUE(ex(-va() * vx()) * sine(vb() * vx())), VALUE(num(0)), VALUE(oo()), false,
                  "Abs(im(b)) < re(a)", {{{"a", C(2, 0)}, {"b", C(0.3L, 0)}}, {{"a", C(3, 1)}, {"b", C(-1, 0)}}},
                  {{{"a", C(1, 0)}, {"b", C(0.5L, 1.4L)}}}},
        ValueCase{"two_rates", VALUE(ex(-va() * vx() - vb() * vx())), VALUE(num(0)), VALUE(oo()), false, "re(a) + re(b) > 0",
                  {{{"a", C(-1, 0)}, {"b", C(2, 0)}}}, {{{"a", C(-2, 0)}, {"b", C(1, 0)}}}},
        ValueCase{"complementary_error_function", VALUE(vx() * erfc(vb() * vx())), VALUE(num(0)), VALUE(oo()), false,
                  "Abs(im(b)) < re(b)", {{{"b", C(1, 0.5L)}}, {{"b", C(2, 0)}}}, {{{"b", C(1, 1.6L)}}}},
        ValueCase{"power_right_of_two", VALUE(pw(vx(), va() - 3)), VALUE(num(0)), VALUE(num(2)), false, "re(a) > 2",
                  {{{"a", C(2.5L, 0)}}, {{"a", C(3, 2)}}, {{"a", C(12, 0)}}}, {{{"a", C(1.6L, 0)}}}},
        ValueCase{"power_decaying_at_infinity", VALUE(pw(vx(), 2 - va())), VALUE(num(1)), VALUE(oo()), false, "re(a) > 3",
                  {{{"a", C(3.5L, 0)}}, {{"a", C(4, -2)}}}, {{{"a", C(2.6L, 0)}}}},
        ValueCase{"power_times_logarithm", VALUE(pw(vx(), va() / 2) * lg(vx())), VALUE(num(0)), VALUE(num(1)), false,
                  "re(a) > -2", {{{"a", C(-1, 0)}}, {{"a", C(2, 0)}}}, {{{"a", C(-2.5L, 0)}}}},
        ValueCase{"power_at_the_upper_end", VALUE(pw(1 - vx(), va() - 1)), VALUE(num(0)), VALUE(num(1)), false,
                  "re(a) > 0", {{{"a", C(1.5L, 0)}}, {{"a", C(2, 1)}}}, {{{"a", C(-0.5L, 0)}}}},
        ValueCase{"growing_exponential_towards_minus_infinity", VALUE(ex(-(va() - 2) * vx())), VALUE(num(0)),
                  VALUE(oo()), false, "re(a) > 2", {{{"a", C(2.5L, 0)}}, {{"a", C(11, 3)}}}, {{{"a", C(1.5L, 0)}}}},
        // Closed forms of our own where the engine has none.
        ValueCase{"gamma_type_with_a_rate", VALUE(pw(vx(), vc() - 1) * ex(-2 * vx())), VALUE(num(0)), VALUE(oo()),
                  false, "re(c) > 0", {{{"c", C(0.5L, 0)}}, {{"c", C(3, 2)}}}, {{{"c", C(-0.5L, 0)}}}},
        ValueCase{"gamma_type", VALUE(pw(vx(), vs() + 1) * ex(-vb() * vx())), VALUE(num(0)), VALUE(oo()), false,
                  "re(s) > -2 and re(b) > 0", {{{"s", C(-1.5L, 0)}, {"b", C(1, 0)}}, {{"s", C(2, 1)}, {"b", C(2, -1)}}},
                  {{{"s", C(-2.5L, 0)}, {"b", C(1, 0)}}, {{"s", C(1, 0)}, {"b", C(-0.3L, 0)}}}},
        ValueCase{"gaussian_everywhere", VALUE(ex(-vx() * vx() / 2) * cosine(vb() * vx())), VALUE(-oo()), VALUE(oo()),
                  false, "", {{{"b", C(1, 0)}}, {{"b", C(-3, 0)}}, {{"b", C(12, 0)}}}, {}},
        ValueCase{"geometric_of_any_ratio", VALUE(pw(2 * va(), vk())), VALUE(num(0)), VALUE(oo()), true, "Abs(a) < 1/2",
                  {{{"a", C(0.3L, 0.2L)}}, {{"a", C(-0.45L, 0)}}}, {{{"a", C(0.55L, 0)}}}},
        ValueCase{"geometric_around_two", VALUE(pw(va() - 2, vk())), VALUE(num(0)), VALUE(oo()), true, "Abs(a - 2) < 1",
                  {{{"a", C(2.5L, 0.5L)}}, {{"a", C(1.2L, 0)}}}, {{{"a", C(0.9L, 0)}}}},
        ValueCase{"scaled_ratio", VALUE(pw(vx() / 3, vk())), VALUE(num(0)), VALUE(oo()), true, "Abs(x) < 3",
                  {{{"x", C(2.5L, 0)}}, {{"x", C(-1, 2)}}}, {{{"x", C(3.3L, 0)}}}},
        ValueCase{"ratio_from_one", VALUE(pw(3 * va(), vk())), VALUE(num(1)), VALUE(oo()), true, "Abs(a) < 1/3",
                  {{{"a", C(0.2L, 0.1L)}}, {{"a", C(-0.3L, 0)}}}, {{{"a", C(0.4L, 0)}}}},
        ValueCase{"logarithm_around_minus_one", VALUE(pw(vx() + 1, vk()) / vk()), VALUE(num(1)), VALUE(oo()), true,
                  "Abs(x + 1) < 1", {{{"x", C(-0.5L, 0.3L)}}, {{"x", C(-1.7L, 0)}}}, {{{"x", C(0.2L, 0)}}}},
        ValueCase{"alternating_logarithm", VALUE(pw(-vx(), vk()) / vk()), VALUE(num(1)), VALUE(oo()), true,
                  "Abs(x) < 1", {{{"x", C(0.5L, 0.2L)}}, {{"x", C(-0.7L, 0)}}}, {{{"x", C(1.2L, 0)}}}},
        ValueCase{"growing_rate", VALUE(ex(va() * vk())), VALUE(num(0)), VALUE(oo()), true, "re(a) < 0",
                  {{{"a", C(-0.5L, 2)}}, {{"a", C(-11, 0)}}}, {{{"a", C(0.2L, 0)}}}},
        ValueCase{"power_times_ratio", VALUE(vk() * vk() * pw(vx(), vk())), VALUE(num(0)), VALUE(oo()), true,
                  "Abs(x) < 1", {{{"x", C(0.5L, 0.2L)}}, {{"x", C(-0.8L, 0)}}}, {{{"x", C(1.05L, 0)}}}},
        ValueCase{"exponential_ratio", VALUE(ex(-va() * vk())), VALUE(num(0)), VALUE(oo()), true, "re(a) > 0",
                  {{{"a", C(0.5L, 4)}}, {{"a", C(12, 0)}}}, {{{"a", C(-0.2L, 0)}}}}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// --- closed forms of our own --------------------------------------------------------------

// Sum(C/(k**2 + L**2)) from 0 and from 1: against our partial sums, at
// points where they settle.
TEST(KnownSum, ReciprocalOfAShiftedSquareAgreesWithPartialSums) {
  InterruptScope scope;
  // The two starts differ by the term k = 0, which is 3/(b - 1)**2. At b = 3 that is 3/4, so a
  // closed form that ignored the lower bound would fail for one of them.
  for (int lower : {0, 1}) {
    const gen term = num(3) / (vk() * vk() + pw(vb() - 1, 2));
    auto v = knownSum(term, vk(), num(lower));
    // Fatal, because v is dereferenced for the points below.
    ASSERT_TRUE(v);
    const NumericalValue numerical = numericalSum(term, vk(), num(lower), oo());
    // L = b - 1 is -0.6 + 0.7i, 2 and -3 + 1.5i here. With a real part other than zero, L**2 is
    // never -k**2, so no denominator vanishes.
    for (const C b : {C(0.4L, 0.7L), C(3, 0), C(-2, 1.5L)}) {
      auto want = numerical(valuesAt({{"b", b}}));
      auto got = pointValue(*v, valuesAt({{"b", b}}));
      ASSERT_TRUE(want && got) << b;
      EXPECT_TRUE(agrees(*want, *got)) << print(wrap(*v)) << " at " << b;
    }
  }
  // Not of the form: nothing.
  EXPECT_FALSE(knownSum(num(1) / (vk() * vk() + vk() + va()), vk(), num(1)));
}

}  // namespace
}  // namespace morvanta::engine::detail
