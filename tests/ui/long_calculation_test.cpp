// SPDX-License-Identifier: GPL-3.0-or-later
// The windows while a calculation runs: drawn, busy, deaf to input that is
// never replayed, interrupted by Escape, and closed by closing the main
// window or by 終了. The calculations run on the engine thread, so the test
// acts on the windows from timers that fire while it runs.

#include <QAction>
#include <QCursor>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <sstream>
#include <string>

#include "calc/calculations/session.hpp"
#include "ui/calculation_runner.hpp"
#include "ui/main_window.hpp"
#include "ui/press_button.hpp"
#include "ui/tool_window.hpp"
#include "ui_test_support.hpp"

using morvanta::MainWindow;
using morvanta::PressButton;
using morvanta::Session;
using morvanta::ToolWindow;
using morvanta::test::occurrences;
using morvanta::test::Poke;
using morvanta::test::setField;

namespace {

const char* const kDiffBanner = "############### DIFFERENTIAL SOLUTION ###############";
const char* const kSolutionBanner = "############### SOLUTION ###############";
const char* const kInterrupted = "Failure (Interrupted): the calculation was interrupted\n";

// A derivative and an equation that take seconds to minutes in the engine:
// the product of 700 square roots, whose derivative has 700 terms of 700
// factors, and eleven nested squarings ((x+1)**2+1)**2 ... = 0 (larger powers
// are refused before the engine starts).
const std::string kSlowDerivative = [] {
  std::string s = "(x+1)**0.5";
  for (int i = 2; i <= 700; ++i) s += "*(x+" + std::to_string(i) + ")**0.5";
  return s;
}();
const std::string kSlowEquation = [] {
  std::string s = "x";
  for (int i = 0; i < 11; ++i) s = "(" + s + "+1)**2";
  return s;
}();

// By then the engine is well inside the slow calculation.
constexpr int kWhileRunningMs = 400;
// A calculation still running by then is interrupted by the test itself, so
// that a fault fails the test instead of running it for minutes.
constexpr int kRescueMs = 15000;

struct Program {
  std::ostringstream report, failures;
  Session session{report, failures};
  MainWindow root{session};

  bool rescued = false;  // the test had to interrupt a calculation itself

  Program() {
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) qFatal("the main window was never shown");
    at(kRescueMs, [this] {
      rescued = morvanta::calculationRunning();
      morvanta::interruptCalculation();
    });
  }

  // A differentiation window with the slow derivative in its formula field.
  ToolWindow* slowTool() {
    ToolWindow* tool = root.Differentiate();
    if (!QTest::qWaitForWindowExposed(tool)) qFatal("the differentiation window was never shown");
    setField(tool, "EditBox1", kSlowDerivative.c_str());
    return tool;
  }
  // The main window's form as one slow equation.
  void slowEquation() {
    setField(&root, "EditBox11", kSlowEquation.c_str());
    setField(&root, "EditBox12", "0");
    setField(&root, "EditBox21", "");
    setField(&root, "EditBox4", "x");
  }

  // Runs `action` after `ms`, unless this program has gone by then.
  void at(int ms, std::function<void()> action) { QTimer::singleShot(ms, &root, std::move(action)); }

  QAction* action(const char* menu, const QString& text) {
    for (QAction* a : root.findChild<QMenu*>(menu)->actions())
      if (a->text() == text) return a;
    return nullptr;
  }

  // Opens a menu with a click on its title and clicks one of its entries,
  // as a user does. False if the menu did not open.
  bool choose(const char* menuName, const char* entry) {
    auto* menu = root.findChild<QMenu*>(menuName);
    QMenuBar* bar = root.menuBar();
    const QPoint title = bar->actionGeometry(menu->menuAction()).center();
    QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {}, bar->mapTo(&root, title));
    if (!QTest::qWaitForWindowExposed(menu)) return false;
    const QRect item = menu->actionGeometry(action(menuName, QString::fromUtf8(entry)));
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, item.center());
    return true;
  }
};

PressButton* buttonOf(QWidget* window) { return window->findChild<PressButton*>("CalculationButton"); }
QLineEdit* entryOf(QWidget* window, const char* name) { return window->findChild<QLineEdit*>(name); }

void pressEscape(QWidget* window) { QTest::keyClick(window->windowHandle(), Qt::Key_Escape); }

// A press of the primary button whose release comes later, or never.
void pressOnly(QWidget* window, QPushButton* button) {
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window, button->rect().center()));
}

// Text composed with an input method, committed to `entry`.
void commitText(QLineEdit* entry, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QCoreApplication::sendEvent(entry, &event);
}

}  // namespace

class LongCalculationTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* tool = qobject_cast<ToolWindow*>(w)) tool->close();
    QTest::qWait(0);
  }

  // Escape in any window of the program ends the calculation as Ctrl+C does;
  // the program goes on and calculates again.
  void escapeInterrupts_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("in the calculating window") << "calculating";
    QTest::newRow("in the main window") << "main";
    QTest::newRow("in another tool window") << "other";
  }
  void escapeInterrupts() {
    QFETCH(QString, where);
    Program p;
    ToolWindow* tool = p.slowTool();
    ToolWindow* other = p.root.Integrate();
    QWidget* target = where == "calculating" ? tool : where == "main" ? static_cast<QWidget*>(&p.root) : other;
    bool runningAtEscape = false;
    p.at(kWhileRunningMs, [&] {
      runningAtEscape = morvanta::calculationRunning();
      pressEscape(target);
    });
    morvanta::test::poke(tool, buttonOf(tool), Poke::LeftPress);
    QVERIFY(!p.rescued);
    QVERIFY(runningAtEscape);
    QCOMPARE(p.failures.str(), std::string(kInterrupted));
    // The lines written before the interruption stay; the closing block is
    // not written.
    QVERIFY(p.report.str().rfind(kDiffBanner, 0) == 0);
    QVERIFY(p.report.str().find("Calculation Completed") == std::string::npos);

    setField(tool, "EditBox1", "x**2");
    morvanta::test::poke(tool, buttonOf(tool), Poke::LeftPress);
    QVERIFY(p.report.str().find("f'(x) = 2*x\n\nCalculation Completed") != std::string::npos);
    QCOMPARE(p.failures.str(), std::string(kInterrupted));
  }

  // Presses, keys and composed text given during the calculation reach no
  // widget, then or afterwards.
  void inputDuringACalculationIsDropped() {
    Program p;
    ToolWindow* tool = p.slowTool();
    QLineEdit* variable = entryOf(tool, "EditBox4");
    QLineEdit* row = entryOf(&p.root, "EditBox11");
    const QString rowText = row->text();
    p.at(kWhileRunningMs, [&] {
      for (int i = 0; i < 3; ++i) morvanta::test::poke(tool, buttonOf(tool), Poke::LeftPress);
      morvanta::test::poke(&p.root, buttonOf(&p.root), Poke::LeftPress);
      morvanta::test::poke(&p.root, buttonOf(&p.root), Poke::DoubleClick);
      QTest::mouseClick(tool->windowHandle(), Qt::LeftButton, {}, variable->geometry().center());
      QTest::keyClicks(variable, "+y");
      QTest::keyClick(row->window()->windowHandle(), Qt::Key_Backspace);
      commitText(row, QString::fromUtf8("あ"));
      pressEscape(tool);
    });
    morvanta::test::poke(tool, buttonOf(tool), Poke::LeftPress);
    QVERIFY(!p.rescued);
    QTest::qWait(200);  // anything queued would have run by now

    QCOMPARE(occurrences(p.report.str(), kDiffBanner), 1);
    QCOMPARE(occurrences(p.report.str(), kSolutionBanner), 0);
    QCOMPARE(variable->text(), QString("x"));
    QCOMPARE(row->text(), rowText);
    QCOMPARE(p.failures.str(), std::string(kInterrupted));
  }

  // Every window shows the wait cursor while the calculation runs, and the
  // cursor is given back when it ends, whether it completed or failed.
  void busyCursorIsSetAndRestored() {
    Program p;
    ToolWindow* tool = p.slowTool();
    QVERIFY(!QApplication::overrideCursor());
    Qt::CursorShape during = Qt::ArrowCursor;
    p.at(kWhileRunningMs, [&] {
      if (QCursor* cursor = QApplication::overrideCursor()) during = cursor->shape();
      pressEscape(tool);
    });
    morvanta::test::poke(tool, buttonOf(tool), Poke::LeftPress);
    QVERIFY(!p.rescued);
    QCOMPARE(during, Qt::WaitCursor);
    QVERIFY(!QApplication::overrideCursor());

    setField(tool, "EditBox1", "x**2");
    morvanta::test::poke(tool, buttonOf(tool), Poke::LeftPress);
    QVERIFY(!QApplication::overrideCursor());
  }

  // The windows are painted while the calculation runs.
  void windowsAreRedrawnMeanwhile() {
    Program p;
    ToolWindow* tool = p.slowTool();
    struct CountPaints : QObject {
      int paints = 0;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
      }
    } counter;
    p.root.centralWidget()->installEventFilter(&counter);
    int paintsWhileRunning = -1;
    p.at(kWhileRunningMs, [&] {
      counter.paints = 0;
      p.root.centralWidget()->update();
    });
    p.at(kWhileRunningMs + 200, [&] {
      paintsWhileRunning = morvanta::calculationRunning() ? counter.paints : -1;
      pressEscape(tool);
    });
    morvanta::test::poke(tool, buttonOf(tool), Poke::LeftPress);
    QVERIFY(!p.rescued);
    QVERIFY(paintsWhileRunning > 0);
  }

  // A button let go while its calculation ran does not stay down.
  void buttonReleasedMeanwhileComesUp() {
    Program p;
    ToolWindow* tool = p.slowTool();
    PressButton* button = buttonOf(tool);
    bool downWhileRunning = false;
    p.at(kWhileRunningMs, [&] {
      downWhileRunning = button->isDown();
      QTest::mouseRelease(tool->windowHandle(), Qt::LeftButton, {}, button->mapTo(tool, button->rect().center()));
      pressEscape(tool);
    });
    pressOnly(tool, button);
    QVERIFY(!p.rescued);
    QVERIFY(downWhileRunning);
    QVERIFY(!button->isDown());
    QCOMPARE(p.failures.str(), std::string(kInterrupted));
  }

  // Closing the main window or choosing 終了 during a calculation interrupts
  // it; the window stays until then, and the program ends with status 0.
  void closingEndsTheProgramAfterTheInterruption_data() {
    QTest::addColumn<QString>("calculating");  // "main" or "tool"
    QTest::addColumn<QString>("how");          // "close" or "exit"
    QTest::newRow("close, main window calculating") << "main" << "close";
    QTest::newRow("close, tool window calculating") << "tool" << "close";
    QTest::newRow("終了, main window calculating") << "main" << "exit";
    QTest::newRow("終了, tool window calculating") << "tool" << "exit";
  }
  void closingEndsTheProgramAfterTheInterruption() {
    QFETCH(QString, calculating);
    QFETCH(QString, how);
    Program p;
    QPointer<ToolWindow> tool = p.slowTool();
    QWidget* window = tool;
    if (calculating == "main") {
      p.slowEquation();
      window = &p.root;
    }
    bool visibleAfterClose = false, menuOpened = true;
    // A press only: the calculating window may be gone when it returns.
    p.at(0, [&] { pressOnly(window, buttonOf(window)); });
    p.at(kWhileRunningMs, [&] {
      if (how == "close")
        p.root.close();
      else
        menuOpened = p.choose("filemenu", "終了");
      visibleAfterClose = p.root.isVisible() && morvanta::calculationRunning();
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!p.rescued);
    QVERIFY(menuOpened);
    QVERIFY(visibleAfterClose);
    QCOMPARE(p.failures.str(), std::string(kInterrupted));
    QVERIFY(p.report.str().find("Calculation Completed") == std::string::npos);
    if (how == "close") {
      QVERIFY(!p.root.isVisible());
      QTRY_VERIFY(tool.isNull());
    }
  }

  // The menus open during a calculation, but their other commands do
  // nothing then, nor afterwards.
  void menuCommandsOtherThanExitDoNothingMeanwhile() {
    Program p;
    ToolWindow* tool = p.slowTool();
    const int windows = QApplication::topLevelWidgets().size();
    bool deleteMenuOpened = false, toolMenuOpened = false;
    p.at(kWhileRunningMs, [&] {
      deleteMenuOpened = p.choose("filemenu", "数式削除");
      toolMenuOpened = p.choose("toolmenu", "微分");
      pressEscape(tool);
    });
    morvanta::test::poke(tool, buttonOf(tool), Poke::LeftPress);
    QTest::qWait(100);
    QVERIFY(!p.rescued);
    QVERIFY(deleteMenuOpened);
    QVERIFY(toolMenuOpened);
    QCOMPARE(entryOf(&p.root, "EditBox11")->text(), QString("a*sin(x)+b*y+log(c)"));
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    QCOMPARE(p.failures.str(), std::string(kInterrupted));
  }

  // A tool window closed during a calculation disappears at once and is
  // destroyed when the calculation has ended, even the calculating one;
  // its closing does not interrupt the calculation.
  void toolWindowClosedMeanwhile() {
    Program p;
    QPointer<ToolWindow> tool = p.slowTool();
    bool hiddenAtOnce = false, stillRunning = false;
    p.at(kWhileRunningMs, [&] {
      tool->close();
      hiddenAtOnce = !tool.isNull() && !tool->isVisible();
    });
    p.at(kWhileRunningMs + 200, [&] {
      stillRunning = morvanta::calculationRunning();
      pressEscape(&p.root);
    });
    pressOnly(tool, buttonOf(tool));  // the window is gone before a release could come
    QVERIFY(!p.rescued);
    QVERIFY(hiddenAtOnce);
    QVERIFY(stillRunning);
    QTRY_VERIFY(tool.isNull());
    QVERIFY(p.root.isVisible());
    QCOMPARE(p.failures.str(), std::string(kInterrupted));
  }

  // The engine thread calculates what the engine can: deep nesting within
  // the bounds (its stack is large enough), and values that the engine's
  // PARI layer computes, which sets itself up on the thread that first needs
  // it. Beyond the bounds of nesting the calculation fails cleanly.
  void onTheEngineThread_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("failure");  // the start of the failure report, or empty
    auto repeat = [](const char* s, int n) { return QString(s).repeated(n); };
    QTest::newRow("200 nested calls") << repeat("sin(", 200) + "x" + repeat(")", 200) << "";
    QTest::newRow("201 nested calls") << repeat("sin(", 201) + "x" + repeat(")", 201) << "Failure (LimitError)";
    QTest::newRow("200 parentheses") << repeat("(", 200) + "x" + repeat(")", 200) << "";
    QTest::newRow("4999 parentheses") << repeat("(", 4999) + "x" + repeat(")", 4999) << "Failure (LimitError)";
    QTest::newRow("200 signs") << repeat("-", 200) + "x" << "";
    QTest::newRow("3000 powers") << "x" + repeat("**x", 3000) << "Failure (LimitError)";
    QTest::newRow("zeta of a complex number") << "zeta(1/2+14*I)*x" << "";
  }
  void onTheEngineThread() {
    QFETCH(QString, formula);
    QFETCH(QString, failure);
    Program p;
    ToolWindow* tool = p.root.Differentiate();
    QVERIFY(QTest::qWaitForWindowExposed(tool));
    entryOf(tool, "EditBox1")->setText(formula);
    morvanta::test::poke(tool, buttonOf(tool), Poke::LeftPress);
    if (failure.isEmpty()) {
      QVERIFY2(p.failures.str().empty(), p.failures.str().c_str());
      QVERIFY(p.report.str().find("Calculation Completed") != std::string::npos);
    } else {
      QVERIFY2(QString::fromStdString(p.failures.str()).startsWith(failure), p.failures.str().c_str());
    }
  }
};

MORVANTA_UI_TEST_MAIN(LongCalculationTest)
#include "long_calculation_test.moc"
