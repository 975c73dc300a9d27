// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The judge's compiled form of an expression (judge/tape.cpp): a list of
// instructions, each on the results of earlier ones, evaluated in complex
// balls with a forward-mode derivative. Private to judge/.

#include <acb.h>

#include <vector>

#include "calc/engine/judge/ball_functions.hpp"
#include "calc/engine/judge/judge.hpp"

namespace morvanta::engine::detail {

enum class Op {
  Constant, Variable, Pi, EulerGamma,
  Add, Mul, Neg, Inv, PowInt, Pow, Sqrt, Exp, Log, LogBase,
  Sin, Cos, Tan, Cot, Sec, Csc, Asin, Acos, Atan, Acot,
  Sinh, Cosh, Tanh, Asinh, Acosh, Atanh,
  Abs, Sign, Re, Im, Conj, Arg, Floor, Ceil, Min, Max,
  Erf, Erfc, Ei, Si, Ci, Gamma, Factorial, LogGamma, Polygamma, Zeta, LambertW, Binomial,
  // A function of the table of ball functions (judge/ball_functions.hpp):
  // `a` is where its operands start in Tape::operands, `b` how many, `n`
  // its place in Tape::tables.
  Table,
};

struct Instruction {
  Op op;
  int a = -1, b = -1;  // operands: earlier instructions
  long n = 0;          // an integer exponent, a variable's place, a constant's place, a branch
};

struct Tape {
  Tape() = default;
  ~Tape();
  Tape(const Tape&) = delete;
  Tape& operator=(const Tape&) = delete;

  // Evaluates at the point with `prec` bits; with `derivative`, carries the
  // derivative along `direction` in the first variable. False where some
  // value is not finite.
  bool run(const std::vector<Complex>& point, long prec, bool derivative, Complex direction);
  // One Table instruction: its value into v and, where asked, its derivative into d.
  bool runTable(const Instruction& in, acb_ptr v, acb_ptr d, long prec, bool derivative);
  acb_srcptr value() const { return values + (code.size() - 1); }
  acb_srcptr derivative() const { return derivatives + (code.size() - 1); }

  bool evaluable = false;
  bool analytic = true;
  bool metCut = false;  // in the last run
  std::vector<Instruction> code;
  std::vector<int> operands;                  // of the Table instructions
  std::vector<const BallFunction*> tables;    // their functions
  acb_ptr arguments = nullptr;                // room for the largest Table's operands
  long argumentCount = 0;
  acb_ptr constants = nullptr;
  long constantCount = 0;
  acb_ptr values = nullptr;
  acb_ptr derivatives = nullptr;
  acb_t t1, t2, t3;
  bool scratch = false;
};

// Sets a ball to a long double complex number exactly.
void setExactly(acb_t out, const Complex& z);
// The midpoint of a ball as a long double complex number.
Complex midpointOf(const acb_t z);

}  // namespace morvanta::engine::detail
