// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The printer's promise, checked on one text: whatever reads, prints as text
// that reads back to a value printed the same way. Shared by the fuzzer and
// the table of texts it has found.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "calc/engine/engine.hpp"
#include "calc/report/failure.hpp"
#include "calc/forms/form_defaults.hpp"
#include "calc/reading/reader.hpp"
#include "calc/report/report.hpp"
#include "calc/reading/symbols.hpp"

namespace morvanta::reliability {

inline const SymbolTable& roundTripSymbols() {
  static const SymbolTable table = [] {
    SymbolTable t;
    DeclareSymbols(t, kDefaultDeclarations);
    return t;
  }();
  return table;
}

// Numbers for the declared names, none of them a special point of the
// notation's functions.
inline const SubstitutionBindings& samplePoint() {
  static const SubstitutionBindings point = [] {
    SubstitutionBindings b;
    double v = 0.3137;
    for (const char* name : {"a", "b", "c", "d", "f", "g", "h", "j", "k", "l", "m", "o", "p", "q", "r", "s", "t",
                             "u", "v", "w", "x", "y", "z"}) {
      b.insert_or_assign(name, EngineValue(v));
      v += 0.1731;
    }
    return b;
  }();
  return point;
}

// The modulus of a value as a double, if it is a finite number.
inline std::optional<double> modulus(const EngineValue& v) {
  std::string t = ValueText(EngineValue(engine::numeric(engine::call("Abs", {toExpr(v)}))));
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

enum class Agreement { Same, Different, Unknown };

// Unknown where a value is not a finite number at the sample point.
inline Agreement agreement(const EngineValue& a, const EngineValue& b) {
  if (a.isTuple() || b.isTuple()) {
    if (!a.isTuple() || !b.isTuple() || a.tuple().items.size() != b.tuple().items.size())
      return Agreement::Different;
    Agreement all = Agreement::Same;
    for (std::size_t i = 0; i < a.tuple().items.size(); ++i) {
      Agreement one = agreement(a.tuple().items[i], b.tuple().items[i]);
      if (one == Agreement::Different) return one;
      if (one == Agreement::Unknown) all = one;
    }
    return all;
  }
  auto sizeA = modulus(a), sizeB = modulus(b);
  if (!sizeA || !sizeB) return Agreement::Unknown;
  auto difference = modulus(EngineValue(engine::sub(toExpr(a), toExpr(b))));
  if (!difference) return Agreement::Unknown;
  return *difference <= 1e-9 * std::max({1.0, *sizeA, *sizeB}) ? Agreement::Same : Agreement::Different;
}

// Whether two texts mean the same: their values, with every declared name
// bound to a number, agree to nine digits. Unknown when either text has no
// finite value there.
inline Agreement sameMeaning(const std::string& text, const std::string& other) {
  const Environment env = Environment::numeric(roundTripSymbols(), samplePoint());
  try {
    return agreement(ReadExpression(text, env), ReadExpression(other, env));
  } catch (const Failure&) {
    return Agreement::Unknown;
  }
}

// What a round trip may show besides a text that reads back unchanged.
enum class Tolerance {
  None,
  // A limitation of the notation: an exact fraction of plain numbers prints
  // as a/b, which the notation reads as a floating-point division (atanh(6)
  // prints as log(-7/5)/2, which reads back as a complex float); the
  // notation has no text that reads as the exact fraction.
  // Accepts a printed text unless both texts have finite values, with the
  // declared names bound to numbers, and the values differ.
  SameMeaning,
};

// Nothing when the text fails to read (a Failure is a fine answer to bad
// text) or when it survives the round trip; otherwise what went wrong.
// Anything thrown that is not a Failure escapes.
inline std::optional<std::string> roundTripFault(const std::string& text, Tolerance tolerance = Tolerance::None) {
  const Environment env = Environment::symbolic(roundTripSymbols());
  std::optional<EngineValue> first;
  try {
    first = ReadExpression(text, env);
  } catch (const Failure&) {
    return std::nullopt;
  }
  const std::string printed = ValueText(*first);
  std::optional<EngineValue> second;
  try {
    second = ReadExpression(printed, env);
  } catch (const LimitError&) {
    // The printed form may be longer or nest deeper than the text typed.
    return std::nullopt;
  } catch (const ArithmeticError& f) {
    if (tolerance == Tolerance::SameMeaning) return std::nullopt;
    return "the printed text " + printed + " does not read back: " + failureReport(f);
  } catch (const Failure& f) {
    return "the printed text " + printed + " does not read back: " + failureReport(f);
  }
  const std::string again = ValueText(*second);
  if (again == printed) return std::nullopt;
  if (tolerance == Tolerance::SameMeaning && sameMeaning(text, printed) != Agreement::Different) return std::nullopt;
  return "the printed text " + printed + " reads back as " + again;
}

}  // namespace morvanta::reliability
