// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <optional>
#include <string>

#include "calc/report/value.hpp"

namespace morvanta {

// Run-wide table of declared names. It only grows; a declaration replaces an
// earlier one of the same name.
class SymbolTable {
 public:
  void declare(const std::string& name);
  std::optional<Expr> find(const std::string& name) const;

 private:
  std::map<std::string, Expr> table_;
};

// Names bound by a substitution statement for one numeric phase.
using SubstitutionBindings = std::map<std::string, EngineValue>;

// Where names are looked up while text is read: the bindings of a numeric
// phase (if any), then the symbol table, then the engine's names.
struct Environment {
  const SymbolTable& symbols;
  const SubstitutionBindings* bindings = nullptr;

  static Environment symbolic(const SymbolTable& t) { return {t, nullptr}; }
  static Environment numeric(const SymbolTable& t, const SubstitutionBindings& b) { return {t, &b}; }
};

// Declares every name of a comma-separated list (blanks around names are
// allowed; an empty text declares nothing). Fails with a ReadError on any
// other text, declaring nothing.
void DeclareSymbols(SymbolTable& table, const std::string& text);

// Reads "names=values" in the symbolic environment: all values first, then
// the bindings. An empty text binds nothing.
SubstitutionBindings ApplySubstitution(const SymbolTable& table, const std::string& text);

}  // namespace morvanta
