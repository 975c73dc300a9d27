// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Running the real morvanta-batch program on request lines, and reading its
// failure reports.

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "tests/reliability/child_process.hpp"

namespace morvanta::reliability {

// The path of the morvanta-batch built beside the tests.
inline const std::string kBatchProgram = MORVANTA_BATCH_PROGRAM;

// Long enough for a slow, loaded machine (and a sanitizer build); a run that
// takes longer has hung.
inline constexpr std::chrono::seconds kRunLimit{60};

// One request line: a window and the texts of the fields that differ from
// the window's defaults.
std::string requestLine(const std::string& window, const std::map<std::string, std::string>& fields);

// The banners that every calculation writes first.
inline const std::string kSolveBanner = "############### SOLUTION ###############\n";
inline const std::string kDiffBanner = "############### DIFFERENTIAL SOLUTION ###############\n";
inline const std::string kIntegralBanner = "############### INTEGRAL SOLUTION ###############\n";
inline const std::string kSeriesBanner = "############### SERIES SOLUTION ###############\n";

// A failure report as written on standard error, taken apart.
struct FailureReport {
  std::string kind, message;
  std::optional<std::string> text;  // reading failures: the text read...
  std::optional<std::size_t> column;  // ...and the column under the caret
  std::optional<std::string> field;   // the field read, "label (name)"
};

// A stream's text cut to a readable length for a test's message.
std::string shortened(const std::string& s);

// Parses standard error that holds exactly one failure report; nothing when
// it holds anything else (an empty stream, two reports, stray lines, a caret
// that disagrees with its column number).
std::optional<FailureReport> parseFailureReport(const std::string& err);

}  // namespace morvanta::reliability
