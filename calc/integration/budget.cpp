// SPDX-License-Identifier: GPL-3.0-or-later
// The budget of the antiderivative search: work, counted as the processor
// time of the thread that searches, and a wall-clock guard.


#include "calc/integration/rules.hpp"

namespace morvanta::engine::integration {

Deadline::Deadline()
    : end_(detail::threadProcessorTime() + std::chrono::milliseconds(kBudgetMs)), guard_(Clock::now() + kWallClockGuard) {}

Deadline::Deadline(const Deadline& whole, int ms)
    : end_(std::min(whole.end_, detail::threadProcessorTime() + std::chrono::nanoseconds(std::chrono::milliseconds(ms)))),
      guard_(whole.guard_) {}

int Deadline::leftMs() const {
  if (Clock::now() >= guard_) return 0;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - detail::threadProcessorTime()).count();
  return left > 0 ? int(left) : 0;
}

bool Deadline::over() const { return leftMs() < 5; }

// An engine operation within at most `ms` milliseconds and what is left of
// the budget. Nothing when it failed or ran out of time; the user's Ctrl+C
// still comes through as Interrupted.
std::optional<gen> within(const Deadline& d, int ms, const std::function<gen()>& f) {
  int t = std::min(ms, d.leftMs());
  if (t < 5) return std::nullopt;
  auto r = detail::withinWork(t, d.guard(), f);
  if (r && (r->type == giac::_STRNG || giac::is_undef(*r))) return std::nullopt;
  return r;
}

}  // namespace morvanta::engine::integration
