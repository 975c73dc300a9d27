// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/calculation_runner.hpp"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "calc/engine/engine.hpp"
#include "ui/engine_thread.hpp"

namespace morvanta {

namespace {

// Drops the input meant for any widget, except that Escape interrupts the
// calculation and that the menus still open, so that File, 終了 can end the
// program (the windows' other commands do nothing meanwhile). Only widgets
// are watched: the windows underneath them keep their own bookkeeping of the
// mouse (grabs, double clicks) and of exposure.
class DropInput : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType() || qobject_cast<QMenuBar*>(watched) || qobject_cast<QMenu*>(watched)) return false;
    switch (event->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) interruptCalculation();
        [[fallthrough]];
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:  // accepted: no shortcut of any widget fires
      case QEvent::Shortcut:
      case QEvent::InputMethod:       // text composed with an input method
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
      case QEvent::NativeGesture:
        event->accept();
        return true;
      case QEvent::DragEnter:  // ignored: the drop is refused
      case QEvent::DragMove:
      case QEvent::Drop:
        event->ignore();
        return true;
      default:
        return false;
    }
  }
};

// The calculation that runs now; lives on runCalculation's stack.
struct Running {
  QEventLoop loop;
  bool ended = false;
  std::vector<std::function<void()>> afterwards;
};
Running* running = nullptr;

}  // namespace

bool runCalculation(Session& session, const std::function<void(Session&)>& calculation) {
  if (running) return false;
  EngineThread& engineThread = EngineThread::instance();  // may throw: before anything changes
  Running state;
  bool completed = false;
  std::exception_ptr error;
  // Taken here rather than on the engine thread alone, so that Escape or
  // Ctrl+C before the engine thread has picked the calculation up still
  // interrupts it.
  std::optional<engine::InterruptScope> interrupts(std::in_place);
  DropInput dropInput;
  qApp->installEventFilter(&dropInput);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  running = &state;

  engineThread.start(
      [&] {
        try {
          completed = session.run(calculation);
        } catch (...) {
          error = std::current_exception();
        }
      },
      // Called on the engine thread, which only posts the news: `state` is
      // touched on the windows' thread alone.
      [] {
        QMetaObject::invokeMethod(
            qApp,
            [] {
              if (!running) return;
              running->ended = true;
              running->loop.quit();
            },
            Qt::QueuedConnection);
      });
  state.loop.exec();
  // exec() returns at once after QCoreApplication::exit(); wait all the same.
  while (!state.ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

  running = nullptr;
  QApplication::restoreOverrideCursor();
  qApp->removeEventFilter(&dropInput);
  interrupts.reset();
  for (auto& action : state.afterwards) action();
  if (error) std::rethrow_exception(error);
  return completed;
}

bool calculationRunning() { return running != nullptr; }

void interruptCalculation() {
  if (running) engine::requestInterrupt();
}

void afterCalculation(std::function<void()> action) {
  if (running)
    running->afterwards.push_back(std::move(action));
  else
    action();
}

}  // namespace morvanta
