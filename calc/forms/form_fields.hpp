// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The entry fields of every window, as the user meets them: the label beside
// the field, its name in batch requests, and what it holds. The windows place
// their labels from this table; failure reports name a field by its label and
// batch name; morvanta-batch takes the same names and describes the fields
// from this table.

#include <span>
#include <string>
#include <string_view>

#include "calc/forms/form_defaults.hpp"

namespace morvanta {

// A screen label without its colon (ASCII or full-width), with " <row>" added
// for a row of the main window.
std::string fieldLabel(std::string_view screenLabel, int row);

template <class Form>
struct FormField {
  std::string_view name;         // the batch name, "EditBox22"
  std::string_view screenLabel;  // the label on screen, colon included, "右辺:"; the rows of one column share it
  int row;                       // the equation row, 1 to 4, or 0 for a field outside the rows
  std::string_view role;         // what it holds, in English, "right side of equation 2"
  std::string Form::*text;       // where the form keeps its text

  // The field's name in reports: the screen label without its colon, and the
  // row's number where rows share the label, "右辺 2".
  std::string label() const { return fieldLabel(screenLabel, row); }
};

// The main window's eleven fields, in the order of the form.
std::span<const FormField<MainForm>> mainFields();
// A tool window's fields: the differentiation window has no EditBox5.
std::span<const FormField<ToolForm>> toolFields(ToolKind kind);

// The text of one field together with the field it came from, so that a
// failure in reading it can say which field it was.
struct FieldText {
  const std::string& text;
  std::string label;
  std::string_view name;
};

// The label on screen of the field that keeps its text in `member`.
std::string_view screenLabel(std::string MainForm::*member);
std::string_view screenLabel(ToolKind kind, std::string ToolForm::*member);

// The field of a form that keeps its text in `member`.
FieldText fieldText(const MainForm& form, std::string MainForm::*member);
FieldText fieldText(const ToolForm& form, ToolKind kind, std::string ToolForm::*member);

}  // namespace morvanta
