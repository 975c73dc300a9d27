// SPDX-License-Identifier: GPL-3.0-or-later
// Hyperbolic functions of a + b*log(W) as powers of W:
// exp(a + b*log(W)) is exp(a)*W**b exactly (the principal power), so
// sinh(a + b*log(W)) is (exp(a)*W**b - exp(-a)*W**(-b))/2 and cosh the
// same with a plus. x**m*sinh(a + b*log(c*x**n))**3 becomes a sum of
// x**m*(c*x**n)**k, each a power of x times a constant.

#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {
namespace {

bool sinhOrCosh(const gen& g) {
  return g.is_symb_of_sommet(giac::at_sinh) || g.is_symb_of_sommet(giac::at_cosh);
}

// a and b of A = a + b*log(W), W depending on x: the one logarithm of A.
std::optional<std::pair<gen, gen>> linearInLog(const gen& A, const gen& x, gen& W) {
  std::vector<gen> logs;
  collect(
      A, x, [](const gen& g) { return g.is_symb_of_sommet(giac::at_ln); }, logs);
  if (logs.size() != 1) return std::nullopt;
  gen s = standIn();
  gen As = giac::subst(A, logs[0], s, false, ctx());
  if (dependsOn(As, x)) return std::nullopt;
  gen b = giac::ratnormal(giac::derive(As, s, ctx()), ctx());
  if (dependsOn(b, s) || giac::is_zero(b)) return std::nullopt;
  gen a = giac::ratnormal(giac::subst(As, s, gen(0), false, ctx()), ctx());
  W = argOf(logs[0]);
  return std::make_pair(a, b);
}

std::optional<gen> hyperbolicOfLogAsPowers(const gen& f, const gen& x, const Deadline& d) {
  bool changed = false;
  auto g = within(d, 150, [&] {
    return evaluated(rewrite(f, [&](const gen& n) -> std::optional<gen> {
      if (!sinhOrCosh(n) || !dependsOn(n, x)) return std::nullopt;
      gen W;
      auto ab = linearInLog(argOf(n), x, W);
      if (!ab) return std::nullopt;
      auto power = [&](const gen& e) { return giac::symbolic(giac::at_pow, seq({W, e})); };
      gen up = giac::symbolic(giac::at_exp, ab->first) * power(ab->second);
      gen down = giac::symbolic(giac::at_exp, -ab->first) * power(-ab->second);
      changed = true;
      return (n.is_symb_of_sommet(giac::at_sinh) ? up - down : up + down) / gen(2);
    }));
  });
  if (!g || !changed) return std::nullopt;
  return g;
}

}  // namespace

const Rule kHyperbolicOfLogAsPowers{"hyperbolic of a logarithm as powers",
                                    [](const Integrand& p) {
                                      if (!p.hyperbolic || !hasOp(p.f, *giac::at_ln)) return false;
                                      std::vector<gen> fns;
                                      collect(p.f, p.x, sinhOrCosh, fns);
                                      for (const auto& g : fns)
                                        if (hasOp(argOf(g), *giac::at_ln)) return true;
                                      return false;
                                    },
                                    [](const Integrand& p, const Deadline& d) -> std::optional<gen> {
                                      auto g = hyperbolicOfLogAsPowers(p.f, p.x, d);
                                      if (!g) return std::nullopt;
                                      return expandedTermwise(*g, p.x, d, p.depth);
                                    },
                                    1, [](const Integrand&) { return 500; }};

}  // namespace morvanta::engine::integration
