// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+C through the real morvanta-batch program: during a calculation it
// ends that calculation only; while the program waits for input it ends the
// program, as it does for any console program.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/reliability/batch_support.hpp"

namespace morvanta::reliability {
namespace {

using namespace std::chrono_literals;

// Solving eleven nested squarings, ((x+1)**2+1)**2 ... = 0, runs for
// minutes in the engine; the equation is written just before the engine
// starts on it.
std::string nestedSquarings(const std::string& plus, int count = 11) {
  std::string e = "x";
  for (int i = 0; i < count; ++i) e = "(" + e + plus + "1)**2";
  return e;
}
const std::string kSlowRequest = requestLine(
    "solve", {{"EditBox11", nestedSquarings("+")}, {"EditBox12", "0"}, {"EditBox21", ""}, {"EditBox4", "x"},
              {"EditBox5", ""}});
const std::string kSlowReportBeforeEngine =
    kSolveBanner + "\n＜入力式＞\n" + nestedSquarings(" + ") + " = 0\n\n";

const std::string kQuickRequest = requestLine("diff", {{"EditBox1", "x**2"}});
const std::string kQuickReport = kDiffBanner + "\nf(x) = x**2\nf'(x) = 2*x\n\nCalculation Completed\n\n";

bool contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

TEST(Interrupt, EndsTheCalculationAndTheProgramGoesOn) {
  ChildProcess batch(kBatchProgram);
  batch.write(kSlowRequest);
  ASSERT_TRUE(batch.waitUntil([&] { return batch.out() == kSlowReportBeforeEngine; }, kRunLimit))
      << "stdout: " << batch.out() << "\nstderr: " << batch.err();
  batch.pump(1s);
  ASSERT_TRUE(batch.running());
  ASSERT_EQ(batch.out(), kSlowReportBeforeEngine)
      << "the calculation ended within a second: choose a slower one for this test";

  batch.signal(SIGINT);
  ASSERT_TRUE(batch.waitUntil([&] { return contains(batch.err(), "\n"); }, 20s))
      << "no failure report within 20 s of Ctrl+C";
  EXPECT_EQ(batch.err(), "Failure (Interrupted): the calculation was interrupted\n");
  ASSERT_TRUE(batch.running()) << "Ctrl+C during a calculation ended the program";

  // The program reads and calculates the next line.
  batch.write(kQuickRequest);
  ASSERT_TRUE(batch.waitUntil([&] { return batch.out() == kSlowReportBeforeEngine + kQuickReport; }, kRunLimit))
      << batch.out();

  Outcome o = batch.finish(kRunLimit);
  ASSERT_FALSE(o.timedOut);
  ASSERT_TRUE(o.exited) << "ended by signal " << o.signal;
  EXPECT_EQ(o.exitCode, 1);  // one calculation failed
  EXPECT_EQ(o.out, kSlowReportBeforeEngine + kQuickReport);
  EXPECT_EQ(o.err, "Failure (Interrupted): the calculation was interrupted\n");
}

TEST(Interrupt, WhileWaitingForInputEndsTheProgram) {
  ChildProcess batch(kBatchProgram);
  // First a completed and an interrupted calculation, so that both have
  // given Ctrl+C back to the program's default.
  batch.write(kQuickRequest + kSlowRequest);
  ASSERT_TRUE(batch.waitUntil([&] { return batch.out() == kQuickReport + kSlowReportBeforeEngine; }, kRunLimit))
      << batch.out();
  batch.pump(200ms);
  batch.signal(SIGINT);
  ASSERT_TRUE(batch.waitUntil([&] { return contains(batch.err(), "\n"); }, 20s));
  ASSERT_TRUE(batch.running());

  // Now idle, with standard input still open.
  batch.pump(300ms);
  batch.signal(SIGINT);
  ASSERT_TRUE(batch.waitUntil([&] { return !batch.running(); }, 20s)) << "Ctrl+C while idle did not end it";
  Outcome o = batch.finish(kRunLimit);
  EXPECT_FALSE(o.exited);
  EXPECT_EQ(o.signal, SIGINT);
  EXPECT_EQ(o.out, kQuickReport + kSlowReportBeforeEngine);
}

// Calculations with a long step of their own, each with the report written
// before it: Ctrl+C in the middle of that step is answered within a second.
struct LongStep {
  const char* what;
  std::string request, reportBeforeStep;
};

void PrintTo(const LongStep& c, std::ostream* os) { *os << c.what; }

class InterruptDuring : public testing::TestWithParam<LongStep> {};

TEST_P(InterruptDuring, IsAnsweredWithinASecond) {
  const LongStep& c = GetParam();
  ChildProcess batch(kBatchProgram);
  batch.write(c.request);
  ASSERT_TRUE(batch.waitUntil([&] { return batch.out() == c.reportBeforeStep; }, kRunLimit))
      << "stdout: " << batch.out() << "\nstderr: " << batch.err();
  batch.pump(2500ms);
  ASSERT_TRUE(batch.running());
  ASSERT_EQ(batch.out(), c.reportBeforeStep) << "it ended within 2.5 s: choose a slower one for this test";

  auto start = std::chrono::steady_clock::now();
  batch.signal(SIGINT);
  ASSERT_TRUE(batch.waitUntil([&] { return contains(batch.err(), "\n"); }, 20s)) << "no answer to Ctrl+C";
  auto waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(batch.err(), "Failure (Interrupted): the calculation was interrupted\n");
  EXPECT_LT(waited, 1.0) << "Ctrl+C was answered after " << waited << " s";
  ASSERT_TRUE(batch.running());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InterruptDuring,
    testing::Values(
        // The numerical roots of the degree-256 polynomial, after the engine
        // gave up on it: each round of the root finder took about a second.
        LongStep{"eight nested squarings",
                 requestLine("solve", {{"EditBox11", nestedSquarings("+", 8)},
                                       {"EditBox12", "0"},
                                       {"EditBox21", ""},
                                       {"EditBox4", "x"},
                                       {"EditBox5", ""}}),
                 kSolveBanner + "\n＜入力式＞\n" + nestedSquarings(" + ", 8) + " = 0\n\n"}));

}  // namespace
}  // namespace morvanta::reliability
