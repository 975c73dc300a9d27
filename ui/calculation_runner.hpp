// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "calc/calculations/session.hpp"

namespace morvanta {

// Runs one calculation of `session` on the engine thread and returns when it
// has ended, with Session::run's result. Meanwhile this thread, the windows'
// thread, waits in an event loop of its own: the windows stay drawn and show
// the busy cursor, input to them is dropped for good (no press, key or typed
// text reaches a widget afterwards), and Escape in any window interrupts the
// calculation as Ctrl+C does. Only the menus still open; the windows' menu
// commands check calculationRunning() themselves. Calculations never
// overlap: called while one runs, it returns false at once and runs nothing.
bool runCalculation(Session& session, const std::function<void(Session&)>& calculation);

// Whether a calculation is running now.
bool calculationRunning();

// Interrupts the running calculation, as Escape does; nothing if none runs.
void interruptCalculation();

// Runs `action` once the running calculation has ended, before
// runCalculation returns; actions run in the order they were given. With no
// calculation running it runs `action` at once.
void afterCalculation(std::function<void()> action);

}  // namespace morvanta
