// SPDX-License-Identifier: GPL-3.0-or-later
// The differentiation, integration and series windows: how the Tool menu
// opens them, their forms, their buttons, and how they share the session.

#include "ui/tool_window.hpp"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <sstream>

#include "calc/calculations/session.hpp"
#include "ui/main_window.hpp"
#include "ui/press_button.hpp"
#include "ui_test_support.hpp"

using morvanta::MainWindow;
using morvanta::PressButton;
using morvanta::Session;
using morvanta::ToolKind;
using morvanta::ToolWindow;
using morvanta::test::Poke;
using morvanta::test::setField;

// Lets QVariant hold a ToolKind, which the test tables below need for addColumn and QFETCH. The
// macro must stand outside any namespace and before the first such use.
Q_DECLARE_METATYPE(ToolKind)

namespace {

struct Program {
  std::ostringstream report, failures;
  // The one session of a test. Tool windows opened from root also report into these two streams,
  // so p.report shows the output of whichever window was pressed. The session is declared after
  // the streams and before the window, because each is handed to the next.
  Session session{report, failures};
  MainWindow root{session};

  // Opens a window through the main window's own methods, without the menu, so that tests driven
  // by a table can choose the kind.
  ToolWindow* open(ToolKind kind) {
    switch (kind) {
      case ToolKind::Differentiation:
        return root.Differentiate();
      case ToolKind::Integration:
        return root.Integrate();
      case ToolKind::Series:
        return root.Series();
    }
    // Reached only by a value outside the three cases. The switch has no default, so a compiler
    // can warn when a new kind is added and not handled.
    return nullptr;
  }
};

// Serves the main window and the tool windows alike, since both give their button the same object
// name. The caption differs, so it is no use for the search.
PressButton* buttonOf(QWidget* window) { return window->findChild<PressButton*>("CalculationButton"); }

// The text of an entry, label or button, or "<missing>".
QString text(QWidget* window, const char* name) {
  // Tries one widget type after another, each by type and name together. A missing widget gives a
  // text instead of a failure, which lets a form row state that a widget must not exist.
  if (auto* entry = window->findChild<QLineEdit*>(name)) return entry->text();
  if (auto* label = window->findChild<QLabel*>(name)) return label->text();
  if (auto* button = window->findChild<QPushButton*>(name)) return button->text();
  return "<missing>";
}

bool exposed(QWidget* window) { return QTest::qWaitForWindowExposed(window); }

// Feeds the tables of both placement and buttonTrigger. A kind added here is covered by both, but
// it also needs a case in Program::open.
const struct {
  const char* name;
  ToolKind kind;
  const char* banner;
} kKinds[] = {
    {"differentiation", ToolKind::Differentiation, "############### DIFFERENTIAL SOLUTION ###############"},
    {"integration", ToolKind::Integration, "############### INTEGRAL SOLUTION ###############"},
    {"series", ToolKind::Series, "############### SERIES SOLUTION ###############"},
};

}  // namespace

class ToolWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    // Tool windows have no parent, so destroying the Program does not delete them. One left over
    // would be counted by toolMenuOpensWindows, which expects exactly two.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* tool = qobject_cast<ToolWindow*>(w)) tool->close();
    // Gives the deletions scheduled by close() the chance to happen before the next test starts.
    QTest::qWait(0);
  }

  // Each Tool menu entry opens one more window of its kind, on its own.
  // clang-format off
  void toolMenuOpensWindows_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title");
    QTest::newRow("微分") << "微分" << "Diffwin" << "微分ツール";
    QTest::newRow("積分") << "積分" << "Intewin" << "積分ツール";
    QTest::newRow("級数") << "級数" << "Serwin" << "級数計算ツール";
  }
  // clang-format on
  void toolMenuOpensWindows() {
    QFETCH(QString, entry);
    QFETCH(QString, window);
    QFETCH(QString, title);
    Program p;
    p.root.show();
    QAction* action = nullptr;
    for (QAction* a : p.root.findChild<QMenu*>("toolmenu")->actions())
      if (a->text() == entry) action = a;
    QVERIFY(action);

    // Triggered twice to show that the second call opens another window and does not bring back
    // the first.
    action->trigger();
    action->trigger();

    QList<ToolWindow*> opened;
    // The windows are found among all top-level widgets, as the menu action returns nothing. Their
    // order in that list is not defined, so the checks below treat both windows the same.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* tool = qobject_cast<ToolWindow*>(w)) opened << tool;
    QCOMPARE(opened.size(), 2);
    QVERIFY(opened[0] != opened[1]);
    for (ToolWindow* tool : opened) {
      QCOMPARE(tool->objectName(), window);
      QCOMPARE(tool->windowTitle(), title);
      QVERIFY(tool->isVisible());
      QVERIFY(tool->isWindow());
      QVERIFY(tool->parent() == nullptr);
      QVERIFY(!tool->findChild<QMenuBar*>());
      // windowIcon() falls back to the application's icon, so null means that neither the window
      // nor the application has one.
      QVERIFY(tool->windowIcon().isNull());
    }
    QVERIFY(p.root.isVisible());
  }

  // Every label, default and caption; the differentiation window has no range.
  void form_data() {
    QTest::addColumn<ToolKind>("kind");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("expected");
    const char* declarations = "a,b,c,d,f,g,h,j,k,l,m,o,p,q,r,s,t,u,v,w,x,y,z";
    // Names each row after the kind and the widget, such as "integration EditBox5", so a failure
    // says which text is wrong. The texts pass through as UTF-8.
    auto row = [](const char* kindName, ToolKind kind, const char* widget, const char* text) {
      QTest::addRow("%s %s", kindName, widget) << kind << QString(widget) << QString::fromUtf8(text);
    };
    const auto d = ToolKind::Differentiation, i = ToolKind::Integration, s = ToolKind::Series;
    // clang-format off
    row("differentiation", d, "Label1", "微分する式:");
    row("differentiation", d, "EditBox1", "(x+a)**2-b*x-log(c*x)");
    row("differentiation", d, "Label3", "変数および定数：");
    row("differentiation", d, "EditBox3", declarations);
    row("differentiation", d, "Label4", "微分する変数：");
    row("differentiation", d, "EditBox4", "x");
    // These two rows pin the absence of the range: text() gives "<missing>" when no entry, label
    // or button has the name.
    row("differentiation", d, "Label5", "<missing>");
    row("differentiation", d, "EditBox5", "<missing>");
    row("differentiation", d, "CalculationButton", "Differentiate");
    row("integration", i, "Label1", "積分する式:");
    row("integration", i, "EditBox1", "exp(-x**2)");
    row("integration", i, "Label3", "変数および定数：");
    row("integration", i, "EditBox3", declarations);
    row("integration", i, "Label4", "積分する変数：");
    row("integration", i, "EditBox4", "x");
    row("integration", i, "Label5", "積分範囲：");
    row("integration", i, "EditBox5", "-oo,oo");
    row("integration", i, "CalculationButton", "Integrate");
    row("series", s, "Label1", "総和を求める級数の一般項:");
    row("series", s, "EditBox1", "1/k**2");
    row("series", s, "Label3", "変数および定数：");
    row("series", s, "EditBox3", declarations);
    row("series", s, "Label4", "整数を表す変数：");
    row("series", s, "EditBox4", "k");
    row("series", s, "Label5", "変数の範囲：");
    row("series", s, "EditBox5", "1,oo");
    row("series", s, "CalculationButton", "Calculate");
    // clang-format on
  }
  void form() {
    QFETCH(ToolKind, kind);
    QFETCH(QString, widget);
    QFETCH(QString, expected);
    Program p;
    // The window is not waited for, because the texts are already set when it is returned.
    ToolWindow* w = p.open(kind);
    QCOMPARE(text(w, qPrintable(widget)), expected);
  }

  // Positions, widths in average characters, the 500 x 190 window, and with
  // the program's font nothing cut off or covered.
  // clang-format off
  void placement_data() {
    QTest::addColumn<ToolKind>("kind");
    for (const auto& k : kKinds) QTest::newRow(k.name) << k.kind;
  }
  // clang-format on
  void placement() {
    QFETCH(ToolKind, kind);
    Program p;
    ToolWindow* w = p.open(kind);
    QVERIFY(exposed(w));
    QCOMPARE(w->size(), QSize(500, 190));

    // One table for all three kinds; the loop below handles the two widgets that the
    // differentiation window lacks. A zero in chars means that the width is not checked.
    const struct {
      const char* name;
      QPoint pos;
      int chars;
    } expected[] = {
        {"Label1", {5, 10}, 0},      {"EditBox1", {5, 40}, 75},    {"Label3", {5, 80}, 0},
        {"EditBox3", {100, 80}, 36}, {"Label4", {5, 110}, 0},      {"EditBox4", {100, 110}, 36},
        {"Label5", {5, 140}, 0},     {"EditBox5", {100, 140}, 36}, {"CalculationButton", {350, 100}, 15},
    };
    // Taken once from the window, so the entries and the button must be sized by the window's
    // font. With an average of 6 pixels, the 75 characters of EditBox1 give 450, which from x = 5
    // ends inside the 500.
    const int average = w->fontMetrics().averageCharWidth();
    for (const auto& e : expected) {
      auto* widget = w->findChild<QWidget*>(e.name);
      // The names ending in 5 are the range's label and entry. For differentiation the test
      // demands that they do not exist, then skips the geometry checks, which would use a null
      // pointer.
      if (kind == ToolKind::Differentiation && QByteArray(e.name).endsWith('5')) {
        QVERIFY2(!widget, e.name);
        continue;
      }
      QVERIFY2(widget, e.name);
      QCOMPARE(widget->pos(), e.pos);
      if (e.chars) QCOMPARE(widget->width(), average * e.chars);
    }
    QCOMPARE(buttonOf(w)->height(), w->fontMetrics().lineSpacing() * 3);

    // The area covers y from 0 to 189, so the button at y = 100 fits only while three text lines
    // take at most 90 pixels.
    const QRect area(QPoint(0, 0), QSize(500, 190));
    // Direct children share one coordinate system, so their rectangles can be compared with the
    // area and with each other.
    const auto widgets = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* a : widgets) {
      QVERIFY2(area.contains(a->geometry()), qPrintable(a->objectName()));
      if (auto* label = qobject_cast<QLabel*>(a))
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(label->objectName()));
      for (QWidget* b : widgets)
        if (a != b)
          QVERIFY2(!a->geometry().intersects(b->geometry()),
                   qPrintable(a->objectName() + " overlaps " + b->objectName()));
    }
  }

  // The button's one trigger is the press of the primary mouse button, and
  // it runs the calculation of its own kind.
  // clang-format off
  void buttonTrigger_data() {
    QTest::addColumn<ToolKind>("kind");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<Poke>("poke");
    QTest::addColumn<int>("runs");
    const struct {
      const char* name;
      Poke poke;
      int runs;
    } pokes[] = {
        {"left press", Poke::LeftPress, 1},   {"left press released elsewhere", Poke::LeftPressReleasedElsewhere, 1},
        {"right press", Poke::RightPress, 0}, {"Space", Poke::Space, 0},
        {"Return", Poke::Return, 0},          {"keypad Enter", Poke::KeypadEnter, 0},
    };
    // Crosses three kinds with six pokes into 18 rows, named like "series, Space".
    for (const auto& k : kKinds)
      for (const auto& p : pokes)
        QTest::addRow("%s, %s", k.name, p.name) << k.kind << QString(k.banner) << p.poke << p.runs;
  }
  // clang-format on
  void buttonTrigger() {
    QFETCH(ToolKind, kind);
    QFETCH(QString, banner);
    QFETCH(Poke, poke);
    QFETCH(int, runs);
    Program p;
    ToolWindow* w = p.open(kind);
    QVERIFY(exposed(w));
    // An empty formula fails at once, right after the banner.
    setField(w, "EditBox1", "");
    morvanta::test::poke(w, buttonOf(w), poke);
    const std::string report = p.report.str();
    QCOMPARE(morvanta::test::occurrences(report, banner.toStdString()), runs);
    // Each banner contains this run of signs twice, at its start and its end. One press must
    // therefore give 2 in all; if a second kind of calculation also ran, the count would be 4
    // although the line above still passed.
    QCOMPARE(morvanta::test::occurrences(report, "###############"), 2 * runs);
  }

  // What the default forms compute, as far as the lines made of the fields'
  // texts go.
  // clang-format off
  void defaultsReachTheirCalculation_data() {
    QTest::addColumn<ToolKind>("kind");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("differentiation") << ToolKind::Differentiation << QStringList{"f(x) = ", "f'(x) = "};
    // The range "-oo,oo" from EditBox5 comes back as "(-oo, oo)", which shows that the field's
    // text reached the calculation. The result after the equals sign is left open.
    QTest::newRow("integration") << ToolKind::Integration << QStringList{"f(x) = ", "∫(-oo, oo)f(x)dx = "};
    // Here k comes from EditBox4 and the bounds from EditBox5.
    QTest::newRow("series") << ToolKind::Series << QStringList{"A = ", "Σ(k=(1, oo))A(k)", "= "};
  }
  // clang-format on
  void defaultsReachTheirCalculation() {
    QFETCH(ToolKind, kind);
    QFETCH(QStringList, lines);
    Program p;
    ToolWindow* w = p.open(kind);
    QVERIFY(exposed(w));
    morvanta::test::poke(w, buttonOf(w), Poke::LeftPress);
    const QString report = QString::fromStdString(p.report.str());
    for (const QString& line : lines)
      QVERIFY2(report.contains(line), qPrintable(line + " not in:\n" + report));
    // Shows that the calculation ran to its end, which the lines above alone do not prove.
    QVERIFY(report.contains("Calculation Completed"));
    QVERIFY2(p.failures.str().empty(), p.failures.str().c_str());
  }

  // Two integration windows keep their own fields, and a press in one reads
  // only that window's fields.
  void integrationWindowsAreIndependent() {
    Program p;
    ToolWindow* first = p.root.Integrate();
    ToolWindow* second = p.root.Integrate();
    QVERIFY(exposed(first));
    QVERIFY(exposed(second));
    // Only the first window is edited. The second must still show its defaults, so the fields are
    // not shared although the session is.
    setField(first, "EditBox1", "x");
    setField(first, "EditBox5", "0,1");
    QCOMPARE(text(second, "EditBox1"), QString("exp(-x**2)"));
    QCOMPARE(text(second, "EditBox5"), QString("-oo,oo"));

    // The untouched window is pressed first, while the other holds different texts. Reading the
    // wrong window's fields would put "(0, 1)" into this report.
    morvanta::test::poke(second, buttonOf(second), Poke::LeftPress);
    const std::string fromSecond = p.report.str();
    QVERIFY(fromSecond.find("∫(-oo, oo)f(x)dx = ") != std::string::npos);
    QVERIFY(fromSecond.find("(0, 1)") == std::string::npos);

    // Both windows write to one report, so it is emptied here. Otherwise the last check would find
    // the "oo" printed by the second window.
    p.report.str("");
    morvanta::test::poke(first, buttonOf(first), Poke::LeftPress);
    const std::string fromFirst = p.report.str();
    // The newline belongs to the check: without it a longer formula beginning with x, such as
    // x**2, would match too.
    QVERIFY2(fromFirst.find("f(x) = x\n") != std::string::npos, fromFirst.c_str());
    QVERIFY(fromFirst.find("∫(0, 1)f(x)dx = ") != std::string::npos);
    QVERIFY(fromFirst.find("oo") == std::string::npos);
  }

  // The integration window's empty range means an antiderivative.
  void emptyRangeIntegratesIndefinitely() {
    Program p;
    ToolWindow* w = p.root.Integrate();
    QVERIFY(exposed(w));
    setField(w, "EditBox1", "x");
    setField(w, "EditBox5", "");
    morvanta::test::poke(w, buttonOf(w), Poke::LeftPress);
    // With a range, the bounds stand between the integral sign and f, as in "∫(0, 1)f(x)dx", so
    // this text can match only the form without bounds.
    QVERIFY2(p.report.str().find("∫f(x)dx = ") != std::string::npos, p.report.str().c_str());
  }

  // A name declared in a tool window is known afterwards to the main
  // window's equations, though the main window's list leaves it out; without
  // that declaration the same equation fails.
  // clang-format off
  void toolDeclarationsReachTheMainWindow_data() {
    QTest::addColumn<bool>("declareInTool");
    QTest::newRow("declared in a differentiation window first") << true;
    QTest::newRow("never declared") << false;
  }
  // clang-format on
  void toolDeclarationsReachTheMainWindow() {
    QFETCH(bool, declareInTool);
    Program p;
    p.root.show();
    QVERIFY(exposed(&p.root));
    if (declareInTool) {
      ToolWindow* w = p.root.Differentiate();
      QVERIFY(exposed(w));
      // The list is replaced by zz alone, and the formula and the variable use nothing else, so
      // this calculation needs no other name.
      setField(w, "EditBox3", "zz");
      setField(w, "EditBox1", "zz**3");
      setField(w, "EditBox4", "zz");
      morvanta::test::poke(w, buttonOf(w), Poke::LeftPress);
      // The window is closed before the main window is used, so the name has to survive in the
      // session and not in an open form.
      w->close();
    }
    // Confirms the starting point: the main window's own list must lack the name, or the test
    // would prove nothing. Splitting at the commas compares whole names, so two neighbouring
    // letters cannot pass for zz.
    QVERIFY(!text(&p.root, "EditBox3").split(',').contains("zz"));
    setField(&p.root, "EditBox11", "zz*x");
    setField(&p.root, "EditBox12", "zz");
    setField(&p.root, "EditBox21", "");
    setField(&p.root, "EditBox4", "x");
    setField(&p.root, "EditBox5", "");
    // Drops what the tool window wrote, so the checks below see only the main window's run.
    p.report.str("");
    p.failures.str("");
    morvanta::test::poke(&p.root, buttonOf(&p.root), Poke::LeftPress);

    const std::string report = p.report.str();
    // Each comparison covers both rows. With the declaration, the equation is printed, the run
    // completes and no failure is recorded. Without it, the first two are false and the failure
    // stream is not empty.
    QCOMPARE(report.find("zz*x = zz") != std::string::npos, declareInTool);
    QCOMPARE(report.find("Calculation Completed") != std::string::npos, declareInTool);
    QCOMPARE(p.failures.str().empty(), declareInTool);
  }

  void closingOneToolWindowLeavesTheOthers() {
    Program p;
    p.root.show();
    // Two windows of the same kind and one of another, so the test would notice if closing one
    // took its twin or the other kind with it.
    QPointer<ToolWindow> diff = p.root.Differentiate();
    QPointer<ToolWindow> inte1 = p.root.Integrate();
    QPointer<ToolWindow> inte2 = p.root.Integrate();
    inte1->close();
    // Waits for the real deletion, which comes after close() has returned. The windows that should
    // remain are checked only then.
    QTRY_VERIFY(inte1.isNull());
    // The pointer is tested first, so a window deleted by mistake fails the check instead of being
    // used through null.
    QVERIFY(diff && diff->isVisible());
    QVERIFY(inte2 && inte2->isVisible());
    QVERIFY(p.root.isVisible());
  }
};

MORVANTA_UI_TEST_MAIN(ToolWindowTest)
#include "tool_window_test.moc"
