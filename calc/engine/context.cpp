// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's context, set up once for the whole run: one thread, no
// warnings on standard error, 20 digits, real mode by default, NTL kept
// out, the number library quiet.

#include <dlfcn.h>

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

// The engine's number library (PARI) reports every growth of its stack on
// standard error, which carries failure reports only. The engine starts the
// library afresh for many of its calls, and every start turns those messages
// back on, so the level set here does not last: the library's warnings are
// dropped for good by the program's own pari_warn() below.
void quietNumberLibrary() {
  try {
    giac::pari_isprime(giac::gen(7));
  } catch (const std::exception&) {
    // Without the library the engine works as well; there is nothing to quiet.
  }
  if (void* level = ::dlsym(RTLD_DEFAULT, "DEBUGMEM")) *static_cast<unsigned long*>(level) = 0;
}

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
    quietNumberLibrary();
    setUpEngineClock();
    return c;
  }();
  return c;
}

}  // namespace morvanta::engine::detail

// The number library's warnings (stack growth, precision), which it would
// write on standard error: the program's definition is the one the library
// calls, and it writes nothing. Its errors still come back as engine errors.
// Made for the whole process, like the replacements CONTRIBUTING.md lists.
extern "C" void pari_warn(int, ...) {}
