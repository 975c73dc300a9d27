// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The interruption state that the guards of engine calls and the budgets
// share (interruption.cpp, budgets.cpp). Private to the engine adapter.

#include <atomic>

namespace morvanta::engine::detail {

// Set by Ctrl+C (or the memory bound) and kept until the calculation ends:
// every later check throws again, so that code which catches an engine
// failure to try another way cannot carry on past an interruption.
extern std::atomic<bool> interruptRequested;

// Parts of the engine (its PARI layer) put SIGINT back to the default, which
// would end the program on the next Ctrl+C: without the interrupt thread,
// after every engine call while a calculation runs, our handler is put back.
void keepInterruptHandler();

}  // namespace morvanta::engine::detail
