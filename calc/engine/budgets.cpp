// SPDX-License-Identifier: GPL-3.0-or-later
// Budgets of engine calls: work counted by the calling thread, with a timer
// on its processor time and a watchdog on the wall clock as guards beside
// it; the budget of the sign-analysing functions is counted in work too.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "calc/engine/giac.hpp"
#include "calc/engine/interruption.hpp"

namespace morvanta::engine::detail {

namespace {

// One thread for the whole run that raises the engine's interrupt flag when
// an armed budget runs out. Arming and disarming only take a lock: no thread
// is started or joined per engine call, and the thread is woken only when a
// budget ends before the time it already waits for. A budget armed after
// another waits out the earlier one's time first and then its own, so that
// the many short engine calls of one calculation cost no switch of threads.
class Watchdog {
 public:
  static Watchdog& instance() {
    static Watchdog* dog = new Watchdog();  // lives until exit; its thread is detached
    return *dog;
  }

  // Arms a budget; returns its number for disarm().
  unsigned arm(int milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
    armed_ = true;
    expired_ = false;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    if (deadline_ < waitingUntil_) cv_.notify_one();
    return generation_;
  }

  // Disarms the budget; true if it had run out.
  bool disarm(unsigned generation) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation == generation_) armed_ = false;
    return expired_;
  }

 private:
  Watchdog() { std::thread([this] { loop(); }).detach(); }

  void loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      if (!armed_) {
        waitingUntil_ = Clock::time_point::max();
        cv_.wait(lock);
        continue;
      }
      unsigned g = generation_;
      waitingUntil_ = deadline_;
      if (cv_.wait_until(lock, waitingUntil_) == std::cv_status::timeout && armed_ && g == generation_) {
        expired_ = true;
        armed_ = false;
        giac::ctrl_c = true;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  bool armed_ = false;
  bool expired_ = false;
  unsigned generation_ = 0;
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline_;
  // What the thread waits for: the deadline it sleeps until, or the end of
  // time while nothing is armed.
  Clock::time_point waitingUntil_ = Clock::time_point::max();
};

}  // namespace

namespace {

// The wall-clock guard of a budget: twice the processor-time guard, so that
// a thread that gets half a core still ends by its work or its processor
// time, as on an idle machine.
std::chrono::steady_clock::time_point wallClockGuard(int milliseconds) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(2LL * kProcessorTimeGuard * milliseconds + 2000);
}

}  // namespace

std::optional<giac::gen> withinBudget(int milliseconds, const std::function<giac::gen()>& f) {
  return withinWork(milliseconds, wallClockGuard(milliseconds), f);
}

std::chrono::nanoseconds processorTime(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

std::chrono::nanoseconds threadProcessorTime() { return processorTime(CLOCK_THREAD_CPUTIME_ID); }

namespace {

// The backstop of a budget of work is a timer on the calling thread's
// processor-time clock: the kernel sends this signal to that thread when the
// thread itself has used the time, and the handler raises the engine's
// interrupt flag.
const int kWorkSignal = SIGRTMIN + 5;
volatile std::sig_atomic_t workSpent = 0;

void onWorkSpent(int) {
  workSpent = 1;
  giac::ctrl_c = true;
  stopThisThread();
}

// The timer of one budget of work, deleted when it goes out of scope.
class WorkTimer {
 public:
  explicit WorkTimer(int milliseconds) {
    static const bool installed = [] {
      struct sigaction action {};
      action.sa_handler = onWorkSpent;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      return sigaction(kWorkSignal, &action, nullptr) == 0;
    }();
    workSpent = 0;
    if (!installed) return;
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = kWorkSignal;
    event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &timer_) != 0) return;
    created_ = true;
    itimerspec when{};
    when.it_value.tv_sec = milliseconds / 1000;
    when.it_value.tv_nsec = long(milliseconds % 1000) * 1000000L;
    timer_settime(timer_, 0, &when, nullptr);
  }
  ~WorkTimer() {
    if (created_) timer_delete(timer_);
  }
  WorkTimer(const WorkTimer&) = delete;
  WorkTimer& operator=(const WorkTimer&) = delete;
  // Whether the work was used up; the timer can no longer fire afterwards.
  bool spent() {
    if (created_) timer_delete(timer_);
    created_ = false;
    return workSpent != 0;
  }

 private:
  timer_t timer_{};
  bool created_ = false;
};

}  // namespace

namespace {

// withinWork, with the engine's failure, when f threw one, handed back in
// `failure` instead of being taken as nothing.
std::optional<giac::gen> boundedByWork(int milliseconds, std::chrono::steady_clock::time_point guard,
                                       const std::function<giac::gen()>& f, std::exception_ptr& failure) {
  auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(guard - std::chrono::steady_clock::now()).count();
  if (wall <= 0) return std::nullopt;
  giac::gen r;
  bool failed = false;
  // Budgets do not nest on the clocks: an inner one replaces the outer
  // one's guards. The work limit nests.
  Watchdog& dog = Watchdog::instance();
  unsigned generation = dog.arm(int(std::min<long long>(wall, 1LL << 30)));
  WorkTimer backstop(kProcessorTimeGuard * milliseconds);
  const NameTableSnapshot names;
  bool expired = false;
  {
    const EngineCall call;
    WorkLimit work(std::uint64_t(milliseconds) * kWorkPerMs);
    try {
      r = f();
    } catch (const std::exception&) {
      failed = true;
      failure = std::current_exception();
    }
    expired = work.reached();
  }
  expired = backstop.spent() || expired;
  expired = dog.disarm(generation) || expired;
  if (failed || expired || interruptRequested.load()) names.restore();
  keepInterruptHandler();
  if (interruptRequested.load()) {
    giac::ctrl_c = giac::interrupted = false;
    throwInterruption();
  }
  if (expired) {
    giac::ctrl_c = giac::interrupted = false;
    failure = nullptr;
    return std::nullopt;
  }
  if (failed) return std::nullopt;
  return r;
}

}  // namespace

std::optional<giac::gen> withinWork(int milliseconds, std::chrono::steady_clock::time_point guard,
                                    const std::function<giac::gen()>& f) {
  std::exception_ptr failure;
  auto r = boundedByWork(milliseconds, guard, f, failure);
  if (!r || r->type == giac::_STRNG) return std::nullopt;
  return r;
}

std::optional<giac::gen> untilBudget(int milliseconds, const std::function<giac::gen()>& f) {
  std::exception_ptr failure;
  auto r = boundedByWork(milliseconds, wallClockGuard(milliseconds), f, failure);
  if (failure) std::rethrow_exception(failure);
  return r;
}

}  // namespace morvanta::engine::detail
