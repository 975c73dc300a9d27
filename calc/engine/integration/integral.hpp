// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The antiderivative together with the rule of the search that found it:
// for the suite program and for tests that name the rule they exercise.

#include <string>

#include "calc/engine/engine.hpp"

namespace morvanta::engine {

struct RuleAnswer {
  Expr value;        // the antiderivative, or the unevaluated integral
  std::string rule;  // the rule that found it; empty when unevaluated
  bool budgetSpent = false;  // unevaluated because the search used all its work
};

// What integral(f, x) returns, and the rule that found it.
RuleAnswer integralByRule(const Expr& f, const Expr& x);

// Whether F is an antiderivative of f in x by our own numerical values, not
// the engine's: the check every answer of integral() has passed.
bool antiderivativeChecks(const Expr& F, const Expr& f, const Expr& x);

// Whether F - G is constant in x by our own numerical values of F and G
// alone, at points drawn from `seed`: x and every other symbol positive
// reals, reals of both signs, and complex. `Differs` where some point shows
// a nonzero derivative of F - G, `Undecided` where too few points of some
// class have values of ours on both sides to tell.
enum class DifferenceVerdict { Constant, Differs, Undecided };
DifferenceVerdict constantDifferenceVerdict(const Expr& F, const Expr& G, const Expr& x, unsigned seed);

}  // namespace morvanta::engine
