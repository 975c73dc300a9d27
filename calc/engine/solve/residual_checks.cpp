// SPDX-License-Identifier: GPL-3.0-or-later
// The check of a solution by substituting it back: numerically, at the
// solution's values and, where it holds other symbols, at sample values of
// them.

#include <complex>

#include "calc/engine/solve/numeric_roots.hpp"
#include "calc/engine/solve/solve.hpp"

namespace morvanta::engine::solving {
namespace {

// Largest relative residual (Σ f over Σ |terms of f|) that still counts as a
// root: values computed at the engine's precision and rounded to doubles
// land far below it, stray Newton iterates and wrong branches far above.
constexpr double kResidualTolerance = 1e-7;

}  // namespace

// Whether the values of xs satisfy every f = 0, where everything is a number.
Verdict verdictAt(const Gens& fs, const Gens& xs, const Gens& values) {
  std::vector<std::complex<double>> point;
  for (const auto& v : values) {
    auto z = detail::complexValue(v);
    if (!z) return Verdict::Unknown;
    point.push_back(*z);
  }
  Verdict verdict = Verdict::Holds;
  for (const auto& f : fs) {
    auto r = detail::relativeResidual(f, xs, point);
    if (!r)
      verdict = Verdict::Unknown;
    else if (!(*r <= kResidualTolerance))
      return Verdict::Fails;
  }
  return verdict;
}

// Values for the other symbols, at which a solution written in terms of them
// is checked: positive reals first, then points off the real axis.
gen parameterValue(int point, std::size_t index) {
  gen step = dvd(gen(int(index) + 1), gen(7));
  switch (point) {
    case 0:
      return add(dvd(gen(3), gen(5)), step);
    case 1:
      return mul(add(dvd(gen(3), gen(4)), step), add(1, mul(dvd(gen(2), gen(3)), giac::cst_i)));
    default:
      return add(sub(dvd(gen(-6), gen(5)), step), mul(dvd(gen(2), gen(5)), giac::cst_i));
  }
}

// Checks solution values by substituting them back, numerically. A solution
// in terms of other symbols is checked at a few values of them: it fails only
// if it fails at all of them, since a branch of a root or logarithm may be
// right for some values and not for others.
Verdict check(const Gens& fs, const Gens& xs, const Gens& values) {
  gen all = gen(giac::makevecteur(list(fs), list(values)));
  Gens params;
  for (const auto& v : giac::lidnt(all)) {
    bool unknown = !detail::userName(v);  // pi and the like are constants
    for (const auto& x : xs) unknown = unknown || v == x;
    if (!unknown) params.push_back(v);
  }
  if (params.empty()) return verdictAt(fs, xs, values);
  int failures = 0;
  for (int point = 0; point < 3; ++point) {
    Gens f2 = fs, v2 = values;
    // Substituted without evaluating: the values are computed numerically,
    // node by node, afterwards. The engine's exact evaluation of asin or log
    // of a LambertW branch asks for a sign, evaluates the branch index as a
    // float for it and leaks memory at each such node.
    for (std::size_t i = 0; i < params.size(); ++i) {
      gen p = parameterValue(point, i);
      for (auto& f : f2) f = giac::subst(f, params[i], p, true, ctx());
      for (auto& v : v2) v = giac::subst(v, params[i], p, true, ctx());
    }
    Verdict v = verdictAt(f2, xs, v2);
    if (v == Verdict::Holds) return v;
    if (v == Verdict::Fails) ++failures;
  }
  return failures == 3 ? Verdict::Fails : Verdict::Unknown;
}

// Keeps the candidates that satisfy f = 0 (spurious roots come from squaring).
Gens verified(const gen& f, const gen& x, const Gens& candidates) {
  Gens out;
  for (const auto& c : candidates)
    if (!hasUndef(c) && check({f}, {x}, {c}) != Verdict::Fails) out.push_back(c);
  return out;
}

}  // namespace morvanta::engine::solving
