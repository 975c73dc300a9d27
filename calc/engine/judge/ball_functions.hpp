// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Values in complex balls of the functions of the notation that the engine
// leaves unevaluated or rewrites: one table, found by the engine function.
// Private to the engine adapter.

#include <giac/config.h>
#include <giac/giac.h>

#include <acb.h>

namespace morvanta::engine::detail {

// A function of the notation that the judge evaluates in complex balls,
// found by the engine function it is (pointers compared, never names).
struct BallFunction {
  const giac::unary_function_ptr* const* op;  // e.g. &giac::at_coth, or the address of our own
  int arity;                                  // the number of arguments in the engine's tree, in its order
  // out = f(args[0..arity-1]) at prec bits, on the principal branch;
  // false where f is not defined there or Arb gives no finite value.
  bool (*value)(acb_t out, acb_srcptr args, long prec);
  // out = the partial derivative of f in args[i] at prec bits; false where
  // it is not known (an order or an index in which f is not differentiated).
  bool (*partial)(acb_t out, acb_srcptr args, int i, long prec);
};

// The entry for op, or nullptr.
const BallFunction* ballFunction(const giac::unary_function_ptr& op);

}  // namespace morvanta::engine::detail
