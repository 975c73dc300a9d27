// SPDX-License-Identifier: GPL-3.0-or-later
// The judge's tape: an engine expression compiled once into instructions on
// complex balls, and their evaluation at a point with the derivative along
// a direction carried forward (value and derivative together). Every
// function takes Arb's principal branch; an exactly real argument on a cut
// has one value there, so a point on a cut is decided like any other.
// Numbers of the expression are exact balls (integers, binary floats), a
// fraction a division at the working precision.

#include <acb_dirichlet.h>
#include <acb_hypgeom.h>
#include <giac/static_extern.h>
#include <mpfr.h>

#include <algorithm>
#include <map>

#include "calc/engine/giac.hpp"
#include "calc/engine/judge/tape.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;

// Walks the expression depth first and appends instructions to the tape. Each compiling method
// returns the index of the instruction that holds its result. Operands are emitted before the
// instruction that uses them, so Tape::run can fill the slots in one forward pass. After a failure
// the returned indices mean nothing, and the constructor of CompiledExpression throws the code
// away.
struct Compiler {
  Tape& t;
  const std::vector<gen>& variables;
  // Op::Constant refers to these by position. The constructor of CompiledExpression later turns
  // them into balls in the same order, so entries may only be appended.
  std::vector<gen> constantGens;
  // Keyed by node address, not by structure: two equal subtrees at different addresses are
  // compiled twice. The keys hold only while the expression being compiled is alive.
  std::map<const void*, int> seen;  // shared subtrees, compiled once
  // Once false it stays false, and node() then returns at once. Callers may still append
  // instructions with operand -1 before they unwind, which is harmless because a failed tape is
  // cleared and never run.
  bool ok = true;

  // For ordinary instructions a and b are indices of earlier instructions, -1 for none. The
  // meaning of n depends on op: position of a constant or variable, integer exponent, order of
  // polygamma, branch of LambertW, or entry in the list of table functions.
  int emit(Op op, int a = -1, int b = -1, long n = 0) {
    t.code.push_back({op, a, b, n});
    return int(t.code.size()) - 1;
  }

  int constant(const gen& g) {
    constantGens.push_back(g);
    return emit(Op::Constant, -1, -1, long(constantGens.size()) - 1);
  }

  // The types that setNumber can turn into a ball directly. A fraction is not among them, since
  // 1/3 has no finite binary form.
  static bool exactNumber(const gen& g) {
    return g.type == giac::_INT_ || g.type == giac::_ZINT || g.type == giac::_DOUBLE_ || g.type == giac::_REAL;
  }

  int node(const gen& g) {
    if (!ok) return -1;
    if (exactNumber(g)) return constant(g);
    switch (g.type) {
      case giac::_FRAC: {
        // 3/4 becomes Constant 3 (index 0), Constant 4 (index 1), Inv of 1 (index 2) and Mul of 0
        // and 2 (index 3). The division is thus redone in each run and gets tighter as the
        // precision rises.
        int n = node(g._FRACptr->num), d = node(g._FRACptr->den);
        return emit(Op::Mul, n, emit(Op::Inv, d));
      }
      case giac::_CPLX: {
        // A complex number with a part such as 1/2 can't be stored as one exact constant, so it is
        // built as re + im*i from separately compiled parts.
        if (!exactNumber(*g._CPLXptr) || !exactNumber(*(g._CPLXptr + 1))) {
          int re = node(*g._CPLXptr), im = node(*(g._CPLXptr + 1));
          gen i(giac::cst_i);
          return emit(Op::Add, re, emit(Op::Mul, im, constant(i)));
        }
        return constant(g);
      }
      case giac::_IDNT: {
        // The caller's variables are looked up first, so an identifier listed there is a variable
        // even if it is also one of the constants tested below. The position k is also the index
        // into the point given to Tape::run.
        for (std::size_t k = 0; k < variables.size(); ++k)
          if (variables[k] == g) return emit(Op::Variable, -1, -1, long(k));
        if (g == giac::cst_pi) return emit(Op::Pi);
        if (g == giac::cst_euler_gamma) return emit(Op::EulerGamma);
        ok = false;  // infinity, undef, a symbol without a value
        return -1;
      }
      case giac::_SYMB: {
        auto it = seen.find(g._SYMBptr);
        if (it != seen.end()) return it->second;
        int r = function(g._SYMBptr->sommet, g._SYMBptr->feuille);
        // Stored only on success, so that no index from a failed compilation can be handed out
        // again.
        if (ok) seen.emplace(g._SYMBptr, r);
        return r;
      }
      default: ok = false; return -1;
    }
  }

  std::vector<gen> argumentsOf(const gen& a) {
    if (a.type == giac::_VECT) return std::vector<gen>(a._VECTptr->begin(), a._VECTptr->end());
    return {a};
  }

  // Folds an n-ary operation from the left: a + b + c becomes Add(Add(a, b), c). A single argument
  // yields its own node with no extra instruction, and an empty list fails because there is no
  // value to return.
  int chain(Op op, const std::vector<gen>& args) {
    if (args.empty()) {
      ok = false;
      return -1;
    }
    int r = node(args[0]);
    for (std::size_t k = 1; k < args.size() && ok; ++k) r = emit(op, r, node(args[k]));
    return r;
  }

  // Accepts only machine integers. A larger exact integer gives nothing: as an exponent it then
  // goes through Op::Pow, while as a LambertW branch or polygamma order it makes the compilation
  // fail.
  static std::optional<long> smallInteger(const gen& g) {
    if (g.type == giac::_INT_) return long(g.val);
    return std::nullopt;
  }

  // A function of the table of ball functions, on its operands in order.
  int table(const BallFunction& f, const std::vector<gen>& args) {
    if (int(args.size()) != f.arity) return fail();
    std::vector<int> nodes;
    for (const auto& a : args) nodes.push_back(node(a));
    if (!ok) return -1;
    // Taken only after all operands are compiled. An operand may itself be a table function that
    // appends to t.operands, and a start taken earlier would mix its entries into this run, which
    // has to be contiguous.
    const int start = int(t.operands.size());
    t.operands.insert(t.operands.end(), nodes.begin(), nodes.end());
    // The tape keeps a pointer and not a copy, so the table entry has to outlive the tape.
    t.tables.push_back(&f);
    if (!analyticFunction(f)) t.analytic = false;
    return emit(Op::Table, start, f.arity, long(t.tables.size()) - 1);
  }

  // The table's functions that have no complex derivative: steps, residues,
  // real roots, the argument of a point.
  static bool analyticFunction(const BallFunction& f) {
    // Matched by notation name. A table function without a complex derivative has to be listed
    // here, since a name not found, or no name at all, counts as analytic.
    static const char* const kNotAnalytic[] = {"Heaviside", "DiracDelta", "KroneckerDelta", "Mod", "frac",
                                               "real_root", "atan2", "gcd", "lcm"};
    const auto name = notationName(**f.op);
    if (!name) return true;
    for (const char* n : kNotAnalytic)
      if (*name == n) return false;
    return true;
  }

  int function(const giac::unary_function_ptr& op, const gen& feuille) {
    const std::vector<gen> args = argumentsOf(feuille);
    // The table is asked first, so a function with an entry there never reaches the instructions
    // chosen below.
    if (const BallFunction* f = ballFunction(op)) return table(*f, args);
    if (op == *giac::at_plus) return chain(Op::Add, args);
    if (op == *giac::at_prod) return chain(Op::Mul, args);
    if (op == *giac::at_min || op == *giac::at_max) {
      t.analytic = false;
      return chain(op == *giac::at_min ? Op::Min : Op::Max, args);
    }
    if (op == *giac::at_pow) {
      if (args.size() != 2) return fail();
      // An integer power has its own instruction because it needs no logarithm: x**3 at x = -2 is
      // plain multiplication, and onCut reports no cut for it. Pow at a negative real base does
      // count as on the cut.
      if (auto n = smallInteger(args[1])) return emit(Op::PowInt, node(args[0]), -1, *n);
      const gen& e = args[1];
      // Only the exact fraction 1/2 is matched. 3/2 or a float 0.5 goes to Op::Pow.
      if (e.type == giac::_FRAC && e._FRACptr->num == 1 && e._FRACptr->den == 2) return emit(Op::Sqrt, node(args[0]));
      return emit(Op::Pow, node(args[0]), node(e));
    }
    // The two-argument forms are settled before kUnary is searched, because ln, LambertW and Psi
    // appear in both places with different meanings.
    if (args.size() == 2) {
      if (op == *giac::at_ln) return emit(Op::LogBase, node(args[0]), node(args[1]));
      if (op == *giac::at_LambertW) {
        auto k = smallInteger(args[1]);
        if (!k) return fail();
        return emit(Op::LambertW, node(args[0]), -1, *k);
      }
      if (op == *giac::at_Psi) {  // Psi(x, n): polygamma of order n
        auto n = smallInteger(args[1]);
        if (!n || *n < 0) return fail();
        return emit(Op::Polygamma, node(args[0]), -1, *n);
      }
      if (op == *giac::at_comb) return emit(Op::Binomial, node(args[0]), node(args[1]));
      return fail();
    }
    if (args.size() != 1) return fail();
    static const std::pair<const giac::unary_function_ptr*, Op> kUnary[] = {
        {giac::at_neg, Op::Neg},         {giac::at_inv, Op::Inv},        {giac::at_exp, Op::Exp},
        {giac::at_ln, Op::Log},          {giac::at_sqrt, Op::Sqrt},      {giac::at_sin, Op::Sin},
        {giac::at_cos, Op::Cos},         {giac::at_tan, Op::Tan},        {giac::at_cot, Op::Cot},
        {giac::at_sec, Op::Sec},         {giac::at_csc, Op::Csc},        {giac::at_asin, Op::Asin},
        {giac::at_acos, Op::Acos},       {giac::at_atan, Op::Atan},      {giac::at_acot, Op::Acot},
        {giac::at_sinh, Op::Sinh},       {giac::at_cosh, Op::Cosh},      {giac::at_tanh, Op::Tanh},
        {giac::at_asinh, Op::Asinh},     {giac::at_acosh, Op::Acosh},    {giac::at_atanh, Op::Atanh},
        {giac::at_abs, Op::Abs},         {giac::at_sign, Op::Sign},      {giac::at_re, Op::Re},
        {giac::at_im, Op::Im},           {giac::at_conj, Op::Conj},      {giac::at_arg, Op::Arg},
        {giac::at_floor, Op::Floor},     {giac::at_ceil, Op::Ceil},      {giac::at_erf, Op::Erf},
        {giac::at_erfc, Op::Erfc},       {giac::at_Ei, Op::Ei},          {giac::at_Si, Op::Si},
        {giac::at_Ci, Op::Ci},           {giac::at_Gamma, Op::Gamma},    {giac::at_factorial, Op::Factorial},
        {giac::at_lgamma, Op::LogGamma}, {giac::at_Psi, Op::Polygamma},  {giac::at_Zeta, Op::Zeta},
        {giac::at_LambertW, Op::LambertW},
    };
    for (const auto& [f, o] : kUnary) {
      if (op != *f) continue;
      if (o == Op::Abs || o == Op::Sign || o == Op::Re || o == Op::Im || o == Op::Conj || o == Op::Arg ||
          o == Op::Floor || o == Op::Ceil)
        t.analytic = false;
      // n keeps its default of 0, which makes a one-argument Psi the polygamma of order 0
      // (digamma) and a one-argument LambertW branch 0.
      return emit(o, node(args[0]));
    }
    return fail();  // rootof, unevaluated integrals and sums, piecewise forms, ...
  }

  int fail() {
    ok = false;
    return -1;
  }
};

// Gives a ball of radius zero for the types accepted by Compiler::exactNumber, so no precision is
// needed. Other types give an indeterminate ball, which Tape::run then rejects as not finite.
void setNumber(acb_t out, const gen& g) {
  auto real = [](arb_t r, const gen& x) {
    switch (x.type) {
      case giac::_INT_: arb_set_si(r, x.val); break;
      case giac::_DOUBLE_: arb_set_d(r, x._DOUBLE_val); break;
      case giac::_REAL: {
        arf_t m;
        arf_init(m);
        arf_set_mpfr(m, x._REALptr->inf);
        arb_set_arf(r, m);
        arf_clear(m);
        break;
      }
      case giac::_ZINT: {
        fmpz_t z;
        fmpz_init(z);
        fmpz_set_mpz(z, *x._ZINTptr);
        arb_set_fmpz(r, z);
        fmpz_clear(z);
        break;
      }
      default: arb_indeterminate(r);
    }
  };
  if (g.type == giac::_CPLX) {
    real(acb_realref(out), *g._CPLXptr);
    real(acb_imagref(out), *(g._CPLXptr + 1));
  } else {
    real(acb_realref(out), g);
    // An exactly zero imaginary part is what acb_is_real tests. The cut tests and Floor, Ceil, Min
    // and Max depend on it, and a tiny nonzero radius here would turn them off.
    arb_zero(acb_imagref(out));
  }
}

// Whether a ball is a real number below zero: on the cut of sqrt and log.
bool onNegativeAxis(const acb_t z) { return acb_is_real(z) && arb_is_negative(acb_realref(z)); }

// Whether a ball is a real number certainly below `below` or above `above`
// (the cuts of asin, acosh, atanh, LambertW on the real line).
bool realOutside(const acb_t z, double below, double above) {
  if (!acb_is_real(z)) return false;
  arb_t bound;
  arb_init(bound);
  arb_set_d(bound, below);
  // arb_lt and arb_gt hold only if the whole ball lies beyond the bound. A ball that overlaps the
  // bound, or the branch point itself such as 1 for asin, is therefore not reported.
  bool out = arb_lt(acb_realref(z), bound);
  arb_set_d(bound, above);
  out = out || arb_gt(acb_realref(z), bound);
  arb_clear(bound);
  return out;
}

// Whether the argument of op lies on op's branch cut.
bool onCut(Op op, const acb_t u) {
  // Stands for "no upper limit" in practice: for acosh the range is everything below 1, so 0.5 is
  // on the cut and 3 is not.
  constexpr double kNone = 1e300;
  switch (op) {
    case Op::Sqrt: case Op::Log: case Op::LogBase: case Op::Pow: case Op::Ei: case Op::Ci: case Op::LogGamma:
      return onNegativeAxis(u);
    case Op::Asin: case Op::Acos: case Op::Atanh: return realOutside(u, -1, 1);
    case Op::Acosh: return realOutside(u, 1, kNone);
    case Op::LambertW: return realOutside(u, -0.36788, kNone);
    default: return false;
  }
}

}  // namespace

// Splits each long double into the nearest double and the remainder, because arb_set_d takes
// doubles. With a 64-bit mantissa, 1 + 2**-60 becomes hi = 1 and lo = 2**-60, and the sum at
// ARF_PREC_EXACT is not rounded.
void setExactly(acb_t out, const Complex& z) {
  auto part = [](arb_t r, long double v) {
    const double hi = double(v);
    const double lo = double(v - (long double)hi);
    arb_set_d(r, hi);
    if (lo == 0) return;  // a double, as sample points are
    arb_t l;
    arb_init(l);
    arb_set_d(l, lo);
    arb_add(r, r, l, ARF_PREC_EXACT);
    arb_clear(l);
  };
  part(acb_realref(out), z.real());
  part(acb_imagref(out), z.imag());
}

// The reverse of setExactly: the nearest double to the midpoint plus the remainder, also as a
// double, which keeps more bits than one conversion would. The radius is dropped, so the result
// carries no error bound.
Complex midpointOf(const acb_t z) {
  auto part = [](const arb_t r) {
    const arf_struct* m = arb_midref(r);
    const double hi = arf_get_d(m, ARF_RND_NEAR);
    arf_t rest;
    arf_init(rest);
    arf_set_d(rest, hi);
    arf_sub(rest, m, rest, 64, ARF_RND_NEAR);
    const double lo = arf_get_d(rest, ARF_RND_NEAR);
    arf_clear(rest);
    return (long double)hi + (long double)lo;
  };
  return {part(acb_realref(z)), part(acb_imagref(z))};
}

// The lengths of values and derivatives are read from code.size(), so code must not grow or shrink
// once they are allocated. scratch records that t1, t2 and t3 were initialised, which does not
// happen for a tape that failed to compile.
Tape::~Tape() {
  if (arguments) _acb_vec_clear(arguments, argumentCount);
  if (constants) _acb_vec_clear(constants, constantCount);
  if (values) _acb_vec_clear(values, long(code.size()));
  if (derivatives) _acb_vec_clear(derivatives, long(code.size()));
  if (scratch) {
    acb_clear(t1);
    acb_clear(t2);
    acb_clear(t3);
  }
}

CompiledExpression::CompiledExpression(const giac::gen& g, const std::vector<giac::gen>& variables)
    : tape_(std::make_unique<Tape>()) {
  Compiler c{*tape_, variables, {}, {}};
  // The returned index isn't needed: the root's instruction is emitted last, so after a successful
  // run the value and derivative of the whole expression are in the last slots.
  c.node(g);
  Tape& t = *tape_;
  t.evaluable = c.ok && !t.code.empty();
  if (!t.evaluable) {
    t.code.clear();
    return;
  }
  t.constantCount = long(c.constantGens.size());
  t.constants = _acb_vec_init(t.constantCount);
  for (long k = 0; k < t.constantCount; ++k) setNumber(t.constants + k, c.constantGens[std::size_t(k)]);
  // For a table instruction b is the number of operands. One buffer of the largest count serves
  // them all, since runTable refills it for each instruction.
  for (const auto& in : t.code)
    if (in.op == Op::Table) t.argumentCount = std::max(t.argumentCount, long(in.b));
  if (t.argumentCount > 0) t.arguments = _acb_vec_init(t.argumentCount);
  // One slot for each instruction, allocated once and overwritten by every run. Results have to be
  // read before the next run, and one tape can't be run from two threads at the same time.
  t.values = _acb_vec_init(long(t.code.size()));
  t.derivatives = _acb_vec_init(long(t.code.size()));
  acb_init(t.t1);
  acb_init(t.t2);
  acb_init(t.t3);
  t.scratch = true;
}

CompiledExpression::~CompiledExpression() = default;
CompiledExpression::CompiledExpression(CompiledExpression&&) noexcept = default;
CompiledExpression& CompiledExpression::operator=(CompiledExpression&&) noexcept = default;
// Dereferences tape_, which is empty after a move. A moved-from object may only be assigned to or
// destroyed.
bool CompiledExpression::evaluable() const { return tape_->evaluable; }
// Meaningful only if the expression is evaluable: a failed compilation may have stopped before it
// reached the part that clears the flag.
bool CompiledExpression::analytic() const { return tape_->analytic; }

// Here a is the start of a run in operands, b its length and n the entry in tables. The operand
// values are first copied side by side, because the table's functions take one contiguous array.
bool Tape::runTable(const Instruction& in, acb_ptr v, acb_ptr d, long prec, bool wantDerivative) {
  const BallFunction& f = *tables[std::size_t(in.n)];
  for (long i = 0; i < in.b; ++i) acb_set(arguments + i, values + operands[std::size_t(in.a + i)]);
  if (!f.value(v, arguments, prec)) return false;
  if (wantDerivative) {
    // The chain rule over every operand that moves.
    acb_zero(d);
    for (long i = 0; i < in.b; ++i) {
      acb_srcptr di = derivatives + operands[std::size_t(in.a + i)];
      // An operand that doesn't move contributes nothing, so its partial is not asked for. A
      // function whose partial fails in one operand can still be differentiated while that operand
      // is constant.
      if (acb_is_zero(di)) continue;
      if (!f.partial(t1, arguments, int(i), prec)) return false;
      acb_addmul(d, t1, di, prec);
    }
  }
  return acb_is_finite(v) && (!wantDerivative || acb_is_finite(d));
}

// Evaluates the code in order and returns false as soon as a step has no finite or decided ball.
// With wantDerivative unset, the derivative slots may hold leftovers and must not be read. metCut
// reports whether an argument seen so far lay on a cut, and stays meaningful only until the next
// run.
bool Tape::run(const std::vector<Complex>& point, long prec, bool wantDerivative, Complex direction) {
  metCut = false;
  if (!evaluable) return false;
  for (std::size_t k = 0; k < code.size(); ++k) {
    const Instruction& in = code[k];
    acb_ptr v = values + k;
    acb_ptr d = derivatives + k;
    // Handled before u and w are set up, because a and b of a table instruction are not
    // instruction indices. Such instructions don't pass through onCut either.
    if (in.op == Op::Table) {
      if (!runTable(in, v, d, prec, wantDerivative)) return false;
      continue;
    }
    acb_srcptr u = in.a >= 0 ? values + in.a : nullptr;
    acb_srcptr du = in.a >= 0 ? derivatives + in.a : nullptr;
    acb_srcptr w = in.b >= 0 ? values + in.b : nullptr;
    acb_srcptr dw = in.b >= 0 ? derivatives + in.b : nullptr;
    // Only recorded: the evaluation goes on with the value Arb gives on the cut.
    if (u && onCut(in.op, u)) metCut = true;
    // f'(u) goes to t1 for the functions of one argument; the chain rule
    // below multiplies it by u'.
    bool chainRule = true;
    switch (in.op) {
      case Op::Constant:
        acb_set(v, constants + in.n);
        acb_zero(d);
        chainRule = false;
        break;
      case Op::Variable:
        if (std::size_t(in.n) >= point.size()) return false;
        setExactly(v, point[std::size_t(in.n)]);
        // Only variable 0 moves, along direction; the others are held fixed. The derivative is
        // therefore that of g(x + t*direction) for the first variable x, at t = 0.
        if (in.n == 0) setExactly(d, direction);
        else acb_zero(d);
        chainRule = false;
        break;
      case Op::Pi:
        acb_const_pi(v, prec);
        acb_zero(d);
        chainRule = false;
        break;
      case Op::EulerGamma:
        arb_const_euler(acb_realref(v), prec);
        arb_zero(acb_imagref(v));
        acb_zero(d);
        chainRule = false;
        break;
      case Op::Add:
        acb_add(v, u, w, prec);
        if (wantDerivative) acb_add(d, du, dw, prec);
        chainRule = false;
        break;
      case Op::Mul:
        // The product rule: for x*5 at x = 3 with direction 1, t1 = 1*5 + 3*0 = 5 and v = 15.
        if (wantDerivative) {
          acb_mul(t1, du, w, prec);
          acb_addmul(t1, u, dw, prec);
          acb_swap(d, t1);
        }
        acb_mul(v, u, w, prec);
        chainRule = false;
        break;
      case Op::Neg:
        acb_neg(v, u);
        acb_neg(d, du);
        chainRule = false;
        break;
      case Op::Inv:
        acb_inv(v, u, prec);
        if (wantDerivative) {
          acb_mul(t1, v, v, prec);
          acb_neg(t1, t1);
        }
        break;
      case Op::PowInt:
        acb_pow_si(v, u, in.n, prec);
        if (wantDerivative) {
          acb_pow_si(t1, u, in.n - 1, prec);
          acb_mul_si(t1, t1, in.n, prec);
        }
        break;
      case Op::Pow:
        acb_pow(v, u, w, prec);
        if (wantDerivative) {
          // (u**w)' = u**w * (w' log u + w u'/u)
          acb_div(t2, du, u, prec);
          acb_mul(t2, t2, w, prec);
          // For a constant exponent the logarithm term is skipped. x**(3/2) at 4 gives v = 8, t2 =
          // 1/4*3/2 = 0.375 and d = 3.
          if (!acb_is_zero(dw)) {
            acb_log(t3, u, prec);
            acb_addmul(t2, t3, dw, prec);
          }
          acb_mul(d, v, t2, prec);
        }
        chainRule = false;
        break;
      case Op::Sqrt:
        acb_sqrt(v, u, prec);
        if (wantDerivative) {
          acb_mul_2exp_si(t1, v, 1);
          acb_inv(t1, t1, prec);
        }
        break;
      case Op::Exp:
        acb_exp(v, u, prec);
        acb_set(t1, v);
        break;
      case Op::Log:
        acb_log(v, u, prec);
        if (wantDerivative) acb_inv(t1, u, prec);
        break;
      case Op::LogBase:  // log(u)/log(w) for a constant base
        if (!acb_is_zero(dw)) return false;
        acb_log(t2, w, prec);
        acb_log(v, u, prec);
        acb_div(v, v, t2, prec);
        acb_mul(t1, u, t2, prec);
        acb_inv(t1, t1, prec);
        break;
      case Op::Sin:
        if (wantDerivative) acb_sin_cos(v, t1, u, prec);
        else acb_sin(v, u, prec);
        break;
      case Op::Cos:
        if (wantDerivative) {
          acb_sin_cos(t1, v, u, prec);
          acb_neg(t1, t1);
        } else {
          acb_cos(v, u, prec);
        }
        break;
      case Op::Tan:  // 1 + tan**2
        acb_tan(v, u, prec);
        if (wantDerivative) {
          acb_mul(t1, v, v, prec);
          acb_add_ui(t1, t1, 1, prec);
        }
        break;
      case Op::Cot:  // -(1 + cot**2)
        acb_cot(v, u, prec);
        acb_mul(t1, v, v, prec);
        acb_add_ui(t1, t1, 1, prec);
        acb_neg(t1, t1);
        break;
      case Op::Sec:  // sec*tan
        // t2 is the sine and t3 the cosine, so t1 = sin/cos**2 = sec*tan is formed without a
        // separate tangent.
        acb_sin_cos(t2, t3, u, prec);
        acb_inv(v, t3, prec);
        acb_mul(t1, v, v, prec);
        acb_mul(t1, t1, t2, prec);
        break;
      case Op::Csc:  // -csc*cot
        acb_sin_cos(t2, t3, u, prec);
        acb_inv(v, t2, prec);
        acb_mul(t1, v, v, prec);
        acb_mul(t1, t1, t3, prec);
        acb_neg(t1, t1);
        break;
      case Op::Asin:
      case Op::Acos:  // ±1/sqrt(1 - u**2), the root of the value's own form
        if (wantDerivative) {
          acb_mul(t1, u, u, prec);
          acb_sub_ui(t1, t1, 1, prec);
          acb_neg(t1, t1);
          acb_rsqrt(t1, t1, prec);
        }
        if (in.op == Op::Asin) {
          acb_asin(v, u, prec);
        } else {
          acb_acos(v, u, prec);
          acb_neg(t1, t1);
        }
        break;
      case Op::Atan:
      case Op::Acot:  // ±1/(1 + u**2)
        if (wantDerivative) {
          acb_mul(t1, u, u, prec);
          acb_add_ui(t1, t1, 1, prec);
          acb_inv(t1, t1, prec);
        }
        if (in.op == Op::Atan) {
          acb_atan(v, u, prec);
        } else {
          // acot(u) = atan(1/u), pi/2 at 0
          if (acb_is_zero(u)) {
            // 1/u has no finite value at zero, so this point needs its own branch. It is taken
            // only for an exactly zero ball; one that merely contains zero ends in a value that is
            // not finite, and the run fails.
            acb_const_pi(v, prec);
            acb_mul_2exp_si(v, v, -1);
          } else {
            acb_inv(t2, u, prec);
            acb_atan(v, t2, prec);
          }
          acb_neg(t1, t1);
        }
        break;
      case Op::Sinh:
        if (wantDerivative) acb_sinh_cosh(v, t1, u, prec);
        else acb_sinh(v, u, prec);
        break;
      case Op::Cosh:
        if (wantDerivative) acb_sinh_cosh(t1, v, u, prec);
        else acb_cosh(v, u, prec);
        break;
      case Op::Tanh:  // 1 - tanh**2
        acb_tanh(v, u, prec);
        acb_mul(t1, v, v, prec);
        acb_sub_ui(t1, t1, 1, prec);
        acb_neg(t1, t1);
        break;
      case Op::Asinh:  // 1/sqrt(1 + u**2)
        acb_asinh(v, u, prec);
        acb_mul(t1, u, u, prec);
        acb_add_ui(t1, t1, 1, prec);
        acb_rsqrt(t1, t1, prec);
        break;
      case Op::Acosh:  // 1/(sqrt(u - 1)*sqrt(u + 1)), as in log(u + sqrt(u + 1)*sqrt(u - 1))
        acb_acosh(v, u, prec);
        // The two roots can't be merged into sqrt(u**2 - 1). At u = -2 their product is
        // i*sqrt(3)*i = -sqrt(3), while the merged root would be +sqrt(3) and flip the sign of the
        // derivative.
        acb_sub_ui(t2, u, 1, prec);
        acb_sqrt(t2, t2, prec);
        acb_add_ui(t3, u, 1, prec);
        acb_sqrt(t3, t3, prec);
        acb_mul(t1, t2, t3, prec);
        acb_inv(t1, t1, prec);
        break;
      case Op::Atanh:  // log((1 + u)/(1 - u))/2, as the notation reads it; 1/(1 - u**2)
        // At u = 2 the quotient is 3/(-1) = -3, its logarithm log(3) + pi*i, and half of that has
        // imaginary part pi/2. This agrees with atanhAsRead in special_values.cpp, and the two
        // should be changed together.
        acb_sub_ui(t2, u, 1, prec);
        acb_neg(t2, t2);
        acb_add_ui(v, u, 1, prec);
        acb_div(v, v, t2, prec);
        acb_log(v, v, prec);
        acb_mul_2exp_si(v, v, -1);
        acb_mul(t1, u, u, prec);
        acb_sub_ui(t1, t1, 1, prec);
        acb_neg(t1, t1);
        acb_inv(t1, t1, prec);
        break;
      // The real-only functions, with their derivative along the direction
      // (x moving as x + t*direction for real t): Re(conj(u)*u')/|u| for
      // Abs, and so on.
      case Op::Abs:
        acb_abs(acb_realref(v), u, prec);
        arb_zero(acb_imagref(v));
        if (wantDerivative) {
          acb_conj(t2, u);
          acb_mul(t2, t2, du, prec);
          // For u = -3 and u' = 1 this is -3/3 = -1. A ball that contains zero makes the quotient
          // not finite, so the derivative is refused there while the value alone is still given.
          arb_div(acb_realref(d), acb_realref(t2), acb_realref(v), prec);
          arb_zero(acb_imagref(d));
        }
        chainRule = false;
        break;
      case Op::Sign:  // u/|u|: u'/|u| - u*Re(conj(u)*u')/|u|**3
        acb_abs(acb_realref(t3), u, prec);
        arb_zero(acb_imagref(t3));
        acb_div(v, u, t3, prec);
        if (wantDerivative) {
          acb_conj(t2, u);
          acb_mul(t2, t2, du, prec);
          arb_zero(acb_imagref(t2));
          acb_mul(t2, t2, v, prec);
          acb_div(t2, t2, t3, prec);
          acb_div(t2, t2, t3, prec);
          acb_div(d, du, t3, prec);
          acb_sub(d, d, t2, prec);
        }
        chainRule = false;
        break;
      case Op::Re:
        acb_set_arb(v, acb_realref(u));
        acb_set_arb(d, acb_realref(du));
        chainRule = false;
        break;
      case Op::Im:
        acb_set_arb(v, acb_imagref(u));
        acb_set_arb(d, acb_imagref(du));
        chainRule = false;
        break;
      case Op::Conj:
        acb_conj(v, u);
        acb_conj(d, du);
        chainRule = false;
        break;
      case Op::Arg:  // Im(log u): Im(u'/u)
        acb_arg(acb_realref(v), u, prec);
        arb_zero(acb_imagref(v));
        if (wantDerivative) {
          acb_div(t2, du, u, prec);
          acb_set_arb(d, acb_imagref(t2));
        }
        chainRule = false;
        break;
      case Op::Floor:
      case Op::Ceil:
        // Only where the floor is decided: a real ball between two integers.
        if (!acb_is_real(u)) return false;
        if (in.op == Op::Floor) arb_floor(acb_realref(v), acb_realref(u), prec);
        else arb_ceil(acb_realref(v), acb_realref(u), prec);
        arb_zero(acb_imagref(v));
        // arb_floor and arb_ceil return an exact ball only if the integer is certain. 2.4 ± 0.1
        // has floor 2, but 2.9 ± 0.2 could give 2 or 3, and the run fails instead of guessing.
        if (!arb_is_exact(acb_realref(v))) return false;
        acb_zero(d);
        chainRule = false;
        break;
      case Op::Min:
      case Op::Max: {
        if (!acb_is_real(u) || !acb_is_real(w)) return false;
        const bool less = arb_lt(acb_realref(u), acb_realref(w));
        // Neither ball is certainly smaller, because they overlap or are equal, so there is no
        // decision on which operand's value and derivative to pass on.
        if (!less && !arb_gt(acb_realref(u), acb_realref(w))) return false;
        // True if u is the one to take. For max(2, 5), less is true and the operation isn't Min,
        // so first is false and w = 5 is chosen.
        const bool first = (in.op == Op::Min) == less;
        acb_set(v, first ? u : w);
        acb_set(d, first ? du : dw);
        chainRule = false;
        break;
      }
      case Op::Erf:
      case Op::Erfc:  // ±2/sqrt(pi)*exp(-u**2)
        if (in.op == Op::Erf) acb_hypgeom_erf(v, u, prec);
        else acb_hypgeom_erfc(v, u, prec);
        if (wantDerivative) {
          acb_mul(t1, u, u, prec);
          acb_neg(t1, t1);
          acb_exp(t1, t1, prec);
          arb_const_sqrt_pi(acb_realref(t2), prec);
          arb_zero(acb_imagref(t2));
          acb_div(t1, t1, t2, prec);
          acb_mul_2exp_si(t1, t1, 1);
          if (in.op == Op::Erfc) acb_neg(t1, t1);
        }
        break;
      case Op::Ei:  // exp(u)/u
        acb_hypgeom_ei(v, u, prec);
        acb_exp(t1, u, prec);
        acb_div(t1, t1, u, prec);
        break;
      case Op::Si:  // sin(u)/u
        acb_hypgeom_si(v, u, prec);
        acb_sin(t1, u, prec);
        acb_div(t1, t1, u, prec);
        break;
      case Op::Ci:  // cos(u)/u
        acb_hypgeom_ci(v, u, prec);
        acb_cos(t1, u, prec);
        acb_div(t1, t1, u, prec);
        break;
      case Op::Gamma:
      case Op::Factorial:  // gamma(u)*digamma(u), one further for factorial
        // Factorial is evaluated as gamma(u + 1), so 3 gives gamma(4) = 6. With the shift made in
        // t3, value and derivative share the code below.
        if (in.op == Op::Factorial) acb_add_ui(t3, u, 1, prec);
        else acb_set(t3, u);
        acb_gamma(v, t3, prec);
        if (wantDerivative) {
          acb_digamma(t1, t3, prec);
          acb_mul(t1, t1, v, prec);
        }
        break;
      case Op::LogGamma:
        acb_lgamma(v, u, prec);
        if (wantDerivative) acb_digamma(t1, u, prec);
        break;
      case Op::Polygamma:  // the next order
        acb_set_si(t2, in.n);
        acb_polygamma(v, t2, u, prec);
        if (wantDerivative) {
          acb_set_si(t2, in.n + 1);
          acb_polygamma(t1, t2, u, prec);
        }
        break;
      case Op::Zeta: {
        acb_struct jet[2];
        acb_init(jet);
        acb_init(jet + 1);
        // Asks for two Taylor coefficients at u: zeta(u) and zeta'(u), the latter over 1! and so
        // needing no rescaling. They are swapped out of the local array before it is cleared.
        acb_dirichlet_zeta_jet(jet, u, 0, 2, prec);
        acb_swap(v, jet);
        acb_swap(t1, jet + 1);
        acb_clear(jet);
        acb_clear(jet + 1);
        break;
      }
      case Op::LambertW: {  // 1/(exp(W)*(1 + W))
        fmpz_t k;
        fmpz_init_set_si(k, in.n);
        acb_lambertw(v, u, k, 0, prec);
        fmpz_clear(k);
        // W/(u*(1 + W)) would be the same derivative but 0/0 at u = 0. This form gives 1/(1*(1 +
        // 0)) = 1 there on branch 0.
        acb_exp(t1, v, prec);
        acb_add_ui(t2, v, 1, prec);
        acb_mul(t1, t1, t2, prec);
        acb_inv(t1, t1, prec);
        break;
      }
      case Op::Binomial:  // gamma(n + 1)/(gamma(k + 1)*gamma(n - k + 1)), of constants only
        if (wantDerivative && !(acb_is_zero(du) && acb_is_zero(dw))) return false;
        // Builds the reciprocal of the binomial in t2 and inverts it at the end. For n = 5 and k =
        // 2, t2 = 2*6/120 = 0.1 and v encloses 10.
        acb_add_ui(t1, u, 1, prec);
        acb_rgamma(t2, t1, prec);
        acb_add_ui(t1, w, 1, prec);
        acb_gamma(t3, t1, prec);
        acb_mul(t2, t2, t3, prec);
        acb_sub(t1, u, w, prec);
        acb_add_ui(t1, t1, 1, prec);
        acb_gamma(t3, t1, prec);
        acb_mul(t2, t2, t3, prec);
        acb_inv(v, t2, prec);
        acb_zero(d);
        chainRule = false;
        break;
    }
    // The common end of the one-argument cases, which leave f'(u) in t1. Cases that write d
    // themselves have to clear chainRule, or this line would overwrite d with whatever t1 holds.
    if (chainRule && wantDerivative) acb_mul(d, t1, du, prec);
    // Checked after each instruction, so a pole or an indeterminate ball stops the run where it
    // arises and later instructions work on finite operands.
    if (!acb_is_finite(v) || (wantDerivative && !acb_is_finite(d))) return false;
  }
  return true;
}

// Drops pi and Euler's constant, which Compiler::node turns into instructions of their own, and
// infinities and undef, which have no value at a point. What remains are the identifiers that need
// one.
std::vector<giac::gen> freeIdentifiers(const giac::gen& g) {
  std::vector<giac::gen> out;
  for (const auto& v : giac::lidnt(g)) {
    if (v == giac::cst_pi || v == giac::cst_euler_gamma || giac::is_inf(v) || giac::is_undef(v)) continue;
    if (v.type == giac::_IDNT) out.push_back(v);
  }
  return out;
}

}  // namespace morvanta::engine::detail
