// SPDX-License-Identifier: GPL-3.0-or-later
// Interruption: Ctrl+C and the memory bound raise the engine's interrupt
// flag; the guards around every engine call turn the flag and the engine's
// errors into failures; a calculation's scope resets the engine's state,
// seeds and signal handling at its start and end.

#include <csignal>
#include <cstdlib>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>

#include "calc/engine/giac.hpp"
#include "calc/engine/interruption.hpp"
#include "calc/report/failure.hpp"

namespace morvanta::engine {
namespace detail {

std::atomic<bool> interruptRequested{false};

namespace {

// Ctrl+C during a calculation raises the engine's interrupt flag.
void onInterrupt(int) {
  interruptRequested = true;
  giac::ctrl_c = true;
  stopEngineCalls(true);
}
// How many InterruptScopes are open on the calculating thread.
std::atomic<int> scopeDepth{0};
// Whether SIGINT is blocked in every thread and taken by our own thread.
std::atomic<bool> interruptThread{false};

}  // namespace

void keepInterruptHandler() {
  if (!interruptThread && scopeDepth > 0) std::signal(SIGINT, onInterrupt);
}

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

}  // namespace detail

using namespace detail;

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
