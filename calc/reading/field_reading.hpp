// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading the text of a window's field. Each function reads as its namesake
// for plain text does; a failure in reading names the field it came from.

#include <vector>

#include "calc/forms/form_fields.hpp"
#include "calc/reading/symbols.hpp"
#include "calc/report/value.hpp"

namespace morvanta {

EngineValue ReadExpression(const FieldText& field, const Environment& env);
std::vector<EngineValue> ReadUnknownsList(const FieldText& field, const Environment& env);
void DeclareSymbols(SymbolTable& table, const FieldText& field);
SubstitutionBindings ApplySubstitution(const SymbolTable& table, const FieldText& field);

// The variable and the range of a tool window: G from the variable field, H
// from the range field, and GH from their two texts joined by a comma, which
// gives the variable, the lower and the upper bound. A variable that is not
// one value, or a range that is not two bounds, is a reading failure of its
// field.
struct VariableRange {
  EngineValue G, H, GH;
  Expr variable, lower, upper;
};
VariableRange ReadVariableRange(const FieldText& variable, const FieldText& range, const Environment& env);

}  // namespace morvanta
