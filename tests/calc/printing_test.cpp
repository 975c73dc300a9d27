// SPDX-License-Identifier: GPL-3.0-or-later
// Engine values written in the notation, and read back: the printed text of
// a value must read as the same value.

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

#include "calc/engine/engine.hpp"
#include "calc/report/report.hpp"
#include "test_support.hpp"

namespace morvanta {
namespace {

using testing_support::close;
using testing_support::defaultSymbols;
using testing_support::numberAt;
using testing_support::read;
using testing_support::readText;

struct PrintCase {
  const char* text;
  const char* printed;
};
void PrintTo(const PrintCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Printing : public testing::TestWithParam<PrintCase> {};

TEST_P(Printing, WritesTheNotationAndReadsBackTheSame) {
  const std::string printed = readText(GetParam().text);
  EXPECT_EQ(printed, GetParam().printed);
  EXPECT_EQ(readText(printed), printed);
}

INSTANTIATE_TEST_SUITE_P(
    Notation, Printing,
    testing::Values(PrintCase{"pi**2/6", "pi**2/6"}, PrintCase{"sqrt(pi)/2", "sqrt(pi)/2"},
                    PrintCase{"-b - 1/x", "-b - 1/x"}, PrintCase{"E", "E"}, PrintCase{"E**x", "exp(x)"},
                    PrintCase{"I", "I"}, PrintCase{"-I*x", "-I*x"}, PrintCase{"oo", "oo"},
                    PrintCase{"-oo", "-oo"}, PrintCase{"(-1)**k", "(-1)**k"},
                    PrintCase{"-1 + 2*I", "-1 + 2*I"}, PrintCase{"2 - 3*I", "2 - 3*I"},
                    PrintCase{"(1+I)**2", "2*I"}, PrintCase{"-x**2", "-x**2"}, PrintCase{"x**-1", "1/x"},
                    PrintCase{"x**(-2)", "1/x**2"}, PrintCase{"a/(b*c)", "a/(b*c)"},
                    PrintCase{"2*x**2/(3*y)", "2*x**2/(3*y)"}, PrintCase{"1 - x", "1 - x"},
                    PrintCase{"log(c*x)", "log(c*x)"}, PrintCase{"exp(-x**2)", "exp(-x**2)"},
                    PrintCase{"sqrt(x)", "sqrt(x)"}, PrintCase{"x**y**z", "x**y**z"},
                    PrintCase{"(x**y)**z", "(x**y)**z"}, PrintCase{"-x*y", "-x*y"}, PrintCase{"zoo", "zoo"},
                    PrintCase{"nan", "nan"}, PrintCase{"LambertW(x)", "LambertW(x)"},
                    // What the user typed is echoed as a value, like terms collected.
                    PrintCase{"x+x", "2*x"}, PrintCase{"x+1+1", "x + 2"}, PrintCase{"a/3/7", "a/21"}));

// Texts whose printed form once read back as a different text: the value
// must print the same however it was built.
class PrintingIsStable : public testing::TestWithParam<const char*> {};

TEST_P(PrintingIsStable, ThePrintedTextPrintsAsItself) {
  const std::string printed = readText(GetParam());
  EXPECT_EQ(readText(printed), printed) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Regressions, PrintingIsStable,
                         testing::Values("a/3/7", "(y+y)**-1/6", "-((y+b)**-1)",
                                         // terms that cancel or numbers that add up inside a sum
                                         "-(a + (log(x) - a))", "(9 - a) + (3 - a)", "sin((7 + x) - 2*2)",
                                         // the sign of a product of sums
                                         "((y - b) + (-a))*(-(b*x))", "-((log(y) - a)/2)",
                                         // a float zero factor
                                         "sqrt(x)**(-3)*(0*exp(8/7))"));

// A term's sign is written once: never "x - -..." or "x + -...".
TEST(Printing, SumsWriteEachSignOnce) {
  for (const char* text : {"x - (-y-z)*w", "x + (-y-z)*w", "x - (-y/2 - I*y/2)*z", "(x - (-y-z)*w)/3",
                           "3/((-y-z)*w) - (-y-z)*w"}) {
    const std::string printed = readText(text);
    EXPECT_EQ(printed.find("- -"), std::string::npos) << text << " -> " << printed;
    EXPECT_EQ(printed.find("+ -"), std::string::npos) << text << " -> " << printed;
    EXPECT_EQ(readText(printed), printed);
  }
}

// A float exponent typed by the user is an engine float and stays one.
TEST(Printing, FloatExponentsStayFloats) {
  EXPECT_EQ(readText("x**0.5"), readText(readText("x**0.5")));
  EXPECT_EQ(readText("x**(1/3)"), readText(readText("x**(1/3)")));
}

// Expressions in the engine's own normal form: two texts for the same value
// must compare equal once evaluated.
TEST(EngineEquality, ComparesValuesAfterEvaluation) {
  EXPECT_TRUE(engine::equal(read("x").expr(), read("x").expr()));
  EXPECT_FALSE(engine::equal(read("x").expr(), read("y").expr()));
  EXPECT_TRUE(engine::equal(read("x**2-5*x+6").expr(), read("x**2 + 6 - 5*x").expr()));
  EXPECT_TRUE(engine::equal(read("x+x").expr(), read("2*x").expr()));
}

// --- The round trip as a property -------------------------------------------------------------------

// Random texts over a, b, x, y. Every operand is bracketed, so the text reads
// as the tree it was made from; logarithms, square roots, fractional powers and
// divisors get operands that are positive for positive a, b, x, y.
class ExpressionMaker {
 public:
  explicit ExpressionMaker(unsigned seed) : random_(seed) {}

  std::string any(int depth) {
    if (depth == 0 || pick(5) == 0) return leaf();
    switch (pick(11)) {
      case 0:
        return "(" + any(depth - 1) + ") + (" + any(depth - 1) + ")";
      case 1:
        return "(" + any(depth - 1) + ") - (" + any(depth - 1) + ")";
      case 2:
        return "(" + any(depth - 1) + ")*(" + any(depth - 1) + ")";
      case 3:
        return "(" + any(depth - 1) + ")/(" + positive(depth - 1) + ")";
      case 4:
        return "(" + any(depth - 1) + ")**" + std::to_string(pick(5));
      case 5:
        return "(" + positive(depth - 1) + ")**(-" + std::to_string(1 + pick(3)) + ")";
      case 6:
        return "(" + positive(depth - 1) + ")**" + fractionalExponent();
      case 7:
        return "-(" + any(depth - 1) + ")";
      case 8:
        return std::string(pick(2) ? "sin" : "cos") + "(" + any(depth - 1) + ")";
      case 9:
        return "exp((" + any(depth - 1) + ")/7)";
      default:
        return "(" + any(depth - 1) + ")/" + std::to_string(2 + pick(8));
    }
  }

 private:
  std::string positive(int depth) {
    if (depth == 0 || pick(4) == 0) return pick(2) ? symbol() : std::to_string(1 + pick(9));
    switch (pick(6)) {
      case 0:
        return "(" + positive(depth - 1) + ") + (" + positive(depth - 1) + ")";
      case 1:
        return "(" + positive(depth - 1) + ")*(" + positive(depth - 1) + ")";
      case 2:
        return "(" + positive(depth - 1) + ")/" + std::to_string(2 + pick(8));
      case 3:
        return "sqrt(" + positive(depth - 1) + ")";
      case 4:
        return "exp(" + any(depth - 1) + ")";
      default:
        return "(" + any(depth - 1) + ")**2 + 1";
    }
  }
  std::string leaf() {
    switch (pick(4)) {
      case 0:
        return std::to_string(pick(10));
      case 1:
        return "log(" + symbol() + ")";
      default:
        return symbol();
    }
  }
  std::string fractionalExponent() {
    static const char* const kExponents[] = {"0.5", "(1/3)", "(2/3)", "1.5", "(-1/2)", "0.25"};
    return kExponents[pick(6)];
  }
  std::string symbol() {
    static const char* const kNames[] = {"a", "b", "x", "y"};
    return kNames[pick(4)];
  }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::mt19937 random_;
};

SubstitutionBindings randomPoint(std::mt19937& random) {
  std::uniform_real_distribution<double> value(0.3, 2.5);
  SubstitutionBindings point;
  for (const char* name : {"a", "b", "x", "y"}) point.insert_or_assign(name, EngineValue(value(random)));
  return point;
}

// "1/3", "-5/6", "(2/3)": an integer over an integer that is not part of a
// longer product such as pi**2/6.
const std::regex kNumberFraction(R"((^|[^\w.*)])\d+/\d+)");

TEST(PrintingProperty, RandomExpressionsReadBackAsTheSameValue) {
  ExpressionMaker maker(20261214);
  std::mt19937 points(99);
  int compared = 0;
  for (int i = 0; i < 1000; ++i) {
    const std::string text = maker.any(3);
    SCOPED_TRACE(text);
    std::string printed;
    ASSERT_NO_THROW(printed = readText(text));
    SCOPED_TRACE(printed);
    // Printing is stable: the printed text prints as itself. An exact
    // fraction of two numbers is the one thing the notation cannot write: it
    // reads back as a float.
    std::string reprinted;
    ASSERT_NO_THROW(reprinted = readText(printed));
    if (!std::regex_search(printed, kNumberFraction)) {
      EXPECT_EQ(reprinted, printed);
    }
    EXPECT_EQ(printed.find("- -"), std::string::npos);
    EXPECT_EQ(printed.find("+ -"), std::string::npos);
    // And it means the same: equal numbers at random points.
    for (int p = 0; p < 2; ++p) {
      const SubstitutionBindings point = randomPoint(points);
      const auto original = numberAt(text, point);
      if (!original) continue;
      const auto again = numberAt(printed, point);
      ASSERT_TRUE(again) << "the printed text has no number where the original has " << *original;
      EXPECT_TRUE(close(*original, *again)) << *original << " vs " << *again;
      ++compared;
    }
  }
  // The comparison must not have been skipped for most expressions.
  EXPECT_GT(compared, 1500);
}

}  // namespace
}  // namespace morvanta
