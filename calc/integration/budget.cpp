// SPDX-License-Identifier: GPL-3.0-or-later
// Time budgets of the antiderivative search.


#include "calc/integration/rules.hpp"

namespace morvanta::engine::integration {

// An engine operation within at most `ms` milliseconds and what is left of
// the budget. Nothing when it failed or ran out of time; the user's Ctrl+C
// still comes through as Interrupted.
std::optional<gen> within(const Deadline& d, int ms, const std::function<gen()>& f) {
  int t = std::min(ms, d.leftMs());
  if (t < 5) return std::nullopt;
  auto r = detail::withinBudget(t, f);
  if (r && (r->type == giac::_STRNG || giac::is_undef(*r))) return std::nullopt;
  return r;
}

}  // namespace morvanta::engine::integration
