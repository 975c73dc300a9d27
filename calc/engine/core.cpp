// SPDX-License-Identifier: GPL-3.0-or-later
// Building engine values: context, symbols, numbers, arithmetic, the table of
// functions and constants that field text may name, and the guards around
// every engine call.

#include <mpfr.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <functional>
#include <map>
#include <set>
#include <ostream>
#include <streambuf>

#include "calc/engine/giac.hpp"
#include "calc/report/failure.hpp"

namespace morvanta::engine {
namespace detail {
namespace {

// Engine identifiers of user symbols carry this prefix, so that a user's `pi`,
// `i` or `undef` never meets the engine's constants of the same name.
const std::string kSymbolPrefix = "v_";

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Set by Ctrl+C (or the memory bound) and kept until the calculation ends:
// every later check throws again, so that code which catches an engine
// failure to try another way cannot carry on past an interruption.
std::atomic<bool> interruptRequested{false};

// Ctrl+C during a calculation raises the engine's interrupt flag.
void onInterrupt(int) {
  interruptRequested = true;
  giac::ctrl_c = true;
  stopEngineCalls(true);
}
std::atomic<int> scopeDepth{0};
// Whether SIGINT is blocked in every thread and taken by our own thread.
std::atomic<bool> interruptThread{false};

// Parts of the engine (its PARI layer) put SIGINT back to the default, which
// would end the program on the next Ctrl+C: without the interrupt thread,
// after every engine call while a calculation runs, our handler is put back.
void keepInterruptHandler() {
  if (!interruptThread && scopeDepth > 0) std::signal(SIGINT, onInterrupt);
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
    setUpEngineClock();
    return c;
  }();
  return c;
}

Expr wrap(const giac::gen& g) { return Expr(std::make_shared<const giac::gen>(g)); }

void interruptForMemoryLimit() {
  interruptRequested = true;
  giac::ctrl_c = true;
  stopEngineCalls(true);
}

void throwInterruption() {
  if (memoryLimitReached()) throw CalculationLimit(memoryLimitMessage());
  throw Interrupted();
}

void rethrowAsFailure(const std::exception& e) {
  keepInterruptHandler();
  bool interrupted = interruptRequested.load() || giac::ctrl_c || giac::interrupted;
  giac::ctrl_c = giac::interrupted = false;
  if (interrupted) throwInterruption();
  std::string msg = e.what();
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
  if (msg.rfind("Error: ", 0) == 0) msg = msg.substr(7);
  throw EngineError(msg.empty() ? "the engine failed" : msg);
}

void rethrowIfInterrupted() {
  keepInterruptHandler();
  if (interruptRequested.load()) {
    giac::ctrl_c = giac::interrupted = false;
    throwInterruption();
  }
  giac::ctrl_c = giac::interrupted = false;
}

void checkResult(const giac::gen& g) {
  keepInterruptHandler();
  if (interruptRequested.load() || giac::ctrl_c || giac::interrupted) {
    giac::ctrl_c = giac::interrupted = false;
    throwInterruption();
  }
  if (g.type == giac::_STRNG) throw EngineError(*g._STRNGptr);
  if (g.is_symb_of_sommet(giac::at_throw)) throw EngineError("the engine failed");
}

giac::gen evaluate(const giac::gen& g) {
  return guarded([&] { return giac::eval(g, 1, ctx()); });
}

namespace {

// One thread for the whole run that raises the engine's interrupt flag when
// an armed budget runs out. Arming and disarming only take a lock: no thread
// is started or joined per engine call.
class Watchdog {
 public:
  static Watchdog& instance() {
    static Watchdog* dog = new Watchdog();  // lives until exit; its thread is detached
    return *dog;
  }

  // Arms a budget; returns its number for disarm().
  unsigned arm(int milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
    armed_ = true;
    expired_ = false;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    cv_.notify_one();
    return generation_;
  }

  // Disarms the budget; true if it had run out.
  bool disarm(unsigned generation) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation == generation_) armed_ = false;
    return expired_;
  }

 private:
  Watchdog() { std::thread([this] { loop(); }).detach(); }

  void loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      if (!armed_) {
        cv_.wait(lock);
        continue;
      }
      unsigned g = generation_;
      if (cv_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ && g == generation_) {
        expired_ = true;
        armed_ = false;
        giac::ctrl_c = true;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  bool armed_ = false;
  bool expired_ = false;
  unsigned generation_ = 0;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace

std::optional<giac::gen> withinBudget(int milliseconds, const std::function<giac::gen()>& f) {
  // Twice the processor-time guard: a thread that gets half a core still
  // ends by its work or its processor time, as on an idle machine.
  const auto guard =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(2LL * kProcessorTimeGuard * milliseconds + 2000);
  return withinWork(milliseconds, guard, f);
}

std::chrono::nanoseconds processorTime(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

std::chrono::nanoseconds threadProcessorTime() { return processorTime(CLOCK_THREAD_CPUTIME_ID); }

namespace {

// The backstop of a budget of work is a timer on the calling thread's
// processor-time clock: the kernel sends this signal to that thread when the
// thread itself has used the time, and the handler raises the engine's
// interrupt flag.
const int kWorkSignal = SIGRTMIN + 5;
volatile std::sig_atomic_t workSpent = 0;

void onWorkSpent(int) {
  workSpent = 1;
  giac::ctrl_c = true;
  stopThisThread();
}

// The timer of one budget of work, deleted when it goes out of scope.
class WorkTimer {
 public:
  explicit WorkTimer(int milliseconds) {
    static const bool installed = [] {
      struct sigaction action {};
      action.sa_handler = onWorkSpent;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      return sigaction(kWorkSignal, &action, nullptr) == 0;
    }();
    workSpent = 0;
    if (!installed) return;
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = kWorkSignal;
    event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &timer_) != 0) return;
    created_ = true;
    itimerspec when{};
    when.it_value.tv_sec = milliseconds / 1000;
    when.it_value.tv_nsec = long(milliseconds % 1000) * 1000000L;
    timer_settime(timer_, 0, &when, nullptr);
  }
  ~WorkTimer() {
    if (created_) timer_delete(timer_);
  }
  WorkTimer(const WorkTimer&) = delete;
  WorkTimer& operator=(const WorkTimer&) = delete;
  // Whether the work was used up; the timer can no longer fire afterwards.
  bool spent() {
    if (created_) timer_delete(timer_);
    created_ = false;
    return workSpent != 0;
  }

 private:
  timer_t timer_{};
  bool created_ = false;
};

}  // namespace

std::optional<giac::gen> withinWork(int milliseconds, std::chrono::steady_clock::time_point guard,
                                    const std::function<giac::gen()>& f) {
  auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(guard - std::chrono::steady_clock::now()).count();
  if (wall <= 0) return std::nullopt;
  giac::gen r;
  bool failed = false;
  // Budgets do not nest on the clocks: an inner one replaces the outer
  // one's guards. The work limit nests.
  Watchdog& dog = Watchdog::instance();
  unsigned generation = dog.arm(int(std::min<long long>(wall, 1LL << 30)));
  WorkTimer backstop(kProcessorTimeGuard * milliseconds);
  const NameTableSnapshot names;
  bool expired = false;
  {
    const EngineCall call;
    WorkLimit work(std::uint64_t(milliseconds) * kWorkPerMs);
    try {
      r = f();
    } catch (const std::exception&) {
      failed = true;
    }
    expired = work.reached();
  }
  expired = backstop.spent() || expired;
  expired = dog.disarm(generation) || expired;
  if (failed || expired || interruptRequested.load()) names.restore();
  keepInterruptHandler();
  if (interruptRequested.load()) {
    giac::ctrl_c = giac::interrupted = false;
    throwInterruption();
  }
  if (expired) {
    giac::ctrl_c = giac::interrupted = false;
    return std::nullopt;
  }
  if (failed || r.type == giac::_STRNG) return std::nullopt;
  return r;
}

std::optional<giac::gen> untilBudget(int milliseconds, const std::function<giac::gen()>& f) {
  Watchdog& dog = Watchdog::instance();
  const unsigned generation = dog.arm(milliseconds);
  auto finish = [&] {
    const bool expired = dog.disarm(generation);
    keepInterruptHandler();
    if (interruptRequested.load()) {
      giac::ctrl_c = giac::interrupted = false;
      throwInterruption();
    }
    if (expired) giac::ctrl_c = giac::interrupted = false;
    return expired;
  };
  giac::gen r;
  const NameTableSnapshot names;
  try {
    const EngineCall call;
    r = f();
  } catch (...) {
    names.restore();
    if (finish()) return std::nullopt;
    throw;
  }
  if (finish()) {
    names.restore();
    return std::nullopt;
  }
  return r;
}

std::optional<std::string> userName(const giac::gen& idnt) {
  if (idnt.type != giac::_IDNT) return std::nullopt;
  std::string n = idnt._IDNTptr->id_name;
  if (n.rfind(kSymbolPrefix, 0) != 0) return std::nullopt;
  return n.substr(kSymbolPrefix.size());
}

namespace {

using giac::gen;

struct FunctionEntry {
  const giac::unary_function_ptr* const* op;  // the engine function it names (for printing)
  std::size_t minArgs, maxArgs;
  std::function<gen(const std::vector<gen>&)> apply;
};

// One engine function applied to its arguments, as a sequence when there are several.
std::function<gen(const std::vector<gen>&)> direct(const giac::unary_function_ptr* const* op) {
  return [op](const std::vector<gen>& a) {
    if (a.size() == 1 && isSpecialFunction(**op)) return applySpecialFunction(**op, a[0]);
    return (**op)(a.size() == 1 ? a[0] : seq(a), ctx());
  };
}

FunctionEntry plain(const giac::unary_function_ptr* const* op, std::size_t minArgs = 1,
                    std::size_t maxArgs = 1) {
  return {op, minArgs, maxArgs, direct(op)};
}

// The mathematical functions that field text can name, under the notation's
// names. Nothing here reads or writes files, runs commands, evaluates text or
// changes the engine's settings.
const std::map<std::string, FunctionEntry>& functionTable() {
  static const std::map<std::string, FunctionEntry> table = [] {
    std::map<std::string, FunctionEntry> t;
    t["exp"] = plain(&giac::at_exp);
    t["log"] = {&giac::at_ln, 1, 2, [](const std::vector<gen>& a) {
                  gen l = (*giac::at_ln)(a[0], ctx());
                  if (a.size() == 1) return l;
                  return giac::rdiv(l, (*giac::at_ln)(a[1], ctx()), ctx());
                }};
    t["sqrt"] = plain(&giac::at_sqrt);
    t["sin"] = plain(&giac::at_sin);
    t["cos"] = plain(&giac::at_cos);
    t["tan"] = plain(&giac::at_tan);
    t["cot"] = plain(&giac::at_cot);
    t["sec"] = plain(&giac::at_sec);
    t["csc"] = plain(&giac::at_csc);
    t["asin"] = plain(&giac::at_asin);
    t["acos"] = plain(&giac::at_acos);
    t["atan"] = plain(&giac::at_atan);
    t["acot"] = plain(&giac::at_acot);
    t["sinh"] = plain(&giac::at_sinh);
    t["cosh"] = plain(&giac::at_cosh);
    t["tanh"] = plain(&giac::at_tanh);
    t["asinh"] = plain(&giac::at_asinh);
    t["acosh"] = plain(&giac::at_acosh);
    t["atanh"] = plain(&giac::at_atanh);
    t["Abs"] = plain(&giac::at_abs);
    t["sign"] = plain(&giac::at_sign);
    t["floor"] = plain(&giac::at_floor);
    t["ceiling"] = plain(&giac::at_ceil);
    t["re"] = plain(&giac::at_re);
    t["im"] = plain(&giac::at_im);
    t["arg"] = plain(&giac::at_arg);
    t["conjugate"] = plain(&giac::at_conj);
    t["factorial"] = plain(&giac::at_factorial);
    t["binomial"] = plain(&giac::at_comb, 2, 2);
    t["gamma"] = plain(&giac::at_Gamma);
    t["zeta"] = plain(&giac::at_Zeta);
    t["polygamma"] = {&giac::at_Psi, 2, 2, [](const std::vector<gen>& a) {
                        return (*giac::at_Psi)(seq({a[1], a[0]}), ctx());
                      }};
    t["erf"] = plain(&giac::at_erf);
    t["erfc"] = plain(&giac::at_erfc);
    t["Ei"] = plain(&giac::at_Ei);
    t["Si"] = plain(&giac::at_Si);
    t["Ci"] = plain(&giac::at_Ci);
    t["LambertW"] = plain(&giac::at_LambertW, 1, 2);
    t["Min"] = plain(&giac::at_min, 1, 64);
    t["Max"] = plain(&giac::at_max, 1, 64);
    return t;
  }();
  return table;
}

}  // namespace

std::optional<std::string> notationName(const giac::unary_function_ptr& f) {
  for (const auto& [name, entry] : functionTable())
    if (**entry.op == f) return name;
  return std::nullopt;
}

}  // namespace detail

using namespace detail;
using giac::gen;

Expr symbol(const std::string& name) { return wrap(gen(giac::identificateur("v_" + name))); }

Expr integer(const mpz_class& i) {
  if (i.fits_sint_p()) return wrap(gen(static_cast<int>(i.get_si())));
  return wrap(gen(*reinterpret_cast<const mpz_t*>(i.get_mpz_t())));
}

Expr real(double d) {
  ctx();
  mpfr_t m;
  mpfr_init2(m, 67);
  mpfr_set_d(m, d, MPFR_RNDN);
  gen g{giac::real_object(m)};
  mpfr_clear(m);
  return wrap(floatNaNAsUndefined(g));
}

namespace {

// Splits a term into its numeric coefficient and the rest (3*x -> 3, x).
std::pair<gen, gen> coefficientAndRest(const gen& t) {
  if (t.type == giac::_INT_ || t.type == giac::_ZINT || t.type == giac::_FRAC || t.type == giac::_REAL ||
      t.type == giac::_DOUBLE_ || t.type == giac::_CPLX)
    return {t, gen(1)};
  if (t.is_symb_of_sommet(giac::at_neg)) {
    auto [c, r] = coefficientAndRest(t._SYMBptr->feuille);
    return {-c, r};
  }
  if (t.is_symb_of_sommet(giac::at_prod) && t._SYMBptr->feuille.type == giac::_VECT) {
    const giac::vecteur& v = *t._SYMBptr->feuille._VECTptr;
    gen c = 1;
    giac::vecteur rest;
    for (const auto& f : v) {
      if (f.type == giac::_INT_ || f.type == giac::_ZINT || f.type == giac::_FRAC)
        c = c * f;
      else
        rest.push_back(f);
    }
    if (rest.empty()) return {c, gen(1)};
    return {c, rest.size() == 1 ? rest.front() : giac::symbolic(giac::at_prod, gen(rest, giac::_SEQ__VECT))};
  }
  return {gen(1), t};
}

void sumTerms(const gen& g, giac::vecteur& out) {
  if (g.is_symb_of_sommet(giac::at_plus) && g._SYMBptr->feuille.type == giac::_VECT) {
    for (const auto& t : *g._SYMBptr->feuille._VECTptr) sumTerms(t, out);
  } else {
    out.push_back(g);
  }
}

// Combines like terms of a sum as it is built: x+x is 2*x, 9-a+3-a is 12-2*a.
// The engine's own addition leaves them apart, and its normal forms would
// also expand products, which the user's text should keep.
gen collectLikeTerms(const gen& g) {
  if (!g.is_symb_of_sommet(giac::at_plus)) return g;
  giac::vecteur terms;
  sumTerms(g, terms);
  std::vector<std::pair<gen, gen>> groups;  // rest, coefficient
  for (const auto& t : terms) {
    auto [c, r] = coefficientAndRest(t);
    bool merged = false;
    for (auto& grp : groups)
      if (grp.first == r) {
        grp.second = giac::operator_plus(grp.second, c, ctx());
        merged = true;
        break;
      }
    if (!merged) groups.emplace_back(r, c);
  }
  if (groups.size() == terms.size()) return g;
  giac::vecteur out;
  for (const auto& [r, c] : groups) {
    if (giac::is_zero(c, ctx()) && c.type != giac::_REAL && c.type != giac::_DOUBLE_) continue;
    out.push_back(giac::is_one(r) ? c : giac::operator_times(c, r, ctx()));
  }
  if (out.empty()) return gen(0);
  if (out.size() == 1) return out.front();
  return giac::symbolic(giac::at_plus, gen(out, giac::_SEQ__VECT));
}

}  // namespace

// Sums combine like terms as they are built; products and quotients are
// evaluated, so that numeric factors combine (a/3/7 is a/21).
namespace {

// Runs a binary engine operation on the two values, kept from evaluating
// unsafe functions of constants on their own (protectFromFloatEvaluation).
template <class F>
Expr binary(const Expr& a, const Expr& b, F&& op) {
  return wrap(guarded([&] {
    gen x = G(a), y = G(b);
    protectFromFloatEvaluation(x, y);
    return op(x, y);
  }));
}

bool holdsFloatInfinity(const gen& g) {
  return anyPart(g, [](const gen& p) {
    if (p.type == giac::_DOUBLE_) return std::isinf(p._DOUBLE_val);
    if (p.type == giac::_REAL) return mpfr_inf_p(p._REALptr->inf) != 0;
    return false;
  });
}

// The engine's evaluated form where it is faithful to what was typed; the
// typed form, unevaluated, where the engine rewrote it by its real-variable
// rules (sqrt(x**2) as Abs(x), (x**a)**b as x**(a*b)).
// A float infinity that the typed form does not hold (0.0**(-x) evaluated
// as exp(oo*x), by log(0.0)) is not faithful either: oo*x reads back as nan.
gen faithful(const gen& evaluated, const gen& typed) {
  if (holdsFloatInfinity(evaluated) && !holdsFloatInfinity(typed)) return typed;
  return rewritesFaithfully(evaluated, typed) ? evaluated : typed;
}

bool isPower(const gen& g) {
  return g.is_symb_of_sommet(giac::at_pow) && g._SYMBptr->feuille.type == giac::_VECT &&
         g._SYMBptr->feuille._VECTptr->size() == 2;
}
const gen& powerBase(const gen& g) { return g._SYMBptr->feuille._VECTptr->front(); }

// Sums and products re-evaluate their operands: an operand kept as typed
// would be rewritten again.
gen faithfulArithmetic(const gen& evaluated, const gen& typed, const gen& x, const gen& y) {
  if (!mayRewriteUnfaithfully(x) && !mayRewriteUnfaithfully(y)) return evaluated;
  return faithful(evaluated, typed);
}

}  // namespace

Expr add(const Expr& a, const Expr& b) {
  return binary(a, b, [](const gen& x, const gen& y) {
    gen typed = giac::operator_plus(x, y, ctx());
    return collectLikeTerms(faithfulArithmetic(giac::eval(typed, 1, ctx()), typed, x, y));
  });
}
Expr sub(const Expr& a, const Expr& b) {
  return binary(a, b, [](const gen& x, const gen& y) {
    gen typed = giac::operator_minus(x, y, ctx());
    return collectLikeTerms(faithfulArithmetic(giac::eval(typed, 1, ctx()), typed, x, y));
  });
}
Expr mul(const Expr& a, const Expr& b) {
  return binary(a, b, [](const gen& x, const gen& y) {
    gen typed = giac::operator_times(x, y, ctx());
    return faithfulArithmetic(giac::eval(typed, 1, ctx()), typed, x, y);
  });
}
Expr div(const Expr& a, const Expr& b) {
  return binary(a, b, [](const gen& x, const gen& y) {
    gen typed = giac::rdiv(x, y, ctx());
    return faithfulArithmetic(giac::eval(typed, 1, ctx()), typed, x, y);
  });
}
Expr pow(const Expr& a, const Expr& b) {
  return binary(a, b, [](const gen& x, const gen& y) {
    gen evaluated = giac::pow(x, y, ctx());
    if (y.type == giac::_INT_ && !mayRewriteUnfaithfully(x)) return evaluated;
    gen typed = giac::symbolic(giac::at_pow, seq({x, y}));
    // x**(2*k) stays as typed rather than (x**k)**2.
    if (isPower(evaluated) && isPower(powerBase(evaluated)) && !isPower(x)) return typed;
    return faithful(evaluated, typed);
  });
}
namespace {

// The typed form of a chain: the operands joined by the engine's own
// operators, which form the node without evaluating the operands again.
// Operands are kept from evaluating unsafe functions of constants against a
// float operand, as binary() keeps them.
template <class Join>
gen typedChain(const Expr& first, const std::vector<std::pair<bool, Expr>>& rest, Join&& join, bool& mayRewrite) {
  gen x = G(first);
  std::vector<gen> ys;
  for (const auto& r : rest) ys.push_back(G(r.second));
  std::optional<gen> aFloat;
  if (isFloat(x)) aFloat = x;
  for (const auto& y : ys)
    if (!aFloat && isFloat(y)) aFloat = y;
  if (aFloat) {
    gen f = *aFloat;
    protectFromFloatEvaluation(f, x);
    for (auto& y : ys) protectFromFloatEvaluation(f, y);
  }
  mayRewrite = mayRewriteUnfaithfully(x);
  gen typed = x;
  for (std::size_t i = 0; i < ys.size(); ++i) {
    mayRewrite = mayRewrite || mayRewriteUnfaithfully(ys[i]);
    typed = join(typed, ys[i], rest[i].first);
  }
  return typed;
}

}  // namespace

Expr sumChain(const Expr& first, const std::vector<std::pair<bool, Expr>>& rest) {
  return wrap(guarded([&] {
    bool mayRewrite = false;
    // Sums are formed as one flat node: joining them one by one costs a
    // pass over the terms at every step.
    giac::vecteur terms;
    typedChain(
        first, rest,
        [&terms](const gen& a, const gen& b, bool minus) {
          if (terms.empty()) terms.push_back(a);
          terms.push_back(minus ? giac::operator_minus(0, b, ctx()) : b);
          return b;
        },
        mayRewrite);
    gen typed = giac::symbolic(giac::at_plus, gen(terms, giac::_SEQ__VECT));
    gen evaluated = giac::eval(typed, 1, ctx());
    return collectLikeTerms(mayRewrite ? faithful(evaluated, typed) : evaluated);
  }));
}

Expr productChain(const Expr& first, const std::vector<std::pair<bool, Expr>>& rest) {
  return wrap(guarded([&] {
    bool mayRewrite = false;
    gen typed = typedChain(
        first, rest,
        [](const gen& a, const gen& b, bool divide) {
          return divide ? giac::rdiv(a, b, ctx()) : giac::operator_times(a, b, ctx());
        },
        mayRewrite);
    gen evaluated = giac::eval(typed, 1, ctx());
    return mayRewrite ? faithful(evaluated, typed) : evaluated;
  }));
}

// The negation is evaluated like the other operations, and kept as typed
// where the engine rewrites its operand by its rules for real symbols
// (-acosh(x) as -log(x + sqrt(x*x - 1)), which is wrong where Re(x) < 0).
Expr neg(const Expr& a) {
  return wrap(guarded([&] {
    gen x = G(a);
    gen typed = giac::symbolic(giac::at_neg, x);
    return faithfulArithmetic(giac::eval(typed, 1, ctx()), typed, x, x);
  }));
}

Expr equation(const Expr& left, const Expr& right) {
  return wrap(giac::symbolic(giac::at_equal, seq({G(left), G(right)})));
}

std::optional<Expr> constant(const std::string& name) {
  ctx();
  if (name == "pi") return wrap(giac::cst_pi);
  if (name == "E") return wrap(giac::symbolic(giac::at_exp, gen(1)));
  if (name == "I") return wrap(giac::cst_i);
  if (name == "oo") return wrap(giac::plus_inf);
  if (name == "zoo") return wrap(giac::unsigned_inf);
  if (name == "nan") return wrap(giac::undef);
  return std::nullopt;
}

std::vector<std::string> constantNames() { return {"pi", "E", "I", "oo", "zoo", "nan"}; }

bool isFunction(const std::string& name) { return functionTable().count(name) != 0; }

std::vector<std::string> functionNames() {
  std::vector<std::string> names;
  for (const auto& [name, entry] : functionTable()) names.push_back(name);
  return names;
}

namespace {

// A call as typed, unevaluated, in the engine's own form of the function.
gen typedCall(const std::string& name, const std::vector<gen>& a) {
  if (name == "log" && a.size() == 2)
    return giac::symbolic(giac::at_prod, seq({giac::symbolic(giac::at_ln, a[0]),
                                              giac::symbolic(giac::at_inv, giac::symbolic(giac::at_ln, a[1]))}));
  if (name == "polygamma") return giac::symbolic(giac::at_Psi, seq({a[1], a[0]}));
  return giac::symbolic(**functionTable().at(name).op, a.size() == 1 ? a[0] : seq(a));
}

}  // namespace

Expr call(const std::string& name, const std::vector<Expr>& args) {
  const auto& entry = functionTable().at(name);
  if (args.size() < entry.minArgs || args.size() > entry.maxArgs) {
    std::string want = entry.minArgs == entry.maxArgs ? std::to_string(entry.minArgs)
                                                      : std::to_string(entry.minArgs) + " to " +
                                                            std::to_string(entry.maxArgs);
    throw EngineError(name + " takes " + want + " argument" + (entry.maxArgs == 1 ? "" : "s") + ", not " +
                      std::to_string(args.size()));
  }
  std::vector<gen> a;
  for (const auto& e : args) a.push_back(G(e));
  // These functions make the engine analyse the sign of a symbolic argument,
  // which for some (arg(-2.0 - x - 226**767)) takes without bound.
  static const std::set<std::string> signAnalysing{"arg", "sign", "Abs", "re", "im", "conjugate",
                                                   "floor", "ceiling", "Min", "Max"};
  const bool bounded = signAnalysing.count(name) != 0;
  return wrap(guarded([&] {
    for (std::size_t i = 0; i < a.size(); ++i)
      for (std::size_t j = i + 1; j < a.size(); ++j) protectFromFloatEvaluation(a[i], a[j]);
    if (!bounded) {
      gen r = entry.apply(a);
      // The engine leaves some exact values half evaluated: acosh(-2) as
      // log(I*I*sqrt(3) - 2). A value without symbols is evaluated once more.
      if (r.type == giac::_SYMB && freeIdentifiers(r).empty()) r = giac::eval(r, 1, ctx());
      return floatNaNAsUndefined(faithful(r, typedCall(name, a)));
    }
    auto r = untilBudget(kFunctionBudgetMs, [&] { return entry.apply(a); });
    if (!r)
      throw NotSupported(name + " of this argument did not finish within " + std::to_string(kFunctionBudgetMs / 1000) +
                         " s: the engine's analysis of its sign is too costly");
    return floatNaNAsUndefined(*r);
  }));
}

bool isSymbol(const Expr& e) { return userName(G(e)).has_value(); }

bool equal(const Expr& a, const Expr& b) {
  if (G(a) == G(b)) return true;
  try {
    return giac::is_zero(giac::ratnormal(giac::operator_minus(G(a), G(b), ctx()), ctx()), ctx());
  } catch (const std::exception&) {
    detail::rethrowIfInterrupted();
    return false;
  }
}

namespace {

bool isZeroFactor(const gen& g) {
  switch (g.type) {
    case giac::_INT_: return g.val == 0;
    case giac::_DOUBLE_: return g._DOUBLE_val == 0;
    case giac::_REAL: return mpfr_zero_p(g._REALptr->inf) != 0;
    case giac::_SYMB:
      // The engine keeps 0.0*u*pi as a product, which it prints as 0.0.
      if (g.is_symb_of_sommet(giac::at_neg)) return isZeroFactor(g._SYMBptr->feuille);
      if (g.is_symb_of_sommet(giac::at_prod) && g._SYMBptr->feuille.type == giac::_VECT)
        for (const auto& f : *g._SYMBptr->feuille._VECTptr)
          if (f.type != giac::_SYMB && isZeroFactor(f)) return true;
      return false;
    default: return false;
  }
}

}  // namespace

bool isZeroNumber(const Expr& e) { return isZeroFactor(G(e)); }

bool isNumber(const Expr& e) {
  std::function<bool(const gen&)> free = [&](const gen& g) -> bool {
    if (g.type == giac::_IDNT) return userName(g).has_value();
    if (g.type == giac::_SYMB) return free(g._SYMBptr->feuille);
    if (g.type == giac::_VECT) {
      for (const auto& x : *g._VECTptr)
        if (free(x)) return true;
    }
    return false;
  };
  return !free(G(e));
}

// --- interruption -----------------------------------------------------------

namespace {
using Handler = void (*)(int);
Handler previousHandler = SIG_DFL;
// The engine's name table at the start of the outermost scope: every
// calculation ends with it as it was, whatever stopped an operation inside.
std::optional<NameTableSnapshot> namesAtStart;
}  // namespace

void takeInterruptsOnOwnThread() {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  if (pthread_sigmask(SIG_BLOCK, &interrupt, nullptr) != 0) return;  // the handler stays the way
  std::thread([interrupt] {
    for (;;) {
      int sig = 0;
      if (sigwait(&interrupt, &sig) != 0) continue;
      if (scopeDepth > 0) {
        onInterrupt(sig);
        continue;
      }
      // Outside a calculation Ctrl+C ends the program, by the signal as usual.
      std::signal(SIGINT, SIG_DFL);
      pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
      raise(SIGINT);
      std::_Exit(128 + SIGINT);
    }
  }).detach();
  interruptThread = true;
}

void throwIfInterrupted() {
  if (interruptRequested.load()) {
    giac::ctrl_c = giac::interrupted = false;
    throwInterruption();
  }
}

void requestInterrupt() {
  if (scopeDepth > 0) onInterrupt(SIGINT);
}

namespace {
constexpr unsigned kRandomSeed = 20261214;
}  // namespace

InterruptScope::InterruptScope() {
  if (scopeDepth++ == 0) {
    interruptRequested = false;
    stopEngineCalls(false);
    giac::ctrl_c = giac::interrupted = false;
    restoreStartingState();
    // Some of the engine's methods choose random evaluation points: the
    // same calculation takes the same path from the same seeds.
    giac::rand_seed(kRandomSeed, ctx());
    std::srand(kRandomSeed);
    if (!interruptThread) previousHandler = std::signal(SIGINT, onInterrupt);
    namesAtStart.emplace();
    startMemoryWatch();
  }
}

InterruptScope::~InterruptScope() {
  if (--scopeDepth == 0) {
    stopMemoryWatch();
    if (namesAtStart) namesAtStart->restore();
    namesAtStart.reset();
    if (!interruptThread) std::signal(SIGINT, previousHandler == SIG_ERR ? SIG_DFL : previousHandler);
    interruptRequested = false;
    stopEngineCalls(false);
    giac::ctrl_c = giac::interrupted = false;
  }
}

}  // namespace morvanta::engine

// The number library's warnings (stack growth, precision), which it would
// write on standard error: the program's definition is the one the library
// calls, and it writes nothing. Its errors still come back as engine errors.
// The engine starts the library on the thread that first needs it, and
// afresh for many of its calls, each start turning the messages back on,
// so no level set once would keep them off. Nothing of ours starts it: the
// start (a table of primes) costs more than most calculations, which never
// use it.
extern "C" void pari_warn(int, ...) {}
