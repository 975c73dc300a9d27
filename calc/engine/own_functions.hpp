// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Functions of the notation that the engine does not have, or has only in a
// form it rewrites on sight (its Beta(a, b) becomes a quotient of gammas, its
// Bessel functions refuse a symbolic order): engine function objects of our
// own, under the notation's names. The engine leaves them unevaluated; they
// take exact values where one is plain (Heaviside(0) = 1/2, fibonacci(10) =
// 55) and floating-point values from their values in complex balls
// (judge/ball_functions.cpp). Private to the engine adapter.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {

// One function of our own: its notation name and its number of arguments.
// A name can have two of them (elliptic_e(m) and elliptic_e(phi, m)).
struct OwnFunction {
  const char* name;
  std::size_t arity;
  const giac::unary_function_ptr* const* op;
};

// Every function of our own, in a fixed order.
const std::vector<OwnFunction>& ownFunctions();

// The function of our own with this notation name and number of arguments.
const giac::unary_function_ptr* ownFunction(const std::string& name, std::size_t arity);

// The entry of an engine function that is one of ours, or nullptr.
const OwnFunction* ownFunctionOf(const giac::unary_function_ptr& op);

// Whether some part of g is an application of a function of ours.
bool holdsOwnFunction(const giac::gen& g);

// The application of a function of ours to its arguments, unevaluated.
giac::gen ownCall(const std::string& name, const std::vector<giac::gen>& args);

// The partial derivative of the function op (one of ours, or one of the
// engine's whose derivative the engine writes with real-only forms) in its
// argument i at args, as an unevaluated tree; nothing where no closed form is
// known (the order of a Bessel function).
std::optional<giac::gen> partialDerivative(const giac::unary_function_ptr& op, const std::vector<giac::gen>& args,
                                           std::size_t i);

// An answer of the engine with its forms that are functions of ours written
// as those (erf(I*x) as I*erfi(x)), by identities that hold everywhere.
giac::gen inOwnFunctions(const giac::gen& g);
// An antiderivative found by the engine so written, and also by identities
// that hold up to a constant on each region of analyticity ((Ei(u) -
// Ei(-u))/2 as Shi(u), Ei(-u) as -E1(u)).
giac::gen antiderivativeInOwnFunctions(const giac::gen& g);

}  // namespace morvanta::engine::detail
