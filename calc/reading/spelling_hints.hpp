// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What to type instead: advice for the names, characters and habits of other
// notations that users commonly bring along (ln, abs, arcsin, 2x, x², ｘ).
// Each function gives the whole failure message.

#include <string>

namespace morvanta {

// A name that the environment does not know. A known spelling of one of our
// functions or constants, in other letter case too, names ours; so does a
// declared name in other letter case, given as `declaredOtherCase`; any
// other name gets the advice to declare it.
std::string unknownNameMessage(const std::string& name, const std::string& declaredOtherCase = "");

// A character outside the notation (one whole UTF-8 character). `before` is
// the text in front of it, from which a superscript takes its base.
std::string unexpectedCharacterMessage(const std::string& character, const std::string& before);

// A number followed at once by a name or an opening bracket, as in 2x, 4j or
// 2(x+1): the product needs its *.
std::string missingProductMessage(const std::string& number, const std::string& next);

}  // namespace morvanta
