// SPDX-License-Identifier: GPL-3.0-or-later
// The check every antiderivative passes before it is returned: its
// derivative against the integrand at random points.

#include <algorithm>
#include <random>

#include "calc/engine/integration/integral.hpp"
#include "calc/engine/integration/rules.hpp"
#include "calc/engine/judge/judge.hpp"

namespace morvanta::engine::integration {
namespace {

// The engine evaluates asin, acos, asinh, acosh and atanh outside their real
// domain to undef; through logarithms and square roots, whose complex values
// it does evaluate, they take their principal values.
gen principalForms(const gen& e) {
  return rewrite(e, [](const gen& g) -> std::optional<gen> {
    auto ln = [](const gen& a) { return giac::symbolic(giac::at_ln, a); };
    auto sq = [](const gen& a) { return giac::symbolic(giac::at_sqrt, a); };
    const gen i = giac::cst_i;
    if (g.is_symb_of_sommet(giac::at_asinh)) return ln(argOf(g) + sq(argOf(g) * argOf(g) + 1));
    if (g.is_symb_of_sommet(giac::at_acosh)) return ln(argOf(g) + sq(argOf(g) + 1) * sq(argOf(g) - 1));
    if (g.is_symb_of_sommet(giac::at_atanh)) return (ln(1 + argOf(g)) - ln(1 - argOf(g))) / gen(2);
    if (g.is_symb_of_sommet(giac::at_asin)) return -i * ln(i * argOf(g) + sq(1 - argOf(g) * argOf(g)));
    if (g.is_symb_of_sommet(giac::at_acos))
      return giac::cst_pi / gen(2) + i * ln(i * argOf(g) + sq(1 - argOf(g) * argOf(g)));
    return std::nullopt;
  });
}

// The logarithm of an exponential or of a power with x in its exponent:
// A for exp(A), B*log(b) for b**B.
std::optional<gen> exponentOfExponential(const gen& g, const gen& x) {
  if (g.is_symb_of_sommet(giac::at_exp)) return argOf(g);
  if (isPower(g) && !dependsOn(baseOf(g), x) && dependsOn(exponentOf(g), x))
    return exponentOf(g) * giac::symbolic(giac::at_ln, baseOf(g));
  return std::nullopt;
}

// Fractional powers of the integrand as typed that the engine rewrites by
// its rules for real symbols: sqrt(exp(u)) becomes exp(u/2), (b**(c*x))**n
// becomes b**(c*n*x). For complex values the typed power N and the engine's
// E differ by a factor K = N/E whose derivative is zero (N'/N = E'/E), a
// constant on each region where the principal branch is continuous. An
// answer with N written where the engine wrote E, or exp(k*A) as N**k, is
// then an answer for the integrand as typed on each such region; so is K
// times the answer when the integrand is E times the rest. The check judges.
std::vector<gen> typedPowersPutBack(const gen& F, const gen& question, const gen& x, const Deadline& d) {
  std::vector<gen> nodes;
  collect(
      question, x,
      [](const gen& g) {
        return g.is_symb_of_sommet(giac::at_sqrt) || (isPower(g) && exponentOf(g).type != giac::_INT_);
      },
      nodes);
  std::vector<gen> out;
  for (const auto& N : nodes) {
    if (d.over()) break;
    auto E = within(d, 50, [&] { return evaluated(N); });
    if (!E) continue;
    // exp(x)**n may stay as it is alone and become exp(n*x) in a sum.
    std::optional<gen> logE = exponentOfExponential(*E, x);
    if (isPower(N) && !logE) {
      if (auto inner = exponentOfExponential(baseOf(N), x)) logE = exponentOf(N) * *inner;
    }
    if (*E == N && !logE) continue;
    auto putBack = within(d, 100, [&] {
      return rewrite(F, [&](const gen& M) -> std::optional<gen> {
        if (M == *E && M != N) return N;
        auto logM = logE ? exponentOfExponential(M, x) : std::nullopt;
        if (!logM) return std::nullopt;
        gen k = giac::ratnormal(*logM / *logE, ctx());
        if (k.type != giac::_INT_ || k.val == 0) return std::nullopt;
        return k.val == 1 ? N : giac::symbolic(giac::at_pow, seq({N, k}));
      });
    });
    if (putBack && *putBack != F) {
      out.push_back(*putBack);
      // Where the integrand has both forms, (a + b*exp(x)**n)**p*exp(n*x):
      // the typed power inside, the engine's factor outside.
      gen engineForm = *E != N ? *E : giac::symbolic(giac::at_exp, *logE);
      out.push_back(giac::symbolic(giac::at_prod, seq({engineForm, giac::symbolic(giac::at_inv, N), *putBack})));
    }
    if (*E != N) out.push_back(giac::symbolic(giac::at_prod, seq({N, giac::symbolic(giac::at_inv, *E), F})));
  }
  return out;
}

}  // namespace

// Whether d/dx F equals f at four random points where both are finite: x
// and every other symbol between 0.3 and 1.7, relative 1e-8, evaluated at
// the engine's 20 digits.
bool derivativeMatches(const gen& F, const gen& f, const gen& x, const Deadline& d, unsigned seed,
                       int points) {
  auto dF = within(d, 400, [&] { return giac::derive(F, x, ctx()); });
  if (!dF) return false;
  giac::vecteur vars;
  for (const auto& v : giac::lidnt(gen(giac::makevecteur(*dF, f)))) {
    if (detail::userName(v) || isStandIn(v)) vars.push_back(v);
  }
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(300, 1700);
  int good = 0;
  for (int attempt = 0; attempt < 4 * points && good < points; ++attempt) {
    giac::vecteur values;
    for (std::size_t i = 0; i < vars.size(); ++i)
      values.push_back(giac::rdiv(gen(pick(rng)), gen(1000), ctx()));
    std::optional<std::complex<double>> want, got;
    auto at = [&](const gen& e) -> std::optional<std::complex<double>> {
      auto v = within(d, 200, [&] {
        // Exact values in, 40 digits out: an antiderivative of many large
        // terms loses digits to cancellation in its derivative.
        gen s = vars.empty() ? e : giac::subst(principalForms(e), vars, values, false, ctx());
        return giac::_evalf(seq({s, gen(40)}), ctx());
      });
      if (!v) return std::nullopt;
      return numberValue(*v);
    };
    want = at(f);
    if (!want || !finite(*want)) {
      if (d.over()) return false;
      continue;  // a singular point of the integrand: try another one
    }
    got = at(*dF);
    if (!got || !finite(*got)) return false;
    double scale = std::max({std::abs(*want), std::abs(*got), 1e-30});
    if (std::abs(*got - *want) > 1e-8 * scale) return false;
    ++good;
  }
  return good == points;
}

// Whether g is constant in x: its values at three random points agree.
bool numericallyConstant(const gen& g, const gen& x, const Deadline& d) {
  giac::vecteur vars;
  for (const auto& v : giac::lidnt(g))
    if (detail::userName(v) || isStandIn(v)) vars.push_back(v);
  if (std::find(vars.begin(), vars.end(), x) == vars.end()) return true;
  std::mt19937 rng(1214);
  std::uniform_int_distribution<int> pick(300, 1700);
  // The other symbols keep their values; x takes three.
  giac::vecteur values;
  for (std::size_t k = 0; k < vars.size(); ++k)
    values.push_back(giac::rdiv(gen(pick(rng)), gen(1000), ctx()));
  std::size_t xi = std::size_t(std::find(vars.begin(), vars.end(), x) - vars.begin());
  std::optional<std::complex<double>> first;
  for (int i = 0; i < 3; ++i) {
    values[xi] = giac::rdiv(gen(pick(rng)), gen(1000), ctx());
    auto v = within(d, 50, [&] {
      return giac::_evalf(seq({giac::subst(principalForms(g), vars, values, false, ctx()), gen(30)}), ctx());
    });
    auto z = v ? numberValue(*v) : std::nullopt;
    if (!z || !finite(*z) || std::abs(*z) < 1e-12) return false;
    if (!first) first = z;
    if (std::abs(*z - *first) > 1e-12 * std::abs(*first)) return false;
  }
  return true;
}

// An antiderivative that checks, in the shortest form that still checks.
// The engine's derivative at random points is a first filter; the verdict
// is our own values' (detail::checkedAntiderivative): the engine's rules
// take every symbol for real, so log(Abs(x - r)) passes them for complex r
// and answers right only for constants of one sign pass them too. The
// verdict is against `question`: the integrand as the user typed it, where
// the engine's evaluated form of it differs (sqrt(exp(u)) became exp(u/2)).
std::optional<gen> accepted(const gen& F, const gen& f, const gen& x, const Deadline& d, const gen& question,
                            bool final) {
  const int complexPoints = final ? 16 : 6;
  std::vector<gen> forms{F};
  // The engine makes answers continuous along the real line with terms
  // like pi*floor(x/pi + 1/2): constant on each interval, real-only, and
  // not needed for an antiderivative, which is one on each region anyway.
  if (hasOp(F, *giac::at_floor) || hasOp(F, *giac::at_ceil)) {
    gen steps = rewrite(F, [](const gen& g) -> std::optional<gen> {
      if (g.is_symb_of_sommet(giac::at_floor) || g.is_symb_of_sommet(giac::at_ceil)) return gen(0);
      return std::nullopt;
    });
    if (auto e = within(d, 100, [&] { return evaluated(steps); })) forms.push_back(*e);
  }
  if (auto r = within(d, 100, [&] { return giac::ratnormal(F, ctx()); })) forms.push_back(*r);
  std::sort(forms.begin(), forms.end(), [](const gen& a, const gen& b) { return size(a) < size(b); });
  for (const auto& c : forms) {
    // Against f, or the integrand as typed where they differ by more than
    // a constant factor: atanh(1/tanh(u)) is not the engine's
    // log((1 + 1/tanh(u))/(1 - 1/tanh(u)))/2 at positive points.
    if (!derivativeMatches(c, f, x, d) && (question == f || !derivativeMatches(c, question, x, d))) {
      // The engine's derivative takes every symbol for real and may turn a
      // right answer into a wrong one (sqrt(b*cot(u)**2 + a) into a root
      // times Abs(tan(u))): an answer without such forms of its own goes to
      // our values all the same.
      if (detail::hasRealOnlyForms(c) || d.over()) continue;
      if (auto checked = detail::checkedAntiderivative(c, question, x, complexPoints)) return checked;
      continue;
    }
    // The typed powers put back first: where the engine's form passes, it
    // may still be wrong on regions where one of its terms is too small
    // beside the others for the check to see the difference.
    if (question != f && !d.over())
      for (const auto& typed : typedPowersPutBack(c, question, x, d))
        if (auto checked = detail::checkedAntiderivative(typed, question, x, complexPoints)) return checked;
    if (auto checked = detail::checkedAntiderivative(c, question, x, complexPoints)) return checked;
  }
  return std::nullopt;
}

}  // namespace morvanta::engine::integration

namespace morvanta::engine {

bool antiderivativeChecks(const Expr& F, const Expr& f, const Expr& x) {
  return detail::antiderivativeChecks(detail::G(F), detail::G(f), detail::G(x));
}

}  // namespace morvanta::engine
