// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's view of time: its clock counts work.
//
// The program's own clock() is the one the engine's library calls (the
// program's definitions come first in the search for a symbol). Some of the
// engine's methods look at the processor time they have used to choose
// another way or give up, so that the same question could take another
// path, and get another answer within a budget, on a busy machine. Called
// from that library, clock() tells the work its thread has done instead
// (workDone, at kWorkPerMs units per millisecond), which is the same on every
// run; every other caller gets the processor time.
//
// The engine also pauses for a millisecond every time it builds an error
// value, which can make a check that computes for a second wait ten more.
// Those pauses are left alone: some of the engine's methods give up after a
// time on the wall clock, and without the pauses they went on for minutes.

#include <link.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {
namespace {

// Where the engine's library lies in memory: its lowest and highest
// address, known once the engine is set up.
std::uintptr_t engineStart = 0;
std::uintptr_t engineEnd = 0;

int findEngine(dl_phdr_info* info, std::size_t, void*) {
  if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "libgiac") == nullptr) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    const std::uintptr_t end = start + segment.p_memsz;
    if (engineStart == 0 || start < engineStart) engineStart = start;
    if (end > engineEnd) engineEnd = end;
  }
  return 1;
}

}  // namespace

void setUpEngineClock() {
  if (engineStart == 0) dl_iterate_phdr(findEngine, nullptr);
}

bool fromEngine(const void* returnAddress) {
  const auto a = reinterpret_cast<std::uintptr_t>(returnAddress);
  return a >= engineStart && a < engineEnd;
}

}  // namespace morvanta::engine::detail

// Made for the whole process: CONTRIBUTING.md ("Replacements for the whole
// process") says why.
extern "C" clock_t clock() {
  using namespace morvanta::engine::detail;
  if (fromEngine(__builtin_return_address(0)))
    return clock_t(workDone() * (CLOCKS_PER_SEC / 1000) / kWorkPerMs);
  timespec t{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return clock_t(-1);
  return clock_t(t.tv_sec * CLOCKS_PER_SEC + t.tv_nsec / (1000000000 / CLOCKS_PER_SEC));
}
