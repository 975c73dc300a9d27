// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

#include "calc/reading/symbols.hpp"
#include "calc/report/value.hpp"

namespace morvanta {

// Bounds that keep reading finite; exceeding one is a LimitError.
inline constexpr std::size_t kMaxTextLength = 10000;      // characters of one field
inline constexpr int kMaxNesting = 200;                   // brackets, calls, signs and powers
inline constexpr std::size_t kMaxIntegerDigits = 1000000; // plain integer results

// The characters of a UTF-8 text, as the bounds and columns count them.
inline std::size_t characterCount(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Reads a whole text in the notation. A comma list gives a tuple.
EngineValue ReadExpression(const std::string& text, const Environment& env);

// The unknowns field: one item without a comma, else the items of a tuple.
std::vector<EngineValue> ReadUnknownsList(const std::string& text, const Environment& env);

// Whether the text holds a decimal number, one written with a point or an
// exponent (0.5, 2e-3), as the reader takes its numbers apart. A text that
// does not read holds none: reading it fails anyway.
bool holdsDecimalNumber(const std::string& text);

}  // namespace morvanta
