// SPDX-License-Identifier: GPL-3.0-or-later
// The windows show the labels of the shared table, and the reports name the
// fields by them: every field of the table is an entry of its window, the
// window shows its label with the colon, and the report's name is that label
// without the colon (with the row's number for a row of the main window).

#include <QLabel>
#include <QLineEdit>
#include <sstream>

#include "calc/forms/form_fields.hpp"
#include "calc/calculations/session.hpp"
#include "ui/main_window.hpp"
#include "ui/tool_window.hpp"
#include "ui_test_support.hpp"

using morvanta::MainWindow;
using morvanta::Session;
using morvanta::ToolKind;
using morvanta::ToolWindow;

namespace {

bool showsLabel(QWidget* window, std::string_view label) {
  for (const QLabel* l : window->findChildren<QLabel*>())
    if (l->text() == QString::fromUtf8(label.data(), qsizetype(label.size()))) return true;
  return false;
}

template <class Form>
void checkFields(QWidget* window, std::span<const morvanta::FormField<Form>> fields) {
  for (const auto& f : fields) {
    const QString name = QString::fromUtf8(f.name.data(), f.name.size());
    QVERIFY2(window->findChild<QLineEdit*>(name), qPrintable(name));
    QVERIFY2(showsLabel(window, f.screenLabel), qPrintable(name));
  }
}

}  // namespace

class FieldLabelsTest : public QObject {
  Q_OBJECT

 private slots:
  void reportNames() {
    QCOMPARE(morvanta::mainFields()[3].label(), std::string("右辺 2"));
    QCOMPARE(morvanta::mainFields()[8].label(), std::string("変数および定数"));
    QCOMPARE(morvanta::toolFields(ToolKind::Integration)[3].label(), std::string("積分範囲"));
    QCOMPARE(morvanta::toolFields(ToolKind::Series)[0].label(), std::string("総和を求める級数の一般項"));
  }

  void mainWindow() {
    std::ostringstream report, failures;
    Session session{report, failures};
    MainWindow root{session};
    checkFields(&root, morvanta::mainFields());
  }

  void toolWindows() {
    std::ostringstream report, failures;
    Session session{report, failures};
    for (ToolKind kind : {ToolKind::Differentiation, ToolKind::Integration, ToolKind::Series}) {
      ToolWindow window{session, kind};
      checkFields(&window, morvanta::toolFields(kind));
      // The differentiation window has no range field.
      if (kind == ToolKind::Differentiation) QVERIFY(!window.findChild<QLineEdit*>("EditBox5"));
    }
  }
};

MORVANTA_UI_TEST_MAIN(FieldLabelsTest)
#include "field_labels_test.moc"
