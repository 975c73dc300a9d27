// SPDX-License-Identifier: GPL-3.0-or-later
// morvanta-batch: the windows' calculations, driven by JSON Lines on standard input.

#include <iostream>
#include <string_view>
#include <vector>

#include "calc/engine/engine.hpp"
#include "calc/calculations/session.hpp"
#include "batch/batch.hpp"

int main(int argc, char** argv) {
  // Before any thread starts: Ctrl+C is taken by a thread of our own.
  morvanta::engine::takeInterruptsOnOwnThread();
  // First of all, so that nothing but the report ever reaches standard output.
  morvanta::StandardStreams streams = morvanta::isolateStandardStreams();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return morvanta::batchMain(args, std::cin, streams.report, streams.failures);
}
