// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/reliability/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

// Starts a program on three pipes and moves data between them and memory from a single thread.
// Writing only queues text; the data flows while step() runs, which waitUntil(), pump() and
// finish() call in a loop until their condition or deadline. A descriptor of -1 means closed, and
// the child counts as running until reap() has collected its status.
extern char** environ;

namespace morvanta::reliability {
namespace {

using Clock = std::chrono::steady_clock;

void check(int rc, const char* what) {
  // Serves both error conventions: pipe2 returns -1 and sets errno, while posix_spawn returns the
  // error number itself.
  if (rc != 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(rc == -1 ? errno : rc));
}

// Resetting to -1 makes a second close harmless, so the destructor can follow step() without
// closing a reused number.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  // A child that ends early must not take the test down with it.
  std::signal(SIGPIPE, SIG_IGN);

  int in[2], out[2], err[2];
  // Close-on-exec leaves the child only the copies made by dup2. If it inherited the write end of
  // its own input, it would never see that input end.
  check(::pipe2(in, O_CLOEXEC), "pipe");
  check(::pipe2(out, O_CLOEXEC), "pipe");
  check(::pipe2(err, O_CLOEXEC), "pipe");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

  // The child starts with default handlers for SIGINT and SIGPIPE, as from an
  // interactive shell, whatever the test runner set for itself.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  // Ignored signals stay ignored across exec, so without this the child would inherit the SIGPIPE
  // setting made above.
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int rc = ::posix_spawn(&pid_, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The child's ends are closed here by now; an open copy of its output ends would keep read()
  // from ever reporting the end of the stream.
  in_ = in[1];
  outFd_ = out[0];
  errFd_ = err[0];
  // The destructor does not run when a constructor throws, so the descriptors are closed here
  // first.
  if (rc != 0) {
    pid_ = -1;
    closeFd(in_);
    closeFd(outFd_);
    closeFd(errFd_);
    check(rc, ("cannot start " + program).c_str());
  }
  ::fcntl(in_, F_SETFL, ::fcntl(in_, F_GETFL) | O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  closeFd(in_);
  closeFd(outFd_);
  closeFd(errFd_);
}

void ChildProcess::write(const std::string& text) { pending_ += text; }

void ChildProcess::closeInput() { closeWhenWritten_ = true; }

void ChildProcess::signal(int sig) {
  if (running()) ::kill(pid_, sig);
}

// Collects the exit status once; later calls return at once. Without block it only looks whether
// the child has ended.
void ChildProcess::reap(bool block) {
  if (reaped_ || pid_ <= 0) return;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status_, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) reaped_ = true;
}

bool ChildProcess::step(std::chrono::milliseconds timeout) {
  // Input is closed only after the queue has drained, so a closeInput() right after write() loses
  // no text.
  if (in_ >= 0 && pending_.empty() && closeWhenWritten_) closeFd(in_);
  pollfd fds[3];
  int n = 0;
  if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
  if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
  if (in_ >= 0 && !pending_.empty()) fds[n++] = {in_, POLLOUT, 0};
  // With no stream to poll, only the child's end is left to wait for; the short sleep, 10 ms at
  // most, avoids a busy loop.
  if (n == 0) {
    reap(false);
    if (reaped_) return false;
    ::usleep(static_cast<useconds_t>(std::min<long>(timeout.count(), 10) * 1000));
    return true;
  }
  int ready = ::poll(fds, n, static_cast<int>(timeout.count()));
  if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
  char buf[65536];
  // An interrupted poll gives ready = -1, which skips the loop because revents is not filled in.
  for (int i = 0; i < n && ready > 0; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == in_) {
      // The pipe is non-blocking, so this writes what fits and keeps the rest queued. A blocking
      // write could deadlock with a child that is itself waiting for its output to be read.
      ssize_t w = ::write(in_, pending_.data(), pending_.size());
      if (w > 0) pending_.erase(0, static_cast<std::size_t>(w));
      else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        pending_.clear();  // the child closed its input
        closeFd(in_);
      }
      continue;
    }
    int& fd = fds[i].fd == outFd_ ? outFd_ : errFd_;
    std::string& sink = fds[i].fd == outFd_ ? out_ : err_;
    ssize_t r = ::read(fd, buf, sizeof buf);
    // A hangup also sets revents, and read() then returns the remaining data before the 0 that
    // closes the stream.
    if (r > 0) sink.append(buf, static_cast<std::size_t>(r));
    else if (r == 0 || (errno != EAGAIN && errno != EINTR)) closeFd(fd);
  }
  return true;
}

bool ChildProcess::waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!ready()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // Slices of at most 50 ms let the condition be checked again even while the child is silent.
    // When step() reports the end, the condition gets one last look at the collected output.
    if (!step(std::min(left, std::chrono::milliseconds(50)))) return ready();
  }
  return true;
}

void ChildProcess::pump(std::chrono::milliseconds duration) {
  // A condition that never holds leaves only the time limit or the child's end to stop the loop.
  waitUntil([] { return false; }, duration);
}

Outcome ChildProcess::finish(std::chrono::milliseconds limit) {
  closeInput();
  Outcome o;
  const auto deadline = Clock::now() + limit;
  // Until both output streams are closed and the child is reaped.
  while (outFd_ >= 0 || errFd_ >= 0 || !reaped_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      o.timedOut = true;
      ::kill(pid_, SIGKILL);
      // Blocking is fine after SIGKILL, which the child cannot catch, and it leaves no zombie
      // behind.
      reap(true);
      break;
    }
    if (!step(std::min(left, std::chrono::milliseconds(50)))) break;
    if (outFd_ < 0 && errFd_ < 0) reap(false);
  }
  o.out = out_;
  o.err = err_;
  // After a timeout exited and signal keep their defaults, so our own SIGKILL is not reported as
  // the child's way of ending.
  if (reaped_ && !o.timedOut) {
    if (WIFEXITED(status_)) {
      o.exited = true;
      o.exitCode = WEXITSTATUS(status_);
    } else if (WIFSIGNALED(status_)) {
      o.signal = WTERMSIG(status_);
    }
  }
  return o;
}

Outcome runProgram(const std::string& program, const std::string& input, std::chrono::milliseconds limit,
                   const std::vector<std::string>& args) {
  ChildProcess child(program, args);
  child.write(input);
  return child.finish(limit);
}

}  // namespace morvanta::reliability
