// SPDX-License-Identifier: GPL-3.0-or-later
// Derivatives that hold for complex values of the symbols.
//
// The engine's derivative evaluates as it goes, by its rules for real
// symbols: (x**a)**b' comes out with x**(a*b - a), sqrt(x**2)' as x/Abs(x).
// Its answer is checked against the expression by our own numerical
// derivative; where it fails, the chain rule is applied here node by node,
// with the engine asked only for the derivative of each function of a plain
// symbol, and nothing is rewritten that does not agree with the typed form.

#include <algorithm>

#include "calc/engine/float_policy.hpp"
#include "calc/engine/giac.hpp"
#include "calc/engine/judge/judge.hpp"
#include "calc/engine/tidy/tidy.hpp"
#include "calc/engine/own_functions.hpp"
#include "calc/report/failure.hpp"

namespace morvanta::engine {
namespace {

using detail::ctx;
using detail::dependsOn;
using detail::G;
using detail::guarded;
using detail::seq;
using detail::wrap;
using giac::gen;

// Nodes built without evaluation, with only the trivial cases folded.
gen product(const gen& a, const gen& b) {
  if (giac::is_one(a)) return b;
  if (giac::is_one(b)) return a;
  if (giac::is_exactly_zero(a) || giac::is_exactly_zero(b)) return 0;
  return giac::symbolic(giac::at_prod, seq({a, b}));
}
gen sumOf(const gen& a, const gen& b) {
  if (giac::is_exactly_zero(a)) return b;
  if (giac::is_exactly_zero(b)) return a;
  return giac::symbolic(giac::at_plus, seq({a, b}));
}
gen inverse(const gen& a) { return giac::symbolic(giac::at_inv, a); }
gen powerOf(const gen& a, const gen& b) {
  if (giac::is_one(b)) return a;
  if (giac::is_exactly_zero(b)) return 1;
  return giac::symbolic(giac::at_pow, seq({a, b}));
}

// A sum or product of many operands as one node: joining them two at a time
// makes a tree as deep as there are operands, which every later pass over
// it (evaluation, checks, printing) walks at a cost that grows with depth.
gen flatNode(const giac::unary_function_ptr* const* op, std::vector<gen> operands) {
  gen unit = *op == giac::at_prod ? gen(1) : gen(0);
  giac::vecteur kept;
  for (auto& o : operands) {
    if (*op == giac::at_prod && giac::is_exactly_zero(o)) return 0;
    if (o == unit && o.type == giac::_INT_) continue;
    kept.push_back(std::move(o));
  }
  if (kept.empty()) return unit;
  if (kept.size() == 1) return kept.front();
  return giac::symbolic(*op, gen(kept, giac::_SEQ__VECT));
}

std::vector<gen> operandsOf(const gen& g) {
  const gen& f = g._SYMBptr->feuille;
  if (f.type == giac::_VECT) return {f._VECTptr->begin(), f._VECTptr->end()};
  return {f};
}

// A symbol of our own for the argument of a function while the engine
// differentiates the function alone.
const gen& argumentSymbol() {
  static const gen t{giac::identificateur(" t")};
  return t;
}

// g with every occurrence of the symbol t replaced by u, unevaluated: the
// engine's substitution evaluates, and sqrt(x**2) would become Abs(x).
gen replaced(const gen& g, const gen& t, const gen& u) {
  return detail::rewriteOutermost(g, [&](const gen& n) -> std::optional<gen> {
    if (n == t) return u;
    return std::nullopt;
  });
}

// The derivative of op(t). The engine's is asked for, except where it holds
// only for real t: its 1/sqrt(t**2 - 1) for acosh(t) has the wrong sign
// wherever Re(t) < 0; 1/(sqrt(t - 1)*sqrt(t + 1)) holds on the principal
// branches everywhere.
gen outerDerivative(const giac::unary_function_ptr& op, const gen& t) {
  if (auto d = detail::partialDerivative(op, {t}, 0)) return *d;
  if (op == *giac::at_acosh)
    return inverse(product(giac::symbolic(giac::at_sqrt, giac::symbolic(giac::at_plus, seq({t, gen(-1)}))),
                           giac::symbolic(giac::at_sqrt, giac::symbolic(giac::at_plus, seq({t, gen(1)})))));
  return giac::derive(giac::symbolic(op, t), t, ctx());
}

// The chain rule over the tree, building unevaluated nodes.
gen chainRule(const gen& g, const gen& x) {
  if (g == x) return 1;
  if (!dependsOn(g, x)) return 0;
  if (g.type != giac::_SYMB) return giac::derive(g, x, ctx());
  const auto& op = g._SYMBptr->sommet;
  const std::vector<gen> a = operandsOf(g);
  if (op == *giac::at_plus) {
    std::vector<gen> terms;
    for (const auto& u : a)
      if (dependsOn(u, x)) terms.push_back(chainRule(u, x));
    return flatNode(&giac::at_plus, std::move(terms));
  }
  if (op == *giac::at_prod) {
    // Equal factors are taken together as one power, u*u*...*u as u**k
    // with the derivative k*u**(k - 1)*u': x*x*...*x of 5,000 factors would
    // otherwise give 5,000 terms of 5,000 factors each.
    std::vector<std::pair<gen, int>> powers;
    for (const auto& u : a) {
      auto same = std::find_if(powers.begin(), powers.end(), [&](const auto& p) { return p.first == u; });
      if (same != powers.end())
        ++same->second;
      else
        powers.emplace_back(u, 1);
    }
    std::vector<gen> terms;
    for (std::size_t i = 0; i < powers.size(); ++i) {
      const auto& [u, k] = powers[i];
      if (!dependsOn(u, x)) continue;
      std::vector<gen> factors{chainRule(u, x)};
      if (k > 1) factors.insert(factors.begin(), product(gen(k), powerOf(u, gen(k - 1))));
      for (std::size_t j = 0; j < powers.size(); ++j)
        if (j != i) factors.push_back(powerOf(powers[j].first, gen(powers[j].second)));
      terms.push_back(flatNode(&giac::at_prod, std::move(factors)));
    }
    return flatNode(&giac::at_plus, std::move(terms));
  }
  if (op == *giac::at_neg) return giac::symbolic(giac::at_neg, chainRule(a[0], x));
  if (op == *giac::at_pow && a.size() == 2) {
    const gen &u = a[0], &v = a[1];
    if (!dependsOn(v, x))
      return product(product(v, powerOf(u, giac::operator_minus(v, 1, ctx()))), chainRule(u, x));
    gen inner = sumOf(product(chainRule(v, x), giac::symbolic(giac::at_ln, u)),
                      product(product(v, chainRule(u, x)), inverse(u)));
    return product(g, inner);
  }
  if (op == *giac::at_LambertW && a.size() == 2) {
    return product(product(g, chainRule(a[0], x)), inverse(product(a[0], sumOf(g, 1))));
  }
  if (detail::ownFunctionOf(op)) {
    // Our own functions, argument by argument; one without a known partial
    // derivative in an argument that holds x leaves the whole unevaluated.
    std::vector<gen> terms;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!dependsOn(a[i], x)) continue;
      auto p = detail::partialDerivative(op, a, i);
      if (!p) return giac::symbolic(giac::at_derive, seq({g, x}));
      terms.push_back(product(*p, chainRule(a[i], x)));
    }
    return flatNode(&giac::at_plus, std::move(terms));
  }
  if (a.size() != 1) return giac::derive(g, x, ctx());
  const gen& t = argumentSymbol();
  gen outer = replaced(outerDerivative(op, t), t, a[0]);
  return product(outer, chainRule(a[0], x));
}

// The engine's derivative, with LambertW(u, k) of a given branch k taken
// by the chain rule (the engine takes (u, k) for one argument), and so are
// our own functions, which the engine does not know.
gen enginesDerivative(const gen& f, const gen& x) {
  if (!detail::holdsOwnFunction(f) && !giac::has_op(f, *giac::at_LambertW)) return giac::derive(f, x, ctx());
  return giac::eval(chainRule(f, x), 1, ctx());
}

// Past this many nodes the chain rule's answer is the answer as it stands.
// The engine's own derivative, its evaluation and the normal forms multiply
// every term out factor by factor: for a product of n factors in x that is
// n terms of n factors each, at a cost that grows with n³ (a product of 500
// factors took 16 s), while building the chain rule's answer grows with its
// size, n². Such an answer is not shortened by the normal forms either.
constexpr std::size_t kLargeAnswerNodes = 20000;

// Past this many nodes of the expression the engine's own derivative is not
// taken: it multiplies the factors of a long product out one by one (x*x*...*x
// of 1,000 factors took 28 s), where the chain rule's answer, with equal
// factors taken together, is short.
constexpr std::size_t kLargeInputNodes = 300;

// The number of nodes of g, counted up to `limit`.
std::size_t nodesUpTo(const gen& g, std::size_t limit) {
  std::size_t n = 0;
  std::vector<const gen*> todo{&g};
  while (!todo.empty() && n < limit) {
    const gen* h = todo.back();
    todo.pop_back();
    ++n;
    if (h->type == giac::_SYMB)
      todo.push_back(&h->_SYMBptr->feuille);
    else if (h->type == giac::_VECT)
      for (const auto& y : *h->_VECTptr) todo.push_back(&y);
  }
  return n;
}

}  // namespace

// The derivative of an expression whose floats are exact numbers.
static Expr derivativeOfExact(const Expr& f, const Expr& x) {
  const gen& fg = G(f);
  const gen& xg = G(x);
  gen own = guarded([&] { return chainRule(fg, xg); });
  // The engine writes the derivative of zeta(u) as zeta(u, 1), which reads
  // back as something else or not at all: such a derivative stays
  // unevaluated.
  if (detail::anyPart(own, [](const gen& g) {
        return g.is_symb_of_sommet(giac::at_Zeta) && g._SYMBptr->feuille.type == giac::_VECT;
      }))
    return wrap(giac::symbolic(giac::at_derive, seq({fg, xg})));
  if (nodesUpTo(own, kLargeAnswerNodes) >= kLargeAnswerNodes) return wrap(own);
  const bool largeInput = nodesUpTo(fg, kLargeInputNodes) >= kLargeInputNodes;
  gen raw = largeInput ? own : guarded([&] { return enginesDerivative(fg, xg); });
  // A raw answer that holds diff(...) is the engine not knowing a function.
  const bool rawKept =
      !largeInput && !detail::bringsInRealOnlyForms(raw, fg) && !detail::hasOp(raw, *giac::at_derive);
  gen ownEvaluated = guarded([&] { return giac::eval(own, 1, ctx()); });
  // The engine's form first, then the chain rule's, evaluated where that is
  // faithful to it. Whether it is costs a comparison at dozens of points,
  // made only when the engine's form does not hold.
  auto ownForm = [&] { return detail::rewritesFaithfully(ownEvaluated, own) ? ownEvaluated : own; };
  std::vector<gen> undecided;
  for (int form = rawKept ? 0 : 1; form < 2; ++form) {
    const gen c = form == 0 ? raw : ownForm();
    switch (detail::antiderivativeVerdict(fg, c, xg)) {
      case detail::CheckVerdict::Differs: continue;
      case detail::CheckVerdict::Undecided: undecided.push_back(c); continue;
      case detail::CheckVerdict::Holds: break;
    }
    // The tidy stage keeps only shorter forms that check as the derivative.
    return wrap(tidy::tidiedDerivative(c, fg, xg));
  }
  // Neither checks where our values reach (functions we do not evaluate):
  // the engine's answer, unless it brought in real-only forms; then the
  // chain rule's, right by construction. A form that some point shows wrong
  // is never the answer.
  if (!undecided.empty() && undecided.front() == raw) return simplify(wrap(raw));
  if (!undecided.empty()) return wrap(own);
  throw NotSupported("the derivative found does not agree with the values of the expression, so it is not shown");
}

Expr derivative(const Expr& f, const Expr& x, TypedDecimal typed) {
  if (!isSymbol(x)) throw EngineError("the variable of differentiation must be a symbol, not " + print(x));
  return detail::withTypedFloats({f}, typed, [&](const detail::TypedFloats& in) { return derivativeOfExact(in.exact(0), x); });
}

}  // namespace morvanta::engine
