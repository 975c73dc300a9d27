// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its form, menus and icon, the Calculation button's one
// trigger, 数式削除, 終了 and closing.

#include "ui/main_window.hpp"

#include <QAction>
#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <memory>
#include <sstream>

#include "calc/calculations/session.hpp"
#include "ui/icon.hpp"
#include "ui/press_button.hpp"
#include "ui/tool_window.hpp"
#include "ui_test_support.hpp"

using morvanta::MainWindow;
using morvanta::PressButton;
using morvanta::Session;
using morvanta::ToolWindow;
using morvanta::test::Poke;

namespace {

// Each run is expected to print this banner once, so counting it counts the runs.
// pressAfterDeleteFailsAfterTheBanner also compares the whole report with it plus a newline, so
// one changed character here breaks both uses.
const char* const kSolutionBanner = "############### SOLUTION ###############";

// A main window in a session of its own whose report and failures are kept
// in memory.
struct Program {
  // The order of these members matters. They are built from top to bottom and destroyed in
  // reverse, so the window goes before the session it was given, and the session before the two
  // streams it was given.
  std::ostringstream report, failures;
  Session session{report, failures};
  MainWindow root{session};

  QWidget* form() { return root.centralWidget(); }
  // Searches all descendants, not only direct children, and gives null when no line edit has that
  // name.
  QLineEdit* entry(const char* name) { return root.findChild<QLineEdit*>(name); }
  PressButton* button() { return root.findChild<PressButton*>("CalculationButton"); }
  // Finds a menu entry by its visible text, since the callers know only the caption. Gives nullptr
  // when no text matches; the menu itself must exist, because its pointer is used at once.
  QAction* action(const char* menu, const QString& text) {
    for (QAction* a : root.findChild<QMenu*>(menu)->actions())
      if (a->text() == text) return a;
    return nullptr;
  }
  // False when the window is not exposed before the timeout, so callers wrap it in QVERIFY. Tests
  // that check placement or send mouse and key input call it first.
  bool showAndWait() {
    root.show();
    return QTest::qWaitForWindowExposed(&root);
  }
};

// Closes the tool windows a test opened; they are top-level windows that
// outlive the main window.
void closeToolWindows() {
  // topLevelWidgets() returns a list of its own, so closing windows inside the loop does not
  // disturb the iteration. The cast skips the other top-level widgets.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* tool = qobject_cast<ToolWindow*>(w)) tool->close();
  // Closing only schedules a window's deletion. Even a wait of zero processes pending events and
  // deferred deletions, so the closed windows are gone when this returns.
  QTest::qWait(0);
}

}  // namespace

// Qt Test finds the tests through the meta-object: each private slot is a test, except cleanup and
// the slots ending in _data, which fill the table for the slot of the same name. Having Q_OBJECT
// in a .cpp file is why the .moc file is included at the end.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this after each test function and each data row, also when a check failed and
  // returned early. The test's local Program is already destroyed by then.
  void cleanup() { closeToolWindows(); }

  void createsTheFormInOrder() {
    Program p;
    QStringList names;
    // children() lists objects in the order they were added to the form, so this compares creation
    // order and not position. The isWidgetType() test leaves out children that are not widgets.
    for (QObject* child : p.form()->children())
      if (child->isWidgetType()) names << child->objectName();
    // Labeleq appears four times because the equals signs share one object name, one after each
    // left entry except in row 1, where Label2 and EditBox12 come first.
    const QStringList expected{
        "Label1",  "EditBox11", "Label2",    "EditBox12", "Labeleq",   "EditBox21", "EditBox22",
        "Labeleq", "EditBox31", "EditBox32", "Labeleq",   "EditBox41", "EditBox42", "Labeleq",
        "Label3",  "EditBox3",  "Label4",    "EditBox4",  "Label5",    "EditBox5",  "CalculationButton"};
    QCOMPARE(names, expected);
    QCOMPARE(p.root.windowTitle(), QString("Morvanta"));
    QCOMPARE(p.root.objectName(), QString("root"));
  }

  // clang-format off
  void fieldDefaults_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("row 1 left") << "EditBox11" << "a*sin(x)+b*y+log(c)";
    QTest::newRow("row 1 right") << "EditBox12" << "j";
    QTest::newRow("row 2 left") << "EditBox21" << "g*sin(x)+h*y+r-exp(y)";
    QTest::newRow("row 2 right") << "EditBox22" << "k";
    // Rows 3 and 4 start empty, so the default form holds two equations.
    QTest::newRow("row 3 left empty") << "EditBox31" << "";
    QTest::newRow("row 3 right empty") << "EditBox32" << "";
    QTest::newRow("row 4 left empty") << "EditBox41" << "";
    QTest::newRow("row 4 right empty") << "EditBox42" << "";
    // The single letters e, i and n are absent from this list.
    QTest::newRow("declarations") << "EditBox3" << "a,b,c,d,f,g,h,j,k,l,m,o,p,q,r,s,t,u,v,w,x,y,z";
    QTest::newRow("unknowns") << "EditBox4" << "x,y";
    // Twelve names stand before the equals sign and twelve values after it. Adding a name without
    // a value, or the reverse, would upset that balance. Note that r sits between h and j, and
    // that e is listed here though the declarations leave it out.
    QTest::newRow("substitution") << "EditBox5" << "a,b,c,d,e,f,g,h,r,j,k,l=5,-4,0.5,8,7,-6,10,14,4,9,7,74";
  }
  // clang-format on
  void fieldDefaults() {
    // QFETCH looks a column up by the variable's name, and its type must be the one given to
    // addColumn. The function runs once per row, with a new Program each time, so no row sees
    // another's edits.
    QFETCH(QString, field);
    QFETCH(QString, text);
    Program p;
    QLineEdit* entry = p.entry(qPrintable(field));
    QVERIFY(entry);
    QCOMPARE(entry->text(), text);
    QCOMPARE(entry->cursorPosition(), 0);  // a long default shows its start
  }

  // Left labels end in an ASCII colon, the lower ones in U+FF1A.
  // clang-format off
  void labelTexts_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::newRow("left side") << "Label1" << QString::fromUtf8("左辺:");
    QTest::newRow("right side") << "Label2" << QString::fromUtf8("右辺:");
    // The escape makes the full-width colon visible in the source, where it is easily mistaken for
    // the ASCII one used in the two rows above.
    QTest::newRow("declarations") << "Label3" << QString::fromUtf8("変数および定数\uFF1A");
    QTest::newRow("unknowns") << "Label4" << QString::fromUtf8("解を求める変数\uFF1A");
    QTest::newRow("substitution") << "Label5" << QString::fromUtf8("代入する値\uFF1A");
  }
  // clang-format on
  void labelTexts() {
    QFETCH(QString, label);
    QFETCH(QString, text);
    Program p;
    QCOMPARE(p.root.findChild<QLabel*>(label)->text(), text);
  }

  // The signs share a name, so a lookup by name could reach only one of them; that is why
  // placement leaves them out and they are checked here. findChildren returns them in creation
  // order, which pairs signs[i] with rows[i]. The heights are those of the four equation rows.
  void fourEqualsSigns() {
    Program p;
    const auto signs = p.form()->findChildren<QLabel*>("Labeleq");
    QCOMPARE(signs.size(), 4);
    const int rows[] = {40, 70, 100, 130};
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(signs[i]->text(), QString("="));
      QCOMPARE(signs[i]->pos(), QPoint(230, rows[i]));
    }
  }

  // Positions from the form's top-left corner, below the menu bar; entry
  // widths in average characters.
  // clang-format off
  void placement_data() {
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("chars");  // 0: not sized in characters
    QTest::newRow("Label1") << "Label1" << QPoint(5, 10) << 0;
    QTest::newRow("EditBox11") << "EditBox11" << QPoint(5, 40) << 36;
    QTest::newRow("Label2") << "Label2" << QPoint(250, 10) << 0;
    QTest::newRow("EditBox12") << "EditBox12" << QPoint(250, 40) << 36;
    QTest::newRow("EditBox21") << "EditBox21" << QPoint(5, 70) << 36;
    QTest::newRow("EditBox22") << "EditBox22" << QPoint(250, 70) << 36;
    QTest::newRow("EditBox31") << "EditBox31" << QPoint(5, 100) << 36;
    QTest::newRow("EditBox32") << "EditBox32" << QPoint(250, 100) << 36;
    QTest::newRow("EditBox41") << "EditBox41" << QPoint(5, 130) << 36;
    QTest::newRow("EditBox42") << "EditBox42" << QPoint(250, 130) << 36;
    QTest::newRow("Label3") << "Label3" << QPoint(5, 170) << 0;
    QTest::newRow("EditBox3") << "EditBox3" << QPoint(100, 170) << 36;
    QTest::newRow("Label4") << "Label4" << QPoint(5, 200) << 0;
    QTest::newRow("EditBox4") << "EditBox4" << QPoint(100, 200) << 36;
    QTest::newRow("Label5") << "Label5" << QPoint(5, 230) << 0;
    QTest::newRow("EditBox5") << "EditBox5" << QPoint(100, 230) << 36;
    QTest::newRow("Calculation button") << "CalculationButton" << QPoint(350, 190) << 15;
  }
  // clang-format on
  void placement() {
    QFETCH(QString, widget);
    QFETCH(QPoint, pos);
    QFETCH(int, chars);
    Program p;
    QVERIFY(p.showAndWait());
    // The search starts at the form, and pos() is relative to the parent widget, so the menu bar's
    // height does not enter into the expected numbers.
    auto* w = p.form()->findChild<QWidget*>(widget);
    QVERIFY(w);
    QCOMPARE(w->pos(), pos);
    // The width follows the font instead of being a fixed number of pixels. With an average
    // character of 6 pixels, 36 characters give 216, so a left entry starting at 5 ends before the
    // equals sign at 230.
    if (chars) QCOMPARE(w->width(), w->fontMetrics().averageCharWidth() * chars);
    // Resizing the window moves and stretches nothing.
    p.root.resize(700, 500);
    // Lets the resize and any layout work it causes take effect; without it the checks below could
    // pass on the old geometry.
    QTest::qWait(0);
    QCOMPARE(w->pos(), pos);
    if (chars) QCOMPARE(w->width(), w->fontMetrics().averageCharWidth() * chars);
  }

  // The window is not shown here, so the height must already be set when the constructor returns.
  void buttonIsThreeLinesHigh() {
    Program p;
    QCOMPARE(p.button()->text(), QString("Calculation"));
    QCOMPARE(p.button()->height(), p.button()->fontMetrics().lineSpacing() * 3);
  }

  // With the program's font every widget lies wholly inside the 500 x 300
  // form, labels show their whole text and nothing covers anything else.
  void everyWidgetIsFullyVisible() {
    Program p;
    QVERIFY(p.showAndWait());
    // This is the size of the central widget. The window itself is taller, as the menu bar lies
    // above the form.
    QCOMPARE(p.form()->size(), QSize(500, 300));
    // The area covers x from 0 to 499 and y from 0 to 299. The button at x = 350 can therefore be
    // at most 150 pixels wide before contains() fails.
    const QRect area(QPoint(0, 0), QSize(500, 300));
    // Direct children only, because geometry() is relative to a widget's own parent and rectangles
    // of deeper widgets could not be compared with these.
    const auto widgets = p.form()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : widgets) {
      QVERIFY2(area.contains(w->geometry()), qPrintable(w->objectName()));
      if (auto* label = qobject_cast<QLabel*>(w))
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(label->objectName()));
      // Each pair is compared in both directions, which is harmless. Widgets that merely touch do
      // not intersect; sharing one pixel is enough to fail.
      for (QWidget* other : widgets)
        if (other != w)
          QVERIFY2(!w->geometry().intersects(other->geometry()),
                   qPrintable(w->objectName() + " overlaps " + other->objectName()));
    }
    QVERIFY(p.button()->width() >= p.button()->fontMetrics().horizontalAdvance("Calculation"));
  }

  void menus() {
    Program p;
    // menuBar() creates an empty bar when the window has none, so a null check would prove
    // nothing. Comparing it with the child named menubar shows that the named bar is the installed
    // one.
    QCOMPARE(p.root.menuBar(), p.root.findChild<QMenuBar*>("menubar"));
    QStringList titles;
    for (QAction* a : p.root.menuBar()->actions()) titles << a->text();
    QCOMPARE(titles, QStringList({"ファイル", "ツール"}));

    // Turns a menu into a list of texts, with "---" for a separator, so that order and grouping
    // are compared in one step. A missing menu gives an empty list, which fails the comparison
    // instead of crashing.
    auto entries = [&](const char* name) {
      auto* menu = p.root.findChild<QMenu*>(name);
      QStringList texts;
      if (!menu) return texts;
      for (QAction* a : menu->actions()) texts << (a->isSeparator() ? "---" : a->text());
      return texts;
    };
    QCOMPARE(entries("filemenu"), QStringList({"数式削除", "---", "終了"}));
    QCOMPARE(entries("toolmenu"), QStringList({"微分", "積分", "級数"}));
    QVERIFY(!p.root.findChild<QMenu*>("filemenu")->isTearOffEnabled());
    QVERIFY(!p.root.findChild<QMenu*>("toolmenu")->isTearOffEnabled());
  }

  // Set on the main window only, 20 x 17: dark green ink with soft edges on a
  // transparent background. The pixels are checked in the PNG data itself: a
  // pixmap keeps them premultiplied, which blurs the colour of faint pixels.
  void icon() {
    Program p;
    QVERIFY(p.root.windowIcon().availableSizes().contains(QSize(20, 17)));
    // A window without an icon of its own falls back to the application's icon, so setting one
    // there would also give it to the tool windows.
    QVERIFY(QApplication::windowIcon().isNull());

    const QImage image = QImage::fromData(QByteArray::fromBase64(morvanta::kIconPngBase64), "PNG");
    QCOMPARE(image.size(), QSize(20, 17));
    QVERIFY(image.hasAlphaChannel());
    // Counts the pixels by alpha: 255 is opaque, 0 is clear and anything between is a soft edge.
    // All three must occur.
    int opaque = 0, soft = 0, clear = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb px = image.pixel(x, y);
        const int alpha = qAlpha(px);
        if (alpha == 0)
          ++clear;
        else if (alpha == 255)
          ++opaque;
        else
          ++soft;
        // The mask drops the alpha byte, so an opaque pixel 0xFF003300 and a faint 0x20003300 both
        // compare as 0x003300. Fully clear pixels are left out, since their colour is not seen.
        if (alpha > 0) QCOMPARE(px & 0xFFFFFF, QRgb(0x003300));
      }
    QVERIFY(opaque > 0);
    QVERIFY(soft > 0);
    QVERIFY(clear > 0);
  }

  // Only a press of the primary button runs the solver; the keyboard and
  // the right button do nothing.
  // clang-format off
  void calculationButtonTrigger_data() {
    QTest::addColumn<Poke>("poke");
    QTest::addColumn<int>("runs");
    QTest::newRow("left press") << Poke::LeftPress << 1;
    // An ordinary click needs the release to fall on the button as well. One run here shows that
    // the press alone is the trigger.
    QTest::newRow("left press released elsewhere") << Poke::LeftPressReleasedElsewhere << 1;
    QTest::newRow("double click: two presses") << Poke::DoubleClick << 2;
    QTest::newRow("right press") << Poke::RightPress << 0;
    QTest::newRow("Space") << Poke::Space << 0;
    QTest::newRow("Return") << Poke::Return << 0;
    QTest::newRow("keypad Enter") << Poke::KeypadEnter << 0;
  }
  // clang-format on
  void calculationButtonTrigger() {
    QFETCH(Poke, poke);
    QFETCH(int, runs);
    Program p;
    QVERIFY(p.showAndWait());
    // A one-line equation keeps each run short.
    morvanta::test::setField(&p.root, "EditBox11", "x");
    // EditBox22 keeps its default "k". Emptying the left side of row 2 is enough to take that row
    // out of the system.
    morvanta::test::setField(&p.root, "EditBox12", "1");
    morvanta::test::setField(&p.root, "EditBox21", "");
    morvanta::test::setField(&p.root, "EditBox4", "x");
    morvanta::test::poke(&p.root, p.button(), poke);
    QCOMPARE(morvanta::test::occurrences(p.report.str(), kSolutionBanner), runs);
  }

  // The texts the solver works on are those in the fields at the press.
  // clang-format off
  void pressSolvesTheFormAsItReads_data() {
    QTest::addColumn<QStringList>("fields");  // name, text, name, text, ...
    QTest::addColumn<QStringList>("lines");   // expected somewhere in the report
    // EditBox22 is not listed and keeps its default, yet the report is expected to show a single
    // equation without a number in front. The result follows from 2*3 = 6.
    QTest::newRow("one equation")
        << QStringList{"EditBox11", "2*x", "EditBox12", "6", "EditBox21", "", "EditBox4", "x", "EditBox5", ""}
        << QStringList{"2*x = 6", "x = 3", "Calculation Completed"};
    // With two equations each line carries its number. Adding them gives 2*x = 4, hence x = 2 and
    // y = 1.
    QTest::newRow("two equations")
        << QStringList{"EditBox11", "x+y", "EditBox12", "3", "EditBox21", "x-y", "EditBox22", "1",
                       "EditBox4", "x,y", "EditBox5", ""}
        << QStringList{"1: x + y = 3", "2: x - y = 1", "x = 2", "y = 1"};
    QTest::newRow("four equations")
        << QStringList{"EditBox11", "x", "EditBox12", "1", "EditBox21", "y", "EditBox22", "2",
                       "EditBox31", "z", "EditBox32", "3", "EditBox41", "w", "EditBox42", "4",
                       "EditBox4", "x,y,z,w", "EditBox5", ""}
        << QStringList{"3: z = 3", "4: w = 4", "＜連立4元方程式の解＞", "w = 4"};
    QTest::newRow("substitution")
        << QStringList{"EditBox11", "a*x", "EditBox12", "8", "EditBox21", "", "EditBox4", "x", "EditBox5",
                       "a=4"}
        << QStringList{"a=4のとき", "x = 2"};
    // The name qq is not in the default list, so this row works only if the edited EditBox3 is
    // read. Dividing both sides by qq leaves x = 1.
    QTest::newRow("own declarations")
        << QStringList{"EditBox3", "x,qq", "EditBox11", "qq*x", "EditBox12", "qq", "EditBox21", "",
                       "EditBox4", "x", "EditBox5", ""}
        << QStringList{"qq*x = qq", "x = 1"};
  }
  // clang-format on
  void pressSolvesTheFormAsItReads() {
    QFETCH(QStringList, fields);
    QFETCH(QStringList, lines);
    Program p;
    QVERIFY(p.showAndWait());
    // Takes the list two items at a time, name then text. The bound i + 1 keeps a list of odd
    // length from being read past its end.
    for (int i = 0; i + 1 < fields.size(); i += 2) p.entry(qPrintable(fields[i]))->setText(fields[i + 1]);
    morvanta::test::poke(&p.root, p.button(), Poke::LeftPress);
    const QString report = QString::fromStdString(p.report.str());
    // Only the presence of each line is tested, not the order. On a failure the whole report is
    // printed, since the missing line alone would say little.
    for (const QString& line : lines)
      QVERIFY2(report.contains(line), qPrintable(line + " not in:\n" + report));
    QVERIFY2(p.failures.str().empty(), p.failures.str().c_str());
  }

  void deleteEmptiesTheFieldsInOrder() {
    Program p;
    // Fill every field, so that clearing each one shows.
    for (QLineEdit* entry : p.form()->findChildren<QLineEdit*>()) entry->setText("1");
    // A value unlike the others, so the check below can tell that the declarations were kept and
    // not rewritten.
    p.entry("EditBox3")->setText("a,b");
    QStringList cleared;
    // Connected after the filling above, so that only the changes made by the menu entry are
    // recorded. textChanged is sent only when the text really changes, so a field that was already
    // empty would not appear in the list.
    for (QLineEdit* entry : p.form()->findChildren<QLineEdit*>())
      connect(entry, &QLineEdit::textChanged, entry,
              [&cleared, entry](const QString& text) { cleared << entry->objectName() + "=" + text; });

    p.action("filemenu", "数式削除")->trigger();

    // Checks three things at once: the order, that each field changes exactly once, and that
    // EditBox3 is not touched.
    QCOMPARE(cleared, QStringList({"EditBox11=", "EditBox12=", "EditBox21=", "EditBox22=", "EditBox31=",
                                   "EditBox32=", "EditBox41=", "EditBox42=", "EditBox4=", "EditBox5="}));
    QCOMPARE(p.entry("EditBox3")->text(), QString("a,b"));
    // Both streams stay empty because clearing the form must not start a calculation.
    QVERIFY(p.report.str().empty());
    QVERIFY(p.failures.str().empty());
  }

  // After 数式削除 the form is one empty equation: the solver starts and
  // fails on the empty left side, and the window goes on.
  void pressAfterDeleteFailsAfterTheBanner() {
    Program p;
    QVERIFY(p.showAndWait());
    p.action("filemenu", "数式削除")->trigger();
    morvanta::test::poke(&p.root, p.button(), Poke::LeftPress);
    // Compared whole, so nothing may follow the banner in the report; the error goes to the other
    // stream.
    QCOMPARE(p.report.str(), std::string(kSolutionBanner) + "\n");
    QVERIFY(!p.failures.str().empty());
    QVERIFY(p.root.isVisible());
  }

  // clang-format off
  void exitEndsTheLoopWithStatusZero_data() {
    QTest::addColumn<int>("toolWindows");
    QTest::newRow("main window alone") << 0;
    QTest::newRow("with one tool window of each kind") << 3;
  }
  // clang-format on
  void exitEndsTheLoopWithStatusZero() {
    QFETCH(int, toolWindows);
    Program p;
    QVERIFY(p.showAndWait());
    const QString tools[] = {"微分", "積分", "級数"};
    for (int i = 0; i < toolWindows; ++i) p.action("toolmenu", tools[i])->trigger();
    // The action must fire while the loop is running: asking to quit before exec() has no effect,
    // and the test would then hang. A zero timer waits in the queue until the loop starts.
    QTimer::singleShot(0, p.action("filemenu", "終了"), &QAction::trigger);
    QCOMPARE(QApplication::exec(), 0);
  }

  void closingTheMainWindowClosesEveryToolWindow() {
    Program p;
    QVERIFY(p.showAndWait());
    // A QPointer turns null when its object is destroyed, which lets the test watch windows it
    // does not own.
    QPointer<ToolWindow> first = p.root.Differentiate();
    QPointer<ToolWindow> second = p.root.Integrate();
    QTimer::singleShot(0, &p.root, &QWidget::close);
    QCOMPARE(QApplication::exec(), 0);
    // root is a member of p, so closing it may only hide it, and it can still be asked here.
    QVERIFY(!p.root.isVisible());
    // The deletion may still be pending when exec() returns. QTRY_VERIFY keeps processing events
    // until the pointer is null or its timeout passes.
    QTRY_VERIFY(first.isNull());
    QTRY_VERIFY(second.isNull());
  }
};

MORVANTA_UI_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
