// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping the engine's real-variable conventions out of results.
//
// The engine treats every symbol as real: it writes sqrt(x**2) as Abs(x),
// (x**a)**b as x**(a*b), log(exp(x)) as x, and answers integrals and sums
// with log(Abs(u)), cos(Abs(x)) or Abs(a)*pi/a**2. Our symbols stand for any
// complex number, so every such rewriting is judged here by our own values
// at complex points: a value read from field text keeps the engine's form
// only where it agrees with what was typed, and an answer that brings in
// Abs, sign, re, im and the like is offered in forms without them, which the
// caller checks against the question.

#include <algorithm>
#include <cmath>

#include "calc/engine/giac.hpp"
#include "calc/engine/judge/judge.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;

bool isRealOnlyOp(const giac::unary_function_ptr& op) {
  return op == *giac::at_abs || op == *giac::at_sign || op == *giac::at_re || op == *giac::at_im ||
         op == *giac::at_conj || op == *giac::at_arg || op == *giac::at_floor || op == *giac::at_ceil ||
         op == *giac::at_min || op == *giac::at_max;
}

}  // namespace

bool hasRealOnlyForms(const giac::gen& g) {
  return anyPart(g, [](const gen& x) { return x.type == giac::_SYMB && isRealOnlyOp(x._SYMBptr->sommet); });
}

bool bringsInRealOnlyForms(const giac::gen& answer, const giac::gen& question) {
  return hasRealOnlyForms(answer) && !hasRealOnlyForms(question);
}

std::vector<giac::gen> withoutRealOnlyForms(const giac::gen& answer) {
  // Abs(u) as u and sign(u) as 1: right where the engine's answer was right
  // for positive u, and often everywhere (log(Abs(u)) as an antiderivative).
  gen plain = rewrite(answer, [](const gen& g) -> std::optional<gen> {
    const auto& op = g._SYMBptr->sommet;
    if (op == *giac::at_abs || op == *giac::at_re || op == *giac::at_conj) return argOf(g);
    if (op == *giac::at_sign) return gen(1);
    if (op == *giac::at_im) return gen(0);
    return std::nullopt;
  });
  // Abs(u) as sqrt(u**2) and sign(u) as u/sqrt(u**2): the principal branch
  // agrees with the real convention on the real line, and stays analytic
  // off the imaginary axis. Kept unevaluated: the engine would turn the
  // roots back into Abs.
  gen roots = rewrite(answer, [](const gen& g) -> std::optional<gen> {
    const auto& op = g._SYMBptr->sommet;
    auto root = [](const gen& u) {
      return giac::symbolic(giac::at_sqrt, giac::symbolic(giac::at_pow, gen(giac::makevecteur(u, 2), giac::_SEQ__VECT)));
    };
    if (op == *giac::at_abs) return root(argOf(g));
    if (op == *giac::at_sign)
      return giac::symbolic(giac::at_prod,
                            gen(giac::makevecteur(argOf(g), giac::symbolic(giac::at_inv, root(argOf(g)))),
                                giac::_SEQ__VECT));
    return std::nullopt;
  });
  std::vector<gen> out;
  try {
    out.push_back(giac::eval(plain, 1, ctx()));
  } catch (const std::exception&) {
    rethrowIfInterrupted();
  }
  out.push_back(roots);
  return out;
}

namespace {

// The points of contradicts for this many symbols: a positive one, three
// complex ones, the rest far. They depend on the number of symbols only,
// so they are drawn once for each number.
const std::vector<std::vector<Complex>>& contradictionPoints(const std::vector<gen>& symbols, int count) {
  thread_local std::vector<std::vector<std::vector<Complex>>> drawn;
  if (drawn.size() <= symbols.size()) drawn.resize(symbols.size() + 1);
  auto& points = drawn[symbols.size()];
  if (points.empty()) {
    SamplePoints sample(symbols, 7);
    for (int i = 0; i < count; ++i) {
      PointValues at = i == 0 ? sample.positive() : i < 4 ? sample.complex() : sample.far();
      std::vector<Complex> point;
      for (const auto& [name, v] : at) point.push_back(v);
      points.push_back(std::move(point));
    }
  }
  return points;
}

}  // namespace

bool contradicts(const giac::gen& a, const giac::gen& b) {
  auto symbols = freeIdentifiers(gen(giac::makevecteur(a, b)));
  // Numbers the engine evaluates exactly; on a branch cut (asin(2)) its
  // side may differ from ours, which says nothing about the symbols.
  if (symbols.empty() || a == b) return false;
  // Far points for the most part: x**(n/4) and (x**n)**(1/4) differ only
  // where n*log(x) leaves the strip |Im| < pi, which few points near the
  // unit circle reach once five or more symbols share the directions.
  // More points with more symbols: the engine's split of sqrt(c + I*d) into
  // real and imaginary parts, right for real c and d, is wrong at about one
  // complex point in eight, which 20 points missed in (a - b)*sqrt(c + I*d).
  const int count = std::min(64, 16 + 12 * int(symbols.size()));
  const CompiledExpression ca(a, symbols), cb(b, symbols);
  if (!ca.evaluable() || !cb.evaluable()) return false;
  for (const auto& point : contradictionPoints(symbols, count))
    if (compareValues(ca, cb, point) == Agreement::Differ) return true;
  return false;
}

bool rewritesFaithfully(const giac::gen& evaluated, const giac::gen& typed) {
  return !bringsInRealOnlyForms(evaluated, typed) && !contradicts(evaluated, typed);
}

bool mayRewriteUnfaithfully(const giac::gen& g) {
  return anyPart(g, [](const gen& x) {
    if (x.type != giac::_SYMB) return false;
    const auto& op = x._SYMBptr->sommet;
    if (op == *giac::at_pow) return isPower(x) && exponentOf(x).type != giac::_INT_;
    return op == *giac::at_sqrt || op == *giac::at_ln || op == *giac::at_asin || op == *giac::at_acos ||
           op == *giac::at_atan || op == *giac::at_acot || op == *giac::at_asinh || op == *giac::at_acosh ||
           op == *giac::at_atanh || op == *giac::at_LambertW || isKeptAsTyped(op);
  });
}

bool isKeptAsTyped(const giac::unary_function_ptr& op) {
  return op == *giac::at_asinh || op == *giac::at_acosh || op == *giac::at_atanh || op == *giac::at_coth ||
         op == *giac::at_sech || op == *giac::at_csch || op == *giac::at_acoth || op == *giac::at_asec ||
         op == *giac::at_acsc;
}

namespace {

std::size_t keptAsTypedNodes(const giac::gen& g) {
  std::size_t n = 0;
  anyPart(g, [&](const gen& x) {
    if (x.type == giac::_SYMB && isKeptAsTyped(x._SYMBptr->sommet) && !freeIdentifiers(x).empty()) ++n;
    return false;
  });
  return n;
}

}  // namespace

bool dropsTypedFunctions(const giac::gen& evaluated, const giac::gen& typed) {
  const std::size_t kept = keptAsTypedNodes(typed);
  return kept != 0 && keptAsTypedNodes(evaluated) < kept;
}

}  // namespace morvanta::engine::detail
