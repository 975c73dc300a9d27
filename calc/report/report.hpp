// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "calc/report/value.hpp"

namespace morvanta {

// How a value is written in the report.
std::string ValueText(const EngineValue& v);

// One item of a report line: a text written unchanged, or a value.
using ReportItem = std::variant<std::string, EngineValue>;

// A line template with places {0}, {1}, {2}, each replaced by the ValueText
// of the corresponding item; a place may occur more than once.
std::string fillTemplate(const std::string& templ, const std::vector<EngineValue>& items);

// The report on standard output: UTF-8 text lines, each flushed at once.
class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}

  // The items' texts joined by single blanks.
  void ReportLine(const std::vector<ReportItem>& items);
  void line(const std::string& text);
  void emptyLine() { line(""); }
  void templ(const std::string& templ, const std::vector<EngineValue>& items) {
    line(fillTemplate(templ, items));
  }
  // Fifteen '#', the title and fifteen '#'.
  void banner(const std::string& title);
  // An empty line, "Calculation Completed" and an empty line.
  void closingBlock();

 private:
  std::ostream& out_;
};

}  // namespace morvanta
