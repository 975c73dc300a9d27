// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's conversion of a multiprecision float to an integer, made to
// give its memory back.
//
// The engine's real2int (the floor of a multiprecision float, taken for
// instance by LambertW on its branch number, which the engine's numerical
// evaluation has made a float) allocates a reference-counted big integer
// (a count of 8 bytes, then the mpz_t), has MPFR write the float's mantissa
// into it, copies that into its result and never frees it: 24 bytes and the
// integer's digits on every call. The default solve form makes a dozen such
// calls, and a session grew by 0.7 kB a request.
//
// In the engine's library the one call of mpfr_get_z_2exp is that one, and
// like every call from that library to another it goes through the
// dynamic linker: the program's own definition below is the one it
// calls. It passes the call on to MPFR and, when the caller is real2int,
// keeps the block it wrote into. The engine has copied the integer by the
// time it converts another float on the same thread, so each thread's block
// is freed at its next conversion, where the next calculation starts, and
// when the thread ends: at most one is held per thread.
//
// The layout of the block is that of the engine's release this was read
// from (Giac 1.9.0); with another release the blocks are left alone.
//
// Made for the whole process: CONTRIBUTING.md ("Replacements for the whole
// process") says why.

#include <dlfcn.h>
#include <link.h>
#include <gmp.h>
#include <mpfr.h>

#include <cstdint>
#include <new>
#include <string_view>

#include "calc/engine/giac.hpp"

namespace {

using GetZ2Exp = mpfr_exp_t (*)(mpz_ptr, mpfr_srcptr);

// The engine's release whose real2int leaks the block described above.
constexpr bool kLeakingRelease = std::string_view(VERSION) == "1.9.0";
// Where the integer lies in the engine's reference-counted block.
constexpr std::size_t kIntegerOffset = 8;

// The code of the engine's real2int: where its call returns to.
struct CodeRange {
  std::uintptr_t start = 0, end = 0;
  bool holds(const void* address) const {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    return a >= start && a < end;
  }
};

CodeRange findRealToInteger() {
  CodeRange range;
  void* f = ::dlsym(RTLD_DEFAULT, "_ZN4giac8real2intERKNS_3genEPKNS_7contextE");
  Dl_info info{};
  void* entry = nullptr;
  if (!f || ::dladdr1(f, &info, &entry, RTLD_DL_SYMENT) == 0 || !entry) return range;
  const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
  if (symbol->st_size > 0) {
    range.start = reinterpret_cast<std::uintptr_t>(f);
    range.end = range.start + symbol->st_size;
  }
  return range;
}

// The block of the last conversion on this thread, freed at the next one.
struct HeldBlock {
  mpz_ptr integer = nullptr;
  void release() {
    if (!integer) return;
    mpz_clear(integer);
    ::operator delete(reinterpret_cast<char*>(integer) - kIntegerOffset);
    integer = nullptr;
  }
  ~HeldBlock() { release(); }
};
thread_local HeldBlock held;

}  // namespace

void morvanta::engine::detail::releaseConvertedInteger() { held.release(); }

extern "C" mpfr_exp_t mpfr_get_z_2exp(mpz_ptr z, mpfr_srcptr f) {
  static const auto library = reinterpret_cast<GetZ2Exp>(::dlsym(RTLD_NEXT, "mpfr_get_z_2exp"));
  static const CodeRange realToInteger = findRealToInteger();
  const mpfr_exp_t e = library(z, f);
  if (kLeakingRelease && realToInteger.holds(__builtin_return_address(0))) {
    held.release();
    held.integer = z;
  }
  return e;
}
