// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/failure.hpp"

namespace morvanta {

std::string failureReport(const Failure& f) {
  std::string out = "Failure (" + f.kind() + "): " + f.what() + "\n";
  if (const auto* r = dynamic_cast<const ReadError*>(&f)) {
    out += "  in: " + r->text() + "\n";
    // The caret stands under the failing character; columns count characters,
    // not bytes, so multi-byte letters take one place.
    out += "      " + std::string(r->column() > 0 ? r->column() - 1 : 0, ' ') + "^ column " +
           std::to_string(r->column()) + "\n";
  }
  return out;
}

}  // namespace morvanta
