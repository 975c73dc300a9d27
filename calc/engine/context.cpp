// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's context, set up once for the whole run: one thread, no
// warnings on standard error, 20 digits, real mode by default, NTL kept
// out, the number library quiet.

#include <ostream>
#include <pthread.h>
#include <streambuf>
#include <thread>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {
namespace {

// A stream that drops what is written to it.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

giac::context* ctx() {
  static giac::context* const c = [] {
    giac::threads = 1;             // interrupting a multi-threaded Gröbner basis can crash
    giac::threads_allowed = false;
    auto* c = new giac::context();
    // Never destroyed, like the context: the engine may still write at exit.
    static std::ostream* nullStream = new std::ostream(new NullBuffer);
    giac::logptr(nullStream, c);  // warnings such as "Unable to isolate ..."
    giac::decimal_digits(20, c);   // numerical values as 67-bit MPFR numbers
    giac::complex_mode(false, c);
    // The engine hands large factorisations, gcds and resultants to NTL,
    // which never looks at the interrupt flag (one factorisation ran for
    // minutes under a spent budget). The setting turns NTL off where the
    // engine asks it; its factorisation takes NTL whenever it can lock this
    // mutex, and its own interruptible methods otherwise: locked for good
    // here, by a thread of its own, so that no calculating thread counts it
    // among the locks it holds.
    giac::ntl_on(false, c);
    std::thread([] { pthread_mutex_lock(&giac::ntl_mutex); }).join();
    setUpEngineClock();
    return c;
  }();
  return c;
}

}  // namespace morvanta::engine::detail

// The number library's warnings (stack growth, precision), which it would
// write on standard error: the program's definition is the one the library
// calls, and it writes nothing. Its errors still come back as engine errors.
// The engine starts the library on the thread that first needs it, and
// afresh for many of its calls, each start turning the messages back on,
// so no level set once would keep them off. Nothing of ours starts it: the
// start (a table of primes) costs more than most calculations, which never
// use it. Made for the whole process, like the replacements CONTRIBUTING.md
// lists.
extern "C" void pari_warn(int, ...) {}
