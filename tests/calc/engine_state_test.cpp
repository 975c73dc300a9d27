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
#include <tuple>
#include <vector>

#include "calc/engine/giac.hpp"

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

// Within a calculation too: the steps after the engine's own integration
// run with the settings they had before it, whichever way it was called.
TEST(EngineOperation, LeavesTheEngineSettingsAsItFoundThem) {
  gen x{giac::identificateur("v_x")}, a{giac::identificateur("v_a")}, b{giac::identificateur("v_b")},
      c{giac::identificateur("v_c")}, d{giac::identificateur("v_d")};
  gen f = giac::rdiv(giac::pow(x, 3, ctx()), a + b * giac::pow(c + d * x, 4, ctx()), ctx());
  InterruptScope scope;
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"guarded", [&] { guarded([&] { return giac::_integrate(seq({f, x}), ctx()); }); }},
      {"withinBudget", [&] { withinBudget(5000, [&] { return giac::_integrate(seq({f, x}), ctx()); }); }},
      {"untilBudget", [&] { untilBudget(5000, [&] { return giac::_integrate(seq({f, x}), ctx()); }); }},
  };
  for (const auto& [how, run] : ways) {
    run();
    EXPECT_FALSE(giac::complex_mode(ctx())) << how;
    gen r = guarded([&] { return giac::_integrate(seq({giac::inv(x, ctx()), x}), ctx()); });
    EXPECT_TRUE(hasOp(r, *giac::at_abs)) << how << ": " << r;
  }
}

// Settings that an earlier calculation left changed, whatever changed them,
// are as they were set up when the next one starts; so are the engine's
// counters and its algebraic extensions.
// The settings a test changes, by value.
struct SomeSettings {
  bool complexMode, logarithmOfAbs, atanTanNoFloor, complexVariables, keepExtensions;
  int boundedFunctions, evalLevel;
  auto tied() const {
    return std::tie(complexMode, logarithmOfAbs, atanTanNoFloor, complexVariables, keepExtensions, boundedFunctions,
                    evalLevel);
  }
};

SomeSettings settingsNow() {
  const giac::global& g = *ctx()->globalptr;
  return {g._complex_mode_,      g._do_lnabs_,   g._atan_tan_no_floor_, g._complex_variables_,
          g._keep_algext_, g._bounded_function_no_, g._eval_level};
}

TEST(CalculationStart, FindsTheEngineAsItWasSetUp) {
  giac::context* c = ctx();
  { InterruptScope first; }
  const SomeSettings before = settingsNow();
  {
    InterruptScope scope;
    giac::complex_mode(true, c);
    giac::do_lnabs(false, c);
    giac::atan_tan_no_floor(true, c);
    giac::complex_variables(true, c);
    c->globalptr->_bounded_function_no_ += 7;
    c->globalptr->_keep_algext_ = !before.keepExtensions;
    c->globalptr->_eval_level = 3;
  }
  // Left so by something outside every calculation.
  giac::complex_mode(true, c);
  giac::atan_tan_no_floor(true, c);
  InterruptScope next;
  EXPECT_TRUE(settingsNow().tied() == before.tied());
}

// The engine keeps the exact forms it chose for roots of polynomials, and
// their numerical values, in tables of its own that the next calculation
// reads: after this integral (and others of the suite) a rational integral
// wrote its roots as powers of sqrt(-8) or not, by what ran before it.
TEST(CalculationStart, FindsTheEngineTablesOfRootsAsTheyWere) {
  { InterruptScope first; }
  const giac::rootmap forms = giac::symbolic_rootof_list(), values = giac::proot_list();
  {
    InterruptScope scope;
    gen x{giac::identificateur("v_x")}, a{giac::identificateur("v_a")}, b{giac::identificateur("v_b")},
        c{giac::identificateur("v_c")}, d{giac::identificateur("v_d")};
    const gen h = giac::pow(giac::symbolic(giac::at_cosh, c + d * x), 2, ctx());
    const gen f = giac::inv((a + giac::rdiv(b, h, ctx())) * h, ctx());
    withinBudget(5000, [&] { return giac::_integrate(seq({f, x}), ctx()); });
    ASSERT_GT(giac::symbolic_rootof_list().size() + giac::proot_list().size(), forms.size() + values.size());
  }
  InterruptScope next;
  EXPECT_TRUE(giac::symbolic_rootof_list() == forms);
  EXPECT_TRUE(giac::proot_list() == values);
}

}  // namespace
}  // namespace morvanta::engine::detail
