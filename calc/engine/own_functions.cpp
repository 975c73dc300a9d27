// SPDX-License-Identifier: GPL-3.0-or-later
// The functions of the notation that are our own engine function objects:
// their table, and their evaluation by the engine. An application stays as it
// is written unless it has a plain exact value (integer arguments of the
// combinatorial numbers, Heaviside of a rational number) or its arguments are
// numbers with a float among them; then it is the value in complex balls,
// rounded to the engine's working precision.

#include "calc/engine/own_functions.hpp"

#include <acb.h>
#include <acb_hypgeom.h>
#include <bernoulli.h>
#include <flint/arith.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "calc/engine/judge/ball_functions.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;

// Each table row becomes an engine function object whose callback carries the row's index, so the
// engine's call on an argument tree lands in evaluateOwn with the right name and arity. There the
// arguments are unpacked and tried for an exact value first, then, when all are numbers and one is
// a float, for a ball value; failing both, the same application is rebuilt unevaluated. hyper
// takes a path of its own because two of its arguments are lists. The objects live in one registry
// built on first use, and the lookups at the end (by name and arity, or by engine object) read
// from it. The table, the registry's vectors and the callbacks share one index, so their order
// must agree.
struct Signature {
  const char* name;
  std::size_t arity;
};

// In the order of the README's table of functions.
constexpr Signature kSignatures[] = {
    {"asech", 1},         {"acsch", 1},        {"atan2", 2},        {"sinc", 1},          {"Heaviside", 1},
    {"DiracDelta", 1},    {"beta", 2},         {"digamma", 1},      {"trigamma", 1},      {"loggamma", 1},
    {"lowergamma", 2},    {"uppergamma", 2},   {"rf", 2},           {"ff", 2},            {"erfi", 1},
    {"erfinv", 1},        {"erfcinv", 1},      {"erf2", 2},         {"fresnels", 1},      {"fresnelc", 1},
    {"li", 1},            {"Li", 1},           {"Shi", 1},          {"Chi", 1},           {"expint", 2},
    {"E1", 1},            {"polylog", 2},      {"lerchphi", 3},     {"dirichlet_eta", 1}, {"besselj", 2},
    {"bessely", 2},       {"besseli", 2},      {"besselk", 2},      {"hankel1", 2},       {"hankel2", 2},
    {"airyai", 1},        {"airybi", 1},       {"airyaiprime", 1},  {"airybiprime", 1},   {"elliptic_k", 1},
    {"elliptic_e", 1},    {"elliptic_e", 2},   {"elliptic_f", 2},   {"elliptic_pi", 2},   {"elliptic_pi", 3},
    {"legendre", 2},      {"assoc_legendre", 3}, {"chebyshevt", 2}, {"chebyshevu", 2},    {"hermite", 2},
    {"laguerre", 2},      {"jacobi", 4},       {"gegenbauer", 3},   {"fibonacci", 1},     {"lucas", 1},
    {"harmonic", 1},      {"harmonic", 2},     {"bernoulli", 1},    {"euler", 1},         {"catalan", 1},
    {"factorial2", 1},    {"subfactorial", 1}, {"gcd", 2},          {"lcm", 2},           {"Mod", 2},
    {"frac", 1},          {"root", 2},         {"cbrt", 1},         {"real_root", 2},     {"KroneckerDelta", 2},
    {"hyper", 3},
};
constexpr std::size_t kCount = sizeof kSignatures / sizeof kSignatures[0];

// Declared early because the callbacks below need it, while its own body needs the registry that
// is built from those callbacks.
gen evaluateOwn(std::size_t index, const gen& args);

// The engine hands a callback the arguments and a context but not which function was called. One
// instantiation per table row fixes the index at compile time.
template <std::size_t I>
gen evaluateAt(const gen& args, const giac::context*) {
  return evaluateOwn(I, args);
}

// The engine's function objects, their handles and the handles' addresses,
// made once and never freed: the engine keeps pointers to them in its trees.
struct Registry {
  std::vector<giac::unary_function_eval> functions;
  std::vector<giac::unary_function_ptr> handles;
  std::vector<const giac::unary_function_ptr*> addresses;
  // Each entry's op points at an element of addresses, which points at a handle, which was made
  // from an element of functions. None of the four vectors may grow or move after construction.
  std::vector<OwnFunction> entries;

  template <std::size_t... I>
  explicit Registry(std::index_sequence<I...>) {
    // Reserved in full before filling: the handles are built from the addresses of these elements,
    // and a reallocation would leave them dangling. The same holds for handles below.
    functions.reserve(kCount);
    (functions.emplace_back(0, &evaluateAt<I>, kSignatures[I].name), ...);
    handles.reserve(kCount);
    for (const auto& f : functions) handles.emplace_back(&f);
    for (const auto& h : handles) addresses.push_back(&h);
    // A separate loop after addresses is complete. That vector is not reserved, so taking
    // &addresses[i] while it was still growing could leave a stale pointer.
    for (std::size_t i = 0; i < kCount; ++i)
      entries.push_back({kSignatures[i].name, kSignatures[i].arity, &addresses[i]});
  }
};

const Registry& registry() {
  static const Registry* r = new Registry(std::make_index_sequence<kCount>{});
  return *r;
}

// With arity 1 the whole argument is kept as one, even if it is a vector. With a higher arity a
// vector is spread into its elements, and anything else comes back as a single argument, which
// evaluateOwn then sees as a wrong count.
std::vector<gen> argumentsOf(const gen& args, std::size_t arity) {
  if (arity > 1 && args.type == giac::_VECT) return {args._VECTptr->begin(), args._VECTptr->end()};
  return {args};
}

// The inverse of argumentsOf: a lone argument goes in bare, several go in as a sequence.
gen applied(std::size_t index, const std::vector<gen>& a) {
  return giac::symbolic(*registry().addresses[index], a.size() == 1 ? a[0] : sequenceOf(a));
}

// --- exact values -------------------------------------------------------------

bool isInteger(const gen& g) { return g.type == giac::_INT_ || g.type == giac::_ZINT; }
bool isRational(const gen& g) { return isInteger(g) || g.type == giac::_FRAC; }
bool isExactNumber(const gen& g) {
  if (g.type == giac::_CPLX) return isRational(*g._CPLXptr) && isRational(*(g._CPLXptr + 1));
  return isRational(g);
}
// An integer argument within [lo, hi].
bool smallInteger(const gen& g, long lo, long hi, long& n) {
  // n is written only on success, so a caller's earlier value survives a failed test.
  if (g.type != giac::_INT_ || g.val < lo || g.val > hi) return false;
  n = g.val;
  return true;
}

gen fromFmpz(const fmpz_t f) {
  // Magnitudes under 2^30 become the engine's machine integers, which is the type that
  // smallInteger and the _INT_ branches look for; larger ones go through GMP.
  if (fmpz_fits_si(f) && std::labs(fmpz_get_si(f)) < (1L << 30)) return gen(static_cast<int>(fmpz_get_si(f)));
  mpz_t m;
  mpz_init(m);
  fmpz_get_mpz(m, f);
  gen g(m);
  mpz_clear(m);
  return g;
}

// Zero is settled first, so the positivity test only has to choose between 1 and -1.
int sign(const gen& rational) { return giac::is_exactly_zero(rational) ? 0 : giac::is_positive(rational, ctx()) ? 1 : -1; }

gen floorOf(const gen& rational) { return giac::_floor(rational, ctx()); }

// The exact n-th root of a non-negative integer, if it has one.
std::optional<gen> integerRoot(const gen& x, long n) {
  if (x.type == giac::_INT_) {
    mpz_t m;
    mpz_init_set_si(m, x.val);
    // mpz_root truncates and reports whether the root was exact: 27 with n = 3 gives 3 and is
    // accepted, 28 also truncates to 3 but is rejected. An even root of a negative number is an
    // error in GMP, hence the precondition that x is non-negative.
    const bool exact = mpz_root(m, m, static_cast<unsigned long>(n)) != 0;
    gen r = exact ? gen(static_cast<int>(mpz_get_si(m))) : gen(0);
    mpz_clear(m);
    if (exact) return r;
    return std::nullopt;
  }
  if (x.type != giac::_ZINT) return std::nullopt;
  mpz_t m;
  mpz_init(m);
  const bool exact = mpz_root(m, *x._ZINTptr, static_cast<unsigned long>(n)) != 0;
  gen r = exact ? gen(m) : gen(0);
  mpz_clear(m);
  if (exact) return r;
  return std::nullopt;
}

// x**(1/n) for a rational x >= 0 when it is rational too.
std::optional<gen> rationalRoot(const gen& x, long n) {
  // This guard upholds integerRoot's preconditions: n is positive before the cast to unsigned, and
  // x is not negative.
  if (n < 1 || n > 1000 || sign(x) < 0) return std::nullopt;
  if (x.type == giac::_FRAC) {
    // Numerator and denominator are rooted separately and both must be exact: 8/27 with n = 3
    // gives 2/3, while 8/9 gives nothing.
    auto p = integerRoot(x._FRACptr->num, n), q = integerRoot(x._FRACptr->den, n);
    if (p && q) return giac::rdiv(*p, *q, ctx());
    return std::nullopt;
  }
  return integerRoot(x, n);
}

// p_n(x) by its three-term recurrence, p_(k+1) = step(k, p_k, p_(k-1)).
template <class Step>
gen recurrence(long n, const gen& p0, const gen& p1, const Step& step) {
  if (n == 0) return p0;
  gen a = p0, b = p1;
  // On entering a pass b is p_k and a is p_(k-1). For n = 1 the loop is skipped and p1 is
  // returned. n must not be negative, since that would also return p1.
  for (long k = 1; k < n; ++k) {
    gen c = step(gen(static_cast<int>(k)), b, a);
    a = b;
    b = c;
  }
  return b;
}

std::optional<gen> orthogonalPolynomial(const std::string& name, long n, const gen& x) {
  const gen one(1), two(2);
  if (name == "legendre")
    return recurrence(n, one, x, [&](const gen& k, const gen& p, const gen& q) {
      // For n = 2 and x = 1/2 the single step has k = 1: (3*(1/2)*(1/2) - 1)/2 = -1/8.
      return ((two * k + one) * x * p - k * q) / (k + one);
    });
  if (name == "chebyshevt")
    return recurrence(n, one, x, [&](const gen&, const gen& p, const gen& q) { return two * x * p - q; });
  if (name == "chebyshevu")
    return recurrence(n, one, two * x, [&](const gen&, const gen& p, const gen& q) { return two * x * p - q; });
  if (name == "hermite")
    return recurrence(n, one, two * x, [&](const gen& k, const gen& p, const gen& q) { return two * x * p - two * k * q; });
  if (name == "laguerre")
    return recurrence(n, one, one - x, [&](const gen& k, const gen& p, const gen& q) {
      return ((two * k + one - x) * p - k * q) / (k + one);
    });
  // An empty result also means that the name is not one of these families, which lets exactValue
  // call this for any two-argument function.
  return std::nullopt;
}

// Expects as many arguments as the table gives the name; evaluateOwn checks this first, so a[1]
// exists wherever it is read for a two-argument name. An empty result means no plain exact value,
// and the caller goes on to the float path.
std::optional<gen> exactValue(const std::string& name, const std::vector<gen>& a) {
  long n = 0, m = 0;
  const gen& x = a[0];
  if (name == "Heaviside" && isRational(x)) {
    const int s = sign(x);
    return s > 0 ? gen(1) : s < 0 ? gen(0) : giac::rdiv(gen(1), gen(2), ctx());
  }
  // At zero itself there is no value to give, so DiracDelta(0) falls through and stays as written.
  if (name == "DiracDelta" && isRational(x) && sign(x) != 0) return gen(0);
  // The integer test keeps a float zero out of this branch; that one goes to the ball evaluation
  // and gives a float.
  if (name == "sinc" && giac::is_exactly_zero(x) && isInteger(x)) return gen(1);
  if (name == "KroneckerDelta") {
    // The difference is simplified before it is judged, so symbolic arguments can be decided too:
    // for (n + 1, n) it is 1 and the result 0, for (n, n) it is 0 and the result 1. For (n, m) it
    // is not a number and the call stays.
    gen d = giac::ratnormal(giac::operator_minus(a[0], a[1], ctx()), ctx());
    if (isExactNumber(d)) return gen(giac::is_exactly_zero(d) ? 1 : 0);
    return std::nullopt;
  }
  if ((name == "gcd" || name == "lcm") && isInteger(a[0]) && isInteger(a[1]))
    return giac::abs(name == "gcd" ? giac::gcd(a[0], a[1], ctx()) : giac::lcm(a[0], a[1]), ctx());
  // Floored division gives the result the sign of the divisor: Mod(-7, 3) = -7 - 3*(-3) = 2 and
  // Mod(7, -3) = 7 - (-3)*(-3) = -2. A zero divisor is left unevaluated.
  if (name == "Mod" && isRational(a[0]) && isRational(a[1]) && sign(a[1]) != 0)
    return a[0] - a[1] * floorOf(giac::rdiv(a[0], a[1], ctx()));
  // The floor makes the result lie in [0, 1) for negative x as well: -7/2 - (-4) = 1/2.
  if (name == "frac" && isRational(x)) return x - floorOf(x);
  if ((name == "fibonacci" || name == "lucas") && smallInteger(x, -10000, 10000, n)) {
    const bool lucas = name == "lucas";
    gen f0 = lucas ? 2 : 0, f1 = 1;
    // After k passes f0 is the k-th number and f1 the next; the two sequences differ only in their
    // start, 0, 1 against 2, 1.
    for (long k = 0; k < std::labs(n); ++k) {
      gen f2 = f0 + f1;
      f0 = f1;
      f1 = f2;
    }
    // F(-n) = (-1)**(n + 1)*F(n), L(-n) = (-1)**n*L(n).
    const bool flip = n < 0 && ((-n) % 2 == (lucas ? 1 : 0));
    // For fibonacci(-4) the loop gives 3, 4 is even, and the result is -3; for lucas(-3) it gives
    // 4, 3 is odd, and the result is -4.
    return flip ? -f0 : f0;
  }
  if (name == "harmonic" && a.size() == 1 && smallInteger(x, 0, 2000, n)) {
    gen h = 0;
    for (long k = 1; k <= n; ++k) h = h + giac::rdiv(gen(1), gen(static_cast<int>(k)), ctx());
    return h;
  }
  if (name == "harmonic" && a.size() == 2 && smallInteger(x, 0, 500, n) && smallInteger(a[1], -100, 100, m)) {
    gen h = 0;
    // A negative order turns the sum into one of powers: harmonic(3, 2) = 1 + 1/4 + 1/9 = 49/36,
    // harmonic(3, -2) = 1 + 4 + 9 = 14.
    for (long k = 1; k <= n; ++k)
      h = h + giac::pow(gen(static_cast<int>(k)), gen(static_cast<int>(-m)), ctx());
    return h;
  }
  if (name == "bernoulli" && smallInteger(x, 0, 2000, n)) {
    fmpq_t b;
    fmpq_init(b);
    bernoulli_fmpq_ui(b, static_cast<ulong>(n));
    gen r = giac::rdiv(fromFmpz(fmpq_numref(b)), fromFmpz(fmpq_denref(b)), ctx());
    fmpq_clear(b);
    return r;
  }
  if (name == "euler" && smallInteger(x, 0, 2000, n)) {
    fmpz_t e;
    fmpz_init(e);
    arith_euler_number(e, static_cast<ulong>(n));
    gen r = fromFmpz(e);
    fmpz_clear(e);
    return r;
  }
  if ((name == "catalan" || name == "factorial2" || name == "subfactorial") &&
      smallInteger(x, name == "factorial2" ? -1 : 0, 10000, n)) {
    fmpz_t f;
    fmpz_init(f);
    if (name == "catalan") {
      fmpz_bin_uiui(f, static_cast<ulong>(2 * n), static_cast<ulong>(n));
      // The division leaves no remainder, as fmpz_divexact_ui requires: for n = 4 it is 70/5 = 14.
      fmpz_divexact_ui(f, f, static_cast<ulong>(n + 1));
    } else if (name == "factorial2") {
      fmpz_one(f);
      // The product is empty for n = -1, 0 and 1, so all three give 1; this is why the range for
      // factorial2 starts at -1.
      for (long k = n; k > 1; k -= 2) fmpz_mul_ui(f, f, static_cast<ulong>(k));
    } else {
      fmpz_one(f);
      // Uses !k = k*!(k-1) + (-1)**k from !0 = 1, giving 0, 1, 2, 9 for k = 1 to 4.
      for (long k = 1; k <= n; ++k) {
        fmpz_mul_ui(f, f, static_cast<ulong>(k));
        if (k % 2) fmpz_sub_ui(f, f, 1);
        else fmpz_add_ui(f, f, 1);
      }
    }
    gen r = fromFmpz(f);
    fmpz_clear(f);
    return r;
  }
  if ((name == "rf" || name == "ff") && isExactNumber(x) && smallInteger(a[1], 0, 1000, n)) {
    gen p = 1;
    // An empty product gives 1 for n = 0. Examples: rf(1/2, 3) = 1/2*3/2*5/2 = 15/8 and ff(5, 3) =
    // 5*4*3 = 60.
    for (long k = 0; k < n; ++k) p = p * (name == "rf" ? x + gen(static_cast<int>(k)) : x - gen(static_cast<int>(k)));
    return p;
  }
  if (name == "cbrt" && isRational(x)) return rationalRoot(x, 3);
  if ((name == "root" || name == "real_root") && isRational(x) && smallInteger(a[1], 1, 1000, n)) {
    // A negative x has an exact value here only for real_root with odd n: real_root(-8, 3) is -2,
    // while root(-8, 3) stays as written.
    if (sign(x) >= 0) return rationalRoot(x, n);
    if (name == "real_root" && n % 2 == 1)
      if (auto r = rationalRoot(-x, n)) return -*r;
    return std::nullopt;
  }
  // Only an exact integer zero is taken, so that a float argument still yields a float and not a
  // symbolic pi/2.
  if ((name == "elliptic_k" || name == "elliptic_e") && a.size() == 1 && isInteger(x) && giac::is_exactly_zero(x))
    return giac::rdiv(giac::cst_pi, gen(2), ctx());
  if (name == "elliptic_e" && a.size() == 1 && isInteger(x) && giac::is_one(x)) return gen(1);
  // Negative integer orders: J(-n) = (-1)**n*J(n), Y likewise, I(-n) = I(n);
  // K(-nu) = K(nu) for every order.
  if ((name == "besselj" || name == "bessely" || name == "besseli") && smallInteger(x, -100000, -1, n)) {
    gen f = ownCall(name, {gen(static_cast<int>(-n)), a[1]});
    // n is still the negative order here. The remainder of an odd negative number is -1 in C++,
    // which counts as true, so besselj(-3, x) becomes -besselj(3, x).
    return name != "besseli" && n % 2 ? -f : f;
  }
  // The new order is positive, so evaluating the result again cannot enter this branch.
  if (name == "besselk" && isRational(x) && sign(x) < 0) return ownCall(name, {-x, a[1]});
  // The second argument must be an exact number: legendre(3, x) with a symbol keeps its name
  // instead of being expanded.
  if (smallInteger(x, 0, 200, n) && a.size() == 2 && isExactNumber(a[1]))
    if (auto p = orthogonalPolynomial(name, n, a[1])) return giac::eval(*p, 1, ctx());
  return std::nullopt;
}

// --- values of float arguments ------------------------------------------------

bool isNumber(const gen& g) {
  if (g.type == giac::_CPLX) return isNumber(*g._CPLXptr) && isNumber(*(g._CPLXptr + 1));
  return isRational(g) || g.type == giac::_DOUBLE_ || g.type == giac::_REAL;
}

// Writes g into out as a ball. Integers, doubles and engine reals enter exactly; a quotient
// rounded at prec carries its error in the radius. On false the contents of out must not be used.
bool toBall(const gen& g, acb_t out, long prec) {
  switch (g.type) {
    case giac::_INT_: acb_set_si(out, g.val); return true;
    case giac::_ZINT: {
      fmpz_t f;
      fmpz_init(f);
      fmpz_set_mpz(f, *g._ZINTptr);
      acb_set_fmpz(out, f);
      fmpz_clear(f);
      return true;
    }
    case giac::_FRAC: {
      acb_t d;
      acb_init(d);
      const bool ok = toBall(g._FRACptr->num, out, prec) && toBall(g._FRACptr->den, d, prec);
      if (ok) acb_div(out, out, d, prec);
      acb_clear(d);
      return ok;
    }
    case giac::_DOUBLE_: acb_set_d(out, g._DOUBLE_val); return std::isfinite(g._DOUBLE_val);
    case giac::_REAL:
      if (!mpfr_number_p(g._REALptr->inf)) return false;
      arf_set_mpfr(arb_midref(acb_realref(out)), g._REALptr->inf);
      // arf_set_mpfr sets the midpoint alone. The ball may hold values from an earlier pass at
      // lower precision, so the radius and the imaginary part have to be cleared.
      mag_zero(arb_radref(acb_realref(out)));
      arb_zero(acb_imagref(out));
      return true;
    case giac::_CPLX: {
      acb_t im;
      acb_init(im);
      const bool ok = toBall(*g._CPLXptr, out, prec) && toBall(*(g._CPLXptr + 1), im, prec);
      if (ok) {
        acb_mul_onei(im, im);
        acb_add(out, out, im, prec);
      }
      acb_clear(im);
      return ok;
    }
    default: return false;
  }
}

constexpr mpfr_prec_t kEnginePrecision = 67;  // the engine's 20 decimal digits

// Keeps the midpoint and drops the radius, so the callers check the accuracy of the ball first.
gen realOf(const arb_t x) {
  mpfr_t m;
  mpfr_init2(m, kEnginePrecision);
  arf_get_mpfr(m, arb_midref(x), MPFR_RNDN);
  gen g{giac::real_object(m)};
  mpfr_clear(m);
  return g;
}

// The value of f at numbers, at the engine's precision and correct to it;
// nothing where f has none there or its value is not found to that accuracy.
std::optional<gen> floatValue(const giac::unary_function_ptr& op, const std::vector<gen>& a) {
  const BallFunction* f = ballFunction(op);
  if (!f || static_cast<std::size_t>(f->arity) != a.size()) return std::nullopt;
  std::optional<gen> result;
  acb_ptr args = _acb_vec_init(static_cast<slong>(a.size()));
  acb_t out;
  acb_init(out);
  // Tries 96, 192, 384 and 768 bits. The loop is left by break or by its condition, not by a
  // return, so the clears below run on every path.
  for (long prec = 96; prec <= 768 && !result; prec *= 2) {
    bool ok = true;
    for (std::size_t i = 0; i < a.size() && ok; ++i) ok = toBall(a[i], args + i, prec);
    // An argument that is not a finite number, or a function reporting no value, ends the search
    // at once; only insufficient accuracy leads to another pass.
    if (!ok || !f->value(out, args, prec)) break;
    if (!acb_is_exact(out) && acb_rel_accuracy_bits(out) < kEnginePrecision) continue;
    // The result is real only if the imaginary part is exactly zero; a ball that merely contains
    // zero gives a complex number.
    if (arb_is_zero(acb_imagref(out))) result = realOf(acb_realref(out));
    else result = gen(realOf(acb_realref(out)), realOf(acb_imagref(out)));
  }
  acb_clear(out);
  _acb_vec_clear(args, static_cast<slong>(a.size()));
  return result;
}

// hyper((a1, ...), (b1, ...), z) of numbers: the generalised hypergeometric
// series, continued analytically, by Arb.
std::optional<gen> hypergeometricValue(const std::vector<gen>& a) {
  if (a[0].type != giac::_VECT || a[1].type != giac::_VECT) return std::nullopt;
  const giac::vecteur &top = *a[0]._VECTptr, &bottom = *a[1]._VECTptr;
  bool anyFloat = containsFloat(a[2]), allNumbers = isNumber(a[2]);
  for (const auto* v : {&top, &bottom})
    for (const auto& x : *v) {
      anyFloat = anyFloat || containsFloat(x);
      allNumbers = allNumbers && isNumber(x);
    }
  // Without a float the call stays symbolic, and with a symbol among the arguments there is
  // nothing to compute.
  if (!anyFloat || !allNumbers) return std::nullopt;
  const slong p = static_cast<slong>(top.size()), q = static_cast<slong>(bottom.size());
  // One block holds the p upper parameters, then the q lower ones, then z at index p + q. It has
  // at least one element even when both lists are empty.
  acb_ptr av = _acb_vec_init(p + q + 1);
  acb_t out;
  acb_init(out);
  std::optional<gen> result;
  for (long prec = 96; prec <= 768 && !result; prec *= 2) {
    bool ok = toBall(a[2], av + p + q, prec);
    for (slong i = 0; i < p + q && ok; ++i) ok = toBall(i < p ? top[i] : bottom[i - p], av + i, prec);
    if (!ok) break;
    acb_hypgeom_pfq(out, av, p, av + p, q, av + p + q, 0, prec);
    // A result that is not finite ends the search without a retry at higher precision.
    if (!acb_is_finite(out)) break;
    if (!acb_is_exact(out) && acb_rel_accuracy_bits(out) < kEnginePrecision) continue;
    if (arb_is_zero(acb_imagref(out))) result = realOf(acb_realref(out));
    else result = gen(realOf(acb_realref(out)), realOf(acb_imagref(out)));
  }
  acb_clear(out);
  _acb_vec_clear(av, p + q + 1);
  return result;
}

gen evaluateOwn(std::size_t index, const gen& args) {
  const std::vector<gen> a = argumentsOf(args, kSignatures[index].arity);
  if (a.size() != kSignatures[index].arity) return applied(index, a);
  if (std::strcmp(kSignatures[index].name, "hyper") == 0) {
    if (auto v = hypergeometricValue(a)) return *v;
    return applied(index, a);
  }
  // Tried before the float test because some exact rules accept symbols or floats in other
  // positions, such as besselj(-3, 0.5), which becomes -besselj(3, 0.5).
  if (auto v = exactValue(kSignatures[index].name, a)) return *v;
  bool anyFloat = false, allNumbers = true;
  for (const auto& x : a) {
    anyFloat = anyFloat || containsFloat(x);
    allNumbers = allNumbers && isNumber(x);
  }
  if (anyFloat && allNumbers)
    if (auto v = floatValue(*registry().addresses[index], a)) return *v;
  return applied(index, a);
}

}  // namespace

const std::vector<OwnFunction>& ownFunctions() { return registry().entries; }

// Both name and arity must match, since elliptic_e, elliptic_pi and harmonic each have two
// entries; nullptr if there is no such pair.
const giac::unary_function_ptr* ownFunction(const std::string& name, std::size_t arity) {
  for (const auto& f : ownFunctions())
    if (name == f.name && f.arity == arity) return *f.op;
  return nullptr;
}

const OwnFunction* ownFunctionOf(const giac::unary_function_ptr& op) {
  // Built on the first call and keyed by the address of the underlying function object, so a
  // lookup compares identity and not names. The stored pointers stay valid because the registry is
  // not freed and its entries do not change.
  static const std::unordered_map<const void*, const OwnFunction*> byObject = [] {
    std::unordered_map<const void*, const OwnFunction*> m;
    for (const auto& f : ownFunctions()) m.emplace((**f.op).ptr(), &f);
    return m;
  }();
  auto f = byObject.find(op.ptr());
  return f == byObject.end() ? nullptr : f->second;
}

bool holdsOwnFunction(const gen& g) {
  return anyPart(g, [](const gen& x) { return x.type == giac::_SYMB && ownFunctionOf(x._SYMBptr->sommet); });
}

gen ownCall(const std::string& name, const std::vector<gen>& args) {
  const giac::unary_function_ptr* op = ownFunction(name, args.size());
  // An unknown name and a wrong number of arguments both end here, as an EngineError.
  if (!op) throw EngineError(name + " does not take " + std::to_string(args.size()) + " arguments");
  return giac::symbolic(*op, args.size() == 1 ? args[0] : sequenceOf(args));
}

}  // namespace morvanta::engine::detail
