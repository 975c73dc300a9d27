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

#include <cstdint>
#include <cstdlib>
#include <new>

#include "calc/engine_giac.hpp"

namespace morvanta::engine::detail {
namespace {

thread_local std::uint64_t allocations = 0;
// The count at which the engine's interrupt flag is raised; never when 0.
thread_local std::uint64_t limit = 0;
thread_local bool limitReached = false;

// The flag is raised once, when the limit is reached: raised again at every
// later allocation, it would interrupt the engine while it cleans up after
// the first interruption, which leaves its values half built.
inline void count() {
  if (++allocations == limit) {
    limitReached = true;
    giac::ctrl_c = true;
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

WorkLimit::WorkLimit(std::uint64_t units) : outer_(limit), outerReached_(limitReached) {
  const std::uint64_t mine = allocations + (units ? units : 1);
  limit = outer_ && outer_ < mine ? outer_ : mine;
  limitReached = false;
}

WorkLimit::~WorkLimit() {
  limit = outer_;
  // An outer limit passed while this one ran is reached as well, and the
  // calculation it bounds is interrupted now: its count can no longer meet
  // it on the way up.
  const bool passed = !outerReached_ && outer_ != 0 && allocations >= outer_;
  limitReached = outerReached_ || passed;
  if (passed) giac::ctrl_c = true;
}

bool WorkLimit::reached() const { return limitReached; }

}  // namespace morvanta::engine::detail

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
