// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/failure.hpp"

namespace morvanta {

namespace {

// Control characters of field text are written as visible symbols, one
// character each: the report then neither moves the terminal's cursor nor
// breaks its lines, and the caret keeps its column. C0 controls become their
// control pictures (U+2400 + code, DEL U+2421), C1 controls U+FFFD.
std::string visible(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = s[i];
    if (c < 0x20) {
      out += "\xE2\x90";
      out += static_cast<char>(0x80 + c);
    } else if (c == 0x7F) {
      out += "\xE2\x90\xA1";
    } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string failureReport(const Failure& f) {
  std::string out = "Failure (" + f.kind() + "): " + visible(f.what()) + "\n";
  if (!f.field().empty()) out += "  field: " + f.field() + "\n";
  if (const auto* r = dynamic_cast<const ReadError*>(&f)) {
    out += "  in: " + visible(r->text()) + "\n";
    // The caret stands under the failing character; columns count characters,
    // not bytes, so multi-byte letters take one place.
    out += "      " + std::string(r->column() > 0 ? r->column() - 1 : 0, ' ') + "^ column " +
           std::to_string(r->column()) + "\n";
  }
  return out;
}

}  // namespace morvanta
