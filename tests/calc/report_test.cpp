// SPDX-License-Identifier: GPL-3.0-or-later
// Report lines: joining items, line templates, banner and closing block, the
// text of tuples, lists and mappings, and the failure report.

#include "calc/report/report.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "calc/report/failure.hpp"
#include "test_support.hpp"

namespace morvanta {
namespace {

using testing_support::read;

// GoogleTest builds a new fixture object for each test, so out starts empty and holds exactly what
// that one test wrote. out must stay declared above report: members are built in declaration
// order, and report is constructed from out.
class ReportLines : public testing::Test {
 protected:
  std::ostringstream out;
  Report report{out};
};

TEST_F(ReportLines, ReportLineJoinsItemsWithSingleBlanks) {
  report.ReportLine({read("x**2-5*x+6"), "=", read("0")});
  report.ReportLine({"=", read("pi**2/6")});
  report.ReportLine({"1:", read("x"), "=", read("-oo,oo")});
  // The polynomial's expected text comes from ValueText, so the engine's own order of terms does
  // not matter here; the rest is spelled out. Plain texts such as "1:" appear unquoted, and
  // -oo,oo, read as a tuple, gains its parentheses.
  EXPECT_EQ(out.str(), ValueText(read("x**2-5*x+6")) + " = 0\n= pi**2/6\n1: x = (-oo, oo)\n");
}

TEST_F(ReportLines, OneEmptyTextIsAnEmptyLine) {
  report.ReportLine({""});
  report.emptyLine();
  EXPECT_EQ(out.str(), "\n\n");
}

TEST_F(ReportLines, TemplatesFillEveryPlaceEvenRepeatedOnes) {
  report.templ("∫f({0})d{0} = {1}", {read("x"), read("sqrt(pi)*x")});
  report.templ("∫{0}f({1})d{1} = {2}", {read("-oo,oo"), read("x"), read("sqrt(pi)")});
  report.templ("Σ({0}={1})A({2})", {read("k"), read("1,oo"), read("k")});
  // Adjacent places get no blank between them, so x and 2 become x2, and -1/2 comes out as the
  // decimal -0.5 while sqrt(pi) above stays symbolic.
  report.templ("{0}{1} = {2}", {read("x"), EngineValue(2), read("-1/2")});
  report.templ("{0}のとき", {read("a")});
  EXPECT_EQ(out.str(),
            "∫f(x)dx = sqrt(pi)*x\n"
            "∫(-oo, oo)f(x)dx = sqrt(pi)\n"
            "Σ(k=(1, oo))A(k)\n"
            "x2 = -0.5\n"
            "aのとき\n");
}

TEST_F(ReportLines, BannerAndClosingBlock) {
  report.banner("DIFFERENTIAL SOLUTION");
  report.closingBlock();
  EXPECT_EQ(out.str(), "############### DIFFERENTIAL SOLUTION ###############\n\nCalculation Completed\n\n");
}

// --- Value text of the solver's shapes -----------------------------------------------------------

EngineValue tuple(std::initializer_list<EngineValue> items) { return EngineValue::Tuple{items}; }

struct ShapeCase {
  // Becomes part of the test's name through the generator below, so it must be unique in the table
  // and hold only letters, digits and underscores.
  const char* name;
  EngineValue value;
  const char* text;
};
// GoogleTest finds this by argument-dependent lookup when it describes a parameter; otherwise it
// would dump the bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class Shapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, AreWrittenByTheSameRulesInside) { EXPECT_EQ(ValueText(GetParam().value), GetParam().text); }

// A tuple of one item keeps a comma, (x,), which tells it from a bracketed expression, while a
// list of one is just [x]. The same holds inside a mapping, as in {x: (oo,)}.
INSTANTIATE_TEST_SUITE_P(
    ValueText, Shapes,
    testing::Values(
        ShapeCase{"Mapping", EngineValue::Mapping{{{read("x"), EngineValue(3)}, {read("y"), EngineValue(1)}}},
                  "{x: 3, y: 1}"},
        ShapeCase{"ListOfTuples", EngineValue::List{{tuple({1, 2}), tuple({-1, -2})}}, "[(1, 2), (-1, -2)]"},
        ShapeCase{"OneItemTuple", tuple({read("x")}), "(x,)"},
        ShapeCase{"OneItemList", EngineValue::List{{read("x")}}, "[x]"},
        ShapeCase{"EmptyList", EngineValue::List{}, "[]"},
        ShapeCase{"EmptyMapping", EngineValue::Mapping{}, "{}"},
        ShapeCase{"NestedTuple", tuple({tuple({read("x"), read("y")}), read("z")}), "((x, y), z)"},
        ShapeCase{"FloatsAndExpressions", tuple({EngineValue(0.5), EngineValue(1e-05), read("-b - 1/x")}),
                  "(0.5, 1e-05, -b - 1/x)"},
        ShapeCase{"MappingToTuple", EngineValue::Mapping{{{read("x"), tuple({read("oo")})}}}, "{x: (oo,)}"}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// --- The failure report ----------------------------------------------------------------------------

TEST(FailureReport, NamesTheKindAndPointsAtTheColumn) {
  // Columns count from 1. The prefix before the text is six characters wide, so column 4 puts the
  // caret after 6 + 3 = 9 blanks, right under the closing bracket.
  EXPECT_EQ(failureReport(ReadError("unexpected ')'", "x+1)", 4)),
            "Failure (ReadError): unexpected ')'\n"
            "  in: x+1)\n"
            "         ^ column 4\n");
  EXPECT_EQ(failureReport(SubstitutionError("'=' is missing")),
            "Failure (SubstitutionError): '=' is missing\n");
}

// A line break, an escape sequence or a C1 control typed into a field would
// break the report's lines or drive the terminal: each is shown as one
// visible character, and the caret stays under the failing one.
TEST(FailureReport, ShowsControlCharactersAsVisibleSymbols) {
  EXPECT_EQ(failureReport(ReadError("unexpected character '\n'", "x\n+1", 2)),
            "Failure (ReadError): unexpected character '\u240a'\n"
            "  in: x\u240a+1\n"
            "       ^ column 2\n");
  // ESC, 0x1b, is shown as U+241B, which is 0x2400 plus its code; DEL becomes U+2421, and the C1
  // control U+009B becomes U+FFFD.
  EXPECT_EQ(failureReport(ReadError("unexpected character '\x1b'", "a\x1b[2J\x7f\u009b", 2)),
            "Failure (ReadError): unexpected character '\u241b'\n"
            "  in: a\u241b[2J\u2421\ufffd\n"
            "       ^ column 2\n");
}

TEST(FailureReport, ItsColumnCountsCharactersOfTheReadText) {
  try {
    read("x + \xC3\xA9");
    FAIL() << "read";
  } catch (const ReadError& e) {
    const std::string report = failureReport(e);
    EXPECT_NE(report.find("Failure (ReadError)"), std::string::npos) << report;
    // The search text begins and ends with a line break, so the whole caret line has to match: six
    // characters of prefix plus the four ahead of the accented letter give 10 blanks.
    EXPECT_NE(report.find("\n          ^ column 5\n"), std::string::npos) << report;
  }
}

}  // namespace
}  // namespace morvanta
