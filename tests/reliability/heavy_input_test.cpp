// SPDX-License-Identifier: GPL-3.0-or-later
// Heavy calculations through the real morvanta-batch program: a calculation
// that outgrows the memory bound fails as a limit and the program goes on;
// powers are not multiplied out where the answer does not need it; what
// would be an enormous polynomial is refused before the engine starts.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/reliability/batch_support.hpp"

namespace morvanta::reliability {
namespace {

using namespace std::chrono_literals;

const std::string kQuickRequest = requestLine("diff", {{"EditBox1", "x**2"}});
const std::string kQuickReport = kDiffBanner + "\nf(x) = x**2\nf'(x) = 2*x\n\nCalculation Completed\n\n";

// The factorials up to 10**5 grow the program's memory steadily, by
// gigabytes; the bound is set low for the test.
TEST(HeavyInput, MemoryBeyondTheBoundFailsAsALimitAndTheProgramGoesOn) {
  const std::string hungry = requestLine("series", {{"EditBox1", "factorial(k)"}, {"EditBox5", "1,10**5"}});
  Outcome o = runProgram("/usr/bin/env", hungry + kQuickRequest, kRunLimit,
                         {"MORVANTA_MEMORY_LIMIT_MB=100", kBatchProgram});
  ASSERT_FALSE(o.timedOut);
  ASSERT_TRUE(o.exited) << "ended by signal " << o.signal;
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.out, kSeriesBanner + kQuickReport);
  EXPECT_EQ(o.err, "Failure (LimitError): the calculation needed more than 100 MiB of memory and was stopped\n");
}

struct HeavyCase {
  std::string name, window;
  std::map<std::string, std::string> fields;
  std::string report;   // standard output
  std::string failure;  // standard error
};

void PrintTo(const HeavyCase& c, std::ostream* os) { *os << c.name; }

std::string nestedSquarings(int n) {
  std::string e = "x";
  for (int i = 0; i < n; ++i) e = "(" + e + "+1)**2";
  return e;
}

std::string nestedSquaringsEcho(int n) {
  std::string e = "x";
  for (int i = 0; i < n; ++i) e = "(" + e + " + 1)**2";
  return e;
}

std::string joinedFactors(const std::string& factor, int n) {
  std::string e = factor;
  for (int i = 1; i < n; ++i) e += "*" + factor;
  return e;
}

std::vector<HeavyCase> heavyCases() {
  const std::string solveEcho = kSolveBanner + "\n＜入力式＞\n" + nestedSquaringsEcho(20) + " = 0\n\n";
  return {
      {"derivative_of_a_power_of_five_terms", "diff", {{"EditBox1", "(x+a+b+c+d)**100"}},
       kDiffBanner + "\nf(x) = (x + a + b + c + d)**100\nf'(x) = 100*(x + a + b + c + d)**99\n\nCalculation Completed\n\n",
       ""},
      // Equal factors are one power: 5,000 terms of 5,000 factors each before.
      {"derivative_of_a_product_of_equal_factors", "diff", {{"EditBox1", joinedFactors("x", 5000)}},
       kDiffBanner + "\nf(x) = " + joinedFactors("x", 5000) + "\nf'(x) = 5000*x**4999\n\nCalculation Completed\n\n",
       ""},
      {"derivative_of_a_power_of_four_terms", "diff", {{"EditBox1", "(x+a+b+c)**200"}},
       kDiffBanner + "\nf(x) = (x + a + b + c)**200\nf'(x) = 200*(x + a + b + c)**199\n\nCalculation Completed\n\n",
       ""},
      {"twenty_nested_squarings", "solve",
       {{"EditBox11", nestedSquarings(20)}, {"EditBox12", "0"}, {"EditBox21", ""}, {"EditBox4", "x"}, {"EditBox5", ""}},
       solveEcho,
       "Failure (LimitError): the equation multiplied out would have about 1e+06 terms, more than the 4000 that a "
       "solution is attempted for\n"},
      // The engine's sum factors k**20 + 1 over ever larger extensions (it
      // ran for minutes towards 2 GB): past its budget the sum stays unevaluated.
      {"sum_beyond_its_budget", "series", {{"EditBox1", "1/(k**20+1)"}, {"EditBox5", "1,oo"}},
       kSeriesBanner + "\nA = 1/(k**20 + 1)\nΣ(k=(1, oo))A(k)\n= sum(1/(k**20 + 1), k, 1, oo)\n\nCalculation Completed\n\n",
       ""},
      {"power_of_a_sum_in_an_equation", "solve",
       {{"EditBox11", "(x+a+b+c+d)**100"}, {"EditBox12", "1"}, {"EditBox21", ""}, {"EditBox4", "x"}, {"EditBox5", ""}},
       kSolveBanner + "\n＜入力式＞\n(x + a + b + c + d)**100 = 1\n\n",
       "Failure (LimitError): the equation multiplied out would have about 4.6e+06 terms, more than the 4000 that a "
       "solution is attempted for\n"},
  };
}

class Heavy : public testing::TestWithParam<HeavyCase> {};

TEST_P(Heavy, AnswersWithoutMultiplyingOut) {
  const HeavyCase& c = GetParam();
  Outcome o = runProgram(kBatchProgram, requestLine(c.window, c.fields), kRunLimit);
  ASSERT_FALSE(o.timedOut);
  ASSERT_TRUE(o.exited) << "ended by signal " << o.signal;
  EXPECT_EQ(o.out, c.report);
  EXPECT_EQ(o.err, c.failure);
}

INSTANTIATE_TEST_SUITE_P(Rows, Heavy, testing::ValuesIn(heavyCases()),
                         [](const testing::TestParamInfo<HeavyCase>& i) { return i.param.name; });

// Texts near the maximum length (10000 characters): each operator once made
// the engine evaluate the whole growing left operand again, so that reading
// grew with the cube of the text (1000 factors x*x*...*x took 14 s, 3300 would
// take hours). A run beyond the hang limit shows the fault.
std::string joined(const std::string& item, const std::string& op, std::size_t length) {
  std::string s = item;
  while (s.size() + op.size() + item.size() <= length) s += op + item;
  return s;
}

TEST(HeavyInput, TextsOfTheMaximumLengthAreReadWithoutRepeatedEvaluation) {
  std::string sines;
  for (int i = 1; sines.size() < 9980; ++i) sines += (i > 1 ? "+sin(" : "sin(") + std::to_string(i) + "*x)";
  const std::vector<std::string> texts = {
      joined("x", "*", 10000),    joined("x", "*x/y*", 10000), joined("(x+1)", "*", 10000),
      joined("x", "+", 10000),    joined("x", "-y+", 10000),   sines,
      joined("a*b", "+", 10000),  joined("x", "+1+", 10000),
  };
  std::string input;
  for (const auto& t : texts) input += requestLine("diff", {{"EditBox1", t}, {"EditBox4", "q"}});
  Outcome o = runProgram(kBatchProgram, input, kRunLimit);
  ASSERT_FALSE(o.timedOut) << "reading " << texts.size() << " long texts took more than " << kRunLimit.count() << " s";
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.exitCode, 0) << shortened(o.err);
  std::size_t completed = 0;
  for (std::size_t at = 0; (at = o.out.find("f'(q) = 0\n\nCalculation Completed", at)) != std::string::npos; ++at)
    ++completed;
  EXPECT_EQ(completed, texts.size());
}

// The derivative of a product of 1,000 factors is 1,000 terms of 999
// factors each. Multiplying each term out factor by factor made it grow with
// the cube of the count (500 factors took 16 s, 1,000 past the hang limit);
// built as it stands it takes about as long as writing it.
TEST(HeavyInput, DerivativeOfAProductOfAThousandFactors) {
  std::string product, echo;
  for (int i = 1; i <= 1000; ++i) {
    if (i > 1) {
      product += "*";
      echo += "*";
    }
    product += "(x+" + std::to_string(i) + ")";
    echo += "(x + " + std::to_string(i) + ")";
  }
  Outcome o = runProgram(kBatchProgram, requestLine("diff", {{"EditBox1", product}}), kRunLimit);
  ASSERT_FALSE(o.timedOut) << "no answer within " << kRunLimit.count() << " s";
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.err, "");
  const std::string head = kDiffBanner + "\nf(x) = " + echo + "\nf'(x) = ";
  ASSERT_EQ(o.out.substr(0, head.size()), head);
  const std::string derivative = o.out.substr(head.size(), o.out.find('\n', head.size()) - head.size());
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = derivative.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
  };
  // Each factor is left out of exactly one of the 1,000 terms.
  EXPECT_EQ(count(") + ("), 999u);
  EXPECT_EQ(count("(x + 1)*"), 999u);
  EXPECT_EQ(count("(x + 1000)"), 999u);
  EXPECT_EQ(o.out.substr(head.size() + derivative.size()), "\n\nCalculation Completed\n\n");
}

// Ctrl+C in the middle of a long solve: reported as the interruption,
// whatever the engine was doing and whichever failure it then ran into.
TEST(HeavyInput, CtrlCDuringALongSolveIsReportedAsInterrupted) {
  const std::string request = requestLine(
      "solve", {{"EditBox11", nestedSquarings(11)}, {"EditBox12", "0"}, {"EditBox21", ""}, {"EditBox4", "x"}, {"EditBox5", ""}});
  const std::string echo = kSolveBanner + "\n＜入力式＞\n" + nestedSquaringsEcho(11) + " = 0\n\n";
  ChildProcess batch(kBatchProgram);
  batch.write(request);
  ASSERT_TRUE(batch.waitUntil([&] { return batch.out() == echo; }, kRunLimit)) << batch.out();
  batch.pump(1s);
  ASSERT_TRUE(batch.running());
  ASSERT_EQ(batch.out(), echo) << "the solve ended within a second: choose a slower one for this test";
  batch.signal(SIGINT);
  ASSERT_TRUE(batch.waitUntil([&] { return batch.err().find('\n') != std::string::npos; }, 20s));
  EXPECT_EQ(batch.err(), "Failure (Interrupted): the calculation was interrupted\n");
  batch.write(kQuickRequest);
  Outcome o = batch.finish(kRunLimit);
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.out, echo + kQuickReport);
}

}  // namespace
}  // namespace morvanta::reliability
