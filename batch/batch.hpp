// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace morvanta {

// Exit statuses of morvanta-batch.
inline constexpr int kBatchCompleted = 0;   // every line ran, every calculation completed
inline constexpr int kBatchCalcFailed = 1;  // some calculation failed
inline constexpr int kBatchRejected = 2;    // some line was rejected, or a bad argument

// Runs every line of `in` as one window calculation, all in one session (one
// symbol table). A line is {"window": W, "fields": {NAME: TEXT, ...}}; fields
// not given keep the window's default texts. Reports go to `report`, failure
// reports and rejected lines (with their line numbers) to `failures`. Returns
// the exit status; a rejected line outranks a failed calculation.
int runBatch(std::istream& in, std::ostream& report, std::ostream& failures);

// What --help prints: the line format, the windows and their fields with
// their default texts, and the exit statuses.
std::string batchUsage();

// The command line of morvanta-batch (arguments without the program name):
// none runs the batch, --help prints the usage to `report`, anything else
// prints it to `failures` and returns kBatchRejected.
int batchMain(std::span<const std::string_view> args, std::istream& in, std::ostream& report,
              std::ostream& failures);

}  // namespace morvanta
