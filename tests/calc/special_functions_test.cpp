// SPDX-License-Identifier: GPL-3.0-or-later
// Numerical values of erf, erfc, Ei, Si, Ci, gamma, factorial and zeta where
// the engine alone hangs, crashes or gives wrong numbers: negative and huge
// real arguments, complex arguments, poles, and the ones refused because no
// reliable value is known. Reference values from an independent
// multiprecision implementation.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "calc/report/failure.hpp"
#include "test_support.hpp"

namespace morvanta {
namespace {

using testing_support::close;
using testing_support::numberAt;
using testing_support::readText;

struct ValueCase {
  const char* text;
  double value;
};
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.text; }

class SpecialFunctionValues : public testing::TestWithParam<ValueCase> {};

TEST_P(SpecialFunctionValues, MatchTheReference) {
  const auto start = std::chrono::steady_clock::now();
  const auto v = numberAt(GetParam().text, {});
  ASSERT_TRUE(v) << readText(GetParam().text);
  EXPECT_TRUE(close(*v, GetParam().value, 1e-13)) << *v;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpecialFunctionValues,
    testing::Values(
        // Real arguments: negative ones, and far ones that used to hang.
        ValueCase{"erfc(-2.0)", 1.9953222650189527}, ValueCase{"erfc(-30.0)", 2.0},
        ValueCase{"erf(-1e300)", -1.0}, ValueCase{"erfc(44444444444444444.4)", 0.0},
        ValueCase{"erf(10**20+0.5)", 1.0}, ValueCase{"Si(-1000.0)", -1.5702331219687712},
        ValueCase{"Si(1e7)", 1.570796417521931}, ValueCase{"Si(4e16)", 1.5707963267948966},
        ValueCase{"Ci(1e7)*10**7", 0.4205478839178127}, ValueCase{"re(Ci(-2.0))", 0.422980828774865},
        ValueCase{"im(Ci(-1000.0))", 3.1415926535897932}, ValueCase{"Ei(-2.0)", -0.04890051070806112},
        ValueCase{"Ei(100.0)", 2.7155527448538798e+41}, ValueCase{"Ei(-1e300)", 0.0},
        ValueCase{"gamma(-3.5)", 0.27008820585226911}, ValueCase{"factorial(3.5)", 11.631728396567449},
        ValueCase{"zeta(0.5)", -1.4603545088095868},
        // Complex arguments, exact or not: the engine's rules for exact
        // complex numbers gave gamma(2+3*I) = -0.08 + 0.09*I.
        ValueCase{"re(gamma(2+3*I))", -0.082395272665611884}, ValueCase{"im(gamma(2+3*I))", 0.091774287435259315},
        ValueCase{"re(gamma(I))", -0.15494982830181069}, ValueCase{"im(gamma(1.0*I))", -0.49801566811835604},
        ValueCase{"log(Abs(gamma(0.5+100*I)))", -156.16069414628499},
        ValueCase{"re(gamma(-2.5+7.5*I))*10**8", -2.8705143684547101},
        ValueCase{"im(factorial(1+I))", 0.34306583981654536}, ValueCase{"im(zeta(2.5+3*I))", -0.099134926365933892},
        ValueCase{"re(erf(-0.5+2*I))", -13.839985667741279}));

struct TextCase {
  const char* text;
  const char* printed;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.text; }

class SpecialFunctionTexts : public testing::TestWithParam<TextCase> {};

TEST_P(SpecialFunctionTexts, PrintAsExpected) { EXPECT_EQ(readText(GetParam().text), GetParam().printed); }

INSTANTIATE_TEST_SUITE_P(Table, SpecialFunctionTexts,
                         testing::Values(
                             // Exact arguments keep their exact forms.
                             TextCase{"gamma(5)", "24"}, TextCase{"zeta(2)", "pi**2/6"},
                             TextCase{"erf(10**20)", "erf(100000000000000000000)"},
                             TextCase{"erf(x)", "erf(x)"},
                             // Poles.
                             TextCase{"gamma(-2.0)", "zoo"}, TextCase{"gamma(0)", "zoo"},
                             TextCase{"zeta(1.0)", "zoo"}, TextCase{"Ei(0.0)", "-oo"},
                             // Limits at infinity stay the engine's.
                             TextCase{"erf(oo)", "1"}, TextCase{"Si(-oo)", "-pi/2"}));

// Values not found to every digit are refused.
TEST(SpecialFunctions, RefuseWhereNoReliableValueIsKnown) {
  EXPECT_THROW(readText("zeta(1e300*I)"), NotSupported);
}

// Far out and at complex numbers, values against tabulated ones and
// identities: erf(i*y) = i*erfi(y), erfc(z) = 1 - erf(z), Ci(-x) = Ci(x) + i*pi.
TEST(SpecialFunctions, ComplexAndFarValues) {
  struct Case {
    const char* text;
    double re, im;
  };
  for (const Case& c : std::vector<Case>{{"zeta(I)", 0.0033002236853241029, -0.41815544914132167},
                                         {"zeta(2+3*I)", 0.79802198514627576, -0.11374430805293849},
                                         {"erf(1.0*I)", 0, 1.6504257587975429},
                                         {"erfc(1.0*I)", 1, -1.6504257587975429},
                                         {"Ci(-1.0)", 0.33740392290096813, 3.1415926535897932},
                                         {"gamma(1.0*I)", -0.15494982830181069, -0.49801566811835604},
                                         {"Si(-1000.0)", -1.5702331219687713, 0},
                                         // about 10**(-6.8e19), below every float
                                         {"gamma(10**20*I)", 0, 0}}) {
    const auto re = numberAt(std::string("re(") + c.text + ")", {});
    const auto im = numberAt(std::string("im(") + c.text + ")", {});
    ASSERT_TRUE(re && im) << c.text;
    EXPECT_TRUE(close(*re, c.re, 1e-14)) << c.text << ": " << *re;
    EXPECT_TRUE(close(*im, c.im, 1e-14)) << c.text << ": " << *im;
  }
}

// Outside their real domain the inverse functions of a float take the same
// branch as the engine's exact forms of the same number (asin(2) is
// -I*log(2*I + I*sqrt(3))); the engine alone gave nan for them.
TEST(InverseFunctions, OfFloatsOutsideTheRealDomainMatchTheExactForms) {
  for (const char* call : {"asin(2)", "asin(-3)", "acos(2)", "acos(-3)", "acosh(-2)", "atanh(2)",
                           "atanh(-5)"}) {
    std::string exact = call, floating = call;
    floating.insert(floating.size() - 1, ".0");
    for (const char* part : {"re", "im"}) {
      const auto e = numberAt(std::string(part) + "(" + exact + ")", {});
      const auto f = numberAt(std::string(part) + "(" + floating + ")", {});
      ASSERT_TRUE(e && f) << part << " of " << call;
      EXPECT_TRUE(close(*e, *f, 1e-13)) << part << " of " << floating << ": " << *f << " against " << *e;
    }
  }
  // Between -1 and 1, acosh(x) = I*acos(x) (the engine's exact acosh(0) is -I*pi/2).
  EXPECT_EQ(readText("acosh(0.5)"), "1.0471975511966*I");
  EXPECT_EQ(readText("asin(2.0)*x"), "(1.5707963267949 - 1.31695789692482*I)*x");
  EXPECT_EQ(readText("acosh(-1e300)"), "691.468675078774 + 3.14159265358979*I");
}

TEST(InverseFunctions, AFloatNaNStaysUndefinedInProducts) {
  EXPECT_EQ(readText("asin(nan)*x"), "nan");
  EXPECT_EQ(readText("x*(0.0*oo)"), "nan");
}

// The engine's arithmetic with a float evaluates the other operand's
// functions of constants in its own way, which never returned for erf of a
// large negative integer; with x bound to a number, as in the numerical
// phase, these stay quick and right.
TEST(SpecialFunctions, OfExactConstantsMeetFloatsSafely) {
  const auto start = std::chrono::steady_clock::now();
  const SubstitutionBindings point{{"x", EngineValue(1.5)}};
  for (const auto& [text, value] : std::vector<std::pair<std::string, double>>{
           {"x*erfc(-345678945555)", 3.0}, {"x+erf(-10**12)", 0.5}, {"erf(10**12)**x", 1.0},
           {"Max(x, Si(10**15))", 1.5707963267948966}, {"x/gamma(1/x+0.5)", 1.6168683195710761}}) {
    const auto v = numberAt(text, point);
    ASSERT_TRUE(v) << text;
    EXPECT_TRUE(close(*v, value, 1e-13)) << text << ": " << *v;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(SpecialFunctions, ExactFactorialsStopAtTheDigitBound) {
  EXPECT_EQ(readText("factorial(100000)").size(), 456574u);
  EXPECT_THROW(readText("factorial(10**7)"), LimitError);
  EXPECT_THROW(readText("gamma(10**7)"), LimitError);
}

}  // namespace
}  // namespace morvanta
