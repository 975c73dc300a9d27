// SPDX-License-Identifier: GPL-3.0-or-later
// The measure by which the stage picks a form: what a reader counts.

#include <cctype>

#include "calc/engine/tidy/tidy.hpp"

namespace morvanta::engine::tidy {

Size sizeOf(const giac::gen& g) {
  std::string text;
  try {
    text = print(detail::wrap(g));
  } catch (const Failure&) {
    return {std::size_t(-1), std::size_t(-1)};  // a form we cannot print is never taken
  }
  Size s;
  s.characters = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '*') {
      ++s.operations;
      if (i + 1 < text.size() && text[i + 1] == '*') ++i;  // ** is one operation
    } else if (c == '/' || c == '+') {
      ++s.operations;
    } else if (c == '-') {
      // The sign of a float's exponent (1.5e-10) is part of the number.
      const bool exponentSign = i >= 2 && (text[i - 1] == 'e' || text[i - 1] == 'E') &&
                                std::isdigit(static_cast<unsigned char>(text[i - 2]));
      if (!exponentSign) ++s.operations;
    } else if (c == '(' && i > 0 &&
               (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_')) {
      ++s.operations;  // a function applied
    }
  }
  return s;
}

}  // namespace morvanta::engine::tidy
