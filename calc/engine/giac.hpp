// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Private to the engine adapter: included by the calc/engine/ files only.
// Giac's headers are heavy and define macros, so nothing else sees them.

#include <giac/config.h>
#include <giac/giac.h>
#include <giac/static_extern.h>

#include <chrono>
#include <cstdint>
#include <cmath>
#include <complex>
#include <ctime>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <optional>
#include <string>
#include <vector>

#include "calc/engine/engine.hpp"
#include "calc/engine/tree.hpp"
#include "calc/engine/judge/judge.hpp"
#include "calc/report/failure.hpp"

namespace morvanta::engine::detail {

// The one engine context of the process, set up on first use: one thread,
// 20 decimal digits for numerical values, messages sent nowhere.
giac::context* ctx();

Expr wrap(const giac::gen& g);

// The engine's settings in its context (complex mode, logarithms of
// absolute values, atan(tan(x)) without floor, algebraic extensions kept,
// and thirty more), by value. The engine's operations change some of them
// for their own steps and do not always set them back: after integrating
// x**3/(a + b*(c + d*x)**4) it stays in complex mode, and 1/x integrates to
// log(x). The counters and the random state are kept too, but restore()
// puts them back only where asked: within a calculation the engine goes on
// counting.
class EngineSettings {
 public:
  EngineSettings();
  void restore(bool withCounters) const;

 private:
  struct Values;
  std::shared_ptr<const Values> values_;
};

// The engine's table of names that have a value or an assumption (its
// context's own) and its settings, as they were when the snapshot was
// taken. The engine gives its own temporary symbols values and assumptions
// while it works and removes them at the end; an operation stopped part-way
// (interrupted, out of its budget, failed) leaves them behind, keyed by
// names that are freed with their symbols. The next lookup of any name then
// reads freed memory (a crash, now and then), and an assumption left on a
// user's symbol changes later answers. restore() puts the table and the
// settings back as they were; the snapshot does so itself when it ends, so
// that every engine operation taken inside one leaves both as it found them,
// whether it succeeded or not.
class NameTableSnapshot {
 public:
  NameTableSnapshot();
  ~NameTableSnapshot();
  NameTableSnapshot(const NameTableSnapshot&) = delete;
  NameTableSnapshot& operator=(const NameTableSnapshot&) = delete;
  void restore() const;

 private:
  std::vector<std::pair<const char*, giac::gen>> entries_;
  EngineSettings settings_;
};

// The engine as it was before the first calculation (its name table,
// settings, counters, algebraic extensions, its tables of the forms and
// values of roots): taken where the first
// calculation starts and put back where every later one starts, so that no
// calculation depends on the ones before it.
void restoreStartingState();
// Frees the calling thread's big integer that the engine's conversion of a
// float to an integer leaves behind (runtime/real_to_integer.cpp).
void releaseConvertedInteger();

inline const giac::gen& G(const Expr& e) { return e.gen(); }

// Marks an engine operation on the calling thread while it lives: when
// stopEngineCalls(true) has been called (Ctrl+C, the memory bound), a thread
// inside one that does not answer the engine's interrupt flag is stopped by
// force (see WorkLimit below).
class EngineCall {
 public:
  EngineCall();
  ~EngineCall();
  EngineCall(const EngineCall&) = delete;
  EngineCall& operator=(const EngineCall&) = delete;
};
void stopEngineCalls(bool on);

// Runs an engine operation: engine exceptions become EngineError, an
// interrupt becomes Interrupted, an error value returned by the engine
// becomes EngineError.
template <class F>
giac::gen guarded(F&& f);
void rethrowAsFailure(const std::exception& e);
void checkResult(const giac::gen& g);
// After catching an engine exception: throws Interrupted if the user asked.
void rethrowIfInterrupted();
// The failure for an interrupted engine operation: Interrupted, or the limit
// failure when the memory bound stopped it.
[[noreturn]] void throwInterruption();

// The memory bound of a calculation (runtime/memory.cpp): watched from the
// start of the outermost InterruptScope to its end; whether it was passed
// holds until the next start.
void startMemoryWatch();
void stopMemoryWatch();
bool memoryLimitReached();
std::string memoryLimitMessage();
// Estimates made on the tree before multiplying out (runtime/size.cpp): the
// number of terms of g expanded, and its degree in x. Both are upper bounds
// of a kind, large for the inputs that would make the engine's polynomial
// arithmetic run without looking at the interrupt flag.
double expandedTermEstimate(const giac::gen& g);
double expandedDegreeEstimate(const giac::gen& g, const giac::gen& x);

// Called by the memory watch: interrupts the engine as Ctrl+C does.
void interruptForMemoryLimit();

template <class F>
giac::gen guarded(F&& f) {
  giac::gen r;
  const NameTableSnapshot names;
  try {
    const EngineCall call;
    r = f();
  } catch (const Failure&) {
    names.restore();
    throw;
  } catch (const std::exception& e) {
    names.restore();
    rethrowAsFailure(e);
  }
  checkResult(r);
  return r;
}

// Several engine values as one sequence: the engine's form of the arguments
// of a function of several variables.
template <class Values>
giac::gen sequenceOf(const Values& values) {
  giac::vecteur v;
  for (const auto& x : values) v.push_back(x);
  return giac::gen(v, giac::_SEQ__VECT);
}
inline giac::gen seq(std::initializer_list<giac::gen> v) { return sequenceOf(v); }
inline giac::gen seq(const std::vector<giac::gen>& v) { return sequenceOf(v); }

// Floats the user typed as exact numbers (engine/exact_numbers.cpp): the
// reader reads 0.5 and 5/2 as floats, which the engine treats as
// approximations. Every calculation passes its input through exactNumbers.
// A float that is a fraction with a small denominator to within its own
// precision, as that fraction.
std::optional<giac::gen> smallFraction(double d);
// g, evaluated, with every float that is a short decimal (at most 8
// significant digits) or a fraction with a denominator up to 1000 as that
// exact number; g itself when it holds no float.
giac::gen exactNumbers(const giac::gen& g);
// The same without evaluating: the rest of g stays as it was typed.
giac::gen exactNumbersAsTyped(const giac::gen& g);

// The user's name of an engine identifier created by symbol(), if it is one.
std::optional<std::string> userName(const giac::gen& idnt);

// The notation's name of an engine function, if the table has one.
std::optional<std::string> notationName(const giac::unary_function_ptr& f);

giac::gen evaluate(const giac::gen& g);

// The numerical value of a constant expression, arguments first, with the
// special functions evaluated by specialNumericValue.
giac::gen numericValue(const giac::gen& g);

// erf, erfc, Ei, Si, Ci, gamma, factorial and zeta: the engine's own
// evaluation of them is unsafe or wrong for some numbers (judge/special_values.cpp).
bool isSpecialFunction(const giac::unary_function_ptr& op);
// op applied to arg as the notation's function: symbolic and exact real
// arguments as the engine does, numbers through specialNumericValue.
giac::gen applySpecialFunction(const giac::unary_function_ptr& op, const giac::gen& arg);
// Whether the engine's own numerical evaluation of op may hang, crash or be
// wrong, so that a whole expression holding it is evaluated argument first.
bool evaluatesUnsafely(const giac::unary_function_ptr& op);
// Arithmetic between a float and an expression makes the engine evaluate
// the expression's functions of constants numerically in its own way (erf of
// -345678945555 never returns): before such arithmetic, the unsafe ones among
// them are given their values from specialNumericValue.
void protectFromFloatEvaluation(giac::gen& a, giac::gen& b);
// A float NaN as the engine's undefined value, a float infinity as its
// infinity: the engine's rules for NaN floats drop them (NaN*x gave x).
giac::gen floatNaNAsUndefined(const giac::gen& g);
// op of a float or complex float; NotSupported where no reliable value is known.
giac::gen specialNumericValue(const giac::unary_function_ptr& op, const giac::gen& numericArg);

// --- the engine's clock (runtime/clock.cpp) -----------------------------------

// From now on the engine library's clock() counts work. Called once, when
// the engine is set up.
void setUpEngineClock();
// Whether a return address lies in the engine's library.
bool fromEngine(const void* returnAddress);

// --- work (runtime/work.cpp) --------------------------------------------------

// The work the calling thread has done so far: the number of memory blocks it
// has allocated. The same for the same calculation on a busy machine as on an
// idle one, unlike any clock.
std::uint64_t workDone();
// Units of work in one millisecond of an engine calculation on a typical
// machine: budgets are written in milliseconds and counted in work.
inline constexpr std::uint64_t kWorkPerMs = 2500;
// A budget also ends when the thread's processor time reaches this many
// times its milliseconds. The work decides nearly always; the processor time
// only ends steps that compute long without allocating (divisions of huge
// integers), whose outcome alone can then depend on the machine's load.
inline constexpr int kProcessorTimeGuard = 4;

// A stop the engine has not answered after this much more work is forced
// on it: the calling thread's next allocation throws EngineStopped (and
// again after as much more work, until the stopped scope is left). The engine
// answers its interrupt flag within a few thousand allocations where it looks
// at it at all.
inline constexpr std::uint64_t kUnansweredStop = 100000;
struct EngineStopped : std::bad_alloc {
  const char* what() const noexcept override { return "the engine did not stop when asked"; }
};

// While it lives, the engine's interrupt flag is raised once the calling
// thread has done `units` more work (or an enclosing limit is reached first,
// or stopThisThread is called), and the stop is forced if the engine does not
// answer it.
class WorkLimit {
 public:
  explicit WorkLimit(std::uint64_t units);
  ~WorkLimit();
  WorkLimit(const WorkLimit&) = delete;
  WorkLimit& operator=(const WorkLimit&) = delete;
  bool reached() const;

 private:
  std::uint64_t outer_;
  bool outerReached_;
  std::uint64_t outerForceAt_;
};
// Ends the calling thread's innermost WorkLimit as if its work were done.
// Safe in a signal handler that runs on that thread.
void stopThisThread();


// Runs an engine operation within a budget of work worth the given
// milliseconds (see withinWork), with a wall-clock guard several times
// longer that only ends what a machine far too busy could not finish.
// Returns nothing when the budget ran out or the engine failed; a user's
// Ctrl+C still throws Interrupted.
std::optional<giac::gen> withinBudget(int milliseconds, const std::function<giac::gen()>& f);
// The same, but the engine's failures still throw: nothing only when the
// budget ran out. Counted in work as well, with the same guards.
std::optional<giac::gen> untilBudget(int milliseconds, const std::function<giac::gen()>& f);

// --- the engine's real-variable conventions (engine/complex_forms.cpp) ------

// Whether g holds Abs, sign, re, im, conjugate, arg, floor, ceiling, Min or Max.
bool hasRealOnlyForms(const giac::gen& g);
// Whether the answer holds such functions while the question does not.
bool bringsInRealOnlyForms(const giac::gen& answer, const giac::gen& question);
// Forms of an answer without them, to be checked against the question by
// the caller: Abs(u) as u, then as sqrt(u**2) (kept unevaluated).
std::vector<giac::gen> withoutRealOnlyForms(const giac::gen& answer);
// Whether the engine's evaluated form of a typed value may stand for it:
// it brings in no real-only function and agrees with it by our own values
// at a positive and at complex points (where both have a value).
bool rewritesFaithfully(const giac::gen& evaluated, const giac::gen& typed);
// Whether a and b differ by our own values at some point (a positive one,
// complex ones up to modulus 6) where both have a value.
bool contradicts(const giac::gen& a, const giac::gen& b);
// Whether the engine's evaluation of g may rewrite it by real-only rules:
// g holds roots, non-integer powers, logarithms or inverse functions.
bool mayRewriteUnfaithfully(const giac::gen& g);
// The engine's functions that it rewrites into others on sight (atanh(x) into
// logarithms, sech(x) into 1/cosh(x)), which of a symbolic argument stay as
// typed; and whether an evaluation rewrote some of those that typed holds.
bool isKeptAsTyped(const giac::unary_function_ptr& op);
bool dropsTypedFunctions(const giac::gen& evaluated, const giac::gen& typed);

// Runs an engine operation until it has done the work of the given
// milliseconds (kWorkPerMs units each), so that whether it finishes does not
// depend on what else the machine is running. Two guards end what the work
// would not: kProcessorTimeGuard times the milliseconds of the thread's
// processor time, for a step that computes long without allocating, and the
// wall-clock `guard`. Nothing when any ran out or the engine failed; Ctrl+C
// still throws Interrupted.
std::optional<giac::gen> withinWork(int milliseconds, std::chrono::steady_clock::time_point guard,
                                    const std::function<giac::gen()>& f);
// The processor time of a thread's clock, and of the calling thread.
std::chrono::nanoseconds processorTime(clockid_t clock);
std::chrono::nanoseconds threadProcessorTime();

// --- values under conditions (calculus/conditions.cpp) ------------------------

// A value and the condition on the parameters under which it holds, in the
// notation with > and and; empty when it holds for all their values.
struct ConditionalValue {
  giac::gen value;
  std::string condition;
};
// A definite integral or sum computed numerically by our own means at the
// given values of the parameters; nothing where it does not settle.
using NumericalValue = std::function<std::optional<Complex>(const PointValues&)>;
NumericalValue numericalIntegral(const giac::gen& f, const giac::gen& x, const giac::gen& a, const giac::gen& b);
// A definite integral without parameters by our own quadrature, to about
// 17 digits; nothing where it does not settle that far.
std::optional<Complex> preciseIntegral(const giac::gen& f, const giac::gen& x, const giac::gen& a, const giac::gen& b);
// A definite integral without parameters by our own quadrature to about nine
// digits, split at a branch point inside a real range: enough to confirm a
// value computed otherwise, not to give one.
std::optional<Complex> confirmingIntegral(const giac::gen& f, const giac::gen& x, const giac::gen& a,
                                          const giac::gen& b);
NumericalValue numericalSum(const giac::gen& term, const giac::gen& k, const giac::gen& a, const giac::gen& b);
// The user symbols of g other than x.
std::vector<giac::gen> parametersOf(const giac::gen& g, const giac::gen& x);
// The definite integral of f from a to b as F(b) - F(a), F found by the
// antiderivative search (calculus/definite_antiderivative.cpp): only where it
// agrees with our own quadrature of f, at sample points of the parameters
// when there are any, with the condition under which it does.
std::optional<ConditionalValue> integralFromAntiderivative(const giac::gen& f, const giac::gen& x, const giac::gen& a,
                                                           const giac::gen& b, const std::vector<giac::gen>& params);

// The time a single function of field text may take in the engine.
inline constexpr int kFunctionBudgetMs = 5000;

}  // namespace morvanta::engine::detail
