// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The expression toolkit of the engine adapter: the parts of the engine's
// trees, questions about their nodes, walks over them and their rebuilding,
// none of which evaluates anything. Private to calc/engine/.

#include <giac/config.h>
#include <giac/giac.h>

#include <complex>
#include <functional>
#include <optional>
#include <vector>

namespace morvanta::engine::detail {

// --- the parts of a node ------------------------------------------------------

// The argument of a function node: one expression, or the sequence of its
// operands.
giac::gen argOf(const giac::gen& g);
// The operands of a sum or product: a single one is not always in a vector.
std::vector<giac::gen> operands(const giac::gen& g);
// The factors of a product, or g itself as its one factor.
std::vector<giac::gen> factorsOf(const giac::gen& g);
// Whether g is a power node b**e, and its base and exponent.
bool isPower(const giac::gen& g);
giac::gen baseOf(const giac::gen& g);
giac::gen exponentOf(const giac::gen& g);
// A half-integer power: sqrt(B) with `twice` 1, B**(m/2) with `twice` m.
struct HalfPower {
  giac::gen base;
  int twice;  // twice the exponent
};
std::optional<HalfPower> halfPower(const giac::gen& g);

// --- numbers -------------------------------------------------------------------

inline bool isFloat(const giac::gen& g) { return g.type == giac::_DOUBLE_ || g.type == giac::_REAL; }
// A float, or a complex number with a float part.
bool isFloatNumber(const giac::gen& g);
// The value of a number node (an integer, a float, a big integer, or a
// complex number of those) in doubles; nothing for anything else.
std::optional<std::complex<double>> numberValue(const giac::gen& g);

// --- walks ---------------------------------------------------------------------

// Whether some part of g satisfies p: g itself, the arguments of an
// operator, the items of a vector, the two parts of a complex number.
template <class Predicate>
bool anyPart(const giac::gen& g, const Predicate& p) {
  if (p(g)) return true;
  if (g.type == giac::_SYMB) return anyPart(g._SYMBptr->feuille, p);
  if (g.type == giac::_CPLX) return anyPart(*g._CPLXptr, p) || anyPart(*(g._CPLXptr + 1), p);
  if (g.type == giac::_VECT)
    for (const auto& x : *g._VECTptr)
      if (anyPart(x, p)) return true;
  return false;
}

// Whether some part of g is an application of op.
inline bool hasOp(const giac::gen& g, const giac::unary_function_ptr& op) {
  return anyPart(g, [&](const giac::gen& n) { return n.type == giac::_SYMB && n._SYMBptr->sommet == op; });
}

inline bool containsFloat(const giac::gen& g) { return anyPart(g, isFloat); }

// Whether x occurs anywhere in g.
inline bool dependsOn(const giac::gen& g, const giac::gen& x) {
  if (g == x) return true;
  if (g.type == giac::_SYMB) return dependsOn(g._SYMBptr->feuille, x);
  if (g.type == giac::_VECT)
    for (const auto& y : *g._VECTptr)
      if (dependsOn(y, x)) return true;
  return false;
}

// The function nodes of g that depend on x and satisfy `want`, each once,
// outer ones first.
void collect(const giac::gen& g, const giac::gen& x, const std::function<bool(const giac::gen&)>& want,
             std::vector<giac::gen>& out);

// --- rebuilding ----------------------------------------------------------------

using NodeRewrite = std::function<std::optional<giac::gen>(const giac::gen&)>;
// Rebuilds g bottom-up without evaluating it, letting f replace each
// function node after its arguments have been rebuilt.
giac::gen rewrite(const giac::gen& g, const NodeRewrite& f);
// Rebuilds g top-down: f sees each node, symbols and numbers too, before
// its operands, and what it replaces is not looked inside.
giac::gen rewriteOutermost(const giac::gen& g, const NodeRewrite& f);

}  // namespace morvanta::engine::detail
