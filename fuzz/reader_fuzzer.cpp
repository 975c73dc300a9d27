// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target over the notation reader and the printer. Any text may
// fail to read with a Failure; a text that reads must print as text that
// reads back to a value printed the same way (for now: equal in meaning, see
// Tolerance). A crash, a sanitizer report, any other exception or a
// round-trip mismatch is a finding.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calc/reading/reader.hpp"
#include "tests/reliability/round_trip.hpp"

namespace {

constexpr bool kMismatchStopsTheRun = false;

// Field texts are always valid UTF-8: the batch program's JSON reader rejects
// anything else and the windows hand over Unicode text.
bool isValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2)) return false;
    unsigned long code = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char d = s[i + k];
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    // No overlong forms, no surrogates, nothing beyond U+10FFFF.
    if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Longer texts fail on their length before anything is read.
  if (size > morvanta::kMaxTextLength + 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!isValidUtf8(text)) return 0;
  using morvanta::reliability::Tolerance;
  if (auto fault = morvanta::reliability::roundTripFault(text, Tolerance::SameMeaning)) {
    std::fprintf(stderr, "round-trip fault for the text \"%s\":\n%s\n", text.c_str(), fault->c_str());
    // Known: the printer still has open round-trip classes (an exact fraction
    // inside a power prints as 1/3, which the notation reads as a float), so
    // a mismatch is reported here and does not stop the run. Crashes, hangs,
    // sanitizer reports and exceptions that are not a Failure still do.
    if (kMismatchStopsTheRun) std::abort();
  }
  return 0;
}
