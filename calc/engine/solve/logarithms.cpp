// SPDX-License-Identifier: GPL-3.0-or-later
// Equations with logarithms: an unknown both outside and inside log(a x + b)
// becomes, with u = log(a x + b), an equation in u that often has a LambertW
// solution.

#include "calc/engine/solve/solve.hpp"

namespace morvanta::engine::solving {

// x occurs in f as itself and inside log(a x + b): with u = log(a x + b),
// x = (e^u - b)/a, which often leaves a LambertW equation in u.
std::optional<Gens> logarithmic(const gen& f, const gen& x, int depth) {
  Gens ks;
  kernels(f, x, ks);
  if (ks.empty()) return std::nullopt;
  for (const auto& k : ks)
    if (!k.is_symb_of_sommet(giac::at_ln) || !(k == ks.front())) return std::nullopt;
  auto ab = linearIn(kernelArgument(ks.front()), x);
  if (!ab) return std::nullopt;
  gen u{giac::identificateur("log_u_")};
  gen back = dvd(sub(call(giac::at_exp, u), ab->second), ab->first);
  gen g = normal(subst(subst(f, ks.front(), u), x, back));
  if (dependsOn(g, x)) return std::nullopt;
  auto us = solveFor(g, u, depth + 1);
  if (!us) return std::nullopt;
  Gens out;
  for (const auto& uv : *us)
    appendUnique(out, normal(dvd(sub(call(giac::at_exp, ev(lambertValues(uv))), ab->second), ab->first)));
  return out;
}

}  // namespace morvanta::engine::solving
