// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How every entry point of the adapter takes floats (float_policy.cpp).
//
// The engine works on the exact numbers that typed floats stand for (0.5 as
// 1/2, x**2.5 as x**(5/2)): it solves and integrates those in closed form,
// where it treats a float as an approximation. A float in the input still
// makes the result a decimal, as the user asked for: the result found from
// the exact form is written with its numbers as decimals, and its symbols,
// functions and integer powers as they are (the integral of 0.5*x is
// 0.25*x**2). An input without floats gives the result unchanged.

#include <cstddef>
#include <vector>

#include "calc/engine/engine.hpp"

namespace morvanta::engine::detail {

class TypedFloats {
 public:
  // How the inputs reach the calculation: with their floats as exact
  // numbers, or as they were read.
  enum class Floats { Exact, AsRead };

  // The inputs of one calculation as they were read; `typed` says whether
  // the user typed a decimal number into them.
  TypedFloats(std::vector<Expr> inputs, TypedDecimal typed, Floats floats = Floats::Exact);

  // Whether some input holds a float.
  bool held() const { return held_; }
  // The i-th input with its floats as exact numbers, the rest as read (not
  // evaluated again: evaluation may apply the engine's rules for real
  // symbols). With Floats::AsRead, the input as read.
  const Expr& exact(std::size_t i) const { return exact_[i]; }
  // The same, evaluated.
  Expr exactEvaluated(std::size_t i) const;

  // A result found from the exact inputs, in decimals where an input held a
  // float and a decimal number was typed. An exact input left in the result
  // (an unevaluated integral) is written as it was read.
  Expr decimals(const Expr& r) const;
  ConditionalResult decimals(ConditionalResult r) const;
  std::vector<Expr> decimals(std::vector<Expr> r) const;
  SystemSolution decimals(SystemSolution r) const;

 private:
  std::vector<Expr> typed_, exact_;
  std::vector<bool> converted_;
  bool held_ = false;
  bool decimalResult_ = false;
};

// Whether a result is an integral, sum or derivative left unevaluated, or a
// constant without a decimal value: not a result to write in decimals.
bool leftUnevaluated(const Expr& r);
bool leftUnevaluated(const ConditionalResult& r);
// Solutions are never left unevaluated: a solver that finds none says so.
inline bool leftUnevaluated(const std::vector<Expr>&) { return false; }
inline bool leftUnevaluated(const SystemSolution&) { return false; }

// The one way an entry point takes floats: compute runs on the exact forms
// of the inputs (through the TypedFloats it is given), and its result comes
// back in decimals where an input held a float typed as a decimal number. Where the exact forms leave
// the result unevaluated, or give a constant without a value, compute runs
// once more on the inputs as read: the engine evaluates some integrals with
// float exponents only numerically (sin(x)**0.5 over 1,2), and every such
// value is confirmed by our quadrature.
template <class Compute>
auto withTypedFloats(const std::vector<Expr>& inputs, TypedDecimal typed, Compute&& compute) {
  const TypedFloats exact(inputs, typed);
  auto r = compute(exact);
  if (exact.held() && leftUnevaluated(r)) {
    auto asRead = compute(TypedFloats(inputs, typed, TypedFloats::Floats::AsRead));
    if (!leftUnevaluated(asRead)) return exact.decimals(std::move(asRead));
  }
  return exact.decimals(std::move(r));
}

}  // namespace morvanta::engine::detail
