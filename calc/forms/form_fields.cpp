// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/forms/form_fields.hpp"

#include <algorithm>
#include <stdexcept>

namespace morvanta {
namespace {

// The labels as the windows show them. The rows of the main window share one
// label per column on screen; the report adds the row's number.
const FormField<MainForm> kMainFields[] = {
    {"EditBox11", "左辺:", 1, "left side of equation 1", &MainForm::EditBox11},
    {"EditBox12", "右辺:", 1, "right side of equation 1", &MainForm::EditBox12},
    {"EditBox21", "左辺:", 2, "left side of equation 2", &MainForm::EditBox21},
    {"EditBox22", "右辺:", 2, "right side of equation 2", &MainForm::EditBox22},
    {"EditBox31", "左辺:", 3, "left side of equation 3", &MainForm::EditBox31},
    {"EditBox32", "右辺:", 3, "right side of equation 3", &MainForm::EditBox32},
    {"EditBox41", "左辺:", 4, "left side of equation 4", &MainForm::EditBox41},
    {"EditBox42", "右辺:", 4, "right side of equation 4", &MainForm::EditBox42},
    {"EditBox3", "変数および定数：", 0, "variables and constants", &MainForm::EditBox3},
    {"EditBox4", "解を求める変数：", 0, "unknowns", &MainForm::EditBox4},
    {"EditBox5", "代入する値：", 0, "values to substitute", &MainForm::EditBox5},
};

// With no EditBox5 row here, asking for that member with this kind ends in the exception thrown by
// fieldOf.
const FormField<ToolForm> kDifferentiationFields[] = {
    {"EditBox1", "微分する式:", 0, "expression", &ToolForm::EditBox1},
    {"EditBox3", "変数および定数：", 0, "variables and constants", &ToolForm::EditBox3},
    {"EditBox4", "微分する変数：", 0, "variable", &ToolForm::EditBox4},
};

const FormField<ToolForm> kIntegrationFields[] = {
    {"EditBox1", "積分する式:", 0, "expression", &ToolForm::EditBox1},
    {"EditBox3", "変数および定数：", 0, "variables and constants", &ToolForm::EditBox3},
    {"EditBox4", "積分する変数：", 0, "variable", &ToolForm::EditBox4},
    {"EditBox5", "積分範囲：", 0, "range", &ToolForm::EditBox5},
};

const FormField<ToolForm> kSeriesFields[] = {
    {"EditBox1", "総和を求める級数の一般項:", 0, "expression", &ToolForm::EditBox1},
    {"EditBox3", "変数および定数：", 0, "variables and constants", &ToolForm::EditBox3},
    {"EditBox4", "整数を表す変数：", 0, "variable", &ToolForm::EditBox4},
    {"EditBox5", "変数の範囲：", 0, "range", &ToolForm::EditBox5},
};

// Finds a row by comparing pointers to members, so the order of the rows does not matter. The
// reference returned points into one of the static tables above, not into the span, and stays
// valid after the span is gone.
template <class Form>
const FormField<Form>& fieldOf(std::span<const FormField<Form>> fields, std::string Form::*member) {
  auto f = std::find_if(fields.begin(), fields.end(), [&](const auto& x) { return x.text == member; });
  // This is a caller's mistake, not bad input: for example ToolForm::EditBox5 asked for with
  // ToolKind::Differentiation.
  if (f == fields.end()) throw std::logic_error("a field that this window does not have");
  return *f;
}

}  // namespace

std::span<const FormField<MainForm>> mainFields() { return kMainFields; }

std::span<const FormField<ToolForm>> toolFields(ToolKind kind) {
  switch (kind) {
    case ToolKind::Differentiation:
      return kDifferentiationFields;
    case ToolKind::Integration:
      return kIntegrationFields;
    case ToolKind::Series:
      // Series leaves the switch for the return below it, which gives the function a result on
      // every path.
      break;
  }
  return kSeriesFields;
}

// "右辺:" with row 2 becomes "右辺 2"; "積分範囲：" with row 0 becomes "積分範囲".
std::string fieldLabel(std::string_view screenLabel, int row) {
  std::string label(screenLabel);
  // The full-width colon takes several bytes in UTF-8, so the whole length of the matched colon is
  // cut, not one char; cutting less would leave a broken character.
  for (std::string_view colon : {":", "："})
    if (label.ends_with(colon)) label.erase(label.size() - colon.size());
  if (row > 0) label.append(" ").append(std::to_string(row));
  return label;
}

// The view still includes the colon and refers to a string literal, so it may be kept for as long
// as the program runs.
std::string_view screenLabel(std::string MainForm::*member) { return fieldOf(mainFields(), member).screenLabel; }

std::string_view screenLabel(ToolKind kind, std::string ToolForm::*member) {
  return fieldOf(toolFields(kind), member).screenLabel;
}

// The result's text is a reference into `form`, not a copy: the form must outlive the FieldText,
// and later edits to the field show through it. The label is a string of its own, built on each
// call.
FieldText fieldText(const MainForm& form, std::string MainForm::*member) {
  const auto& f = fieldOf(mainFields(), member);
  return {form.*member, f.label(), f.name};
}

// `kind` picks the table, so the same member can carry another label: EditBox5 is "積分範囲" for
// Integration and "変数の範囲" for Series. The lookup comes first, so a member the window lacks throws
// before the form is read.
FieldText fieldText(const ToolForm& form, ToolKind kind, std::string ToolForm::*member) {
  const auto& f = fieldOf(toolFields(kind), member);
  return {form.*member, f.label(), f.name};
}

}  // namespace morvanta
