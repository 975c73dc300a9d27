// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Values kept faithful to what was typed, shared by the arithmetic of values
// (values.cpp) and the functions of the notation (function_table.cpp).
// Private to the engine adapter.

#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {

// The engine's evaluated form where it is faithful to what was typed; the
// typed form, unevaluated, where the engine rewrote it by its real-variable
// rules (sqrt(x**2) as Abs(x), (x**a)**b as x**(a*b)).
// A float infinity that the typed form does not hold (0.0**(-x) evaluated
// as exp(oo*x), by log(0.0)) is not faithful either: oo*x reads back as nan.
giac::gen faithful(const giac::gen& evaluated, const giac::gen& typed);

}  // namespace morvanta::engine::detail
