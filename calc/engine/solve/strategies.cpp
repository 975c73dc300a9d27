// SPDX-License-Identifier: GPL-3.0-or-later
// The strategies for one equation in the order they are tried, and the
// chain through them.
//
// The engine's own solver misses families of periodic equations, lists
// others twice and is slow on linear-exponential ones, so those strategies
// of ours come before it; where it gives up, returns roots only as
// rootof(...) or approximate numbers, or returns nothing, the closed forms
// of ours after it are tried. Each strategy is one entry of the table below:
// its name, its guard beside it, what it does, and whether its candidates
// are checked by substituting them back.
//
// Adding a strategy: write the method in the file of its family (or a new
// one, declared in solve.hpp) as a function that returns candidate
// solutions or nothing, wrapped in attempt() where an engine failure inside
// means that it does not apply; give it a guard where a cheap fact of the
// Equation says it cannot help; and put its entry into kStrategies where it
// belongs: strategies that answer quickly and surely before those that
// search. Its name then comes with every answer it gives
// (solveByStrategy), and a row in tests/calc/solve_strategies_test.cpp
// names it with an equation it solves.

#include "calc/engine/solve/solve.hpp"

namespace morvanta::engine::solving {
namespace {

// One equation f = 0 at one level of the chain, with the facts the guards ask.
struct Equation {
  gen f;    // powers with x in base and exponent as exponentials, in normal form
  gen num;  // its numerator: the solutions are its roots where f is defined
  gen x;
  int depth = 0;
  // Where x occurs only in exponentials of commensurable multiples of it.
  std::optional<Exponentials> periodic;
  gen period;
  // The engine's own solver, asked when a strategy first needs it.
  std::optional<Gens> engine;

  // The engine's answer, asked for again while it has given none.
  const std::optional<Gens>& engineAnswer() {
    if (!engine) engine = engineSolve(f, x);
    return engine;
  }
};

struct Strategy {
  const char* name;
  // Whether the strategy can help with the equation at all; no guard: always.
  bool (*guard)(const Equation&);
  // Candidate solutions, or nothing where the strategy does not apply.
  std::optional<Gens> (*apply)(Equation&);
  // How candidates become the answer: checked by substituting them back;
  // checked and reduced to one per family of a periodic equation; with
  // LambertW of plain numbers written as their values; or as found.
  enum Finish { Checked, OnePerFamily, LambertValues, AsFound } finish;
  // Where the guard holds and the strategy finds nothing, the chain ends.
  bool last = false;
};

bool isPeriodic(const Equation& e) { return e.periodic.has_value(); }

bool engineGaveSome(const std::optional<Gens>& r) { return r && usable(*r) && !r->empty(); }

// The engine's solutions where it gives some we can use.
std::optional<Gens> engineSolutions(Equation& e) {
  const auto& r = e.engineAnswer();
  if (engineGaveSome(r)) return r;
  return std::nullopt;
}

// --- periodic equations: one representative per family --------------------------

const Strategy kPeriodicIsolation{
    "periodic: isolation",
    [](const Equation& e) {
      if (!isPeriodic(e)) return false;
      Gens ks;
      kernels(e.num, e.x, ks);
      return ks.size() == 1;
    },
    [](Equation& e) { return attempt([&] { return isolate(e.num, e.x, e.depth); }); },
    Strategy::OnePerFamily,
};

// With other symbols the engine's forms read better than logarithms of our
// roots (-atan(b/a) for a*sin(x) + b*cos(x) = 0): taken when they give
// every family at a sample point.
const Strategy kPeriodicEngineForms{
    "periodic: the engine's forms",
    [](const Equation& e) { return isPeriodic(e) && hasUserSymbol(e.num); },
    [](Equation& e) -> std::optional<Gens> {
      const auto& r = e.engineAnswer();
      if (engineGaveSome(r) && attempt([&] { return everyFamily(e.num, e.x, *r); }).value_or(false)) return r;
      return std::nullopt;
    },
    Strategy::OnePerFamily,
};

const Strategy kPeriodicPowers{
    "periodic: polynomial in exp(w*x)",
    isPeriodic,
    [](Equation& e) { return attempt([&] { return exponentialForm(e.num, e.x, *e.periodic, e.depth); }); },
    Strategy::OnePerFamily,
};

const Strategy kPeriodicEngine{
    "periodic: the engine",
    isPeriodic,
    engineSolutions,
    Strategy::OnePerFamily,
    /*last=*/true,
};

// --- other equations -------------------------------------------------------------

// Linear-exponential equations defeat the engine, slowly: ours first.
const Strategy kLambertW{
    "LambertW",
    nullptr,
    [](Equation& e) { return attempt([&] { return lambert(e.num, e.x); }); },
    Strategy::LambertValues,
};

const Strategy kLogarithm{
    "logarithm as the unknown",
    nullptr,
    [](Equation& e) { return attempt([&] { return logarithmic(e.num, e.x, e.depth); }); },
    Strategy::Checked,
};

// The engine's empty answer also means it could not isolate x: ours then.
const Strategy kEngine{
    "the engine",
    nullptr,
    engineSolutions,
    Strategy::AsFound,
};

const Strategy kCubicsAndQuartics{
    "Cardano and Ferrari",
    nullptr,
    [](Equation& e) { return attempt([&] { return radicals(e.num, e.x); }); },
    Strategy::Checked,
};

const Strategy kIsolation{
    "isolation",
    nullptr,
    [](Equation& e) { return attempt([&] { return isolate(e.num, e.x, e.depth); }); },
    Strategy::Checked,
};

// The engine's empty answer is its word that there is none only for
// polynomials; otherwise it may just not have found any.
const Strategy kNoneForPolynomial{
    "the engine: none, for a polynomial",
    nullptr,
    [](Equation& e) -> std::optional<Gens> {
      if (e.engine && e.engine->empty() && coefficients(e.num, e.x)) return e.engine;
      return std::nullopt;
    },
    Strategy::AsFound,
};

// The strategies in the order they are tried. A periodic equation gets
// only its own, which end the chain; the others go from those that answer
// surely and fast to the searches of isolation.
const Strategy* const kStrategies[] = {
    &kPeriodicIsolation,
    &kPeriodicEngineForms,
    &kPeriodicPowers,
    &kPeriodicEngine,
    &kLambertW,
    &kLogarithm,
    &kEngine,
    &kCubicsAndQuartics,
    &kIsolation,
    &kNoneForPolynomial,
};

Gens finished(const Strategy& s, const Equation& e, Gens candidates) {
  switch (s.finish) {
    case Strategy::Checked:
      return verified(e.f, e.x, candidates);
    case Strategy::OnePerFamily:
      return modPeriod(verified(e.f, e.x, candidates), e.period);
    case Strategy::LambertValues:
      for (auto& v : candidates) v = lambertValues(v);
      break;
    case Strategy::AsFound:
      break;
  }
  return candidates;
}

}  // namespace

std::optional<Solutions> solveWithStrategy(const gen& f0, const gen& x, int depth) {
  if (depth > kMaxSolveDepth) return std::nullopt;
  Equation e;
  e.f = normal(powersAsExponentials(f0, x));
  e.x = x;
  e.depth = depth;
  if (!dependsOn(e.f, x)) {
    if (giac::is_zero(e.f, ctx())) return std::nullopt;  // every x: not a finite list
    return Solutions{Gens{}, "no unknown"};
  }
  // A rational function: its numerator's roots where the denominator lives.
  e.num = e.f;
  try {
    e.num = giac::_numer(e.f, ctx());
  } catch (const std::exception&) {
  }
  e.periodic = attempt([&] { return exponentials(e.num, x); });
  if (e.periodic) e.period = periodOf(*e.periodic);
  for (const Strategy* s : kStrategies) {
    if (s->guard && !s->guard(e)) continue;
    if (auto r = s->apply(e)) return Solutions{finished(*s, e, std::move(*r)), s->name};
    if (s->last) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Gens> solveFor(const gen& f, const gen& x, int depth) {
  auto r = solveWithStrategy(f, x, depth);
  if (!r) return std::nullopt;
  return std::move(r->values);
}

}  // namespace morvanta::engine::solving
