// SPDX-License-Identifier: GPL-3.0-or-later
// Exponentials and logarithms: exp(g) times what makes it a derivative,
// t = exp(k*x), logarithms of linear fractions.


#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {
namespace {

// exp(g)*R whose antiderivative is exp(g)*S: S' + g'*S = R, so S is near
// R/g'. One term of R/g' expanded, or all of it, is tried as S:
// u**(c*(a + b*x))*(b*c*v*x*log(u)*log(d*x) + n*v + v)*log(d*x)**n/x has
// S = v*log(d*x)**(n + 1).
std::optional<gen> byExponentialFactor(const gen& f, const gen& x, const Deadline& d) {
  std::vector<gen> exps;
  collect(
      f, x, [](const gen& g) { return g.is_symb_of_sommet(giac::at_exp); }, exps);
  if (exps.size() != 1) return std::nullopt;
  const gen E = exps.front();
  auto Q = within(d, 150, [&] {
    gen R = giac::subst(f, E, gen(1), false, ctx());
    gen dg = giac::derive(argOf(E), x, ctx());
    return giac::expand(giac::ratnormal(R / dg, ctx()), ctx());
  });
  if (!Q || dependsOn(*Q, E)) return std::nullopt;
  std::vector<gen> candidates;
  if (Q->is_symb_of_sommet(giac::at_plus)) {
    auto terms = operands(*Q);
    if (terms.size() > 8) return std::nullopt;
    candidates = terms;
  }
  candidates.push_back(*Q);
  for (const auto& S : candidates) {
    if (d.over()) return std::nullopt;
    if (!dependsOn(S, x)) continue;
    gen F = E * S;
    if (derivativeMatches(F, f, x, d)) return F;
  }
  return std::nullopt;
}

// The linear expressions whose products and powers make up a logarithm's
// argument; false when something else depends on x.
bool linearFactors(const gen& A, const gen& x, std::vector<gen>& out) {
  if (!dependsOn(A, x)) return true;
  if (A.is_symb_of_sommet(giac::at_prod)) {
    for (const auto& a : operands(A))
      if (!linearFactors(a, x, out)) return false;
    return true;
  }
  if (A.is_symb_of_sommet(giac::at_inv) || A.is_symb_of_sommet(giac::at_neg))
    return linearFactors(argOf(A), x, out);
  if (isPower(A)) return !dependsOn(exponentOf(A), x) && linearFactors(baseOf(A), x, out);
  gen k = giac::ratnormal(giac::derive(A, x, ctx()), ctx());
  if (dependsOn(k, x) || giac::is_zero(k)) return false;
  for (const auto& L : out)
    if (!dependsOn(giac::ratnormal(A / L, ctx()), x)) return true;  // the same up to a factor
  out.push_back(A);
  return true;
}

// An integrand rational in x and in logarithms of powers of two linear
// expressions, log(w*((a + b*x)/(c + d*x))**n): with y = (a + b*x)/(c + d*x)
// the logarithm becomes log(w*y**n), which goes by parts in y, and the rest
// stays rational.
std::optional<gen> byLinearFractionOfLog(const gen& f, const gen& x, const Deadline& d, int depth) {
  // A logarithm inside an exponential is byLinearRatio's: exp(3*log(L1/L2)/4) is a root.
  if (hasOp(f, *giac::at_exp)) return std::nullopt;
  std::vector<gen> logs;
  collect(
      f, x, [](const gen& g) { return g.is_symb_of_sommet(giac::at_ln); }, logs);
  if (logs.empty()) return std::nullopt;
  std::vector<gen> bases;
  auto found = within(d, 100, [&] {
    for (const auto& l : logs)
      if (!linearFactors(argOf(l), x, bases)) return gen(0);
    return gen(1);
  });
  if (!found || giac::is_zero(*found) || bases.size() != 2) return std::nullopt;
  gen y = standIn();
  gen L1 = bases[0], L2 = bases[1];
  gen back = L1 / L2;
  auto g = within(d, 200, [&] {
    gen a1 = giac::derive(L1, x, ctx()), b1 = giac::subst(L1, x, gen(0), false, ctx());
    gen a2 = giac::derive(L2, x, ctx()), b2 = giac::subst(L2, x, gen(0), false, ctx());
    gen X = giac::ratnormal((y * b2 - b1) / (a1 - a2 * y), ctx());
    gen h = rewrite(giac::subst(f, x, X, false, ctx()), [](const gen& n) -> std::optional<gen> {
      if (n.is_symb_of_sommet(giac::at_ln)) {
        // Powers with symbolic exponents first, so that their bases reduce to y.
        gen A = rewrite(argOf(n), [](const gen& m) -> std::optional<gen> {
          if (isPower(m) && exponentOf(m).type != giac::_INT_)
            return giac::symbolic(giac::at_pow, seq({giac::ratnormal(baseOf(m), ctx()), exponentOf(m)}));
          return std::nullopt;
        });
        return giac::symbolic(giac::at_ln, giac::ratnormal(A, ctx()));
      }
      return std::nullopt;
    });
    // Worth it only when every logarithm became one of c*y**k.
    std::vector<gen> newLogs;
    collect(
        h, y, [](const gen& n) { return n.is_symb_of_sommet(giac::at_ln); }, newLogs);
    for (const auto& l : newLogs)
      if (dependsOn(giac::ratnormal(y * logDerivative(argOf(l), y), ctx()), y)) return giac::undef;
    return giac::ratnormal(h * giac::derive(X, y, ctx()), ctx());
  });
  if (!g || dependsOn(*g, x)) return std::nullopt;
  // At the same depth: in y the logarithm is log(w*y**n), simpler than
  // before, and parts on it get the share they have at this depth.
  auto r = antiderivative(*g, y, d, depth);
  if (!r) return std::nullopt;
  return within(d, 100, [&] { return giac::subst(*r, y, back, false, ctx()); });
}

// t = exp(k*x) when every exponential of f is exp(c + q*k*x) with q
// rational and x occurs nowhere else: 2**x/sqrt(a + b/4**x) in t = 2**x.
std::optional<gen> byExponentialSubstitution(const gen& f, const gen& x, const Deadline& d, int depth) {
  // exp(A), or b**A with a constant b: A*log(b).
  auto exponent = [&](const gen& n) -> std::optional<gen> {
    if (n.is_symb_of_sommet(giac::at_exp)) return argOf(n);
    if (isPower(n) && !dependsOn(baseOf(n), x) && dependsOn(exponentOf(n), x))
      return exponentOf(n) * giac::symbolic(giac::at_ln, baseOf(n));
    return std::nullopt;
  };
  std::vector<gen> exps;
  collect(
      f, x, [&](const gen& g) { return exponent(g).has_value(); }, exps);
  if (exps.empty()) return std::nullopt;
  auto k = slope(*exponent(exps.front()), x);
  if (!k) return std::nullopt;
  gen t = standIn();
  auto g = within(d, 150, [&] {
    gen h = rewrite(f, [&](const gen& n) -> std::optional<gen> {
      auto A = exponent(n);
      if (!A || !dependsOn(n, x)) return std::nullopt;
      auto kn = slope(*A, x);
      if (!kn) return std::nullopt;
      gen q = giac::ratnormal(*kn / *k, ctx());
      // log(4)/log(2): a number the engine does not reduce by itself.
      if (q.type != giac::_INT_ && q.type != giac::_FRAC && giac::lidnt(q).empty()) {
        auto v = numberValue(giac::evalf(q, 1, ctx()));
        if (v && v->imag() == 0) {
          if (auto exact = smallFraction(v->real())) q = *exact;
        }
      }
      if (q.type != giac::_INT_ && q.type != giac::_FRAC) return std::nullopt;
      gen c = giac::ratnormal(giac::subst(*A, x, gen(0), false, ctx()), ctx());
      return giac::symbolic(giac::at_exp, c) * giac::pow(t, q, ctx());
    });
    return evaluated(h / (*k * t));
  });
  if (!g || dependsOn(*g, x)) return std::nullopt;
  auto r = antiderivative(*g, t, d, depth + 1);
  if (!r) return std::nullopt;
  return within(d, 100,
                [&] { return giac::subst(*r, t, giac::symbolic(giac::at_exp, *k * x), false, ctx()); });
}

}  // namespace

const Rule kLinearFractionOfLog{
    "logarithm of a linear fraction", [](const Integrand& p) { return hasOp(p.f, *giac::at_ln); },
    [](const Integrand& p, const Deadline& d) { return byLinearFractionOfLog(p.f, p.x, d, p.depth); }, 1,
    [](const Integrand& p) { return p.depth == 0 ? 500 : 250; }};

const Rule kExponentialFactor{
    "exponential factor", [](const Integrand& p) { return !p.rational && hasOp(p.f, *giac::at_exp); },
    [](const Integrand& p, const Deadline& d) { return byExponentialFactor(p.f, p.x, d); }, 1,
    [](const Integrand&) { return 200; }};

const Rule kExponentialSubstitution{
    "exponential substitution",
    [](const Integrand& p) { return !p.rational && (hasOp(p.f, *giac::at_exp) || hasOp(p.f, *giac::at_pow)); },
    [](const Integrand& p, const Deadline& d) { return byExponentialSubstitution(p.f, p.x, d, p.depth); }, 1};

}  // namespace morvanta::engine::integration
