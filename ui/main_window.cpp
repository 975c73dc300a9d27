// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "calc/calculations/calculations.hpp"
#include "calc/forms/form_defaults.hpp"
#include "calc/forms/form_fields.hpp"
#include "ui/calculation_runner.hpp"
#include "ui/form_layout.hpp"
#include "ui/icon.hpp"
#include "ui/press_button.hpp"
#include "ui/tool_window.hpp"

namespace morvanta {

namespace {

// The form's area below the menu bar.
constexpr int kFormWidth = 500;
constexpr int kFormHeight = 300;

std::string fieldText(const QLineEdit* entry) { return entry->text().toStdString(); }

}  // namespace

MainWindow::MainWindow(Session& session) : session_(session) {
  setObjectName("root");
  setWindowTitle("Morvanta");

  auto* form = new QWidget(this);
  form->setObjectName("form");
  setCentralWidget(form);
  createForm(form);
  createMenus();

  // The menu bar sits above the form inside the window, so the window is
  // taller than the form by its height (unless the desktop shows the menu
  // elsewhere).
  const int menuHeight = menubar->isNativeMenuBar() ? 0 : menubar->sizeHint().height();
  resize(kFormWidth, kFormHeight + menuHeight);

  setWindowIcon(morvantaIcon());
}

// The widgets in the order of the form, rows first, each entry with its
// default text. The four "=" signs share the name Labeleq.
void MainWindow::createForm(QWidget* form) {
  const MainForm defaults = MainForm::defaults();
  const auto label = [](std::string MainForm::*field) { const std::string_view text = screenLabel(field);
    return QString::fromUtf8(text.data(), qsizetype(text.size())); };
  placeLabel(form, "Label1", label(&MainForm::EditBox11), 5, 10);
  EditBox11 = placeEntry(form, "EditBox11", defaults.EditBox11, 5, 40, 36);
  placeLabel(form, "Label2", label(&MainForm::EditBox12), 250, 10);
  EditBox12 = placeEntry(form, "EditBox12", defaults.EditBox12, 250, 40, 36);
  placeLabel(form, "Labeleq", "=", 230, 40);
  EditBox21 = placeEntry(form, "EditBox21", defaults.EditBox21, 5, 70, 36);
  EditBox22 = placeEntry(form, "EditBox22", defaults.EditBox22, 250, 70, 36);
  placeLabel(form, "Labeleq", "=", 230, 70);
  EditBox31 = placeEntry(form, "EditBox31", defaults.EditBox31, 5, 100, 36);
  EditBox32 = placeEntry(form, "EditBox32", defaults.EditBox32, 250, 100, 36);
  placeLabel(form, "Labeleq", "=", 230, 100);
  EditBox41 = placeEntry(form, "EditBox41", defaults.EditBox41, 5, 130, 36);
  EditBox42 = placeEntry(form, "EditBox42", defaults.EditBox42, 250, 130, 36);
  placeLabel(form, "Labeleq", "=", 230, 130);
  placeLabel(form, "Label3", label(&MainForm::EditBox3), 5, 170);
  EditBox3 = placeEntry(form, "EditBox3", defaults.EditBox3, 100, 170, 36);
  placeLabel(form, "Label4", label(&MainForm::EditBox4), 5, 200);
  EditBox4 = placeEntry(form, "EditBox4", defaults.EditBox4, 100, 200, 36);
  placeLabel(form, "Label5", label(&MainForm::EditBox5), 5, 230);
  EditBox5 = placeEntry(form, "EditBox5", defaults.EditBox5, 100, 230, 36);

  auto* button = placeButton(form, "CalculationButton", "Calculation", 350, 190, 15, 3);
  connect(button, &PressButton::primaryPressed, this, &MainWindow::Calculation1);
}

void MainWindow::createMenus() {
  menubar = new QMenuBar(this);
  menubar->setObjectName("menubar");

  filemenu = menubar->addMenu("ファイル");
  filemenu->setObjectName("filemenu");
  filemenu->setTearOffEnabled(false);
  connect(filemenu->addAction("数式削除"), &QAction::triggered, this, &MainWindow::Delete);
  filemenu->addSeparator();
  connect(filemenu->addAction("終了"), &QAction::triggered, this, &MainWindow::Exit);

  toolmenu = menubar->addMenu("ツール");
  toolmenu->setObjectName("toolmenu");
  toolmenu->setTearOffEnabled(false);
  connect(toolmenu->addAction("微分"), &QAction::triggered, this, [this] { Differentiate(); });
  connect(toolmenu->addAction("積分"), &QAction::triggered, this, [this] { Integrate(); });
  connect(toolmenu->addAction("級数"), &QAction::triggered, this, [this] { Series(); });

  setMenuBar(menubar);
}

void MainWindow::Calculation1() {
  MainForm form;
  form.EditBox11 = fieldText(EditBox11);
  form.EditBox12 = fieldText(EditBox12);
  form.EditBox21 = fieldText(EditBox21);
  form.EditBox22 = fieldText(EditBox22);
  form.EditBox31 = fieldText(EditBox31);
  form.EditBox32 = fieldText(EditBox32);
  form.EditBox41 = fieldText(EditBox41);
  form.EditBox42 = fieldText(EditBox42);
  form.EditBox3 = fieldText(EditBox3);
  form.EditBox4 = fieldText(EditBox4);
  form.EditBox5 = fieldText(EditBox5);
  runCalculation(session_, [&form](Session& s) { morvanta::Calculation1(s, form); });
}

// During a calculation the menus open, but only 終了 acts.
void MainWindow::Delete() {
  if (calculationRunning()) return;
  for (QLineEdit* entry : {EditBox11, EditBox12, EditBox21, EditBox22, EditBox31, EditBox32, EditBox41,
                           EditBox42, EditBox4, EditBox5})
    entry->clear();
}

// quit() would ask every window first and may be refused; exit() ends the
// loop unconditionally. During a calculation the calculation is interrupted
// first and the program ends once it has.
void MainWindow::Exit() {
  interruptCalculation();
  afterCalculation([] { QCoreApplication::exit(0); });
}

ToolWindow* MainWindow::Differentiate() { return openTool(ToolKind::Differentiation); }
ToolWindow* MainWindow::Integrate() { return openTool(ToolKind::Integration); }
ToolWindow* MainWindow::Series() { return openTool(ToolKind::Series); }

ToolWindow* MainWindow::openTool(ToolKind kind) {
  if (calculationRunning()) return nullptr;
  auto* window = new ToolWindow(session_, kind);
  window->show();
  return window;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // During a calculation the window stays until the interrupted calculation
  // has ended, and is closed then.
  if (calculationRunning()) {
    event->ignore();
    interruptCalculation();
    if (!closePending_) afterCalculation([this] { close(); });
    closePending_ = true;
    return;
  }
  closePending_ = false;
  // The tool windows are top-level windows of their own; the application's
  // list of them also holds hidden menus, hence the type filter.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* tool = qobject_cast<ToolWindow*>(widget)) tool->close();
  event->accept();
  QCoreApplication::exit(0);
}

}  // namespace morvanta
