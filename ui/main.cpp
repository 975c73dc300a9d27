// SPDX-License-Identifier: GPL-3.0-or-later
// Morvanta: the main window with its equation form and the calculus tools.
// Reports go to standard output, failures to standard error.

#include <QApplication>
#include <clocale>

#include "calc/engine/engine.hpp"
#include "calc/calculations/session.hpp"
#include "ui/form_font.hpp"
#include "ui/gui.hpp"

int main(int argc, char** argv) {
  // Before any thread starts: Ctrl+C is taken by a thread of our own.
  morvanta::engine::takeInterruptsOnOwnThread();
  // Before anything can write to the standard streams.
  const morvanta::StandardStreams streams = morvanta::isolateStandardStreams();
  morvanta::Session session(streams.report, streams.failures);

  QApplication app(argc, argv);
  // QApplication applies the user's locale to the C library; under a locale
  // with a decimal comma, number formatting and parsing would follow it.
  std::setlocale(LC_NUMERIC, "C");
  morvanta::useFormFont();

  return morvanta::gui(session);
}
