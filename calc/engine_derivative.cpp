// SPDX-License-Identifier: GPL-3.0-or-later
// Derivatives that hold for complex values of the symbols.
//
// The engine's derivative evaluates as it goes, by its rules for real
// symbols: (x**a)**b' comes out with x**(a*b - a), sqrt(x**2)' as x/Abs(x).
// Its answer is checked against the expression by our own numerical
// derivative; where it fails, the chain rule is applied here node by node,
// with the engine asked only for the derivative of each function of a plain
// symbol, and nothing is rewritten that does not agree with the typed form.

#include "calc/engine_giac.hpp"
#include "calc/failure.hpp"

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
  if (g == t) return u;
  if (g.type == giac::_SYMB) return giac::symbolic(g._SYMBptr->sommet, replaced(g._SYMBptr->feuille, t, u));
  if (g.type == giac::_VECT) {
    giac::vecteur v;
    for (const auto& y : *g._VECTptr) v.push_back(replaced(y, t, u));
    return gen(v, g.subtype);
  }
  return g;
}

// The chain rule over the tree, building unevaluated nodes.
gen chainRule(const gen& g, const gen& x) {
  if (g == x) return 1;
  if (!dependsOn(g, x)) return 0;
  if (g.type != giac::_SYMB) return giac::derive(g, x, ctx());
  const auto& op = g._SYMBptr->sommet;
  const std::vector<gen> a = operandsOf(g);
  if (op == *giac::at_plus) {
    gen s = 0;
    for (const auto& u : a)
      if (dependsOn(u, x)) s = sumOf(s, chainRule(u, x));
    return s;
  }
  if (op == *giac::at_prod) {
    gen s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!dependsOn(a[i], x)) continue;
      gen term = chainRule(a[i], x);
      for (std::size_t j = 0; j < a.size(); ++j)
        if (j != i) term = product(term, a[j]);
      s = sumOf(s, term);
    }
    return s;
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
  if (a.size() != 1) return giac::derive(g, x, ctx());
  const gen& t = argumentSymbol();
  gen outer = replaced(giac::derive(giac::symbolic(op, t), t, ctx()), t, a[0]);
  return product(outer, chainRule(a[0], x));
}

// The engine's derivative, with LambertW(u, k) of a given branch k taken
// by the chain rule (the engine takes (u, k) for one argument).
gen enginesDerivative(const gen& f, const gen& x) {
  if (!giac::has_op(f, *giac::at_LambertW)) return giac::derive(f, x, ctx());
  return giac::eval(chainRule(f, x), 1, ctx());
}

}  // namespace

Expr derivative(const Expr& f, const Expr& x) {
  if (!isSymbol(x)) throw EngineError("the variable of differentiation must be a symbol, not " + print(x));
  const gen& fg = G(f);
  const gen& xg = G(x);
  gen raw = guarded([&] { return enginesDerivative(fg, xg); });
  std::vector<gen> forms;
  if (!detail::bringsInRealOnlyForms(raw, fg)) forms.push_back(raw);
  gen own = guarded([&] { return chainRule(fg, xg); });
  gen ownEvaluated = guarded([&] { return giac::eval(own, 1, ctx()); });
  forms.push_back(detail::rewritesFaithfully(ownEvaluated, own) ? ownEvaluated : own);
  for (const auto& c : forms) {
    if (!detail::antiderivativeChecks(fg, c, xg)) continue;
    // simplify() keeps only shorter forms that agree with c.
    Expr d = simplify(wrap(c));
    if (!detail::bringsInRealOnlyForms(G(d), fg)) return d;
    return wrap(c);
  }
  // Neither checks where our values reach (functions we do not evaluate):
  // the engine's answer, unless it brought in real-only forms; then the
  // chain rule's, right by construction.
  if (!detail::bringsInRealOnlyForms(raw, fg)) return simplify(wrap(raw));
  return wrap(own);
}

}  // namespace morvanta::engine
