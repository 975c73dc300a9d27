// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/gui.hpp"

#include <QApplication>

#include "ui/main_window.hpp"

namespace morvanta {

// The window lives on this stack frame, so it outlasts the event loop.
int gui(Session& session) {
  MainWindow root(session);
  root.show();
  return QApplication::exec();
}

}  // namespace morvanta
