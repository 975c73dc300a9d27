// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/reading/field_reading.hpp"

#include <optional>
#include <string>

#include "calc/report/failure.hpp"
#include "calc/reading/reader.hpp"

namespace morvanta {
namespace {

std::string fieldName(const FieldText& field) {
  return std::string(field.label) + " (" + std::string(field.name) + ")";
}

// Runs one reading of a field's text; a failure in it names the field. An
// interruption is the user's doing, not the field's.
template <class Read>
auto inField(const FieldText& field, Read&& read) -> decltype(read()) {
  try {
    return read();
  } catch (Failure& f) {
    if (!dynamic_cast<const Interrupted*>(&f) && f.field().empty()) f.setField(fieldName(field));
    throw;
  }
}

[[noreturn]] void failIn(const FieldText& field, const std::string& message, std::size_t column) {
  ReadError e(message, field.text, column);
  e.setField(fieldName(field));
  throw e;
}

std::size_t characters(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The column of the n-th comma outside brackets, or the column after the end.
std::size_t commaColumn(const std::string& text, int n) {
  int depth = 0;
  std::size_t column = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0 && --n == 0) return column;
  }
  return characters(text) + 1;
}

}  // namespace

EngineValue ReadExpression(const FieldText& field, const Environment& env) {
  return inField(field, [&] { return ReadExpression(field.text, env); });
}

std::vector<EngineValue> ReadUnknownsList(const FieldText& field, const Environment& env) {
  return inField(field, [&] { return ReadUnknownsList(field.text, env); });
}

void DeclareSymbols(SymbolTable& table, const FieldText& field) {
  inField(field, [&] { DeclareSymbols(table, field.text); });
}

SubstitutionBindings ApplySubstitution(const SymbolTable& table, const FieldText& field) {
  return inField(field, [&] { return ApplySubstitution(table, field.text); });
}

VariableRange ReadVariableRange(const FieldText& variable, const FieldText& range, const Environment& env) {
  EngineValue G = ReadExpression(variable, env);
  EngineValue H = ReadExpression(range, env);
  if (G.isTuple()) failIn(variable, "one variable is expected, not a list", commaColumn(variable.text, 1));
  const std::size_t bounds = H.isTuple() ? H.tuple().items.size() : 1;
  if (bounds != 2)
    failIn(range, "the range must hold two bounds separated by a comma, as in 0,1",
           commaColumn(range.text, bounds < 2 ? 0 : 2));
  // Both texts have read well on their own, so the joined one only fails at
  // a bound of the whole text's length: it is put where its column falls.
  const std::size_t rangeStart = characters(variable.text) + 2;
  std::optional<EngineValue> GH;
  try {
    GH = ReadExpression(variable.text + "," + range.text, env);
  } catch (ReadError& e) {
    if (e.column() >= rangeStart) {
      e.narrow(range.text, rangeStart);
      e.setField(fieldName(range));
    } else {
      e.narrow(variable.text, 1);
      e.setField(fieldName(variable));
    }
    throw;
  }
  // A range in brackets, "(0,1)", is one item of the joined text.
  if (!GH->isTuple() || GH->tuple().items.size() != 3)
    failIn(range, "the range must hold two bounds separated by a comma, without brackets, as in 0,1", 1);
  const auto& t = GH->tuple().items;
  return {G, H, *GH, toExpr(t[0]), toExpr(t[1]), toExpr(t[2])};
}

}  // namespace morvanta
