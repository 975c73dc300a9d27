// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/reading/symbols.hpp"

#include <vector>

#include "calc/engine/engine.hpp"
#include "calc/report/failure.hpp"
#include "calc/reading/reader.hpp"

namespace morvanta {
namespace {

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// Splits "a, b ,c" into names. Blanks around names are allowed; anything else
// fails with the column of the offending character. A blank text gives none.
std::vector<std::string> nameList(const std::string& text, std::size_t offset, const std::string& whole) {
  std::vector<std::string> names;
  std::size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  auto fail = [&](const std::string& msg) -> void {
    // Columns count characters, not bytes.
    std::size_t col = 1;
    for (std::size_t b = 0; b < offset + i && b < whole.size(); ++b)
      if ((static_cast<unsigned char>(whole[b]) & 0xC0) != 0x80) ++col;
    throw ReadError(msg, whole, col);
  };
  blanks();
  if (i == text.size()) return names;
  while (true) {
    blanks();
    if (i >= text.size() || !isNameStart(text[i])) fail(i >= text.size() ? "a name is missing at the end"
                                                        : text[i] == ','   ? "a name is missing before ','"
                                                                           : "a name is expected here");
    std::size_t start = i;
    while (i < text.size() && isNameChar(text[i])) ++i;
    names.push_back(text.substr(start, i - start));
    blanks();
    if (i == text.size()) break;
    if (text[i] != ',') fail("names are separated by commas");
    ++i;
  }
  return names;
}

// Whether a comma stands outside every parenthesis (the text has been read,
// so its parentheses balance).
bool hasTopLevelComma(const std::string& text) {
  int depth = 0;
  for (char c : text) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) return true;
  }
  return false;
}

}  // namespace

void SymbolTable::declare(const std::string& name) { table_.insert_or_assign(name, engine::symbol(name)); }

std::optional<Expr> SymbolTable::find(const std::string& name) const {
  auto it = table_.find(name);
  if (it == table_.end()) return std::nullopt;
  return it->second;
}

void DeclareSymbols(SymbolTable& table, const std::string& text) {
  if (characterCount(text) > kMaxTextLength)
    throw LimitError("the text is longer than " + std::to_string(kMaxTextLength) + " characters", text,
                     kMaxTextLength + 1);
  for (const auto& name : nameList(text, 0, text)) table.declare(name);
}

SubstitutionBindings ApplySubstitution(const SymbolTable& table, const std::string& text) {
  SubstitutionBindings bindings;
  if (text.empty()) return bindings;
  auto eq = text.find('=');
  if (eq == std::string::npos)
    throw SubstitutionError("the substitution must read names=values, as in a,b=1,2: '=' is missing");
  std::vector<std::string> names = nameList(text.substr(0, eq), 0, text);
  if (names.empty()) throw SubstitutionError("the substitution has no names before '='");
  std::vector<EngineValue> values;
  try {
    const std::string valueText = text.substr(eq + 1);
    EngineValue v = ReadExpression(valueText, Environment::symbolic(table));
    // The values are the comma list after '='; a parenthesised tuple is one
    // value, whether there are other values or not.
    if (v.isTuple() && hasTopLevelComma(valueText))
      values = v.tuple().items;
    else
      values.push_back(v);
  } catch (ReadError& e) {
    std::size_t chars = 0;
    for (std::size_t b = 0; b <= eq; ++b)
      if ((static_cast<unsigned char>(text[b]) & 0xC0) != 0x80) ++chars;
    e.relocate(text, chars);
    throw;
  }
  for (const auto& v : values)
    if (v.isTuple())
      throw SubstitutionError("a value of the substitution cannot be a tuple: one name takes one value, as in "
                              "a,b=1,2");
  if (values.size() != names.size())
    throw SubstitutionError("the substitution has " + std::to_string(names.size()) + " name" +
                            (names.size() == 1 ? "" : "s") + " but " + std::to_string(values.size()) + " value" +
                            (values.size() == 1 ? "" : "s"));
  // All values are read before any name is bound.
  for (std::size_t i = 0; i < names.size(); ++i) bindings.insert_or_assign(names[i], values[i]);
  return bindings;
}

}  // namespace morvanta
