// SPDX-License-Identifier: GPL-3.0-or-later
// Solving equations and systems over the complex numbers.

#include "calc/engine_giac.hpp"
#include "calc/failure.hpp"

namespace morvanta::engine {
namespace {

using detail::ctx;
using detail::G;
using detail::guarded;
using detail::wrap;
using giac::gen;

gen seq(std::initializer_list<gen> v) {
  giac::vecteur w;
  for (const auto& x : v) w.push_back(x);
  return gen(w, giac::_SEQ__VECT);
}

// Solves in complex mode and restores the default afterwards.
struct ComplexMode {
  ComplexMode() { giac::complex_mode(true, ctx()); }
  ~ComplexMode() { giac::complex_mode(false, ctx()); }
};

gen difference(const gen& equation) {
  if (equation.is_symb_of_sommet(giac::at_equal)) {
    const gen& f = equation._SYMBptr->feuille;
    return giac::operator_minus(f[0], f[1], ctx());
  }
  return equation;
}

bool dependsOn(const gen& g, const gen& x) {
  if (g == x) return true;
  if (g.type == giac::_SYMB) return dependsOn(g._SYMBptr->feuille, x);
  if (g.type == giac::_VECT)
    for (const auto& y : *g._VECTptr)
      if (dependsOn(y, x)) return true;
  return false;
}

bool isLinear(const std::vector<Expr>& equations, const std::vector<Expr>& unknowns) {
  for (const auto& eq : equations) {
    gen d = difference(G(eq));
    for (const auto& u : unknowns) {
      gen c = giac::derive(d, G(u), ctx());
      for (const auto& v : unknowns)
        if (dependsOn(c, G(v))) return false;
    }
  }
  return true;
}

}  // namespace

std::vector<Expr> solve(const Expr& equation, const Expr& unknown) {
  gen r = guarded([&] {
    ComplexMode complex;
    return giac::_solve(seq({G(equation), G(unknown)}), ctx());
  });
  std::vector<Expr> out;
  if (r.type == giac::_VECT)
    for (const auto& s : *r._VECTptr) out.push_back(simplify(wrap(s)));
  return out;
}

SystemSolution solveSystem(const std::vector<Expr>& equations, const std::vector<Expr>& unknowns) {
  for (const auto& u : unknowns)
    if (!isSymbol(u)) throw EngineError("an unknown must be a symbol, not " + print(u));
  giac::vecteur eqs, vars;
  for (const auto& e : equations) eqs.push_back(G(e));
  for (const auto& u : unknowns) vars.push_back(G(u));
  SystemSolution out;
  if (isLinear(equations, unknowns)) {
    gen r = guarded([&] { return giac::_linsolve(seq({gen(eqs), gen(vars)}), ctx()); });
    if (r.type != giac::_VECT || r._VECTptr->size() != vars.size()) return out;  // inconsistent
    out.isMapping = true;
    for (std::size_t i = 0; i < vars.size(); ++i) {
      gen v = (*r._VECTptr)[i];
      if (v == vars[i]) continue;  // a free unknown
      out.mapping.emplace_back(unknowns[i], simplify(wrap(v)));
    }
    return out;
  }
  gen r = guarded([&] {
    ComplexMode complex;
    return giac::_solve(seq({gen(eqs), gen(vars)}), ctx());
  });
  if (r.type == giac::_VECT) {
    for (const auto& s : *r._VECTptr) {
      if (s.type != giac::_VECT || s._VECTptr->size() != vars.size()) continue;
      std::vector<Expr> tuple;
      for (const auto& v : *s._VECTptr) tuple.push_back(simplify(wrap(v)));
      out.tuples.push_back(std::move(tuple));
    }
  }
  return out;
}

}  // namespace morvanta::engine
