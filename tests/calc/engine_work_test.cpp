// SPDX-License-Identifier: GPL-3.0-or-later
// Budgets of work, and engine operations that never look at the interrupt
// flag: each row is an operation that keeps allocating after its stop was
// asked, as some of the engine's deep methods do. It must end soon after
// its budget (or the user's Ctrl+C) all the same, and leave no lock behind.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "calc/engine/engine.hpp"
#include "calc/report/failure.hpp"
#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {
namespace {

using Clock = std::chrono::steady_clock;

// Allocates for ever, never looking at the engine's flag.
giac::gen deafOperation() {
  std::vector<std::unique_ptr<int>> blocks;
  for (;;) {
    blocks.push_back(std::make_unique<int>(1));
    if (blocks.size() > 4096) blocks.clear();
  }
}

TEST(UnansweredStop, EndsAnOperationPastItsBudgetOfWork) {
  InterruptScope scope;
  const auto start = Clock::now();
  auto r = withinWork(20, Clock::now() + std::chrono::seconds(60), [] { return deafOperation(); });
  EXPECT_FALSE(r);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  // The engine works on afterwards.
  EXPECT_TRUE(giac::eval(giac::gen(2) + giac::gen(3), 1, ctx()) == giac::gen(5));
}

TEST(UnansweredStop, WaitsUntilTheLocksAreReleased) {
  InterruptScope scope;
  std::mutex table;
  std::uint64_t allocatedWhileLocked = 0;
  auto r = withinWork(5, Clock::now() + std::chrono::seconds(60), [&]() -> giac::gen {
    {
      std::lock_guard<std::mutex> lock(table);
      const std::uint64_t start = workDone();
      std::vector<std::unique_ptr<int>> blocks;
      while (workDone() - start < 3 * kUnansweredStop) {
        blocks.push_back(std::make_unique<int>(1));
        if (blocks.size() > 4096) blocks.clear();
      }
      allocatedWhileLocked = workDone() - start;
    }
    return deafOperation();
  });
  EXPECT_FALSE(r);
  EXPECT_GE(allocatedWhileLocked, 3 * kUnansweredStop);
  EXPECT_TRUE(table.try_lock());
  table.unlock();
}

TEST(UnansweredStop, CtrlCEndsAnOperationWithoutABudget) {
  InterruptScope scope;
  requestInterrupt();
  const auto start = Clock::now();
  EXPECT_THROW(guarded([] { return deafOperation(); }), Interrupted);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

// untilBudget (the sign-analysing functions) stops an operation after its
// work, however long the machine takes for it: this one waits first, as a
// thread on a busy machine waits for a core, far longer than its budget's
// milliseconds, and is stopped after the same work all the same.
TEST(UntilBudget, StopsAfterItsWorkWhateverTheTime) {
  InterruptScope scope;
  std::uint64_t done = 0;
  auto r = untilBudget(2, [&]() -> giac::gen {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uint64_t start = workDone();
    std::vector<std::unique_ptr<int>> blocks;
    while (!giac::ctrl_c) {
      blocks.push_back(std::make_unique<int>(1));
      if (blocks.size() > 1024) blocks.clear();
    }
    done = workDone() - start;
    return giac::gen(0);
  });
  EXPECT_FALSE(r);
  EXPECT_NEAR(double(done), double(2 * kWorkPerMs), 50.0);
}

}  // namespace
}  // namespace morvanta::engine::detail
