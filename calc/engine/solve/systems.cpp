// SPDX-License-Identifier: GPL-3.0-or-later
// Systems of equations: polynomial systems by the engine's Groebner bases,
// others first reduced by elimination, solving one equation for one unknown
// and substituting the solutions into the rest.

#include <functional>

#include "calc/engine/solve/solve.hpp"

namespace morvanta::engine::solving {

bool isLinear(const Gens& fs, const Gens& xs) {
  for (const auto& f : fs)
    for (const auto& u : xs) {
      gen c = giac::derive(f, u, ctx());
      for (const auto& v : xs)
        if (dependsOn(c, v)) return false;
    }
  return true;
}

namespace {

// Whether g holds the unknowns only through sums, products and integer powers.
bool isRationalIn(const gen& g, const Gens& xs) {
  bool depends = false;
  for (const auto& x : xs) depends = depends || dependsOn(g, x);
  if (!depends || g.type != giac::_SYMB) return true;
  const giac::unary_function_ptr& op = g._SYMBptr->sommet;
  const gen& f = g._SYMBptr->feuille;
  if (op == *giac::at_plus || op == *giac::at_prod || op == *giac::at_neg || op == *giac::at_inv) {
    if (f.type == giac::_VECT) {
      for (const auto& y : *f._VECTptr)
        if (!isRationalIn(y, xs)) return false;
      return true;
    }
    return isRationalIn(f, xs);
  }
  if (op == *giac::at_pow && f.type == giac::_VECT && f._VECTptr->size() == 2)
    return (*f._VECTptr)[1].type == giac::_INT_ && isRationalIn((*f._VECTptr)[0], xs);
  return false;
}

// The rational normal form, also of the arguments of functions, each
// function applied anew: log(a + I*pi - a - I*pi - 1) becomes I*pi. Where
// that brings in a real-only function (abs of a square root's argument), the
// value stays as it was.
gen normalInside(const gen& g) {
  std::function<gen(const gen&)> walk = [&](const gen& h) -> gen {
    if (h.type == giac::_VECT) {
      giac::vecteur v;
      for (const auto& y : *h._VECTptr) v.push_back(walk(y));
      return gen(v, h.subtype);
    }
    if (h.type != giac::_SYMB) return h;
    const giac::unary_function_ptr& op = h._SYMBptr->sommet;
    gen arg = walk(h._SYMBptr->feuille);
    bool arithmetic = op == *giac::at_plus || op == *giac::at_prod || op == *giac::at_neg ||
                      op == *giac::at_inv || op == *giac::at_pow;
    if (arithmetic || op == *giac::at_LambertW || detail::isSpecialFunction(op) || detail::evaluatesUnsafely(op))
      return giac::symbolic(op, arg);
    return call(&op, normal(arg));
  };
  try {
    gen r = normal(walk(g));
    if (!hasRealOnlyPart(r) || hasRealOnlyPart(g)) return r;
  } catch (const std::exception&) {
    detail::rethrowIfInterrupted();
  }
  return normal(g);
}

// Eliminates one unknown: solve one equation for it, substitute into the rest.
std::optional<std::vector<Gens>> eliminate(const Gens& fs, const Gens& xs, int depth) {
  for (std::size_t i = 0; i < fs.size(); ++i) {
    for (std::size_t j = 0; j < xs.size(); ++j) {
      if (!dependsOn(fs[i], xs[j])) continue;
      auto sols = solveFor(fs[i], xs[j], depth + 1);
      if (!sols || sols->empty()) continue;
      bool free = true;  // the value must not hold the unknown itself
      for (const auto& s : *sols)
        if (dependsOn(s, xs[j])) free = false;
      if (!free) continue;
      Gens restF, restX;
      for (std::size_t k = 0; k < fs.size(); ++k)
        if (k != i) restF.push_back(fs[k]);
      for (std::size_t k = 0; k < xs.size(); ++k)
        if (k != j) restX.push_back(xs[k]);
      std::vector<Gens> out;
      bool failed = false;
      for (const auto& s : *sols) {
        Gens sub;
        for (const auto& g : restF) sub.push_back(normal(subst(g, xs[j], s)));
        std::vector<Gens> rest;
        if (restX.empty()) {
          bool ok = true;
          for (const auto& g : sub)
            if (!giac::is_zero(normal(g), ctx())) ok = false;
          if (ok) rest.push_back({});
        } else {
          auto r = solveSystemFor(sub, restX, depth + 1);
          if (!r) {
            failed = true;
            break;
          }
          rest = *r;
        }
        for (auto& tuple : rest) {
          // Put the eliminated unknown back in its place, its value in the others'.
          Gens full(xs.size());
          for (std::size_t k = 0, m = 0; k < xs.size(); ++k) full[k] = k == j ? gen(0) : tuple[m++];
          gen v = s;
          for (std::size_t k = 0; k < xs.size(); ++k)
            if (k != j) v = subst(v, xs[k], full[k]);
          full[j] = normalInside(v);
          out.push_back(full);
        }
      }
      if (!failed) return out;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<Gens>> solveSystemFor(const Gens& fs, const Gens& xs, int depth) {
  if (depth > kMaxSolveDepth) return std::nullopt;
  if (fs.size() == 1 && xs.size() == 1) {
    auto r = solveFor(fs[0], xs[0], depth);
    if (!r) return std::nullopt;
    std::vector<Gens> out;
    for (const auto& v : *r) out.push_back({v});
    return out;
  }
  // Polynomial systems suit the engine's Groebner bases; others are first
  // reduced by elimination, which the engine's system solver rarely manages.
  bool rational = true;
  for (const auto& f : fs) rational = rational && isRationalIn(f, xs);
  if (!rational)
    if (auto e = eliminate(fs, xs, depth)) return e;
  auto r = detail::withinBudget(kEngineSolveBudgetMs, [&] {
    ComplexMode complex;
    return giac::_solve(seq({list(fs), list(xs)}), ctx());
  });
  if (r && r->type == giac::_VECT && !r->_VECTptr->empty()) {
    std::vector<Gens> out;
    bool ok = true;
    for (const auto& s : *r->_VECTptr) {
      if (s.type != giac::_VECT || s._VECTptr->size() != xs.size()) {
        ok = false;
        break;
      }
      Gens t(s._VECTptr->begin(), s._VECTptr->end());
      if (!usable(t)) ok = false;
      out.push_back(t);
    }
    if (ok) return out;
  }
  if (rational)
    if (auto e = eliminate(fs, xs, depth)) return e;
  // The engine's empty answer proves that there is none only for polynomials.
  if (rational && r && r->type == giac::_VECT && r->_VECTptr->empty()) return std::vector<Gens>{};
  return std::nullopt;
}

}  // namespace morvanta::engine::solving
