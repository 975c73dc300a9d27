// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The last stage of every result the adapter gives out: equivalent forms of
// the result are gathered, and the smallest one that our own values show to
// be the same function for every complex value of its symbols is printed.
// Private to the engine adapter, like giac.hpp.

#include <cstddef>
#include <optional>
#include <vector>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::tidy {

// --- the measure (measure.cpp) ------------------------------------------------

// How large a form reads: the operations of its printed text (each of + - *
// / ** and each function applied; a leading minus too), then its characters.
// Forms compare by operations first, by characters where those are equal.
struct Size {
  std::size_t operations = 0;
  std::size_t characters = 0;
  bool operator<(const Size& o) const {
    return operations != o.operations ? operations < o.operations : characters < o.characters;
  }
};
Size sizeOf(const giac::gen& g);

// --- the candidate forms (candidates.cpp, rewrites.cpp) -------------------------

// Rewrites of g by identities that hold for every complex value wherever both
// sides are defined; g evaluated, each of them unchanged where nothing applies.
// Square roots of negative numbers as I times the root of the opposite
// (sqrt(-8) is 2*sqrt(2)*I), and fractional powers of whole numbers by the
// smallest base (8**(1/3) is 2).
giac::gen numberRootsReduced(const giac::gen& g);
// Powers of one base in a product joined (x*x**(2*x - 1) is x**(2*x),
// exp(a)*exp(b) is exp(a + b)), exp(u)**n as exp(n*u) for an integer n, and
// exp(c*log(b)) as b**c.
giac::gen powersJoined(const giac::gen& g);
// Every sum, and the arguments of every function and power, in their
// rational normal form where that is smaller: the same values wherever both
// are defined.
giac::gen argumentsNormalised(const giac::gen& g);
// (b**p)**n as b**(n*p) for an integer n, left unevaluated: the engine's
// evaluation writes x**(2*x) as (x**x)**2.
giac::gen nestedPowersJoined(const giac::gen& g);
// tan, cot and tanh as quotients, then even powers of cos and cosh written by
// sin and sinh (cos(u)**2 as 1 - sin(u)**2, cosh(u)**2 as 1 + sinh(u)**2),
// or of sin and sinh by cos and cosh, so that the rational normal form sees
// the identities.
giac::gen trigonometricBySines(const giac::gen& g);
giac::gen trigonometricByCosines(const giac::gen& g);
// The terms of a sum that do not depend on x left out: an antiderivative's
// constant. g itself when no term is free of x.
giac::gen withoutConstantTerms(const giac::gen& g, const giac::gen& x);

// The equivalent forms of g worth measuring, the engine's normal forms
// (ratnormal, normal, factor, collect, partial fractions in x when x is given)
// of g and of its rewrites, each within a share of the work `budgetMs` allows;
// for an antiderivative in x also each without its constant terms.
// Not yet judged: the stage checks each before it takes it.
std::vector<giac::gen> candidateForms(const giac::gen& g, const std::optional<giac::gen>& x, int budgetMs,
                                      bool antiderivative);

// --- the stage (stage.cpp) -----------------------------------------------------

// The smallest form of a value that agrees with it by our own values at
// enough points to decide, brings in no real-only function and is no longer
// in characters; the value itself when none does.
giac::gen tidiedValue(const giac::gen& value);
// The same for an antiderivative F of f in x, each form judged as an
// antiderivative of f (so a constant term may go).
giac::gen tidiedAntiderivative(const giac::gen& F, const giac::gen& f, const giac::gen& x);
// The same for a derivative d of f in x, each form judged as the derivative
// of f.
giac::gen tidiedDerivative(const giac::gen& d, const giac::gen& f, const giac::gen& x);

}  // namespace morvanta::engine::tidy
