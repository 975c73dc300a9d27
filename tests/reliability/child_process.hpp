// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A program run as a child process on pipes, the way a user's shell runs
// morvanta-batch: input written to its standard input, both output streams
// collected, signals sent on cue, and a deadline after which it is killed.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace morvanta::reliability {

struct Outcome {
  bool exited = false;    // ended by exit(); then exitCode holds the status
  int exitCode = -1;
  int signal = 0;         // the signal that ended it, if one did
  bool timedOut = false;  // killed by us at the deadline
  std::string out, err;
};

class ChildProcess {
 public:
  explicit ChildProcess(const std::string& program, const std::vector<std::string>& args = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Queues text for standard input; it is written while the child reads.
  void write(const std::string& text);
  // Standard input reaches its end once the queued text is written.
  void closeInput();

  // Moves data until `ready` holds or `limit` passes. Returns whether it held.
  bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit);
  // Moves data for the given time, or until the child ends.
  void pump(std::chrono::milliseconds duration);
  void signal(int sig);

  // Closes standard input, waits for the end (killing the child at the
  // deadline) and returns everything it wrote.
  Outcome finish(std::chrono::milliseconds limit);

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  bool running() const { return pid_ > 0 && !reaped_; }

 private:
  // One round of poll(); returns false when there is nothing left to wait for.
  bool step(std::chrono::milliseconds timeout);
  void reap(bool block);

  pid_t pid_ = -1;
  int in_ = -1, outFd_ = -1, errFd_ = -1;
  std::string pending_;
  bool closeWhenWritten_ = false;
  std::string out_, err_;
  bool reaped_ = false;
  int status_ = 0;
};

// Runs a program to its end on the given input.
Outcome runProgram(const std::string& program, const std::string& input, std::chrono::milliseconds limit,
                   const std::vector<std::string>& args = {});

}  // namespace morvanta::reliability
