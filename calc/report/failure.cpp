// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/report/failure.hpp"

#include <optional>
#include <utility>

namespace morvanta {

namespace {

// Control characters of field text are written as visible symbols, one
// character each: the report then neither moves the terminal's cursor nor
// breaks its lines, and the caret keeps its column. C0 controls become their
// control pictures (U+2400 + code, DEL U+2421), C1 controls U+FFFD. So do
// the invisible characters that would turn the line around or stand on the
// character before them: direction marks and embeddings, zero-width
// characters, the line and paragraph separators, the byte-order mark and
// combining marks.
bool invisible(char32_t c) {
  return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF || (c >= 0x0300 && c <= 0x036F) ||
         (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xFE00 && c <= 0xFE0F);
}

// The code point of the two- or three-byte UTF-8 sequence at s[i], and its
// length; nothing for other bytes.
std::optional<std::pair<char32_t, std::size_t>> decoded(const std::string& s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  if ((b(0) & 0xE0) == 0xC0 && i + 1 < s.size() && (b(1) & 0xC0) == 0x80)
    return std::make_pair(char32_t((b(0) & 0x1F) << 6 | (b(1) & 0x3F)), std::size_t(2));
  if ((b(0) & 0xF0) == 0xE0 && i + 2 < s.size() && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80)
    return std::make_pair(char32_t((b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F)), std::size_t(3));
  return std::nullopt;
}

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
    } else if (auto d = c >= 0xC0 ? decoded(s, i) : std::nullopt;
               d && ((d->first >= 0x80 && d->first <= 0x9F) || invisible(d->first))) {
      out += "\xEF\xBF\xBD";
      i += d->second - 1;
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
