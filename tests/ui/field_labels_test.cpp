// SPDX-License-Identifier: GPL-3.0-or-later
// The labels that failure reports give the fields are the labels the windows
// show: every field of the shared table is an entry of its window, and a
// label of that window reads as the field's label followed by a colon (the
// rows of the main window share one label per column, so the row's number
// is left out there).

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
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

// Whether the window shows `label` with an ASCII or a full-width colon.
bool showsLabel(QWidget* window, const QString& label) {
  for (const QLabel* l : window->findChildren<QLabel*>())
    if (l->text() == label + ":" || l->text() == label + "：") return true;
  return false;
}

template <class Form>
void checkFields(QWidget* window, std::span<const morvanta::FormField<Form>> fields) {
  for (const auto& f : fields) {
    const QString name = QString::fromUtf8(f.name.data(), f.name.size());
    QString label = QString::fromUtf8(f.label.data(), f.label.size());
    label.remove(QRegularExpression(" [1-4]$"));
    QVERIFY2(window->findChild<QLineEdit*>(name), qPrintable(name));
    QVERIFY2(showsLabel(window, label), qPrintable(label));
  }
}

}  // namespace

class FieldLabelsTest : public QObject {
  Q_OBJECT

 private slots:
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
