// SPDX-License-Identifier: GPL-3.0-or-later
// Solving equations and systems over the complex numbers: the entry points.
//
// The engine's own solver comes first. Where it gives up, returns roots of
// polynomials only as rootof(...) or approximate numbers, or returns nothing,
// we try closed forms of our own: Cardano and Ferrari for cubics and quartics,
// LambertW for linear-exponential equations, and isolation of an unknown that
// occurs inside a single invertible function (every branch); the order of
// all these is the table of strategies.cpp. Systems that the engine cannot
// solve whole are reduced by elimination (systems.cpp). Numerical roots are
// a last resort, and only where the caller asks for numbers. Every solution
// is checked by substituting it back before it is returned.

#include <algorithm>
#include <cstdio>
#include <string>

#include "calc/engine/float_policy.hpp"
#include "calc/engine/solve/numeric_roots.hpp"
#include "calc/engine/solve/solve.hpp"
#include "calc/engine/solve/strategy_answer.hpp"

namespace morvanta::engine {
namespace {

using detail::G;
using detail::guarded;
using detail::numericRoots;
using detail::wrap;
using namespace solving;

gen difference(const gen& equation) {
  if (equation.is_symb_of_sommet(giac::at_equal)) {
    const gen& f = equation._SYMBptr->feuille;
    return sub(f[0], f[1]);
  }
  return equation;
}

// Free of user symbols: a number, exact or not.
bool isNumber(const gen& g) { return engine::isNumber(wrap(g)); }

bool allNumbers(const Gens& fs, const Gens& xs) {
  for (const auto& f : fs) {
    gen g = f;
    for (std::size_t i = 0; i < xs.size(); ++i) g = subst(g, xs[i], gen(0.5 + i));
    if (!isNumber(g)) return false;
  }
  return true;
}

// Above this many terms, multiplied out, an equation is not given to the
// engine: its polynomial arithmetic on such sizes runs for minutes without
// looking at the interrupt flag, and no closed form or numerical root of
// such a polynomial would be of use.
constexpr double kEquationTermBound = 4000;

void refuseEnormous(const Gens& fs) {
  for (const auto& f : fs) {
    const double terms = detail::expandedTermEstimate(f);
    if (terms > kEquationTermBound) {
      char estimate[32];
      std::snprintf(estimate, sizeof estimate, "%.2g", terms);
      throw CalculationLimit(std::string("the equation multiplied out would have about ") + estimate +
                             " terms, more than the " + std::to_string(int(kEquationTermBound)) +
                             " that a solution is attempted for");
    }
  }
}

}  // namespace

// Solving itself, of f = 0 with the floats of f as exact numbers.
static StrategyAnswer solveExact(const gen& f, const Expr& unknown, Roots roots) {
  gen x = G(unknown);
  refuseEnormous({f});
  std::optional<Solutions> sols;
  guarded([&] {
    sols = solveWithStrategy(f, x, 0);
    return gen(0);
  });
  StrategyAnswer answer;
  Gens found;
  if (sols) {
    found = sols->values;
    answer.strategy = sols->strategy;
  }
  // Without a closed form: numbers, for polynomials always, otherwise where
  // asked; for a periodic equation one per family.
  if (!sols && allNumbers({f}, {x}) && (roots == Roots::NumericFallback || coefficients(normal(f), x))) {
    guarded([&] {
      gen num = normal(powersAsExponentials(f, x));
      try {
        num = giac::_numer(num, ctx());
      } catch (const std::exception&) {
        detail::rethrowIfInterrupted();
      }
      if (auto e = attempt([&] { return exponentials(num, x); })) {
        auto r = attempt([&] { return numericExponentialForm(num, x, *e); });
        if (!r) {
          r = Gens{};
          for (const auto& t : numericRoots({f}, {x})) r->push_back(t.front());
        }
        found = modPeriod(*r, periodOf(*e));
        answer.strategy = "numeric roots per family";
      } else {
        for (const auto& t : numericRoots({f}, {x})) found.push_back(t.front());
        answer.strategy = "numeric roots";
      }
      return gen(0);
    });
  }
  for (const auto& s : found)
    if (check({f}, {x}, {s}) != Verdict::Fails) answer.solutions.push_back(simplify(wrap(s)));
  return answer;
}

StrategyAnswer solveByStrategy(const Expr& equation, const Expr& unknown, Roots roots) {
  if (!isSymbol(unknown)) throw EngineError("the unknown must be a name, not " + print(unknown));
  return solveExact(detail::exactNumbers(difference(G(equation))), unknown, roots);
}

static SystemSolution solveSystemExact(const std::vector<Expr>& equations, const std::vector<Expr>& unknowns,
                                       Roots roots) {
  // The unknowns and equations in an order of their own (by their text), so
  // that the solutions found never depend on the order in which they were
  // listed; the tuples are put back in the order given at the end.
  std::vector<std::size_t> byName(unknowns.size()), byText(equations.size());
  for (std::size_t i = 0; i < byName.size(); ++i) byName[i] = i;
  for (std::size_t i = 0; i < byText.size(); ++i) byText[i] = i;
  std::stable_sort(byName.begin(), byName.end(),
                   [&](std::size_t a, std::size_t b) { return print(unknowns[a]) < print(unknowns[b]); });
  std::stable_sort(byText.begin(), byText.end(),
                   [&](std::size_t a, std::size_t b) { return print(equations[a]) < print(equations[b]); });
  Gens fs, xs;
  for (auto i : byText) fs.push_back(difference(G(equations[i])));
  for (auto i : byName) xs.push_back(G(unknowns[i]));
  refuseEnormous(fs);
  SystemSolution out;
  if (isLinear(fs, xs)) {
    gen r = guarded([&] { return giac::_linsolve(seq({list(fs), list(xs)}), ctx()); });
    if (r.type != giac::_VECT || r._VECTptr->size() != xs.size()) return out;  // inconsistent
    out.isMapping = true;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      // In the order given.
      std::size_t k = std::find(byName.begin(), byName.end(), i) - byName.begin();
      gen v = (*r._VECTptr)[k];
      if (v == xs[k]) continue;  // a free unknown
      out.mapping.emplace_back(unknowns[i], simplify(wrap(v)));
    }
    return out;
  }
  std::optional<std::vector<Gens>> sols;
  guarded([&] {
    sols = solveSystemFor(fs, xs, 0);
    return gen(0);
  });
  if (!sols && roots == Roots::NumericFallback && allNumbers(fs, xs)) sols = numericRoots(fs, xs);
  if (!sols) return out;
  for (const auto& t : *sols) {
    if (check(fs, xs, t) == Verdict::Fails) continue;
    std::vector<Expr> tuple(t.size(), wrap(gen(0)));
    for (std::size_t k = 0; k < t.size(); ++k) tuple[byName[k]] = simplify(wrap(t[k]));
    out.tuples.push_back(std::move(tuple));
  }
  return out;
}

std::vector<Expr> solve(const Expr& equation, const Expr& unknown, Roots roots, TypedDecimal typed) {
  if (!isSymbol(unknown)) throw EngineError("the unknown must be a name, not " + print(unknown));
  return detail::withTypedFloats({equation}, typed, [&](const detail::TypedFloats& in) {
    return solveExact(difference(G(in.exactEvaluated(0))), unknown, roots).solutions;
  });
}

SystemSolution solveSystem(const std::vector<Expr>& equations, const std::vector<Expr>& unknowns, Roots roots,
                           TypedDecimal typed) {
  for (const auto& u : unknowns)
    if (!isSymbol(u)) throw EngineError("an unknown must be a name, not " + print(u));
  return detail::withTypedFloats(equations, typed, [&](const detail::TypedFloats& in) {
    std::vector<Expr> exact;
    for (std::size_t i = 0; i < equations.size(); ++i) exact.push_back(in.exactEvaluated(i));
    return solveSystemExact(exact, unknowns, roots);
  });
}

}  // namespace morvanta::engine
