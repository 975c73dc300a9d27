// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The parts of the table of values in complex balls (ball_functions.cpp)
// that live in more than one file: the form of an entry, the small helpers
// of every value, and the entries of the polynomials, numbers and roots
// (ball_polynomials_and_numbers.cpp). Private to the judge.

#include <acb.h>

#include <cstdlib>
#include <vector>

#include "calc/engine/judge/ball_functions.hpp"

namespace morvanta::engine::detail::balls {

// A complex ball that clears itself.
struct Ball {
  acb_t v;
  Ball() { acb_init(v); }
  ~Ball() { acb_clear(v); }
  Ball(const Ball&) = delete;
  Ball& operator=(const Ball&) = delete;
  operator acb_ptr() { return v; }
};

inline bool finite(acb_t out) { return acb_is_finite(out) != 0; }

inline bool isReal(const acb_t z) { return arb_is_zero(acb_imagref(z)) != 0; }

// z as an exact machine integer, if it is one that fits.
inline bool exactInteger(const acb_t z, slong& n) {
  if (!acb_is_int(z)) return false;
  fmpz_t f;
  fmpz_init(f);
  arf_get_fmpz(f, arb_midref(acb_realref(z)), ARF_RND_DOWN);
  const bool fits = fmpz_fits_si(f) && std::labs(fmpz_get_si(f)) <= 1000000;
  if (fits) n = fmpz_get_si(f);
  fmpz_clear(f);
  return fits;
}

inline bool polygammaOf(acb_t out, unsigned long n, const acb_t z, long prec) {
  Ball s;
  acb_set_ui(s, n);
  acb_polygamma(out, s, z, prec);
  return finite(out);
}
// One entry of the table: a function of ours by its name and number of
// arguments, or one of the engine's by its op.
struct Entry {
  const char* name;
  const giac::unary_function_ptr* const* op;
  int arity;
  bool (*value)(acb_t, acb_srcptr, long);
  bool (*partial)(acb_t, acb_srcptr, int, long);
};

inline bool noPartial(acb_t, acb_srcptr, int, long) { return false; }

// Orthogonal polynomials, combinatorial numbers, remainders and roots.
std::vector<Entry> polynomialAndNumberEntries();

}  // namespace morvanta::engine::detail::balls
