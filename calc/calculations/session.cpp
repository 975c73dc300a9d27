// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/calculations/session.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <new>
#include <streambuf>

#include "calc/engine/engine.hpp"
#include "calc/report/failure.hpp"

namespace morvanta {
namespace {

// An output buffer on a file descriptor of our own.
class FdBuffer : public std::streambuf {
 public:
  explicit FdBuffer(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }
  ~FdBuffer() override { sync(); }

 protected:
  // Runs when the 4096 bytes are full, or with eof as a bare flush. A successful sync empties the
  // buffer, so the character has room; not_eof keeps a flush from looking like a failure.
  int overflow(int c) override {
    if (sync() != 0) return traits_type::eof();
    if (c != traits_type::eof()) {
      *pptr() = static_cast<char>(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    const char* p = pbase();
    while (p < pptr()) {
      // write may take fewer bytes than asked: with 4096 pending and 1000 taken, the next turn
      // sends the remaining 3096.
      ssize_t n = ::write(fd_, p, pptr() - p);
      if (n < 0) {
        if (errno == EINTR) continue;
        // On an error the pending bytes are dropped, so the buffer has room again and a later
        // flush does not resend the part already written.
        setp(buf_, buf_ + sizeof buf_);
        return -1;
      }
      p += n;
    }
    setp(buf_, buf_ + sizeof buf_);
    return 0;
  }

 private:
  int fd_;
  char buf_[4096];
};

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

Session::Session(std::ostream& report, std::ostream& failures) : report_(report), failures_(failures) {}

bool Session::run(const std::function<void(Session&)>& calculation) {
  engine::InterruptScope interrupts;
  try {
    try {
      calculation(*this);
      return true;
    } catch (const Failure& f) {
      // Whatever failed after Ctrl+C failed because of it.
      if (f.kind() != "Interrupted" && f.kind() != "LimitError") engine::throwIfInterrupted();
      // Goes to the outer catch, as do exceptions thrown in the handlers below, so failures are
      // written in one place.
      throw;
    } catch (const std::bad_alloc&) {
      // bad_alloc is caught ahead of std::exception, its base class, to get a message of its own.
      engine::throwIfInterrupted();
      throw EngineError("out of memory");
    } catch (const std::exception& e) {
      engine::throwIfInterrupted();
      throw EngineError(e.what());
    }
  } catch (const Failure& f) {
    failures_ << failureReport(f) << std::flush;
  }
  return false;
}

StandardStreams isolateStandardStreams() {
  // Buffered text must leave before the streams change, and both descriptors must be copied before
  // dup2 points standard output at /dev/null.
  std::cout.flush();
  std::cerr.flush();
  int reportFd = ::dup(STDOUT_FILENO);
  int failureFd = ::dup(STDERR_FILENO);
  // Whatever else writes to standard output (the engine does) goes nowhere.
  int devnull = ::open("/dev/null", O_WRONLY);
  if (devnull >= 0) {
    ::dup2(devnull, STDOUT_FILENO);
    ::close(devnull);
  }
  // Never destroyed: the standard streams are flushed after static objects
  // are gone, and by then their buffers must still exist.
  auto* reportBuffer = new FdBuffer(reportFd < 0 ? STDOUT_FILENO : reportFd);
  auto* failureBuffer = new FdBuffer(failureFd < 0 ? STDERR_FILENO : failureFd);
  auto* nowhere = new NullBuffer;
  auto* report = new std::ostream(reportBuffer);
  auto* failures = new std::ostream(failureBuffer);
  // dup2 covers writes to the descriptor itself; these lines cover the C++ streams, and for cerr
  // and clog they are the only redirection.
  std::cout.rdbuf(nowhere);
  std::cerr.rdbuf(nowhere);
  std::clog.rdbuf(nowhere);
  return {*report, *failures};
}

}  // namespace morvanta
