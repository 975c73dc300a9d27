// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers shared by the calc tests: reading with the form's default
// declarations, and comparing values by their numbers at a point.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "calc/engine/engine.hpp"
#include "calc/forms/form_defaults.hpp"
#include "calc/reading/reader.hpp"
#include "calc/report/report.hpp"
#include "calc/reading/symbols.hpp"

namespace morvanta::testing_support {

// A table with the 23 default names, as every form declares them.
inline const SymbolTable& defaultSymbols() {
  static const SymbolTable table = [] {
    SymbolTable t;
    DeclareSymbols(t, kDefaultDeclarations);
    return t;
  }();
  return table;
}

inline EngineValue read(const std::string& text) {
  return ReadExpression(text, Environment::symbolic(defaultSymbols()));
}

inline std::string readText(const std::string& text) { return ValueText(read(text)); }

// The value of a text with names bound to numbers, as a double; nothing when
// it is not a finite real number.
inline std::optional<double> numberAt(const std::string& text, const SubstitutionBindings& point) {
  EngineValue v = ReadExpression(text, Environment::numeric(defaultSymbols(), point));
  if (v.isInteger()) return v.integer().get_d();
  if (v.isFloat()) {
    if (!std::isfinite(v.real())) return std::nullopt;
    return v.real();
  }
  if (!v.isExpr()) return std::nullopt;
  const std::string printed = engine::print(engine::numeric(v.expr()));
  char* end = nullptr;
  double d = std::strtod(printed.c_str(), &end);
  if (end != printed.c_str() + printed.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

inline bool close(double a, double b, double relative = 1e-9) {
  return std::fabs(a - b) <= relative * std::max({1.0, std::fabs(a), std::fabs(b)});
}

}  // namespace morvanta::testing_support
