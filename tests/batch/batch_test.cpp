// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calculations/calculations.hpp"
#include "calc/forms/form_defaults.hpp"
#include "calc/calculations/session.hpp"

namespace morvanta {
namespace {

// Drives the batch front end in memory: a string of request lines goes in, and the exit status,
// report text and failure text come back together in one struct. Most tests feed JSON lines to
// runBatch; the last ones go through batchMain to cover its arguments. The tests check how
// rejected lines, failed calculations and completed ones combine into one status, and that names
// declared on one line stay known on later ones. A parameterized group compares batch reports with
// the same calculations run directly in a session, so batch fields and form members must be kept
// in step.
struct BatchRun {
  int status;
  std::string report;
  std::string failures;
};

// Each call is one complete batch input, so lines that are to share declarations must be passed in
// a single string. The caller supplies the newlines.
BatchRun runLines(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream report, failures;
  int status = runBatch(in, report, failures);
  return {status, report.str(), failures.str()};
}

// The arguments come without a program name: the first element is already the first real argument.
// The input matters even in tests where it must stay unread, since a request run by mistake would
// show up in the report.
BatchRun runArgs(std::vector<std::string_view> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream report, failures;
  int status = batchMain(args, in, report, failures);
  return {status, report.str(), failures.str()};
}

// The report of one calculation run directly in a fresh session, as a window's button runs it.
std::string directReport(const std::function<void(Session&)>& calculation) {
  std::ostringstream report, failures;
  // The streams are declared before the session, so they are destroyed after it.
  Session session(report, failures);
  // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and cannot
  // be used in a function that returns a string.
  EXPECT_TRUE(session.run(calculation)) << failures.str();
  return report.str();
}

// Moves on by one character after each match, so overlapping matches count: "aa" is found twice in
// "aaa". An empty text to look for gives the length plus one.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// An empty fields object is valid: each field then keeps the window's default. The fields key
// itself may not be left out.
const std::string kDiffDefaults = R"({"window":"diff","fields":{}})";
const std::string kDiffFails = R"({"window":"diff","fields":{"EditBox4":""}})";  // no variable
// A well-formed request that names an unknown window, so it is rejected before any calculation
// starts.
const std::string kRejected = R"({"window":"plot","fields":{}})";

// --- Lines that are not requests -------------------------------------------------------------

struct RejectCase {
  const char* name;
  const char* line;
  const char* reason;  // a word the message must hold, so the user sees what is wrong
};
// gtest finds this overload through the argument's namespace and prints the request line when a
// case fails, instead of the raw bytes of the struct.
void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.line; }

class Rejection : public testing::TestWithParam<RejectCase> {};

TEST_P(Rejection, IsReportedWithItsLineNumberAndRunsNothing) {
  // Two empty lines first (one of blanks): they are skipped but still counted.
  const BatchRun run = runLines(std::string("\n  \n") + GetParam().line + "\n");
  EXPECT_EQ(run.status, kBatchRejected);
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.failures.rfind("morvanta-batch: line 3 skipped: ", 0), 0u) << run.failures;
  EXPECT_NE(run.failures.find(GetParam().reason), std::string::npos) << run.failures;
  // One newline in all means one message on a single line, so neither the blank lines nor the
  // rejected one produced anything more.
  EXPECT_EQ(count(run.failures, "\n"), 1) << run.failures;
}

// The first column becomes part of the test name, so it must be unique and hold only letters and
// digits. Several rows use a field that exists, but in another window: EditBox5 is refused for
// diff although integrate and series take it.
INSTANTIATE_TEST_SUITE_P(
    Lines, Rejection,
    testing::Values(
        RejectCase{"BadJson", R"({"window":"diff",)", "JSON"},
        RejectCase{"NotAnObject", R"(["diff",{}])", "object"},
        RejectCase{"UnknownWindow", R"({"window":"plot","fields":{}})", "\"plot\""},
        RejectCase{"WindowNotAString", R"({"window":1,"fields":{}})", "window"},
        RejectCase{"NoWindow", R"({"fields":{}})", "window"},
        RejectCase{"NoFields", R"({"window":"diff"})", "fields"},
        RejectCase{"FieldsNotAnObject", R"({"window":"diff","fields":["x"]})", "fields"},
        RejectCase{"UnknownField", R"({"window":"series","fields":{"EditBox9":"k"}})", "EditBox9"},
        RejectCase{"RangeOfDiff", R"({"window":"diff","fields":{"EditBox5":"0,1"}})", "EditBox5"},
        RejectCase{"ToolFieldInSolve", R"({"window":"solve","fields":{"EditBox1":"x"}})", "EditBox1"},
        RejectCase{"MainFieldInTool", R"({"window":"integrate","fields":{"EditBox11":"x"}})", "EditBox11"},
        RejectCase{"NumberText", R"({"window":"diff","fields":{"EditBox1":2}})", "not a string"},
        RejectCase{"NullText", R"({"window":"diff","fields":{"EditBox1":null}})", "not a string"},
        RejectCase{"ExtraKey", R"({"window":"diff","fields":{},"title":"x"})", "\"title\""}),
    [](const testing::TestParamInfo<RejectCase>& info) { return info.param.name; });

TEST(Batch, RejectedLineIsSkippedAndTheNextOneRuns) {
  const BatchRun run = runLines(kRejected + "\n" + kDiffDefaults + "\n");
  // The later success does not reset the status.
  EXPECT_EQ(run.status, kBatchRejected);
  EXPECT_EQ(run.failures.rfind("morvanta-batch: line 1 skipped: ", 0), 0u) << run.failures;
  EXPECT_EQ(count(run.report, "Calculation Completed"), 1) << run.report;
}

// --- Exit status -----------------------------------------------------------------------------

TEST(Batch, FailedCalculationGivesStatusOneAndTheRunGoesOn) {
  const BatchRun run = runLines(kDiffFails + "\n" + kDiffDefaults + "\n");
  EXPECT_EQ(run.status, kBatchCalcFailed);
  // The heading is written before the fields are read, so the failed request leaves one too: two
  // headings, but only one completion line.
  EXPECT_EQ(count(run.report, "############### DIFFERENTIAL SOLUTION ###############"), 2) << run.report;
  EXPECT_EQ(count(run.report, "Calculation Completed"), 1) << run.report;
  EXPECT_NE(run.failures, "");
  // A failed calculation is reported by the session in its own form, not as a skipped line.
  EXPECT_EQ(run.failures.find("morvanta-batch: line"), std::string::npos) << run.failures;
}

TEST(Batch, RejectionOutranksFailedCalculationInEitherOrder) {
  // Both orders are needed: a status that merely followed the first or the last problem would pass
  // one of these and fail the other.
  EXPECT_EQ(runLines(kRejected + "\n" + kDiffFails + "\n").status, kBatchRejected);
  EXPECT_EQ(runLines(kDiffFails + "\n" + kRejected + "\n").status, kBatchRejected);
}

TEST(Batch, EmptyInputCompletes) {
  const BatchRun run = runLines("\n\n");
  EXPECT_EQ(run.status, kBatchCompleted);
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.failures, "");
}

// --- One symbol table for the whole input ----------------------------------------------------

TEST(Batch, NameDeclaredOnOneLineIsKnownOnTheNext) {
  // Here qq is in the declaration field, EditBox3. The second request lists only x there, so it
  // can read qq only if the first line's declaration is still in force.
  const std::string declares = R"({"window":"diff","fields":{"EditBox1":"qq*x","EditBox3":"qq,x"}})";
  const std::string uses =
      R"({"window":"diff","fields":{"EditBox1":"qq**3","EditBox3":"x","EditBox4":"qq"}})";

  // On its own, the second line fails: qq is declared nowhere.
  EXPECT_EQ(runLines(uses + "\n").status, kBatchCalcFailed);

  const BatchRun run = runLines(declares + "\n" + uses + "\n");
  EXPECT_EQ(run.status, kBatchCompleted) << run.failures;
  // The leading newline ties the match to the start of a line. Only the left side is checked, as
  // the form of the derivative is not the point here.
  EXPECT_NE(run.report.find("\nf'(qq) = "), std::string::npos) << run.report;
}

// --- Fields not given keep the window's defaults ---------------------------------------------

struct FormCase {
  const char* name;
  // Owns its text, because some rows build the line by concatenation and a plain pointer into that
  // temporary would dangle.
  std::string line;
  std::function<void(Session&)> calculation;  // what the window's button runs on the same texts
  // When set, the reports are compared only up to the end of the first line holding this text.
  const char* comparedUpTo = nullptr;
};
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.line; }

// Cuts just after the newline that ends the marker's line, so "a\nb M\nc" with marker "M" gives
// "a\nb M\n". Without a marker, or when the report does not hold it, the whole report is returned.
std::string upToLineWith(const std::string& report, const char* marker) {
  if (marker == nullptr) return report;
  const auto at = report.find(marker);
  return at == std::string::npos ? report : report.substr(0, report.find('\n', at) + 1);
}

class SameAsTheWindow : public testing::TestWithParam<FormCase> {};

TEST_P(SameAsTheWindow, ReportMatchesTheDirectCalculation) {
  const BatchRun run = runLines(GetParam().line + "\n");
  EXPECT_EQ(run.status, kBatchCompleted) << run.failures;
  EXPECT_EQ(upToLineWith(run.report, GetParam().comparedUpTo),
            upToLineWith(directReport(GetParam().calculation), GetParam().comparedUpTo));
}

// Works on its own copy, so the shared default forms stay unchanged and an edited form can be
// written inside one expression.
template <class Form, class Change>
Form changed(Form form, Change change) {
  change(form);
  return form;
}

// At namespace scope, so the lambdas in the table below can use these forms without capturing
// them.
const ToolForm kDiff = ToolForm::defaults(ToolKind::Differentiation);
const ToolForm kInte = ToolForm::defaults(ToolKind::Integration);
const ToolForm kSer = ToolForm::defaults(ToolKind::Series);

// Each row states the same request twice, as JSON and as a form; a change to one must be made in
// the other. A field given as an empty string differs from one left out: EditBox5 as "" asks for
// an antiderivative, while omitting it keeps the default range. The CrLf row ends in "\r" and the
// test adds "\n", which makes a Windows line ending.
INSTANTIATE_TEST_SUITE_P(
    Forms, SameAsTheWindow,
    testing::Values(
        // The engine solves this system numerically from varying starting points, so a second
        // run in the same process may find another root: compare up to the numeric solutions.
        FormCase{"SolveDefaults", R"({"window":"solve","fields":{}})",
                 [](Session& s) { Calculation1(s, MainForm::defaults()); }, "のとき"},
        FormCase{
            "SolveOneEquation",
            R"({"window":"solve","fields":{"EditBox11":"x**2","EditBox12":"a","EditBox21":"","EditBox4":"x"}})",
            [](Session& s) {
              Calculation1(s, changed(MainForm::defaults(), [](MainForm& f) {
                             f.EditBox11 = "x**2";
                             f.EditBox12 = "a";
                             // An empty second left side selects the single-equation path, so the
                             // remaining default rows are not used.
                             f.EditBox21 = "";
                             f.EditBox4 = "x";
                           }));
            }},
        FormCase{"DiffDefaults", kDiffDefaults, [](Session& s) { Calculation(s, kDiff); }},
        FormCase{"DiffDefaultsWithCrLf", kDiffDefaults + "\r", [](Session& s) { Calculation(s, kDiff); }},
        FormCase{"DiffGiven", R"({"window":"diff","fields":{"EditBox1":"sin(x)*y","EditBox4":"y"}})",
                 [](Session& s) {
                   Calculation(s, changed(kDiff, [](ToolForm& f) {
                                 f.EditBox1 = "sin(x)*y";
                                 f.EditBox4 = "y";
                               }));
                 }},
        FormCase{"IntegrateDefaults", R"({"window":"integrate","fields":{}})",
                 [](Session& s) { Calculation_Inte(s, kInte); }},
        FormCase{
            "IntegrateIndefinite", R"({"window":"integrate","fields":{"EditBox5":""}})",
            [](Session& s) { Calculation_Inte(s, changed(kInte, [](ToolForm& f) { f.EditBox5 = ""; })); }},
        FormCase{"SeriesDefaults", R"({"window":"series","fields":{}})",
                 [](Session& s) { CalculationS(s, kSer); }},
        FormCase{
            "SeriesFinite", R"({"window":"series","fields":{"EditBox5":"1,10"}})",
            [](Session& s) { CalculationS(s, changed(kSer, [](ToolForm& f) { f.EditBox5 = "1,10"; })); }}),
    [](const testing::TestParamInfo<FormCase>& info) { return info.param.name; });

// --- Failure reports ---------------------------------------------------------------------------

// A request names fields by their batch names; its failure report names the
// field both ways, so that it can be found in the window too.
TEST(BatchFailures, NameTheFieldByItsLabelAndItsBatchName) {
  const BatchRun run = runLines(R"({"window":"solve","fields":{"EditBox22":""}})"
                                "\n"
                                R"({"window":"series","fields":{"EditBox5":"1"}})"
                                "\n");
  EXPECT_EQ(run.status, kBatchCalcFailed);
  // The whole text is compared, so wording, spacing and caret position are all fixed. The caret
  // stands where reading failed: column 1 for the empty text, and column 2 for "1", just past its
  // only character, where the comma is missing.
  EXPECT_EQ(run.failures,
            "Failure (ReadError): the text is empty\n"
            "  field: 右辺 2 (EditBox22)\n"
            "  in: \n"
            "      ^ column 1\n"
            "Failure (ReadError): the range must hold two bounds separated by a comma, as in 0,1\n"
            "  field: 変数の範囲 (EditBox5)\n"
            "  in: 1\n"
            "       ^ column 2\n");
}

// --- Command line ----------------------------------------------------------------------------

TEST(BatchMain, HelpGoesToTheReportStreamAndReadsNoInput) {
  // The input holds a request that would run, so a report equal to the usage text shows that it
  // was not.
  const BatchRun run = runArgs({"--help"}, kDiffDefaults + "\n");
  EXPECT_EQ(run.status, kBatchCompleted);
  EXPECT_EQ(run.report, batchUsage());
  EXPECT_EQ(run.failures, "");
}

TEST(BatchMain, OtherArgumentsAreRefusedWithTheUsage) {
  // The first element spells out its type so that the loop's list type can be deduced; the braced
  // ones then convert to it. The last row shows that --help is accepted only on its own.
  for (const std::vector<std::string_view>& args :
       {std::vector<std::string_view>{"--bogus"}, {"-"}, {"--help", "extra"}}) {
    SCOPED_TRACE(args[0]);
    const BatchRun run = runArgs(args, kDiffDefaults + "\n");
    EXPECT_EQ(run.status, kBatchRejected);
    // The usage goes to the failure stream here, unlike with --help, and the waiting request is
    // not run.
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(run.failures.rfind("morvanta-batch: unexpected argument", 0), 0u) << run.failures;
    EXPECT_NE(run.failures.find(batchUsage()), std::string::npos);
  }
}

TEST(BatchMain, UsageNamesEveryWindowAndItsFields) {
  const std::string usage = batchUsage();
  // The space after EditBox1 keeps it from matching EditBox11 or EditBox12. The last entry
  // includes a line break, so rewrapping that sentence of the usage means changing it here as
  // well.
  for (const char* word : {"solve:", "diff:", "integrate:", "series:", "EditBox11", "EditBox42", "EditBox5",
                           "EditBox1 ", "\"1/k**2\"", "(右辺 2)", "(変数の範囲)", "Exit status",
                           "2 when a line was rejected or an argument was not\nunderstood"}) {
    // EXPECT lets the loop go on, so one run lists all the missing words.
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace morvanta
