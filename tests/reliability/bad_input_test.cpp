// SPDX-License-Identifier: GPL-3.0-or-later
// Bad input through the real morvanta-batch program: every row must end its
// calculation with one failure report of the right kind on standard error,
// exit status 1, no more on standard output than the lines the calculation
// writes before the failing step, and a program that still calculates the
// next line.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/reliability/batch_support.hpp"
#include "batch/batch.hpp"

namespace morvanta::reliability {
namespace {

struct BadInput {
  std::string name;
  std::string window;
  std::map<std::string, std::string> fields;
  std::string kind;
  std::size_t column;  // of the caret, for reading failures; 0 for the others
  std::string out;     // standard output up to the failure
  std::string known;   // a known fault: the row is skipped with this reason
};
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

std::string repeat(const std::string& s, std::size_t n) {
  std::string r;
  r.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) r += s;
  return r;
}

// The main window with one equation, 2*x = a, and a substitution.
std::map<std::string, std::string> oneEquation(const std::string& substitution) {
  return {{"EditBox11", "2*x"}, {"EditBox12", "a"}, {"EditBox21", ""}, {"EditBox4", "x"},
          {"EditBox5", substitution}};
}
const std::string kOneEquationSolved = kSolveBanner + "\n＜入力式＞\n2*x = a\n\n＜方程式の解＞\nx = a/2\n";

// The main window with two equations, x = a and y = b, and a substitution.
std::map<std::string, std::string> twoEquations(const std::string& substitution) {
  return {{"EditBox11", "x"}, {"EditBox12", "a"}, {"EditBox21", "y"}, {"EditBox22", "b"}, {"EditBox4", "x,y"},
          {"EditBox5", substitution}};
}
const std::string kTwoEquationsSolved = kSolveBanner +
                                        "\n＜入力式＞\n1: x = a\n2: y = b\n\n＜連立2元方程式の解＞\n"
                                        "{x: a, y: b}\nx = a\ny = b\n\n＜連立2元方程式の数値解＞\n";

std::vector<BadInput> badInputs() {
  const std::string D = "diff", I = "integrate", S = "series", M = "solve";
  auto f = [](const std::string& text) { return std::map<std::string, std::string>{{"EditBox1", text}}; };
  const std::string deepParens = repeat("(", 100000) + "x" + repeat(")", 100000);
  const std::string parensWithinLength = repeat("(", 4999) + "x" + repeat(")", 4999);
  return {
      // Brackets that do not pair up.
      {"open_bracket", D, f("(x+1"), "ReadError", 5, kDiffBanner, ""},
      {"close_bracket", D, f("x+1)"), "ReadError", 4, kDiffBanner, ""},
      {"call_not_closed", D, f("sin(x"), "ReadError", 6, kDiffBanner, ""},
      {"one_of_two_closed", D, f("((x)"), "ReadError", 5, kDiffBanner, ""},
      {"close_before_open", D, f(")("), "ReadError", 1, kDiffBanner, ""},
      {"empty_parentheses", D, f("()"), "ReadError", 2, kDiffBanner, ""},
      {"call_without_arguments", D, f("log()"), "ReadError", 5, kDiffBanner, ""},
      // Operators without operands.
      {"lone_plus", D, f("+"), "ReadError", 2, kDiffBanner, ""},
      {"lone_minus", D, f("-"), "ReadError", 2, kDiffBanner, ""},
      {"lone_star", D, f("*"), "ReadError", 1, kDiffBanner, ""},
      {"lone_slash", D, f("/"), "ReadError", 1, kDiffBanner, ""},
      {"lone_comma", D, f(","), "ReadError", 1, kDiffBanner, ""},
      {"trailing_plus", D, f("x+"), "ReadError", 3, kDiffBanner, ""},
      {"leading_star", D, f("*x"), "ReadError", 1, kDiffBanner, ""},
      {"double_comma", D, f("x,,y"), "ReadError", 3, kDiffBanner, ""},
      // Power chains.
      {"three_stars", D, f("x***2"), "ReadError", 4, kDiffBanner, ""},
      {"four_stars", D, f("x****2"), "ReadError", 4, kDiffBanner, ""},
      {"power_without_base", D, f("**x"), "ReadError", 1, kDiffBanner, ""},
      {"power_without_exponent", D, f("x**"), "ReadError", 4, kDiffBanner, ""},
      // 2**65536 still has a plain result; two to that power has not.
      {"tower_of_twos", D, f("2**2**2**2**2**2**2"), "LimitError", 5, kDiffBanner, ""},
      {"two_to_ten_to_ten", D, f("2**10**10"), "LimitError", 2, kDiffBanner, ""},
      {"huge_power", D, f("123456789**123456789"), "LimitError", 10, kDiffBanner, ""},
      // Plain arithmetic without a result.
      {"one_over_zero", D, f("1/0"), "ArithmeticError", 2, kDiffBanner, ""},
      {"float_over_zero", D, f("1.0/0.0"), "ArithmeticError", 4, kDiffBanner, ""},
      {"plain_zero_in_a_symbolic_sum", D, f("x+1/0"), "ArithmeticError", 4, kDiffBanner, ""},
      {"zero_to_minus_one", D, f("0**-1"), "ArithmeticError", 2, kDiffBanner, ""},
      {"float_zero_to_minus_one", D, f("0.0**-1"), "ArithmeticError", 4, kDiffBanner, ""},
      {"float_overflow", D, f("1e308*10"), "ArithmeticError", 6, kDiffBanner, ""},
      {"float_power_overflow", D, f("10.0**400"), "ArithmeticError", 5, kDiffBanner, ""},
      // The engine's sign analysis of a symbolic argument, without bound for
      // this one: stopped after the function's time budget.
      {"sign_analysis_beyond_the_budget", D, f("arg(-2.0-x-226**767)"), "NotSupported", 0, kDiffBanner, ""},
      {"negative_float_to_a_huge_fractional_power", D, f("(-8.0)**28629151.5"), "ArithmeticError", 7, kDiffBanner,
       ""},
      // Literals beyond every bound.
      {"float_literal_too_large", D, f("1e999"), "LimitError", 1, kDiffBanner, ""},
      {"integer_literal_too_long", D, f(repeat("9", 10001)), "LimitError", 10001, kDiffBanner, ""},
      {"factorial_beyond_the_digit_bound", D, f("factorial(10**9)"), "LimitError", 1, kDiffBanner, ""},
      // Nesting.
      {"hundred_thousand_parentheses", D, f(deepParens), "LimitError", 10001, kDiffBanner, ""},
      {"parentheses_one_past_the_bound", D, f(repeat("(", 201) + "x" + repeat(")", 201)), "LimitError", 201,
       kDiffBanner, ""},
      {"parentheses_too_deep", D, f(parensWithinLength), "LimitError", 201, kDiffBanner, ""},
      {"signs_too_deep", D, f(repeat("-", 5000) + "x"), "LimitError", 201, kDiffBanner, ""},
      {"calls_too_deep", D, f(repeat("sin(", 300) + "x" + repeat(")", 300)), "LimitError", 801, kDiffBanner, ""},
      {"powers_too_deep", D, f("x" + repeat("**x", 3000)), "LimitError", 2 + 3 * 200, kDiffBanner, ""},
      // Names the environment does not know.
      {"unknown_function", D, f("foo(x)"), "NameError", 1, kDiffBanner, ""},
      {"ln_is_log", D, f("ln(x)"), "NameError", 1, kDiffBanner, ""},
      {"undeclared_e", D, f("x+e"), "NameError", 3, kDiffBanner, ""},
      {"names_are_case_sensitive", D, f("X"), "NameError", 1, kDiffBanner, ""},
      {"function_without_call", D, f("sin"), "NameError", 1, kDiffBanner, ""},
      {"constant_called", D, f("pi(2)"), "NameError", 1, kDiffBanner, ""},
      {"declared_name_called", D, f("x(2)"), "NameError", 1, kDiffBanner, ""},
      {"very_long_name", D, f(repeat("a", 10000)), "NameError", 1, kDiffBanner, ""},
      {"engine_command_system", D, f("system(x)"), "NameError", 1, kDiffBanner, ""},
      {"engine_command_eval", D, f("x+eval(x)"), "NameError", 3, kDiffBanner, ""},
      {"engine_command_in_unknowns", M, {{"EditBox4", "write(x)"}}, "NameError", 1,
       kSolveBanner + "\n＜入力式＞\n1: a*sin(x) + b*y + log(c) = j\n2: g*sin(x) + h*y + r - exp(y) = k\n\n"
                      "＜連立2元方程式の解＞\n",
       ""},
      // Declarations.
      {"sin_declared", D, {{"EditBox3", "x,sin"}, {"EditBox1", "sin(x)"}}, "NameError", 1, kDiffBanner, ""},
      {"empty_declaration_list", D, {{"EditBox3", ""}}, "NameError", 2, kDiffBanner, ""},
      {"declaration_of_a_comma", D, {{"EditBox3", ","}}, "ReadError", 1, kDiffBanner, ""},
      {"declaration_with_empty_item", D, {{"EditBox3", "a,,b"}}, "ReadError", 3, kDiffBanner, ""},
      {"declaration_ending_in_comma", D, {{"EditBox3", "a,"}}, "ReadError", 3, kDiffBanner, ""},
      {"declaration_without_comma", D, {{"EditBox3", "a b"}}, "ReadError", 3, kDiffBanner, ""},
      {"declaration_of_a_number", D, {{"EditBox3", "1x"}}, "ReadError", 1, kDiffBanner, ""},
      {"declaration_non_ascii", D, {{"EditBox3", "x,α"}}, "ReadError", 3, kDiffBanner, ""},
      {"declaration_too_long", D, {{"EditBox3", repeat("a", 10001)}}, "LimitError", 10001, kDiffBanner, ""},
      // Substitutions.
      {"fewer_values_than_names", M, oneEquation("a,b=1"), "SubstitutionError", 0, kOneEquationSolved, ""},
      {"twelve_names_eleven_values", M, oneEquation("a,b,c,d,e,f,g,h,r,j,k,l=5,-4,0.5,8,7,-6,10,14,4,9,7"),
       "SubstitutionError", 0, kOneEquationSolved, ""},
      {"more_values_than_names", M, oneEquation("a=1,2"), "SubstitutionError", 0, kOneEquationSolved, ""},
      {"substitution_without_names", M, oneEquation("=5"), "SubstitutionError", 0, kOneEquationSolved, ""},
      {"substitution_without_equals", M, oneEquation("a"), "SubstitutionError", 0, kOneEquationSolved, ""},
      {"substitution_without_values", M, oneEquation("a="), "ReadError", 3, kOneEquationSolved, ""},
      {"chained_substitution", M, oneEquation("a=5=6"), "ReadError", 4, kOneEquationSolved, ""},
      {"substitution_divides_by_zero", M, oneEquation("a=1/0"), "ArithmeticError", 4, kOneEquationSolved, ""},
      {"substitution_value_unknown", M, oneEquation("a=foo"), "NameError", 3, kOneEquationSolved, ""},
      // In a system the numeric heading and the substitution line come first.
      {"system_fewer_values_than_names", M, twoEquations("a,b=1"), "SubstitutionError", 0,
       kTwoEquationsSolved + "a,b=1のとき\n", ""},
      {"system_substitution_too_long", M, twoEquations("a=" + repeat("1+", 5000) + "1"), "LimitError", 10003,
       kTwoEquationsSolved + "a=" + repeat("1+", 5000) + "1のとき\n", ""},
      // Texts of blanks, and empty texts.
      {"blank_expression", D, f("   "), "ReadError", 4, kDiffBanner, ""},
      {"tab_expression", D, f("\t"), "ReadError", 2, kDiffBanner, ""},
      {"empty_expression", D, f(""), "ReadError", 1, kDiffBanner, ""},
      {"blank_variable", D, {{"EditBox4", " "}}, "ReadError", 2, kDiffBanner, ""},
      {"blank_second_equation", M, {{"EditBox11", "x"}, {"EditBox12", "a"}, {"EditBox21", " "}}, "ReadError", 2,
       kSolveBanner + "\n＜入力式＞\n1: x = a\n", ""},
      {"empty_right_side", M, {{"EditBox11", "x"}, {"EditBox12", ""}, {"EditBox21", ""}}, "ReadError", 1,
       kSolveBanner, ""},
      {"empty_series_range", S, {{"EditBox5", ""}}, "ReadError", 1, kSeriesBanner, ""},
      {"blank_integration_range", I, {{"EditBox5", " "}}, "ReadError", 2, kIntegralBanner + "\n", ""},
      {"one_integration_bound", I, {{"EditBox1", "x"}, {"EditBox5", "0"}}, "ReadError", 2,
       kIntegralBanner + "\n", ""},
      {"three_series_bounds", S, {{"EditBox5", "1,oo,3"}}, "ReadError", 5, kSeriesBanner, ""},
      // Letters and signs outside the notation.
      {"accented_letter", D, f("é+x"), "ReadError", 1, kDiffBanner, ""},
      {"greek_letter", D, f("x*π"), "ReadError", 3, kDiffBanner, ""},
      {"fullwidth_letter", D, f("ｘ"), "ReadError", 1, kDiffBanner, ""},
      {"fullwidth_plus", D, f("x＋1"), "ReadError", 2, kDiffBanner, ""},
      {"middle_dot", D, f("2·x"), "ReadError", 2, kDiffBanner, ""},
      {"no_break_space", D, f("x\u00a0+1"), "ReadError", 2, kDiffBanner, ""},
      {"zero_width_space", D, f("x\u200b+1"), "ReadError", 2, kDiffBanner, ""},
      {"caret_power", D, f("x^2"), "ReadError", 2, kDiffBanner, ""},
      // Control characters must not reach the terminal as they are.
      {"nul_character", D, f(std::string("x\0+1", 4)), "ReadError", 2, kDiffBanner, ""},
      {"escape_sequence", D, f("x\x1b[2J+1"), "ReadError", 2, kDiffBanner, ""},
      {"newline_in_text", D, f("x\n+1"), "ReadError", 2, kDiffBanner, ""},
      {"carriage_return_in_text", D, f("x\r+1"), "ReadError", 2, kDiffBanner, ""},
      // The engine refuses.
      {"too_many_arguments", D, f("sin(x,y)"), "EngineError", 0, kDiffBanner, ""},
      {"number_as_variable", D, {{"EditBox1", "x"}, {"EditBox4", "2"}}, "EngineError", 0,
       kDiffBanner + "\nf(2) = x\n", ""},
      {"tuple_as_variable", D, {{"EditBox1", "x"}, {"EditBox4", "x,y"}}, "EngineError", 0,
       kDiffBanner + "\nf((x, y)) = x\n", ""},
      {"expression_as_index", S, {{"EditBox4", "k**2"}}, "EngineError", 0, kSeriesBanner, ""},
      // Long texts.
      {"expression_too_long", D, f(repeat("x+", 5000) + "x"), "LimitError", 10001, kDiffBanner, ""},
      {"megabyte_expression", D, f(repeat("x", 1 << 20)), "LimitError", 10001, kDiffBanner, ""},
  };
}

// Reading failures carry the text and the caret; the others do not.
bool isReadingKind(const std::string& kind) {
  return kind == "ReadError" || kind == "NameError" || kind == "ArithmeticError" || kind == "LimitError";
}

// Bytes below 0x20 other than line ends and tabs, and DEL.
bool hasControlCharacters(const std::string& s) {
  for (unsigned char c : s)
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) return true;
  return false;
}

// A quick calculation that must still work after the failure.
const std::string kFollowUp = requestLine("diff", {{"EditBox1", "x**2"}});
const std::string kFollowUpReport = kDiffBanner + "\nf(x) = x**2\nf'(x) = 2*x\n\nCalculation Completed\n\n";

// What the program and runBatch must give for one row, followed by kFollowUp.
void expectFailure(const BadInput& c, const Outcome& o) {
  ASSERT_FALSE(o.timedOut) << "no end within " << kRunLimit.count() << " s";
  ASSERT_TRUE(o.exited) << "ended by signal " << o.signal << "\n" << shortened(o.err);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_TRUE(o.out == c.out + kFollowUpReport)
      << "stdout:\n" << shortened(o.out) << "\nexpected:\n" << shortened(c.out + kFollowUpReport);

  auto report = parseFailureReport(o.err);
  ASSERT_TRUE(report) << "not one failure report:\n" << shortened(o.err);
  EXPECT_EQ(report->kind, c.kind) << report->message;
  EXPECT_FALSE(hasControlCharacters(o.err));
  if (isReadingKind(c.kind)) {
    ASSERT_TRUE(report->column) << "a reading failure without the text and caret";
    EXPECT_TRUE(report->field) << "a reading failure that does not name its field";
    EXPECT_EQ(*report->column, c.column) << report->message;
  } else {
    EXPECT_FALSE(report->column) << "only reading failures show a caret";
  }
}

class BadInputTest : public testing::TestWithParam<BadInput> {};

// The real program on its standard streams: also nothing that the engine
// prints, and the exit status.
TEST_P(BadInputTest, ThroughTheProgram) {
  const BadInput& c = GetParam();
  if (!c.known.empty()) GTEST_SKIP() << "known: " << c.known;
  expectFailure(c, runProgram(kBatchProgram, requestLine(c.window, c.fields) + kFollowUp, kRunLimit));
}

// The same lines through runBatch in this process, so that a sanitizer build
// watches the reading and the engine calls.
TEST_P(BadInputTest, InProcess) {
  const BadInput& c = GetParam();
  if (!c.known.empty()) GTEST_SKIP() << "known: " << c.known;
  std::istringstream in(requestLine(c.window, c.fields) + kFollowUp);
  std::ostringstream report, failures;
  Outcome o;
  o.exited = true;
  o.exitCode = runBatch(in, report, failures);
  o.out = report.str();
  o.err = failures.str();
  expectFailure(c, o);
}

INSTANTIATE_TEST_SUITE_P(Rows, BadInputTest, testing::ValuesIn(badInputs()),
                         [](const testing::TestParamInfo<BadInput>& info) { return info.param.name; });

// Texts at the edge of the bounds that are still calculated.
struct EdgeInput {
  std::string name;
  std::string text;
  std::string function;  // the f(x) line's value
  std::string derivative;
};
void PrintTo(const EdgeInput& c, std::ostream* os) { *os << c.name; }

std::vector<EdgeInput> edgeInputs() {
  return {
      // Plain arithmetic: a float that underflows is zero, as in IEEE.
      {"ten_to_minus_ten_to_ten", "10**-10**10", "0.0", "0"},
      {"float_literal_underflows", "1e-999", "0.0", "0"},
      {"right_associative_power", "2**3**2", "512", "0"},
      {"parentheses_at_the_bound", repeat("(", 200) + "x" + repeat(")", 200), "x", "1"},
      {"signs_at_the_bound", repeat("-", 200) + "x", "x", "1"},
      // Like terms combine as the sum is read: the echo is 5000*x.
      {"longest_text", repeat("x+", 4999) + "x", "5000*x", "5000"},
      {"largest_literal", repeat("9", 10000), repeat("9", 10000), "0"},
  };
}

class EdgeInputTest : public testing::TestWithParam<EdgeInput> {};

TEST_P(EdgeInputTest, IsCalculated) {
  const EdgeInput& c = GetParam();
  Outcome o = runProgram(kBatchProgram, requestLine("diff", {{"EditBox1", c.text}}), kRunLimit);
  ASSERT_FALSE(o.timedOut);
  ASSERT_TRUE(o.exited) << "ended by signal " << o.signal;
  EXPECT_EQ(o.exitCode, 0) << shortened(o.err);
  EXPECT_EQ(o.err, "");
  const std::string expected =
      kDiffBanner + "\nf(x) = " + c.function + "\nf'(x) = " + c.derivative + "\n\nCalculation Completed\n\n";
  EXPECT_TRUE(o.out == expected) << "stdout:\n" << shortened(o.out) << "\nexpected:\n" << shortened(expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, EdgeInputTest, testing::ValuesIn(edgeInputs()),
                         [](const testing::TestParamInfo<EdgeInput>& info) { return info.param.name; });

// A name declared by one calculation hides the engine's function for every
// later calculation of the run, even one that does not declare it.
TEST(DeclaredSin, HidesTheFunctionForTheRestOfTheRun) {
  Outcome o = runProgram(kBatchProgram,
                         requestLine("diff", {{"EditBox3", "sin,x"}, {"EditBox1", "x"}}) +
                             requestLine("diff", {{"EditBox1", "sin(x)"}}),
                         kRunLimit);
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.out, kDiffBanner + "\nf(x) = x\nf'(x) = 1\n\nCalculation Completed\n\n" + kDiffBanner);
  auto report = parseFailureReport(o.err);
  ASSERT_TRUE(report) << o.err;
  EXPECT_EQ(report->kind, "NameError");
}

}  // namespace
}  // namespace morvanta::reliability
