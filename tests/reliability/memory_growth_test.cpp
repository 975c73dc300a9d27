// SPDX-License-Identifier: GPL-3.0-or-later
// A long session holds its memory flat: the same request run again and
// again leaves nothing behind. Measured in this process, after giving the
// allocator's free memory back to the system, so that only what is still
// held counts.

#include <gtest/gtest.h>
#include <malloc.h>

#include <fstream>
#include <sstream>
#include <string>

#include "calc/engine/engine.hpp"
#include "calc/reading/reader.hpp"
#include "calc/reading/symbols.hpp"
#include "tests/reliability/batch_support.hpp"
#include "batch/batch.hpp"

namespace morvanta::reliability {
namespace {

// Resident memory of this process in kB, after malloc_trim.
long residentKb() {
  malloc_trim(0);
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Bytes the allocator has handed out and not had back.
long heapInUse() { return long(mallinfo2().uordblks); }

void runRequests(const std::string& line, int times) {
  std::string input;
  for (int i = 0; i < times; ++i) input += line;
  std::istringstream in(input);
  std::ostringstream report, failures;
  runBatch(in, report, failures);
  ASSERT_EQ(failures.str(), "");
}

// The default solve form with an empty substitution: its numeric phase
// evaluates LambertW branches of expressions that keep their symbols. It
// grew by 0.9 MB a request; 40 requests would add 36 MB.
TEST(MemoryGrowth, RepeatedSolveWithSymbolsLeftStaysFlat) {
  const std::string request = requestLine("solve", {{"EditBox5", ""}});
  runRequests(request, 3);
  const long before = residentKb();
  runRequests(request, 40);
  const long after = residentKb();
  EXPECT_LT(after - before, 4096) << before << " kB before, " << after << " kB after";
}

// The default solve form as it opens: the engine takes the floor of a
// multiprecision float a dozen times a request (LambertW's branch number,
// made a float by its numerical evaluation), and its conversion kept a big
// integer every time: 0.7 kB a request, 70 kB over these 100.
TEST(MemoryGrowth, RepeatedDefaultSolveLeavesNoHeapBehind) {
  const std::string request = requestLine("solve", {});
  runRequests(request, 5);
  const long before = heapInUse();
  runRequests(request, 100);
  EXPECT_LT(heapInUse() - before, 16 * 1024) << before << " bytes in use before";
}

// Numerical values of LambertW branches, each taken many times: the heap in
// use afterwards is what they left. The engine's own evaluation left about
// 60 bytes a node (120 kB over these 2,000 rounds).
class LambertWNumeric : public testing::TestWithParam<const char*> {};

TEST_P(LambertWNumeric, LeavesNoMemoryBehind) {
  SymbolTable symbols;
  DeclareSymbols(symbols, "a,x");
  const Expr e = toExpr(ReadExpression(GetParam(), Environment::symbolic(symbols)));
  engine::InterruptScope scope;
  for (int i = 0; i < 50; ++i) engine::numeric(e);
  const long before = heapInUse();
  for (int i = 0; i < 2000; ++i) engine::numeric(e);
  EXPECT_LT(heapInUse() - before, 16 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Values, LambertWNumeric,
                         testing::Values("LambertW(-1/5, -1)", "asin(LambertW(-1/5, -1)/2)",
                                         "asin(a*LambertW(-a/5, -1))", "LambertW(-a/5) + LambertW(x, 1)"));

}  // namespace
}  // namespace morvanta::reliability
