// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace morvanta {

// The one thread of the windows program that calls the engine. The engine
// keeps state per thread (its PARI layer sets up its stack in the first
// thread that needs it, and only there), so every calculation of the run goes
// to this thread, one after the other. It starts with the first calculation
// and runs until the program ends. Its stack is large because the engine
// recurses deeply on nested expressions.
class EngineThread {
 public:
  static constexpr std::size_t kStackBytes = std::size_t{64} << 20;

  // The thread, started on first use. Throws std::system_error if it cannot
  // be started.
  static EngineThread& instance();

  // Hands `job` to the engine thread and returns at once. When the job has
  // returned, the engine thread calls `ended`. Neither may throw. Start the
  // next job only after `ended` has been called.
  void start(std::function<void()> job, std::function<void()> ended);

 private:
  EngineThread();
  static void* threadMain(void* self);
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> job_;
  std::function<void()> ended_;
};

}  // namespace morvanta
