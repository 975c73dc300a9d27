// SPDX-License-Identifier: GPL-3.0-or-later
// Square roots whose radicand has a square factor in x: sqrt(c*Q**2*R) is
// K*Q*sqrt(R) with K = sqrt(c*Q**2*R)/(Q*sqrt(R)), whose derivative is zero
// wherever it is defined, so K is a constant on each region where the
// roots are continuous. The engine writes abs(Q) where K*Q belongs, which
// is right only for real Q of one sign.

#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {

namespace {

// The factors of a factored expression with their integer exponents,
// through negations, products, quotients and powers; false for a
// fractional or symbolic exponent.
bool flatten(const gen& g, int k, std::vector<std::pair<gen, int>>& out) {
  if (g.is_symb_of_sommet(giac::at_neg)) {
    out.emplace_back(gen(-1), 1);
    return flatten(argOf(g), k, out);
  }
  if (g.is_symb_of_sommet(giac::at_inv)) return flatten(argOf(g), -k, out);
  if (g.is_symb_of_sommet(giac::at_prod)) {
    for (const auto& a : operands(g))
      if (!flatten(a, k, out)) return false;
    return true;
  }
  if (isPower(g)) {
    if (exponentOf(g).type != giac::_INT_) return false;
    return flatten(baseOf(g), k * exponentOf(g).val, out);
  }
  out.emplace_back(g, k);
  return true;
}

}  // namespace

std::optional<SquareFactors> squareFactorsOut(const gen& radicand, const gen& x, StandIns& s,
                                              const Deadline& d, bool evenWithout) {
  auto parts = within(d, 150, [&] {
    std::vector<std::pair<gen, int>> factors;
    if (!flatten(giac::factor(giac::ratnormal(radicand, ctx()), false, ctx()), 1, factors))
      return giac::undef;
    gen out(1), keep(1);
    bool found = false;
    for (const auto& [base, k] : factors) {
      // Constants go into K: under the root the engine would write abs(c).
      if (!dependsOn(base, x)) {
        if (!giac::lidnt(base).empty()) found = true;
        continue;
      }
      // k = 2*h + r with r 0 or 1.
      int h = k >= 0 ? k / 2 : -((-k + 1) / 2);
      if (h != 0) {
        found = true;
        out = out * giac::pow(base, gen(h), ctx());
      }
      if (k - 2 * h == 1) keep = keep * base;
    }
    if (!found && !evenWithout) return giac::undef;
    // 1 - c**2*x**2 rather than c**2*x**2 - 1: a numeric factor goes into K too.
    keep = giac::ratnormal(keep, ctx());
    gen at0 = giac::ratnormal(giac::subst(keep, x, gen(0), false, ctx()), ctx());
    if (!giac::is_zero(at0) && giac::lidnt(at0).empty()) keep = giac::ratnormal(keep / at0, ctx());
    return gen(giac::makevecteur(out, keep));
  });
  if (!parts) return std::nullopt;
  const gen out = (*parts->_VECTptr)[0], keep = (*parts->_VECTptr)[1];
  gen K = standIn();
  s.symbols.push_back(K);
  gen root = keep == gen(1) ? out : out * giac::symbolic(giac::at_sqrt, keep);
  s.meanings.push_back(giac::symbolic(giac::at_sqrt, radicand) / root);
  return SquareFactors{K * out, keep};
}

}  // namespace morvanta::engine::integration
