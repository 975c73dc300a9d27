// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tool_window.hpp"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>

#include "calc/calculations/calculations.hpp"
#include "calc/forms/form_fields.hpp"
#include "ui/calculation_runner.hpp"
#include "ui/form_layout.hpp"
#include "ui/press_button.hpp"

namespace morvanta {

namespace {

constexpr int kWidth = 500;
// No menu bar height is added here, unlike in the main window, so the form has the full 190
// pixels; its lowest row starts at y = 140.
constexpr int kHeight = 190;

// What tells the three kinds apart, besides their fields (form_fields.hpp).
// The differentiation window has no range and so neither its label nor
// EditBox5.
struct ToolKindText {
  const char* window;
  const char* title;
  bool hasRange;
  const char* button;
  // One signature for all kinds lets calculate() start any of them without a switch.
  void (*calculation)(Session&, const ToolForm&);
};

const ToolKindText kDifferentiation{
    .window = "Diffwin",
    .title = "微分ツール",
    .hasRange = false,
    .button = "Differentiate",
    .calculation = &Calculation,
};
const ToolKindText kIntegration{
    .window = "Intewin",
    .title = "積分ツール",
    .hasRange = true,
    .button = "Integrate",
    .calculation = &Calculation_Inte,
};
const ToolKindText kSeries{
    .window = "Serwin",
    .title = "級数計算ツール",
    .hasRange = true,
    .button = "Calculate",
    .calculation = &CalculationS,
};

const ToolKindText& textsOf(ToolKind kind) {
  switch (kind) {
    case ToolKind::Differentiation:
      return kDifferentiation;
    case ToolKind::Integration:
      return kIntegration;
    case ToolKind::Series:
      return kSeries;
  }
  // Reached only by a value outside the enumerators.
  return kDifferentiation;
}

}  // namespace

ToolWindow::ToolWindow(Session& session, ToolKind kind) : session_(session), kind_(kind) {
  const ToolKindText& texts = textsOf(kind);
  const ToolForm defaults = ToolForm::defaults(kind);

  // openTool() creates the window with new, without a parent, and keeps no pointer, so an accepted
  // close is what frees it.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(texts.window);
  setWindowTitle(texts.title);
  resize(kWidth, kHeight);

  const auto label = [kind](std::string ToolForm::*field) {
    const std::string_view text = screenLabel(kind, field);
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
  };
  placeLabel(this, "Label1", label(&ToolForm::EditBox1), 5, 10);
  EditBox1 = placeEntry(this, "EditBox1", defaults.EditBox1, 5, 40, 75);
  placeLabel(this, "Label3", label(&ToolForm::EditBox3), 5, 80);
  EditBox3 = placeEntry(this, "EditBox3", defaults.EditBox3, 100, 80, 36);
  placeLabel(this, "Label4", label(&ToolForm::EditBox4), 5, 110);
  EditBox4 = placeEntry(this, "EditBox4", defaults.EditBox4, 100, 110, 36);
  if (texts.hasRange) {
    placeLabel(this, "Label5", label(&ToolForm::EditBox5), 5, 140);
    EditBox5 = placeEntry(this, "EditBox5", defaults.EditBox5, 100, 140, 36);
  }
  auto* button = placeButton(this, "CalculationButton", texts.button, 350, 100, 15, 3);
  // calculate() runs inside the button's mousePressEvent, which still uses the button after the
  // signal, so the window must not be destroyed during the call.
  connect(button, &PressButton::primaryPressed, this, &ToolWindow::calculate);
}

void ToolWindow::calculate() {
  ToolForm form;
  form.EditBox1 = EditBox1->text().toStdString();
  form.EditBox3 = EditBox3->text().toStdString();
  form.EditBox4 = EditBox4->text().toStdString();
  // Without a range the constructor creates no such entry, and the form's field is left as it was
  // initialised.
  if (EditBox5) form.EditBox5 = EditBox5->text().toStdString();
  const auto calculation = textsOf(kind_).calculation;
  // The engine thread reads the local form by reference; this holds because runCalculation returns
  // only once the calculation has ended.
  runCalculation(session_, [&](Session& s) { calculation(s, form); });
}

// A window closed during a calculation disappears at once but is destroyed
// only when the calculation has ended: the calculation may have been started
// by its own button, whose press is still being handled.
void ToolWindow::closeEvent(QCloseEvent* event) {
  // runCalculation clears its running state before the deferred actions, so the close() queued
  // below takes this branch instead of queuing itself again.
  if (!calculationRunning()) {
    QWidget::closeEvent(event);
    return;
  }
  // An accepted event would let Qt delete the window now, because of WA_DeleteOnClose.
  event->ignore();
  hide();
  // The QPointer turns null if the window is destroyed before the action runs.
  afterCalculation([window = QPointer<ToolWindow>(this)] {
    if (window) window->close();
  });
}

}  // namespace morvanta
