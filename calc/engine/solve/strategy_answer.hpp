// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The solutions of one equation together with the strategy of the solver
// that found them: for tests that name the strategy they exercise, and for
// diagnostics.

#include <string>
#include <vector>

#include "calc/engine/engine.hpp"

namespace morvanta::engine {

struct StrategyAnswer {
  std::vector<Expr> solutions;  // what solve() returns
  // The strategy that found them ("isolation", "the engine", ...; "numeric
  // roots" and "numeric roots per family" where no closed form was found);
  // empty when none found any.
  std::string strategy;
};

// What solve(equation, unknown, roots) returns, and the strategy that found it.
StrategyAnswer solveByStrategy(const Expr& equation, const Expr& unknown, Roots roots);

}  // namespace morvanta::engine
