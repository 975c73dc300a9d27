// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/reliability/batch_support.hpp"

#include <nlohmann/json.hpp>
#include <cctype>
#include <vector>

namespace morvanta::reliability {

// Turns a calculation into the JSON line that the batch program reads, and takes its standard
// error apart again into a checked report. Both texts are line based: the request ends in a
// newline, and a report is accepted only if its last line does too. Parsing is strict, so stray
// output makes the whole result empty.
std::string requestLine(const std::string& window, const std::map<std::string, std::string>& fields) {
  nlohmann::json fieldsJson = nlohmann::json::object();
  for (const auto& [name, text] : fields) fieldsJson[name] = text;
  return nlohmann::json{{"window", window}, {"fields", fieldsJson}}.dump() + "\n";
}

std::string shortened(const std::string& s) {
  constexpr std::size_t kShown = 600;
  if (s.size() <= kShown) return s;
  // Keeps 300 bytes from each end: a text of 1000 bytes shows its first and last 300 around "[...
  // 400 bytes ...]".
  return s.substr(0, kShown / 2) + "\n[... " + std::to_string(s.size() - kShown) + " bytes ...]\n" +
         s.substr(s.size() - kShown / 2);
}

std::optional<FailureReport> parseFailureReport(const std::string& err) {
  // The final newline guarantees that the search below finds an end for each line, and that
  // lines[0] exists.
  if (err.empty() || err.back() != '\n') return std::nullopt;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < err.size();) {
    std::size_t end = err.find('\n', at);
    lines.push_back(err.substr(at, end - at));
    at = end + 1;
  }
  // "Failure (Kind): message"
  const std::string& h = lines[0];
  const std::string open = "Failure (";
  std::size_t close = h.find("): ");
  if (h.rfind(open, 0) != 0 || close == std::string::npos || close == open.size()) return std::nullopt;
  FailureReport r{h.substr(open.size(), close - open.size()), h.substr(close + 3), std::nullopt, std::nullopt,
                  std::nullopt};
  for (char ch : r.kind)
    if (!std::isalpha(static_cast<unsigned char>(ch))) return std::nullopt;
  if (r.message.empty()) return std::nullopt;
  // "  field: label (name)" when the failure came from reading a field.
  std::size_t next = 1;
  if (lines.size() > 1 && lines[1].rfind("  field: ", 0) == 0) {
    r.field = lines[1].substr(9);
    if (r.field->empty()) return std::nullopt;
    next = 2;
  }
  // Without a text and caret the report must end here; otherwise exactly two more lines may
  // follow.
  if (lines.size() == next) return r;
  if (lines.size() != next + 2 || lines[next].rfind("  in: ", 0) != 0) return std::nullopt;
  r.text = lines[next].substr(6);
  // Six blanks, one more for each column before the caret, then "^ column N".
  // Taken apart by hand: the line can be thousands of blanks long.
  const std::string& c = lines[next + 1];
  std::size_t blanks = c.find_first_not_of(' ');
  const std::string tail = "^ column ";
  if (blanks == std::string::npos || c.compare(blanks, tail.size(), tail) != 0) return std::nullopt;
  const std::string number = c.substr(blanks + tail.size());
  // At most nine digits, so stoul cannot overflow.
  if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  r.column = std::stoul(number);
  // Column 5 needs 6 + 5 - 1 = 10 blanks before the caret.
  if (*r.column == 0 || blanks != 6 + *r.column - 1) return std::nullopt;
  return r;
}

}  // namespace morvanta::reliability
