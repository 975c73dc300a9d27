// SPDX-License-Identifier: GPL-3.0-or-later
// The budget of the antiderivative search: work, counted by the thread that
// searches (detail::workDone), and a wall-clock guard.


#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {

using detail::kWorkPerMs;
using detail::workDone;

Deadline::Deadline()
    : end_(workDone() + kBudgetMs * kWorkPerMs),
      processorGuard_(detail::threadProcessorTime() +
                      std::chrono::milliseconds(std::int64_t(detail::kProcessorTimeGuard) * kBudgetMs)),
      guard_(Clock::now() + kWallClockGuard) {}

Deadline::Deadline(const Deadline& whole, int ms)
    : end_(std::min(whole.end_, workDone() + std::uint64_t(ms > 0 ? ms : 0) * kWorkPerMs)),
      processorGuard_(whole.processorGuard_),
      guard_(whole.guard_) {}

int Deadline::leftMs() const {
  if (Clock::now() >= guard_ || detail::threadProcessorTime() >= processorGuard_) return 0;
  const std::uint64_t done = workDone();
  return done < end_ ? int((end_ - done) / kWorkPerMs) : 0;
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
