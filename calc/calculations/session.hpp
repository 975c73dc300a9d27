// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <iosfwd>

#include "calc/report/report.hpp"
#include "calc/reading/symbols.hpp"

namespace morvanta {

// What lives for a whole run: the symbol table shared by every window and
// calculation, the report on standard output and the failure stream.
class Session {
 public:
  Session(std::ostream& report, std::ostream& failures);

  SymbolTable& symbols() { return symbols_; }
  Report& report() { return report_; }

  // Runs one calculation at the event boundary. A failure ends it: the lines
  // already written stay, a failure report goes to the failure stream, and
  // the session goes on. Ctrl+C interrupts it. Returns true on completion.
  bool run(const std::function<void(Session&)>& calculation);

 private:
  SymbolTable symbols_;
  Report report_;
  std::ostream& failures_;
};

// The process's standard streams, set up for a run: the report goes to the
// original standard output, failures to standard error, and whatever the
// engine prints goes nowhere. Call once at program start.
struct StandardStreams {
  std::ostream& report;
  std::ostream& failures;
};
StandardStreams isolateStandardStreams();

}  // namespace morvanta
