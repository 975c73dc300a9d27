// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Numerical roots over the complex numbers, for the engine adapter only.

#include <complex>
#include <optional>
#include <vector>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {

// Complex roots of the system fs = 0 in the unknowns xs, whose coefficients
// are all numbers: every root of a polynomial in one unknown, otherwise the
// distinct roots that Newton's method reaches from a fixed set of starts.
// Each root is a tuple with one value per unknown; none found gives none.
std::vector<std::vector<giac::gen>> numericRoots(const std::vector<giac::gen>& fs,
                                                 const std::vector<giac::gen>& xs);

// The value of a constant as a finite complex double, or nothing.
std::optional<std::complex<double>> complexValue(const giac::gen& g);

// How far the point is from satisfying f = 0: |f| over the sum of the sizes
// of f's terms there and a little way off (0 where f is exactly 0), so that
// cancellation between large terms is judged at their scale. Nothing where f cannot be evaluated
// there (an operation without a complex-double counterpart, an overflow, a
// pole).
std::optional<double> relativeResidual(const giac::gen& f, const std::vector<giac::gen>& xs,
                                       const std::vector<std::complex<double>>& point);

}  // namespace morvanta::engine::detail
