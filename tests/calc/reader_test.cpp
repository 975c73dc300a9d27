// SPDX-License-Identifier: GPL-3.0-or-later
// Reading field text: the notation, plain-number arithmetic while reading,
// and every way a text can fail, with the column the failure points at.

#include "calc/reading/reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calc/engine/engine.hpp"
#include "calc/report/failure.hpp"
#include "calc/report/report.hpp"
#include "test_support.hpp"

namespace morvanta {
namespace {

using testing_support::defaultSymbols;
using testing_support::read;
using testing_support::readText;

enum class Kind { Integer, Float, Expression, Tuple };

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Integer:
      return "plain integer";
    case Kind::Float:
      return "plain float";
    case Kind::Expression:
      return "engine value";
    case Kind::Tuple:
      return "tuple";
  }
  return "?";
}

Kind kindOf(const EngineValue& v) {
  if (v.isInteger()) return Kind::Integer;
  if (v.isFloat()) return Kind::Float;
  if (v.isTuple()) return Kind::Tuple;
  return Kind::Expression;
}

// --- Texts that read --------------------------------------------------------------------------

struct ReadCase {
  const char* text;
  Kind kind;
  const char* written;  // its ValueText
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Reading : public testing::TestWithParam<ReadCase> {};

TEST_P(Reading, GivesTheValueOfItsKind) {
  const ReadCase& c = GetParam();
  EngineValue v = read(c.text);
  EXPECT_EQ(kindName(kindOf(v)), std::string(kindName(c.kind)));
  EXPECT_EQ(ValueText(v), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Notation, Reading,
    testing::Values(
        ReadCase{"x", Kind::Expression, "x"}, ReadCase{"x,y", Kind::Tuple, "(x, y)"},
        ReadCase{"x,", Kind::Tuple, "(x,)"}, ReadCase{"(x,)", Kind::Tuple, "(x,)"},
        ReadCase{"x, y ,z", Kind::Tuple, "(x, y, z)"}, ReadCase{"(x,y),z", Kind::Tuple, "((x, y), z)"},
        ReadCase{"-oo,oo", Kind::Tuple, "(-oo, oo)"}, ReadCase{"1,oo", Kind::Tuple, "(1, oo)"},
        ReadCase{"x,-oo,oo", Kind::Tuple, "(x, -oo, oo)"},
        // Plain-number arithmetic: / always gives a float, ** of integers an integer.
        ReadCase{"74", Kind::Integer, "74"}, ReadCase{"-4", Kind::Integer, "-4"},
        // Leading zeros are decimal digits like any other, not an octal prefix.
        ReadCase{"010", Kind::Integer, "10"}, ReadCase{"08", Kind::Integer, "8"},
        ReadCase{"x+019", Kind::Expression, "x + 19"}, ReadCase{"1/2", Kind::Float, "0.5"},
        ReadCase{"4/2", Kind::Float, "2.0"}, ReadCase{"-1/2", Kind::Float, "-0.5"},
        ReadCase{"2**-1", Kind::Float, "0.5"}, ReadCase{"2**3**2", Kind::Integer, "512"},
        // Powers of 0, 1 and -1 are exact whatever the size of the exponent.
        ReadCase{"(-1)**(10**100+1)", Kind::Integer, "-1"}, ReadCase{"1**(10**100)", Kind::Integer, "1"},
        ReadCase{"0**(10**100)", Kind::Integer, "0"}, ReadCase{"0**0", Kind::Integer, "1"},
        ReadCase{"-0.0", Kind::Float, "-0.0"}, ReadCase{"-2**2", Kind::Integer, "-4"},
        ReadCase{"(-2)**2", Kind::Integer, "4"},
        ReadCase{"2**200", Kind::Integer, "1606938044258990275541962092341162602522202993782792835301376"},
        ReadCase{"123456789012345678901234567890+1", Kind::Integer, "123456789012345678901234567891"},
        ReadCase{"0.5*2", Kind::Float, "1.0"}, ReadCase{"2*3-7", Kind::Integer, "-1"},
        ReadCase{"1e-05", Kind::Float, "1e-05"}, ReadCase{"1e+16", Kind::Float, "1e+16"},
        ReadCase{"1E5", Kind::Float, "100000.0"}, ReadCase{"2.0", Kind::Float, "2.0"},
        ReadCase{".5", Kind::Float, "0.5"}, ReadCase{"3.", Kind::Float, "3.0"},
        ReadCase{"0.1+0.2", Kind::Float, "0.30000000000000004"},
        ReadCase{"2**0.5", Kind::Float, "1.4142135623730951"}, ReadCase{"1e-400", Kind::Float, "0.0"},
        // Exact quotient of big integers, rounded once.
        ReadCase{"(10**30+1)/10**30", Kind::Float, "1.0"},
        // Blanks and tabs between tokens are ignored.
        ReadCase{"  x  +\t1 ", Kind::Expression, "x + 1"},
        ReadCase{"(x+a)**2", Kind::Expression, "(x + a)**2"}, ReadCase{"1/k**2", Kind::Expression, "1/k**2"},
        ReadCase{"x/3", Kind::Expression, "x/3"}, ReadCase{"exp(-x**2)", Kind::Expression, "exp(-x**2)"},
        // A negative plain base with a fractional exponent has a complex
        // principal value; half turns have exact zero parts.
        ReadCase{"(-8.0)**0.5", Kind::Expression, "2.82842712474619*I"},
        ReadCase{"(-8.0)**1.5", Kind::Expression, "-22.6274169979695*I"},
        ReadCase{"(-1.0)**0.25", Kind::Expression, "0.707106781186548 + 0.707106781186548*I"},
        ReadCase{"(-8.0)**(1/3)", Kind::Expression, "1.0 + 1.73205080756888*I"},
        ReadCase{"sqrt(4)", Kind::Expression, "2"},
        // A sign keeps the roots as typed: not the engine's real-only
        // -sqrt(2)*Abs(cos(x/2)), which differs for complex x.
        ReadCase{"-sqrt(1 + cos(x))", Kind::Expression, "-sqrt(cos(x) + 1)"},
        ReadCase{"-(a*sqrt(b*sin(x) + b))", Kind::Expression, "-a*sqrt(b*sin(x) + b)"}));

// The power binds more tightly than a sign on its left and groups to the right.
TEST(ReadingStructure, PowerAndSignsGroupAsInMathematics) {
  const Expr x = *defaultSymbols().find("x");
  const Expr y = *defaultSymbols().find("y");
  const Expr two = engine::integer(2);
  EXPECT_EQ(ValueText(read("-x**2")), engine::print(engine::neg(engine::pow(x, two))));
  EXPECT_NE(ValueText(read("-x**2")), ValueText(read("(-x)**2")));
  EXPECT_EQ(ValueText(read("x**y**2")), engine::print(engine::pow(x, engine::pow(y, two))));
  EXPECT_EQ(ValueText(read("x**-y")), engine::print(engine::pow(x, engine::neg(y))));
  EXPECT_EQ(ValueText(read("x-y-2")), engine::print(engine::sub(engine::sub(x, y), two)));
  EXPECT_EQ(ValueText(read("x/y/2")), engine::print(engine::div(engine::div(x, y), two)));
}

// 1/k**2 must stay an exact reciprocal: the integer enters the engine exactly.
TEST(ReadingStructure, IntegersEnterTheEngineExactly) {
  const Expr k = *defaultSymbols().find("k");
  EngineValue v = read("1/k**2");
  ASSERT_TRUE(v.isExpr());
  EXPECT_EQ(ValueText(v), engine::print(engine::div(engine::integer(1), engine::pow(k, engine::integer(2)))));
  // Whereas the same quotient of two plain integers is a float.
  EXPECT_TRUE(read("1/2**2").isFloat());
}

TEST(ReadingStructure, EngineNamesAreItsFunctionsAndConstants) {
  EXPECT_EQ(readText("log(E)"), "1");
  EXPECT_EQ(readText("exp(I*pi)"), "-1");
  EXPECT_EQ(readText("sqrt(-1)"), "I");
  EXPECT_EQ(readText("oo"), "oo");
}

// --- Texts that fail ----------------------------------------------------------------------------

struct FailCase {
  const char* name;
  std::string text;
  const char* kind;
  std::size_t column;
  const char* hint;  // a piece of the message that tells the user what to do
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class ReadingFails : public testing::TestWithParam<FailCase> {};

TEST_P(ReadingFails, WithItsKindAndColumn) {
  const FailCase& c = GetParam();
  try {
    EngineValue v = read(c.text);
    ADD_FAILURE() << "read as " << ValueText(v);
  } catch (const ReadError& e) {
    EXPECT_EQ(e.kind(), c.kind) << e.what();
    EXPECT_EQ(e.column(), c.column) << e.what();
    EXPECT_EQ(e.text(), c.text);
    EXPECT_NE(std::string(e.what()).find(c.hint), std::string::npos) << e.what();
  }
}

std::string repeated(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Notation, ReadingFails,
    testing::Values(
        FailCase{"DivisionByZero", "1/0", "ArithmeticError", 2, "zero"},
        FailCase{"DivisionByFloatZero", "x+1.5/0.0", "ArithmeticError", 6, "zero"},
        FailCase{"ZeroToANegativePower", "0**-1", "ArithmeticError", 2, "zero"},
        FailCase{"FloatOverflow", "1e300*1e300", "ArithmeticError", 6, "overflow"},
        FailCase{"Empty", "", "ReadError", 1, "empty"},
        FailCase{"BlanksOnly", "   ", "ReadError", 4, "empty"},
        FailCase{"Caret", "x^2", "ReadError", 2, "**"}, FailCase{"Ln", "ln(x)", "NameError", 1, "log"},
        FailCase{"UnknownName", "2*foo", "NameError", 3, "foo"},
        FailCase{"UndeclaredE", "e", "NameError", 1, "E"},
        FailCase{"CaseMatters", "Sin(x)", "NameError", 1, "Sin"},
        FailCase{"FunctionWithoutCall", "sin", "NameError", 1, "sin(x)"},
        FailCase{"FunctionWithoutParentheses", "2+sin x", "NameError", 3, "sin"},
        FailCase{"DeclaredNameCalled", "x(2)", "NameError", 1, "declared"},
        FailCase{"ConstantCalled", "pi(2)", "NameError", 1, "constant"},
        FailCase{"CallWithoutArguments", "sin()", "ReadError", 5, "argument"},
        FailCase{"TupleArgument", "sin((x,y))", "ReadError", 5, "tuple"},
        FailCase{"TupleInArithmetic", "(x,y)+1", "ReadError", 6, "tuple"},
        FailCase{"UnclosedBracket", "(x+1", "ReadError", 5, "')'"},
        FailCase{"UnopenedBracket", "x+1)", "ReadError", 4, "')'"},
        FailCase{"LonePlus", "+", "ReadError", 2, "end"},
        FailCase{"TrailingOperator", "x+", "ReadError", 3, "end"},
        FailCase{"LeadingStar", "*x", "ReadError", 1, "*"},
        FailCase{"PowerWithoutExponent", "x**", "ReadError", 4, "end"},
        FailCase{"MissingOperator", "a b", "ReadError", 3, "operator"},
        FailCase{"DoubleComma", "x,,y", "ReadError", 3, ","},
        FailCase{"EmptyParentheses", "()", "ReadError", 2, "empty"},
        FailCase{"EqualsSign", "x=1", "ReadError", 2, "="},
        FailCase{"NonAsciiLetter", "x+\xC3\xA9", "ReadError", 3, "\xC3\xA9"},
        FailCase{"NonAsciiFirst", "\xCE\xB1\xCE\xB2", "ReadError", 1, "\xCE\xB1"},
        FailCase{"HugePower", "2**10**10", "LimitError", 2, "digits"},
        FailCase{"HugeProduct", "10**600000*10**600000", "LimitError", 11, "digits"},
        FailCase{"FloatTooLarge", "1.5e400", "LimitError", 1, "1.5e400"},
        FailCase{"DeepBrackets", repeated("(", kMaxNesting + 1) + "x" + repeated(")", kMaxNesting + 1),
                 "LimitError", kMaxNesting + 1, "nested"},
        FailCase{"DeepSigns", repeated("-", kMaxNesting + 1) + "x", "LimitError", kMaxNesting + 1, "nested"},
        FailCase{"DeepCalls", repeated("sin(", kMaxNesting + 1) + "x" + repeated(")", kMaxNesting + 1),
                 "LimitError", 4 * kMaxNesting + 1, "nested"},
        FailCase{"DeepWithinLength", repeated("(", 4999) + "x" + repeated(")", 4999), "LimitError",
                 kMaxNesting + 1, "nested"},
        FailCase{"TooLong", repeated("x+", kMaxTextLength / 2) + "x", "LimitError", kMaxTextLength + 1,
                 "longer"}),
    [](const testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

TEST(ReadingLimits, TheBoundsThemselvesStillRead) {
  EXPECT_EQ(readText(repeated("(", kMaxNesting) + "x" + repeated(")", kMaxNesting)), "x");
  EXPECT_EQ(readText(repeated("-", kMaxNesting) + "x"), "x");
  // Exactly the longest text: 4999 ones and a ten.
  std::string longest = repeated("1+", 4999) + "10";
  ASSERT_EQ(longest.size(), kMaxTextLength);
  EXPECT_EQ(readText(longest), "5009");
}

// Integers may be far beyond a double; a float made from one must not quietly
// become infinity. Either the float is right or the reading fails.
TEST(ReadingLimits, IntegersBeyondAFloatNeverBecomeInfinity) {
  for (const char* text : {"10**400/3", "10**400*1.0", "0.5*10**400", "10**400+0.5", "(10**400)**0.5"}) {
    try {
      EngineValue v = read(text);
      EXPECT_TRUE(v.isFloat() && std::isfinite(v.real())) << text << " read as " << ValueText(v);
    } catch (const ArithmeticError&) {
      // An overflow reported as such is fine.
    }
  }
  EXPECT_EQ(readText("10**400/10**399"), "10.0");
  EXPECT_EQ(readText("1/10**400"), "0.0");
}

// The reader must not recurse once per bracket of an absurd text: a hundred
// thousand brackets fail cleanly, they do not overflow the stack.
TEST(ReadingLimits, AHundredThousandBracketsFailWithoutCrashing) {
  for (const std::string& text : {repeated("(", 100000) + "x" + repeated(")", 100000), repeated("(", 100000),
                                  repeated("-", 100000) + "x", repeated("2**", 3000) + "2"}) {
    EXPECT_THROW(read(text), LimitError) << text.substr(0, 20);
  }
}

// --- The unknowns field -------------------------------------------------------------------------

TEST(UnknownsList, OneNameOrTheItemsOfATuple) {
  const Environment env = Environment::symbolic(defaultSymbols());
  auto texts = [&](const std::string& text) {
    std::string out;
    for (const auto& v : ReadUnknownsList(text, env)) out += ValueText(v) + ";";
    return out;
  };
  EXPECT_EQ(texts("x"), "x;");
  EXPECT_EQ(texts("x,y"), "x;y;");
  EXPECT_EQ(texts("x,y,"), "x;y;");
  EXPECT_EQ(texts(" y , x "), "y;x;");
  // A comma inside a call does not make a list of the whole text.
  EXPECT_THROW(ReadUnknownsList("log(x, 2)", env), ReadError);
}

}  // namespace
}  // namespace morvanta
