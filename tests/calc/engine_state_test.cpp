// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's table of names with values and assumptions after an engine
// operation that stops part-way. The engine gives its temporary symbols
// assumptions while it works and removes them at its end; stopped before the
// end, it leaves them behind, keyed by names that are freed with the symbols,
// and a later lookup of any name reads freed memory. Each row stands for one
// way an operation is stopped: it gives a symbol an assumption and then
// fails, as an interrupted engine operation does.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "calc/engine_giac.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;

// The names in the table, by their pointers, and their values.
std::vector<std::pair<const char*, gen>> tableNow() {
  std::vector<std::pair<const char*, gen>> t;
  for (const auto& [name, value] : *ctx()->tabptr) t.emplace_back(name, value);
  return t;
}

void expectSameTable(const std::vector<std::pair<const char*, gen>>& before) {
  auto after = tableNow();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].first, before[i].first);
    EXPECT_TRUE(after[i].second == before[i].second) << after[i].first;
  }
}

// Gives `name` the assumption name > 0, then fails as a stopped operation does.
gen assumeThenStop(const std::string& name) {
  gen t{giac::identificateur(name)};
  (*giac::at_assume)(giac::symbolic(giac::at_superieur_strict, seq({t, gen(0)})), ctx());
  throw std::runtime_error("Stopped by user interruption.");
}

struct StopCase {
  const char* how;
  std::function<void(const std::string&)> run;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.how; }

class StoppedOperation : public testing::TestWithParam<StopCase> {};

TEST_P(StoppedOperation, LeavesTheNameTableAsItWas) {
  InterruptScope scope;
  // One of the engine's own temporary names, freed when the operation ends,
  // and a user's symbol, which lives on.
  for (const std::string name : {"stopped_temporary", "v_a"}) {
    auto before = tableNow();
    GetParam().run(name);
    expectSameTable(before);
    // A lookup after it: the freed name must not be read.
    EXPECT_TRUE(giac::eval(gen(giac::identificateur("v_b")), 1, ctx()).type == giac::_IDNT);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StoppedOperation,
    testing::Values(StopCase{"guarded",
                             [](const std::string& n) {
                               EXPECT_THROW(guarded([&] { return assumeThenStop(n); }), EngineError);
                             }},
                    StopCase{"withinBudget",
                             [](const std::string& n) {
                               EXPECT_FALSE(withinBudget(5000, [&] { return assumeThenStop(n); }));
                             }},
                    StopCase{"untilBudget",
                             [](const std::string& n) {
                               EXPECT_THROW(untilBudget(5000, [&] { return assumeThenStop(n); }),
                                            std::runtime_error);
                             }},
                    StopCase{"withinWork", [](const std::string& n) {
                               EXPECT_FALSE(withinWork(
                                   5000, std::chrono::steady_clock::now() + std::chrono::seconds(10),
                                   [&] { return assumeThenStop(n); }));
                             }}));

// An assumption that no guard saw (an engine failure caught and passed over
// inside the adapter) is gone when the calculation ends.
TEST(CalculationEnd, LeavesTheNameTableAsItWasAtTheStart) {
  auto before = tableNow();
  {
    InterruptScope scope;
    gen a{giac::identificateur("v_a")};
    (*giac::at_assume)(giac::symbolic(giac::at_superieur_strict, seq({a, gen(0)})), ctx());
  }
  expectSameTable(before);
}

// The engine's integration of this one ends with complex mode on, and
// after it 1/x integrated to log(x) instead of log(Abs(x)): the settings
// are as they were when the calculation ends.
TEST(CalculationEnd, LeavesTheEngineSettingsAsTheyWere) {
  const bool complexMode = giac::complex_mode(ctx()), logarithmOfAbs = giac::do_lnabs(ctx());
  gen x{giac::identificateur("v_x")}, a{giac::identificateur("v_a")}, b{giac::identificateur("v_b")},
      c{giac::identificateur("v_c")}, d{giac::identificateur("v_d")};
  gen f = giac::rdiv(giac::pow(x, 3, ctx()), a + b * giac::pow(c + d * x, 4, ctx()), ctx());
  {
    InterruptScope scope;
    withinBudget(5000, [&] { return giac::_integrate(seq({f, x}), ctx()); });
  }
  EXPECT_EQ(giac::complex_mode(ctx()), complexMode);
  EXPECT_EQ(giac::do_lnabs(ctx()), logarithmOfAbs);
}

}  // namespace
}  // namespace morvanta::engine::detail
