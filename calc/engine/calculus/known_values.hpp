// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Private to the engine adapter, like giac.hpp.

#include <optional>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {

// The closed form of the integral of f from a to b where f is of a known
// parametric type (gamma type over 0,oo, Gaussian type over -oo,oo), valid
// where the integral converges; nothing for any other f. Unchecked: the
// caller compares it with our quadrature.
std::optional<giac::gen> knownIntegral(const giac::gen& f, const giac::gen& x, const giac::gen& a,
                                       const giac::gen& b);

// The same for the sum of the terms from a to oo (C/(k**2 + L**2) from 0
// or 1).
std::optional<giac::gen> knownSum(const giac::gen& term, const giac::gen& k, const giac::gen& a);

}  // namespace morvanta::engine::detail
