// SPDX-License-Identifier: GPL-3.0-or-later
// Failure reports that come from reading a field name the field, by its label
// on screen and its batch name: every field of every window, each with a
// faulty text, and ranges of the wrong length.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "calc/calculations/calculations.hpp"
#include "calc/forms/form_fields.hpp"
#include "calc/calculations/session.hpp"

namespace morvanta {
namespace {

// Main has a form type and a calculation of its own; the other three share ToolForm and are told
// apart by their ToolKind.
enum class Window { Main, Differentiation, Integration, Series };

struct FieldCase {
  const char* name;
  Window window;
  // Must equal a name listed by mainFields() or toolFields(). One that matches nothing changes no
  // field, and the calculation then runs on the unchanged form.
  const char* field;  // batch name
  std::string text;
  // Label and batch name as they stand after "  field: " in the report, compared as a whole line.
  const char* named;  // the field line of the report
  const char* kind;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

// Four equations in four unknowns and a substitution, so that every field of
// the main window is read.
MainForm fourEquations() {
  // Each equation sets one unknown equal to a number, so the form is sound until a row spoils one
  // field, and the failure can be traced to that field.
  MainForm f = MainForm::defaults();
  f.EditBox11 = "x", f.EditBox12 = "1";
  f.EditBox21 = "y", f.EditBox22 = "2";
  f.EditBox31 = "z", f.EditBox32 = "3";
  f.EditBox41 = "w", f.EditBox42 = "4";
  f.EditBox4 = "x,y,z,w";
  // No equation contains a, so the substitution changes no result; it is there to have the field
  // read.
  f.EditBox5 = "a=1";
  return f;
}

// Main also ends in the last branch and would come out as Series, so callers deal with Main before
// they ask.
ToolKind kindOf(Window w) {
  return w == Window::Differentiation ? ToolKind::Differentiation
         : w == Window::Integration   ? ToolKind::Integration
                                      : ToolKind::Series;
}

// Runs the window's calculation with one field changed; returns the failure stream.
std::string failureOf(const FieldCase& c) {
  // The session writes its normal output and its failures to separate streams, so the failure text
  // can be examined from its first character.
  std::ostringstream report, failures;
  Session session(report, failures);
  bool completed = false;
  if (c.window == Window::Main) {
    MainForm form = fourEquations();
    // f.text is a pointer to a member, which lets the batch name from the row choose the field to
    // overwrite.
    for (const auto& f : mainFields())
      if (f.name == c.field) form.*(f.text) = c.text;
    completed = session.run([&](Session& s) { Calculation1(s, form); });
  } else {
    const ToolKind kind = kindOf(c.window);
    ToolForm form = ToolForm::defaults(kind);
    for (const auto& f : toolFields(kind))
      if (f.name == c.field) form.*(f.text) = c.text;
    // The three calculations have the same signature, so one pointer serves for all the tool
    // windows.
    auto calculation = c.window == Window::Differentiation ? &Calculation
                       : c.window == Window::Integration   ? &Calculation_Inte
                                                           : &CalculationS;
    completed = session.run([&](Session& s) { calculation(s, form); });
  }
  // Not fatal, so the failure text is still returned and the caller's checks show it.
  EXPECT_FALSE(completed) << report.str();
  return failures.str();
}

class FieldReports : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldReports, NameTheField) {
  const FieldCase& c = GetParam();
  const std::string err = failureOf(c);
  // rfind with position 0 tests the beginning of the text without searching further. The wording
  // after the kind is left open.
  EXPECT_EQ(err.rfind(std::string("Failure (") + c.kind + "): ", 0), 0u) << err;
  // The field line is the second one, between the first two line breaks. Without any line break
  // find returns npos, npos + 1 wraps to 0, and the first line is compared instead, which fails
  // because it does not begin with "  field: ".
  const auto second = err.find('\n') + 1;
  EXPECT_EQ(err.substr(second, err.find('\n', second) - second), std::string("  field: ") + c.named) << err;
}

const Window M = Window::Main, D = Window::Differentiation, I = Window::Integration, S = Window::Series;

// Reading a field can fail with other kinds than ReadError, and the field must be named all the
// same: an undeclared n is a NameError, 1/0 an ArithmeticError, and a,b=1 with two names for one
// value a SubstitutionError.
INSTANTIATE_TEST_SUITE_P(
    EveryField, FieldReports,
    testing::Values(
        FieldCase{"Left1", M, "EditBox11", "x+", "左辺 1 (EditBox11)", "ReadError"},
        FieldCase{"Right1", M, "EditBox12", "", "右辺 1 (EditBox12)", "ReadError"},
        FieldCase{"Left2", M, "EditBox21", "2x", "左辺 2 (EditBox21)", "ReadError"},
        FieldCase{"Right2", M, "EditBox22", "", "右辺 2 (EditBox22)", "ReadError"},
        FieldCase{"Left3", M, "EditBox31", "z)", "左辺 3 (EditBox31)", "ReadError"},
        FieldCase{"Right3", M, "EditBox32", "n", "右辺 3 (EditBox32)", "NameError"},
        FieldCase{"Left4", M, "EditBox41", "  ", "左辺 4 (EditBox41)", "ReadError"},
        FieldCase{"Right4", M, "EditBox42", "1/0", "右辺 4 (EditBox42)", "ArithmeticError"},
        FieldCase{"Declarations", M, "EditBox3", "a b", "変数および定数 (EditBox3)", "ReadError"},
        FieldCase{"Unknowns", M, "EditBox4", "x,,y", "解を求める変数 (EditBox4)", "ReadError"},
        FieldCase{"SubstitutionValue", M, "EditBox5", "a=", "代入する値 (EditBox5)", "ReadError"},
        FieldCase{"SubstitutionCounts", M, "EditBox5", "a,b=1", "代入する値 (EditBox5)", "SubstitutionError"},
        FieldCase{"DiffExpression", D, "EditBox1", "x^2", "微分する式 (EditBox1)", "ReadError"},
        FieldCase{"DiffDeclarations", D, "EditBox3", "x,", "変数および定数 (EditBox3)", "ReadError"},
        FieldCase{"DiffVariable", D, "EditBox4", "", "微分する変数 (EditBox4)", "ReadError"},
        FieldCase{"IntegralExpression", I, "EditBox1", "ln(x)", "積分する式 (EditBox1)", "NameError"},
        FieldCase{"IntegralDeclarations", I, "EditBox3", "1", "変数および定数 (EditBox3)", "ReadError"},
        FieldCase{"IntegralVariable", I, "EditBox4", "ｘ", "積分する変数 (EditBox4)", "ReadError"},
        FieldCase{"IntegralVariableList", I, "EditBox4", "x,y", "積分する変数 (EditBox4)", "ReadError"},
        FieldCase{"IntegralRange", I, "EditBox5", "0,", "積分範囲 (EditBox5)", "ReadError"},
        FieldCase{"SeriesTerm", S, "EditBox1", "1/k²", "総和を求める級数の一般項 (EditBox1)", "ReadError"},
        FieldCase{"SeriesDeclarations", S, "EditBox3", "k;n", "変数および定数 (EditBox3)", "ReadError"},
        FieldCase{"SeriesVariable", S, "EditBox4", "", "整数を表す変数 (EditBox4)", "ReadError"},
        FieldCase{"SeriesRange", S, "EditBox5", "1,n", "変数の範囲 (EditBox5)", "NameError"},
        // The engine refusing a function's arguments while a field is read.
        FieldCase{"EngineRefusalInAField", D, "EditBox1", "sin(x,y)", "微分する式 (EditBox1)",
                  "EngineError"}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// A range that is not two bounds is a reading failure of the range field: the
// report stops before anything is computed, and the caret stands where the
// second bound is missing or the third begins.
struct RangeCase {
  const char* name;
  Window window;
  std::string range;
  // The complete report. As it ends after the banner, equality also shows that no result was
  // written before the failure.
  std::string report;
  std::string failure;
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangesOfTheWrongLength : public testing::TestWithParam<RangeCase> {};

// Compares both streams whole, unlike NameTheField, so the message, the echoed input and the
// position of the caret are all fixed. Rows must use the Integration or Series window, since any
// other would run CalculationS.
TEST_P(RangesOfTheWrongLength, AreReadingFailuresOfTheRangeField) {
  const RangeCase& c = GetParam();
  const ToolKind kind = kindOf(c.window);
  ToolForm form = ToolForm::defaults(kind);
  // The other fields keep their defaults, so the range is the one thing that can be at fault.
  form.EditBox5 = c.range;
  std::ostringstream report, failures;
  Session session(report, failures);
  EXPECT_FALSE(session.run(
      [&](Session& s) { (c.window == Window::Integration ? Calculation_Inte : CalculationS)(s, form); }));
  EXPECT_EQ(report.str(), c.report);
  EXPECT_EQ(failures.str(), c.failure);
}

const std::string kIntegralBanner = "############### INTEGRAL SOLUTION ###############\n";
const std::string kSeriesBanner = "############### SERIES SOLUTION ###############\n";
const std::string kTwoBounds =
    "Failure (ReadError): the range must hold two bounds separated by a comma, as in 0,1\n";

// "  in: " takes six characters, so the caret for column n follows 6 + n - 1 spaces. For "0" it is
// column 2, just past the end; for "0,1,2" column 4, the second comma. In "Max(1,2),oo,3" the
// comma within the call does not separate bounds, so the caret is at column 12, after 6 + 11
// spaces. A bracketed pair is refused at its bracket, column 1.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RangesOfTheWrongLength,
    testing::Values(RangeCase{"OneIntegrationBound", I, "0", kIntegralBanner + "\n",
                              kTwoBounds + "  field: 積分範囲 (EditBox5)\n  in: 0\n       ^ column 2\n"},
                    RangeCase{
                        "ThreeIntegrationBounds", I, "0,1,2", kIntegralBanner + "\n",
                        kTwoBounds + "  field: 積分範囲 (EditBox5)\n  in: 0,1,2\n         ^ column 4\n"},
                    RangeCase{"OneSeriesBound", S, "1", kSeriesBanner,
                              kTwoBounds + "  field: 変数の範囲 (EditBox5)\n  in: 1\n       ^ column 2\n"},
                    RangeCase{"ThreeSeriesBoundsWithACall", S, "Max(1,2),oo,3", kSeriesBanner,
                              kTwoBounds + "  field: 変数の範囲 (EditBox5)\n  in: Max(1,2),oo,3\n" +
                                  std::string(6 + 11, ' ') + "^ column 12\n"},
                    RangeCase{"BracketedSeriesRange", S, "(1,oo)", kSeriesBanner,
                              "Failure (ReadError): the range must hold two bounds separated by a comma, "
                              "without brackets, as in 0,1\n  field: 変数の範囲 (EditBox5)\n  in: (1,oo)\n"
                              "      ^ column 1\n"}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// A failure after the fields have been read belongs to no field.
TEST(FieldReportsOfOtherFailures, ACalculationThatFailsAfterReadingNamesNoField) {
  std::ostringstream report, failures;
  Session session(report, failures);
  ToolForm form = ToolForm::defaults(ToolKind::Series);
  form.EditBox4 = "k**2";  // read well; the engine refuses to sum over it
  // This check is needed beside the next one: an empty failure stream would contain no "field:"
  // either.
  EXPECT_FALSE(session.run([&](Session& s) { CalculationS(s, form); }));
  EXPECT_EQ(failures.str().find("field:"), std::string::npos) << failures.str();
}

}  // namespace
}  // namespace morvanta
