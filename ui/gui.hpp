// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/calculations/session.hpp"

namespace morvanta {

// Shows the main window and runs the event loop until File, 終了 or until
// the main window is closed. Returns the exit status: 0.
int gui(Session& session);

}  // namespace morvanta
