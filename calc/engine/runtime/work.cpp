// SPDX-License-Identifier: GPL-3.0-or-later
// The work a thread has done, counted as the memory blocks it has asked for.
//
// The engine counts none of its operations, and time, even a thread's own
// processor time, depends on what else the machine is doing (shared caches,
// frequency). Nearly every step of the engine builds values on the heap, so
// the number of allocations of the calculating thread measures its work,
// and it is the same number on an idle machine and on a busy one: a budget
// of allocations gives the same answer to the same question every time.
//
// The count is taken in the program's own operator new, which every part of
// the program, the engine's library included, allocates through. It costs
// one thread-local increment per allocation.

#include <atomic>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include <dlfcn.h>
#include <pthread.h>
#include <new>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {
namespace {

constexpr std::uint64_t kNever = ~std::uint64_t(0);

thread_local std::uint64_t allocations = 0;
// The count at which the engine's interrupt flag is raised; never when 0.
thread_local std::uint64_t limit = 0;
thread_local bool limitReached = false;
// The count at which a stop the engine has not answered is forced on it.
thread_local std::uint64_t forceAt = kNever;
// Engine calls running on this thread (EngineCall), and a stop of the
// innermost limit asked from a signal handler on this thread
// (stopThisThread).
thread_local int engineCalls = 0;
thread_local volatile std::sig_atomic_t stopAsked = 0;
// Ctrl+C or the memory bound: every thread inside an engine call is stopped.
std::atomic<bool> stopAll{false};

// Locks the thread holds now, counted by the program's own
// pthread_mutex_lock below. The engine locks some of its tables around work
// that allocates, and unlocks them on its own errors only: a stop is forced
// only where the thread holds no lock, so that none is left locked for good.
thread_local int locksHeld = 0;

void forceStop() {
  if (locksHeld > 0 || std::uncaught_exceptions() > 0) return;  // at the next allocation
  forceAt = allocations + kUnansweredStop;
  throw EngineStopped();
}

// The flag is raised once, when the limit is reached: raised again at every
// later allocation, it would interrupt the engine while it cleans up after
// the first interruption, which leaves its values half built. Some of the
// engine's methods never look at the flag once deep inside; if the thread
// is still allocating kUnansweredStop units later, the next allocation
// throws, and throws again every kUnansweredStop units until the limit's
// scope is left.
inline void count() {
  ++allocations;
  if (allocations >= forceAt) forceStop();
  if (allocations == limit || stopAsked) {
    stopAsked = 0;
    limitReached = true;
    giac::ctrl_c = true;
    forceAt = allocations + kUnansweredStop;
  } else if (forceAt == kNever && engineCalls > 0 && stopAll.load(std::memory_order_relaxed)) {
    forceAt = allocations + kUnansweredStop;
  }
}

void* allocate(std::size_t n) {
  count();
  if (n == 0) n = 1;
  while (true) {
    if (void* p = std::malloc(n)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* allocateOrNull(std::size_t n) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

std::uint64_t workDone() { return allocations; }

WorkLimit::WorkLimit(std::uint64_t units) : outer_(limit), outerReached_(limitReached), outerForceAt_(forceAt) {
  const std::uint64_t mine = allocations + (units ? units : 1);
  limit = outer_ && outer_ < mine ? outer_ : mine;
  limitReached = false;
}

WorkLimit::~WorkLimit() {
  limit = outer_;
  forceAt = outerForceAt_;
  // An outer limit passed while this one ran is reached as well, and the
  // calculation it bounds is interrupted now: its count can no longer meet
  // it on the way up.
  const bool passed = !outerReached_ && outer_ != 0 && allocations >= outer_;
  limitReached = outerReached_ || passed;
  if (passed) {
    giac::ctrl_c = true;
    forceAt = std::min(forceAt, allocations + kUnansweredStop);
  }
}

bool WorkLimit::reached() const { return limitReached; }

EngineCall::EngineCall() { ++engineCalls; }
EngineCall::~EngineCall() {
  if (--engineCalls == 0 && !limit) forceAt = kNever;
}

void stopThisThread() { stopAsked = 1; }
void stopEngineCalls(bool on) { stopAll.store(on, std::memory_order_relaxed); }

}  // namespace morvanta::engine::detail

// Made for the whole process: CONTRIBUTING.md ("Replacements for the whole
// process") says why.
// The replaceable allocation functions. Only the plain forms are replaced;
// the aligned forms keep the library's own, which pair with their own
// deallocation functions. Every block from these is freed with free().
void* operator new(std::size_t n) { return morvanta::engine::detail::allocate(n); }
void* operator new[](std::size_t n) { return morvanta::engine::detail::allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return morvanta::engine::detail::allocateOrNull(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return morvanta::engine::detail::allocateOrNull(n);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

// Made for the whole process: CONTRIBUTING.md ("Replacements for the whole
// process") says why.
// The pthread mutex calls, counted per thread (locksHeld) and passed on to
// the C library's.
namespace {
using MutexCall = int (*)(pthread_mutex_t*);
MutexCall libraryCall(std::atomic<MutexCall>& slot, const char* name) {
  MutexCall f = slot.load(std::memory_order_relaxed);
  if (!f) {
    f = reinterpret_cast<MutexCall>(::dlsym(RTLD_NEXT, name));
    slot.store(f, std::memory_order_relaxed);
  }
  return f;
}
std::atomic<MutexCall> libraryLock{nullptr}, libraryTryLock{nullptr}, libraryUnlock{nullptr};
}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
  const int r = libraryCall(libraryLock, "pthread_mutex_lock")(m);
  if (r == 0) ++morvanta::engine::detail::locksHeld;
  return r;
}
extern "C" int pthread_mutex_trylock(pthread_mutex_t* m) {
  const int r = libraryCall(libraryTryLock, "pthread_mutex_trylock")(m);
  if (r == 0) ++morvanta::engine::detail::locksHeld;
  return r;
}
extern "C" int pthread_mutex_unlock(pthread_mutex_t* m) {
  const int r = libraryCall(libraryUnlock, "pthread_mutex_unlock")(m);
  if (r == 0 && morvanta::engine::detail::locksHeld > 0) --morvanta::engine::detail::locksHeld;
  return r;
}
