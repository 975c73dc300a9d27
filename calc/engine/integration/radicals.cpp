// SPDX-License-Identifier: GPL-3.0-or-later
// Roots of linear expressions and of their ratios.

#include <algorithm>
#include <numeric>

#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {
namespace {

// A root B**r of the integrand: sqrt(B), B**(p/q) or exp(r*log(B)) with r a
// fraction.
std::optional<std::pair<gen, gen>> rootOf(const gen& n) {
  if (n.is_symb_of_sommet(giac::at_sqrt)) return std::make_pair(argOf(n), giac::rdiv(gen(1), gen(2), ctx()));
  if (isPower(n) && exponentOf(n).type == giac::_FRAC) return std::make_pair(baseOf(n), exponentOf(n));
  if (n.is_symb_of_sommet(giac::at_exp)) {
    gen A = argOf(n);
    if (A.is_symb_of_sommet(giac::at_neg)) A = argOf(A);
    std::vector<gen> logs;
    if (A.is_symb_of_sommet(giac::at_prod)) {
      for (const auto& a : operands(A))
        if (a.is_symb_of_sommet(giac::at_ln)) logs.push_back(a);
    }
    if (logs.size() != 1) return std::nullopt;
    try {
      gen c = giac::ratnormal(argOf(n) / logs[0], ctx());
      if (c.type == giac::_FRAC) return std::make_pair(argOf(logs[0]), c);
    } catch (const std::exception&) {
      detail::rethrowIfInterrupted();
    }
  }
  return std::nullopt;
}

// Roots of linear expressions or of one ratio of them, as in
// (1 - 2*x)**(3/2)/(5*x + 3)**(3/2) or exp(3*atanh(a*x)/2), which reads as
// exp(3*log((1 + a*x)/(1 - a*x))/4): with t**q = L1/L2 the integrand becomes
// rational in t. For one ratio B, B**r is exactly t**(q*r); for two bases
// L1**r*L2**s with r + s an integer, the powers of L2 combine.
std::optional<gen> byLinearRatio(const gen& f, const gen& x, const Deadline& d, int depth) {
  std::vector<gen> roots;
  collect(
      f, x, [](const gen& g) { return rootOf(g).has_value(); }, roots);
  std::vector<gen> bases;
  long q = 1;
  for (const auto& n : roots) {
    auto [B, r] = *rootOf(n);
    if (r._FRACptr->den.type != giac::_INT_) return std::nullopt;
    if (std::find(bases.begin(), bases.end(), B) == bases.end()) bases.push_back(B);
    q = std::lcm(q, long(r._FRACptr->den.val));
  }
  if (bases.empty() || bases.size() > 2 || q > 12) return std::nullopt;
  auto linear = [&](const gen& L) {
    auto k = within(d, 50, [&] { return giac::ratnormal(giac::derive(L, x, ctx()), ctx()); });
    return k && !dependsOn(*k, x) && !giac::is_zero(*k);
  };
  gen L1, L2;
  bool ratio = bases.size() == 1;
  if (ratio) {
    auto nd = within(d, 100, [&] {
      gen r = giac::ratnormal(bases[0], ctx());
      return gen(giac::makevecteur(giac::_numer(r, ctx()), giac::_denom(r, ctx())));
    });
    if (!nd) return std::nullopt;
    L1 = (*nd->_VECTptr)[0];
    L2 = (*nd->_VECTptr)[1];
  } else {
    L1 = bases[0];
    L2 = bases[1];
  }
  // One of them may be constant: a root of one linear expression.
  bool linear1 = linear(L1), linear2 = linear(L2);
  if (!(linear1 || linear2) || (!linear1 && dependsOn(L1, x)) || (!linear2 && dependsOn(L2, x)))
    return std::nullopt;
  gen t = standIn();
  // The integrand in t, rational, for t**q = L1/L2.
  auto inT = [&](const gen& L1, const gen& L2) {
    return within(d, 200, [&] {
      gen a1 = giac::derive(L1, x, ctx()), b1 = giac::subst(L1, x, gen(0), false, ctx());
      gen a2 = giac::derive(L2, x, ctx()), b2 = giac::subst(L2, x, gen(0), false, ctx());
      gen tq = giac::pow(t, gen(int(q)), ctx());
      gen X = giac::ratnormal((b1 - b2 * tq) / (a2 * tq - a1), ctx());
      gen l2 = giac::ratnormal(giac::subst(L2, x, X, false, ctx()), ctx());
      gen h = rewrite(f, [&](const gen& n) -> std::optional<gen> {
        auto root = rootOf(n);
        if (!root) return std::nullopt;
        gen tr = giac::pow(t, giac::ratnormal(gen(int(q)) * root->second, ctx()), ctx());
        if (ratio && root->first == bases[0]) return tr;
        if (!ratio && root->first == L1) return tr * giac::pow(l2, root->second, ctx());
        if (!ratio && root->first == L2) return giac::pow(l2, root->second, ctx());
        return std::nullopt;
      });
      h = giac::subst(h, x, X, false, ctx());
      h = giac::ratnormal(h * giac::derive(X, t, ctx()), ctx());
      // sqrt(w)**2 as w: the engine keeps it for a complex w.
      h = rewrite(h, [](const gen& n) -> std::optional<gen> {
        if (!isPower(n) || exponentOf(n).type != giac::_INT_ || exponentOf(n).val % 2 != 0) return std::nullopt;
        auto w = squareRootOf(baseOf(n));
        if (!w) return std::nullopt;
        return giac::pow(*w, gen(exponentOf(n).val / 2), ctx());
      });
      return giac::ratnormal(h, ctx());
    });
  };
  auto g = inT(L1, L2);
  // Of two bases, the one as L1 whose integrand has the denominator of lower
  // degree: t = sqrt(a + b*x)/sqrt(x) for (a + b*x)**(3/2)/x**(5/2), whose
  // partial fractions the engine finds, not t = sqrt(x)/sqrt(a + b*x).
  if (!ratio && g && !dependsOn(*g, x)) {
    auto other = inT(L2, L1);
    auto degree = [&](const gen& h) {
      auto n = within(d, 50, [&] { return giac::_degree(seq({giac::_denom(h, ctx()), t}), ctx()); });
      return n && n->type == giac::_INT_ ? n->val : 1 << 20;
    };
    if (other && !dependsOn(*other, x) && isRational(*other, t) &&
        (!isRational(*g, t) || degree(*other) < degree(*g))) {
      std::swap(L1, L2);
      g = other;
    }
  }
  if (!g || dependsOn(*g, x)) return std::nullopt;
  // Quadratics in t**2 with a symbolic discriminant, (t**2 - b)**2 + a**2
  // from a root beside 1 + tan(u)**2, split here: the engine does not split
  // them, and the rule that does is not tried as deep as the integrand in t
  // is. Real quadratics in t itself the engine does better whole.
  StandIns s;
  gen h = *g;
  if (auto split = splitQuadratics(*g, t, s, d, true)) h = *split;
  auto r = antiderivative(h, t, d, depth + 1);
  if (!r) return std::nullopt;
  r = within(d, 100, [&] { return s.restore(*r); });
  if (!r) return std::nullopt;
  return within(d, 100, [&] {
    gen root = giac::rdiv(gen(1), gen(int(q)), ctx());
    // For two bases t is L1**(1/q)/L2**(1/q), not (L1/L2)**(1/q): only the
    // former gives L1**r = t**(q*r)*L2**r on the principal branches.
    gen back = ratio ? giac::pow(bases[0], root, ctx())
                     : giac::symbolic(giac::at_prod, seq({giac::symbolic(giac::at_pow, seq({L1, root})),
                                                          giac::symbolic(giac::at_pow, seq({L2, -root}))}));
    return giac::subst(*r, t, back, false, ctx());
  });
}

// Whether f has roots of exactly two linear expressions in x and no other
// roots: the engine spends long on them, the substitution is quick.
bool twoLinearRoots(const gen& f, const gen& x) {
  std::vector<gen> roots;
  collect(
      f, x, [](const gen& g) { return rootOf(g).has_value(); }, roots);
  std::vector<gen> bases;
  for (const auto& n : roots) {
    gen B = rootOf(n)->first;
    if (std::find(bases.begin(), bases.end(), B) == bases.end()) bases.push_back(B);
  }
  if (bases.size() != 2) return false;
  for (const auto& B : bases)
    if (!isRational(B, x) || !slope(B, x)) return false;
  return true;
}

}  // namespace

const Rule kTwoLinearRoots{"linear radicals", [](const Integrand& p) { return p.roots == 2 && twoLinearRoots(p.f, p.x); },
                           [](const Integrand& p, const Deadline& d) { return byLinearRatio(p.f, p.x, d, p.depth); },
                           2};

const Rule kLinearRatio{"linear radicals", nullptr,
                        [](const Integrand& p, const Deadline& d) { return byLinearRatio(p.f, p.x, d, p.depth); },
                        1};

}  // namespace morvanta::engine::integration
