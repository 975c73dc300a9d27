// SPDX-License-Identifier: GPL-3.0-or-later
// Isolation: where the unknown occurs only inside one invertible function
// (a power to a fraction counts as one), the equation is solved for that
// function first and then every branch of its inverse is solved for the
// unknown.

#include <cstdlib>

#include "calc/engine/solve/solve.hpp"

namespace morvanta::engine::solving {
namespace {

// A power of x to a fraction: x**(1/3), sqrt(x).
bool isFractionalPower(const gen& g) {
  return g.is_symb_of_sommet(giac::at_pow) && g._SYMBptr->feuille[1].type == giac::_FRAC;
}

// The branches of u for k(u) = t, for an invertible function k.
std::optional<Gens> inverse(const gen& kernel, const gen& t) {
  const giac::unary_function_ptr& op = kernel._SYMBptr->sommet;
  gen pi = giac::cst_pi;
  auto neg = [](const gen& v) { return giac::operator_minus(0, v, ctx()); };
  if (op == *giac::at_sin) return Gens{call(giac::at_asin, t), sub(pi, call(giac::at_asin, t))};
  if (op == *giac::at_cos) return Gens{call(giac::at_acos, t), neg(call(giac::at_acos, t))};
  if (op == *giac::at_tan) return Gens{call(giac::at_atan, t)};
  if (op == *giac::at_exp) return Gens{call(giac::at_ln, t)};
  if (op == *giac::at_ln) return Gens{call(giac::at_exp, t)};
  if (op == *giac::at_asin) return Gens{call(giac::at_sin, t)};
  if (op == *giac::at_acos) return Gens{call(giac::at_cos, t)};
  if (op == *giac::at_atan) return Gens{call(giac::at_tan, t)};
  if (op == *giac::at_sinh)
    return Gens{call(giac::at_asinh, t), sub(mul(giac::cst_i, pi), call(giac::at_asinh, t))};
  if (op == *giac::at_cosh) return Gens{call(giac::at_acosh, t), neg(call(giac::at_acosh, t))};
  if (op == *giac::at_tanh) return Gens{call(giac::at_atanh, t)};
  if (isFractionalPower(kernel)) {
    // u**(p/q) = exp(p/q log u) = t: u = exp(q/p (log t + 2 pi i k)), k mod p;
    // the caller keeps those that hold.
    gen r = kernel._SYMBptr->feuille[1];
    gen p = giac::_numer(r, ctx());
    if (p.type != giac::_INT_ || std::abs(p.val) > 6) return std::nullopt;
    gen main = pw(t, dvd(gen(1), r));
    Gens out{main};
    if (!hasUserSymbol(t))
      for (int k = 1; k < std::abs(p.val); ++k)
        out.push_back(mul(main, call(giac::at_exp, dvd(mul(gen(2 * k), mul(giac::cst_pi, giac::cst_i)), r))));
    return out;
  }
  return std::nullopt;
}

}  // namespace

gen kernelArgument(const gen& kernel) {
  if (kernel.is_symb_of_sommet(giac::at_pow)) return kernel._SYMBptr->feuille[0];
  return kernel._SYMBptr->feuille;
}

// The function applications in f whose argument holds x, outermost first;
// with withRoots, fractional powers count as functions too.
void kernels(const gen& g, const gen& x, Gens& out, bool withRoots) {
  if (g.type == giac::_SYMB) {
    const giac::unary_function_ptr& op = g._SYMBptr->sommet;
    bool arithmetic = op == *giac::at_plus || op == *giac::at_prod || op == *giac::at_neg ||
                      op == *giac::at_inv || (op == *giac::at_pow && !(withRoots && isFractionalPower(g)));
    if (!arithmetic && dependsOn(g, x)) {
      appendUnique(out, g);
      return;
    }
    kernels(g._SYMBptr->feuille, x, out, withRoots);
  } else if (g.type == giac::_VECT) {
    for (const auto& y : *g._VECTptr) kernels(y, x, out, withRoots);
  }
}

// x occurs only inside one invertible function k(u(x)): solve for k(u) first.
std::optional<Gens> isolate(const gen& f, const gen& x, int depth) {
  Gens ks;
  kernels(f, x, ks, true);
  if (ks.size() != 1) return std::nullopt;
  const gen& K = ks.front();
  gen t{giac::identificateur("isolate_t_")};
  gen g = normal(subst(f, K, t));
  if (dependsOn(g, x)) return std::nullopt;
  auto ts = solveFor(g, t, depth + 1);
  if (!ts) return std::nullopt;
  Gens out;
  for (const auto& tv : *ts) {
    auto us = inverse(K, tv);
    if (!us) return std::nullopt;
    for (const auto& u : *us) {
      auto xs = solveFor(sub(kernelArgument(K), u), x, depth + 1);
      if (!xs) return std::nullopt;
      for (const auto& v : *xs) appendUnique(out, v);
    }
  }
  return out;
}

}  // namespace morvanta::engine::solving
