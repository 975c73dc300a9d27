// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "calc/forms/form_defaults.hpp"
#include "calc/calculations/session.hpp"

class QLineEdit;

namespace morvanta {

// One differentiation (Diffwin), integration (Intewin) or series (Serwin)
// window: a formula, a declaration list, a variable and, except for
// differentiation, a range, and a button that runs the window's calculation
// on its own fields. A top-level window of its own that deletes itself when
// closed; any number may be open at once.
class ToolWindow : public QWidget {
  Q_OBJECT

 public:
  ToolWindow(Session& session, ToolKind kind);

  ToolKind kind() const { return kind_; }

  // The button: Calculation, Calculation_Inte or CalculationS on the texts
  // of this window's fields as they read now.
  void calculate();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  Session& session_;
  const ToolKind kind_;

  QLineEdit* EditBox1 = nullptr;
  QLineEdit* EditBox3 = nullptr;
  QLineEdit* EditBox4 = nullptr;
  QLineEdit* EditBox5 = nullptr;  // none in the differentiation window
};

}  // namespace morvanta
