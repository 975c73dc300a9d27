// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The adapter to the computer-algebra engine. Everything outside the
// calc/engine/ files works through these functions and never sees the
// engine's own types or its text parser.

#include <optional>
#include <string>
#include <vector>

#include "calc/report/value.hpp"

namespace morvanta::engine {

// --- building values -------------------------------------------------------

// A plain symbol without assumptions. Any name of the notation is allowed;
// names that the engine reserves are kept apart internally.
Expr symbol(const std::string& name);
Expr integer(const mpz_class& i);
// An IEEE double entered exactly (all 53 bits kept).
Expr real(double d);

Expr add(const Expr& a, const Expr& b);
Expr sub(const Expr& a, const Expr& b);
Expr mul(const Expr& a, const Expr& b);
Expr div(const Expr& a, const Expr& b);
Expr pow(const Expr& a, const Expr& b);
Expr neg(const Expr& a);
// A long chain of one level, `first` followed by operands each added or
// subtracted (true: subtracted), or each multiplied or divided (true:
// divided), built as one node and evaluated once: folding it with add or mul
// would evaluate the growing left operand again at every step.
Expr sumChain(const Expr& first, const std::vector<std::pair<bool, Expr>>& rest);
Expr productChain(const Expr& first, const std::vector<std::pair<bool, Expr>>& rest);
Expr equation(const Expr& left, const Expr& right);

// The engine's constants and mathematical functions under the notation's
// names (`pi`, `E`, `I`, `oo`, `zoo`, `nan`; `sin`, `log`, `LambertW`, ...).
// Only names in this one table can be reached from field text.
std::optional<Expr> constant(const std::string& name);
bool isFunction(const std::string& name);
// Calls a function of the table; throws EngineError on unsuitable arguments.
Expr call(const std::string& name, const std::vector<Expr>& args);
// The parameters of hyper((a1, ...), (b1, ...), z): one argument that holds
// several values.
Expr parameterList(const std::vector<Expr>& items);
// Names of the table, for documentation and tests.
std::vector<std::string> functionNames();
std::vector<std::string> constantNames();

// --- printing ----------------------------------------------------------------

// The notation's plain-text form: reading it back gives the same value.
std::string print(const Expr& e);

// --- questions about values --------------------------------------------------

bool isSymbol(const Expr& e);
bool equal(const Expr& a, const Expr& b);  // structural equality after evaluation
// Whether the value is a number (no free symbols), finite or not.
bool isNumber(const Expr& e);
// The user's names of the symbols in the value, each once, in the order of
// the characters of their names.
std::vector<std::string> symbolNames(const Expr& e);
// Whether e is the number zero, exact or floating-point, or a product with
// such a factor (the engine keeps 0.0*u, and prints it as 0.0).
bool isZeroNumber(const Expr& e);

// --- operations --------------------------------------------------------------

// The derivative, the integrals, the sums and the solvers work on the exact
// numbers that the floats of their input stand for, and give their result in
// decimals where the input held a float that the user typed as a decimal
// number (calc/engine/float_policy.hpp).

// Whether the fields a calculation read held a decimal number (0.5, 2e-3).
// The notation also makes floats of quotients and negative powers of
// integers (1/2 and 2**-1 read as 0.5): such a float stands for its exact
// number, and a result from it stays exact.
enum class TypedDecimal { Yes, No };

// Numerical value at 15 significant digits; real and imaginary parts below the
// precision relative to the value's size are dropped.
Expr numeric(const Expr& e);

Expr derivative(const Expr& f, const Expr& x, TypedDecimal typed = TypedDecimal::Yes);
// Whether a and b are the same tree, without evaluating or rewriting either.
bool sameTree(const Expr& a, const Expr& b);
// Whether F is an antiderivative of f in x by the judge's own values at
// every class of points, never by the engine's rules.
bool checksAsAntiderivative(const Expr& F, const Expr& f, const Expr& x);
// The integral of f in x, left unevaluated.
Expr unevaluatedIntegral(const Expr& f, const Expr& x);

// Antiderivative without added constant; unevaluated integral if none found.
Expr integral(const Expr& f, const Expr& x, TypedDecimal typed = TypedDecimal::Yes);
// Definite integral; bounds may be infinite.
Expr integral(const Expr& f, const Expr& x, const Expr& lower, const Expr& upper,
              TypedDecimal typed = TypedDecimal::Yes);
// Sum over the integers lower..upper, both included; upper may be infinite.
Expr sum(const Expr& term, const Expr& k, const Expr& lower, const Expr& upper,
         TypedDecimal typed = TypedDecimal::Yes);

// A value that may hold only under a condition on the parameters: the
// condition in the notation (`re(a) > 0 and b > 0`), empty when it holds for
// every complex value of them.
struct ConditionalResult {
  Expr value;
  std::string condition;
};
// The definite integral and the sum, with the condition under which the
// value holds; the value is checked numerically against the integral or sum
// where parameters occur, and left unevaluated where no form checks.
ConditionalResult definiteIntegral(const Expr& f, const Expr& x, const Expr& lower, const Expr& upper,
                                   TypedDecimal typed = TypedDecimal::Yes);
ConditionalResult seriesSum(const Expr& term, const Expr& k, const Expr& lower, const Expr& upper,
                            TypedDecimal typed = TypedDecimal::Yes);

// A simpler equivalent form, if one is found within a small time budget.
Expr simplify(const Expr& e);

// Whether a solver may fall back on numerical roots where it finds no closed
// form (roots of polynomials are always given, numerically beyond radicals).
enum class Roots { ExactOnly, NumericFallback };

// Solutions of one equation for one unknown: every complex solution found.
std::vector<Expr> solve(const Expr& equation, const Expr& unknown, Roots roots,
                        TypedDecimal typed = TypedDecimal::Yes);

// Solutions of a system. A system linear in the unknowns gives a mapping
// (unique or parametric solution; free unknowns are left out), or an empty
// list when inconsistent. Any other system gives a list of tuples, one value
// per unknown in the given order.
struct SystemSolution {
  bool isMapping = false;
  std::vector<std::pair<Expr, Expr>> mapping;   // unknown -> value
  std::vector<std::vector<Expr>> tuples;        // one value per unknown
};
SystemSolution solveSystem(const std::vector<Expr>& equations, const std::vector<Expr>& unknowns, Roots roots,
                           TypedDecimal typed = TypedDecimal::Yes);

// --- process-wide guards ------------------------------------------------------

// Takes Ctrl+C (SIGINT) on a thread of its own for the rest of the process:
// during a calculation it interrupts the engine, otherwise it ends the
// program as it would by default. Call it first in main(), before any thread
// starts: every thread then inherits the blocked signal, and no library's
// handler (the engine's PARI layer installs its own) ever takes it.
// Without it, InterruptScope installs a handler for its lifetime.
void takeInterruptsOnOwnThread();

// While alive, SIGINT interrupts the running engine operation (which then
// throws Interrupted) instead of ending the program. Scopes nest, also across
// threads: one taken around a whole calculation on the window thread covers
// the calculation's own scope on the engine thread.
class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
};

// Interrupts the running calculation exactly as Ctrl+C does: inside an
// InterruptScope the engine operation that runs, or the next one, throws
// Interrupted. Outside every scope it does nothing. Safe from any thread.
void requestInterrupt();

// Throws the failure of an interruption that was asked for (Ctrl+C or the
// memory bound) and not yet reported: for an engine failure that escaped the
// adapter's guards, which is then reported as the interruption it was.
void throwIfInterrupted();

}  // namespace morvanta::engine
