// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Numerical roots over the complex numbers, for the engine adapter only.

#include <vector>

#include "calc/engine_giac.hpp"

namespace morvanta::engine::detail {

// Complex roots of the system fs = 0 in the unknowns xs, whose coefficients
// are all numbers: every root of a polynomial in one unknown, otherwise the
// distinct roots that Newton's method reaches from a fixed set of starts.
// Each root is a tuple with one value per unknown; none found gives none.
std::vector<std::vector<giac::gen>> numericRoots(const std::vector<giac::gen>& fs,
                                                 const std::vector<giac::gen>& xs);

}  // namespace morvanta::engine::detail
