// SPDX-License-Identifier: GPL-3.0-or-later
// Functions of x that are linear on each region where they are continuous:
// atan(tan(a + b*x)), atanh(1/tanh(a + b*x)), log(exp(a + b*x)). The engine
// takes each for a + b*x, or a + b*x less pi*floor(...), by its rules for
// real symbols; for complex values each is a + b*x plus a multiple of i*pi
// that changes from region to region.

#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {
namespace {

// Inverse functions and logarithms: the outer functions of such pairs.
bool isInverseNode(const gen& g) {
  return g.is_symb_of_sommet(giac::at_atan) || g.is_symb_of_sommet(giac::at_atanh) ||
         g.is_symb_of_sommet(giac::at_acot) || g.is_symb_of_sommet(giac::at_asin) ||
         g.is_symb_of_sommet(giac::at_acos) || g.is_symb_of_sommet(giac::at_asinh) ||
         g.is_symb_of_sommet(giac::at_acosh) || g.is_symb_of_sommet(giac::at_ln);
}

// g with each symbol of `symbols` replaced by its meaning, nothing evaluated:
// the engine would take atanh(tanh(u)) - u for 0 again.
gen substitutedAsWritten(const gen& g, const giac::vecteur& symbols, const giac::vecteur& meanings) {
  return rewriteOutermost(g, [&](const gen& n) -> std::optional<gen> {
    if (n.type == giac::_IDNT)
      for (std::size_t i = 0; i < symbols.size(); ++i)
        if (n == symbols[i]) return meanings[i];
    return std::nullopt;
  });
}

// With N = c*x + t for each such node N of the integrand as typed, t a
// stand-in for N - c*x (constant on each region), the integrand is one of
// x and constants; its antiderivative, with N - c*x written back for t, is
// one of the integrand on each region.
std::optional<gen> byLocallyLinear(const Integrand& p, const Deadline& d) {
  std::vector<gen> nodes;
  collect(p.typed, p.x, isInverseNode, nodes);
  giac::vecteur from, to, symbols, meanings;
  for (const auto& N : nodes) {
    if (d.over()) return std::nullopt;
    // Only functions of functions: atan(c*x) is no such node.
    if (isRational(argOf(N), p.x)) continue;
    auto c = within(d, 100, [&] { return giac::ratnormal(giac::derive(N, p.x, ctx()), ctx()); });
    if (!c || dependsOn(*c, p.x) || giac::is_zero(*c)) continue;
    gen t = standIn();
    from.push_back(N);
    to.push_back(*c * p.x + t);
    symbols.push_back(t);
    meanings.push_back(giac::symbolic(giac::at_plus, seq({N, -(*c * p.x)})));
  }
  if (from.empty()) return std::nullopt;
  auto g = within(d, 150, [&] {
    return evaluated(rewrite(p.typed, [&](const gen& n) -> std::optional<gen> {
      for (std::size_t i = 0; i < from.size(); ++i)
        if (n == from[i]) return to[i];
      return std::nullopt;
    }));
  });
  if (!g || !dependsOn(*g, p.x)) return std::nullopt;
  auto r = antiderivative(*g, p.x, d, p.depth + 1);
  if (!r) return std::nullopt;
  return substitutedAsWritten(*r, symbols, meanings);
}

}  // namespace

const Rule kLocallyLinear{"linear on each region",
                          [](const Integrand& p) {
                            std::vector<gen> nodes;
                            collect(p.typed, p.x, [&](const gen& g) {
                              return isInverseNode(g) && !isRational(argOf(g), p.x);
                            }, nodes);
                            return !nodes.empty();
                          },
                          byLocallyLinear, 1};

}  // namespace morvanta::engine::integration
