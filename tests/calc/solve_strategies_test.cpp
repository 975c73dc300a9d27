// SPDX-License-Identifier: GPL-3.0-or-later
// The strategies of the solver, one row each: the row names the strategy that
// must give the solutions of its equation, and how many solutions it gives.
// The solutions themselves are checked by meaning in solve_classes_test.cpp.

#include <gtest/gtest.h>

#include <string>

#include "calc/engine/engine.hpp"
#include "calc/engine/solve/strategy_answer.hpp"
#include "test_support.hpp"

namespace morvanta {
namespace {

using testing_support::read;

struct StrategyCase {
  const char* name;
  const char* strategy;
  const char* left;
  const char* right;
  std::size_t solutions;
  engine::Roots roots = engine::Roots::ExactOnly;
};

void PrintTo(const StrategyCase& c, std::ostream* os) { *os << c.strategy << ": " << c.left << " = " << c.right; }

std::string caseName(const ::testing::TestParamInfo<StrategyCase>& info) { return info.param.name; }

class SolveStrategy : public ::testing::TestWithParam<StrategyCase> {};

TEST_P(SolveStrategy, GivesTheSolutions) {
  const StrategyCase& c = GetParam();
  Expr equation = engine::equation(toExpr(read(c.left)), toExpr(read(c.right)));
  engine::StrategyAnswer answer = engine::solveByStrategy(equation, toExpr(read("x")), c.roots);
  std::string written;
  for (const auto& s : answer.solutions) written += engine::print(s) + "; ";
  EXPECT_EQ(answer.strategy, c.strategy) << written;
  EXPECT_EQ(answer.solutions.size(), c.solutions) << written;
  // The answer is the one solve() gives.
  EXPECT_EQ(engine::solve(equation, toExpr(read("x")), c.roots).size(), answer.solutions.size());
}

INSTANTIATE_TEST_SUITE_P(
    Chain, SolveStrategy,
    ::testing::Values(
        // Periodic equations: one solution per family.
        StrategyCase{"sine_isolated", "periodic: isolation", "sin(x)", "1/3", 2},
        StrategyCase{"sines_of_two_multiples", "periodic: polynomial in exp(w*x)", "cos(2*x)", "sin(x)", 3},
        StrategyCase{"engine_forms_with_symbols", "periodic: the engine's forms", "a*sin(x)+b*cos(x)", "0", 2},
        // Others, in the order of the chain.
        StrategyCase{"linear_exponential", "LambertW", "x*exp(x)", "c", 2},
        StrategyCase{"exponential_plus_linear", "LambertW", "exp(x)+x", "0", 2},
        StrategyCase{"unknown_inside_a_logarithm", "logarithm as the unknown", "x*log(x)", "c", 2},
        StrategyCase{"quadratic", "the engine", "x**2-2", "0", 2},
        StrategyCase{"cubic_with_symbols", "Cardano and Ferrari", "x**3+a*x+b", "0", 3},
        StrategyCase{"power_of_the_unknown", "isolation", "x**x", "4", 1},
        StrategyCase{"no_unknown", "no unknown", "a", "b", 0},
        // Without a closed form: numbers, where asked or for polynomials.
        StrategyCase{"quintic", "numeric roots", "x**5-x-1", "0", 5},
        StrategyCase{"sine_and_linear", "numeric roots", "sin(x)", "x/2", 8, engine::Roots::NumericFallback},
        StrategyCase{"sine_and_linear_exactly", "", "sin(x)", "x/2", 0}),
    caseName);

}  // namespace
}  // namespace morvanta
