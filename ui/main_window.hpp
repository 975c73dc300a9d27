// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>

#include "calc/forms/form_defaults.hpp"
#include "calc/calculations/session.hpp"

class QLineEdit;
class QMenu;
class QMenuBar;

namespace morvanta {

class ToolWindow;

// The main window `root`: four equation rows, the declaration, unknowns and
// substitution fields, the Calculation button, the File and Tool menus.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Every calculation started from this window or from the tool windows it
  // opens runs in `session`, which must outlive them all.
  explicit MainWindow(Session& session);

  // The Calculation button: solves the equations of the form as it reads now.
  void Calculation1();
  // File, 数式削除: empties the rows, the unknowns and the substitution;
  // the declaration list stays. Does nothing during a calculation.
  void Delete();
  // File, 終了: ends the event loop at once with status 0, whatever is open;
  // during a calculation, once the calculation has been interrupted.
  void Exit();
  // Tool, 微分 / 積分 / 級数: each call opens one more tool window; during a
  // calculation none, and the result is null.
  ToolWindow* Differentiate();
  ToolWindow* Integrate();
  ToolWindow* Series();

 protected:
  // Closing the main window closes every tool window and ends the program;
  // during a calculation it interrupts the calculation first.
  void closeEvent(QCloseEvent* event) override;

 private:
  void createForm(QWidget* form);
  void createMenus();
  ToolWindow* openTool(ToolKind kind);

  Session& session_;
  bool closePending_ = false;  // closed during a calculation, closes when it ends

  QLineEdit* EditBox11 = nullptr;
  QLineEdit* EditBox12 = nullptr;
  QLineEdit* EditBox21 = nullptr;
  QLineEdit* EditBox22 = nullptr;
  QLineEdit* EditBox31 = nullptr;
  QLineEdit* EditBox32 = nullptr;
  QLineEdit* EditBox41 = nullptr;
  QLineEdit* EditBox42 = nullptr;
  QLineEdit* EditBox3 = nullptr;
  QLineEdit* EditBox4 = nullptr;
  QLineEdit* EditBox5 = nullptr;

  QMenuBar* menubar = nullptr;
  QMenu* filemenu = nullptr;
  QMenu* toolmenu = nullptr;
};

}  // namespace morvanta
