// SPDX-License-Identifier: GPL-3.0-or-later
// Integration by parts.

#include <map>

#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {
namespace {

// f as a polynomial in h of degree 1 to 3: the coefficients, lowest first.
std::optional<std::vector<gen>> polynomialIn(const gen& f, const gen& h, const Deadline& d) {
  gen t = standIn();
  auto ft = within(d, 100, [&] { return giac::subst(f, h, t, false, ctx()); });
  if (!ft || !dependsOn(*ft, t)) return std::nullopt;
  std::vector<gen> coefs;
  gen dk = *ft;
  gen factorial(1);
  for (int k = 0; k <= 4; ++k) {
    if (k > 0) {
      auto n = within(d, 100, [&] { return giac::ratnormal(giac::derive(dk, t, ctx()), ctx()); });
      if (!n) return std::nullopt;
      dk = *n;
      factorial = factorial * gen(k);
      if (giac::is_zero(dk)) return coefs;
      if (k == 4) return std::nullopt;
    }
    auto c = within(d, 100, [&] { return giac::ratnormal(giac::subst(dk, t, gen(0), false, ctx()), ctx()); });
    if (!c || dependsOn(*c, t)) return std::nullopt;
    coefs.push_back(*c / factorial);
  }
  return std::nullopt;
}

gen derivativeOf(const gen& h, const gen& x) {
  auto sq = [](const gen& a) { return giac::symbolic(giac::at_sqrt, a); };
  // acosh(z) has the derivative 1/(sqrt(z - 1)*sqrt(z + 1)) on its principal
  // branch: 1/sqrt(z**2 - 1), the engine's, is that only where Re(z) > 0.
  if (h.is_symb_of_sommet(giac::at_acosh)) {
    const gen& z = argOf(h);
    return giac::ratnormal(giac::derive(z, x, ctx()), ctx()) / (sq(z - gen(1)) * sq(z + gen(1)));
  }
  if (auto ih = inverseHyperbolicInLog(h)) {
    const gen& z = ih->first;
    gen k = giac::ratnormal(giac::derive(z, x, ctx()), ctx());
    return ih->second ? k / sq(giac::ratnormal(z * z + gen(1), ctx())) : k / (sq(z - gen(1)) * sq(z + gen(1)));
  }
  if (h.is_symb_of_sommet(giac::at_ln)) return giac::ratnormal(logDerivative(argOf(h), x), ctx());
  return giac::ratnormal(giac::derive(h, x, ctx()), ctx());
}

// The derivative of an inverse function whose root has a square factor in
// x, with the factor out (squareFactorsOut): asin(d*x**2 - 1) has
// 2*d*x/sqrt(2*d*x**2 - d**2*x**4), which is K*2*d/sqrt(2*d - d**2*x**2);
// asin(1/(c*x)) has -1/(c*x**2*sqrt(1 - 1/(c**2*x**2))), which is
// -K/(x*sqrt(c**2*x**2 - 1)). The engine's derivative writes abs(x)
// instead. Nothing when the root has no such factor.
std::optional<gen> derivativeWithSquaresOut(const gen& h, const gen& x, StandIns& s, const Deadline& d) {
  gen z, radicand, sign(1);
  bool twoRoots = false;  // acosh: sqrt(z - 1)*sqrt(z + 1)
  auto ih = inverseHyperbolicInLog(h);
  if (h.is_symb_of_sommet(giac::at_asin) || h.is_symb_of_sommet(giac::at_acos)) {
    z = argOf(h);
    radicand = gen(1) - z * z;
    if (h.is_symb_of_sommet(giac::at_acos)) sign = gen(-1);
  } else if (h.is_symb_of_sommet(giac::at_asinh) || (ih && ih->second)) {
    z = ih ? ih->first : argOf(h);
    radicand = z * z + gen(1);
  } else if (h.is_symb_of_sommet(giac::at_acosh) || ih) {
    z = ih ? ih->first : argOf(h);
    radicand = z * z - gen(1);
    twoRoots = true;
  } else {
    return std::nullopt;
  }
  if (!isRational(z, x)) return std::nullopt;
  // acosh's two roots as one, sqrt(1 - c**2*x**2) for acosh(c*x), even
  // without square factors: the root that the integrand's sqrt(d - c**2*d*x**2)
  // becomes without its constants, so that the two cancel.
  auto root = squareFactorsOut(radicand, x, s, d, twoRoots);
  if (!root) return std::nullopt;
  if (twoRoots) {
    auto sq = [](const gen& a) { return giac::symbolic(giac::at_sqrt, a); };
    s.meanings.back() = sq(z - gen(1)) * sq(z + gen(1)) / sq(radicand) * s.meanings.back();
  }
  return within(d, 100, [&] {
    gen rational = giac::ratnormal(sign * giac::derive(z, x, ctx()) / root->outside, ctx());
    return root->radicand == gen(1) ? rational : rational / giac::symbolic(giac::at_sqrt, root->radicand);
  });
}

// Each Bk as ck*h' + Rk, ck the terms of Bk/h' free of x: ck*h'*h**k
// integrates at once to ck*h**(k + 1)/(k + 1), and only Rk goes by parts.
// The sum of the former, and the Rk; nothing when no Bk has such a term.
// log(w*y)**2/y among powers of y would otherwise bring log(y) into the
// antiderivatives Gk, and a second logarithm into the next integral.
std::optional<std::pair<gen, std::vector<gen>>> derivativeTermsOut(const std::vector<gen>& coefs, const gen& dh,
                                                                   const gen& h, const gen& x, const Deadline& d) {
  gen total(0);
  std::vector<gen> rest;
  bool found = false;
  for (std::size_t k = 0; k < coefs.size(); ++k) {
    rest.push_back(coefs[k]);
    if (giac::is_zero(coefs[k])) continue;
    // sqrt(A)*sqrt(A) is A only once evaluated, and what cancels with it
    // only in a second pass.
    auto q = within(d, 100, [&] {
      // Radicands in one normal form: sqrt(1 - c**2*x**2) of h' and
      // sqrt(-c**2*x**2 + 1) of the integrand are the same root.
      gen quotient = rewrite(coefs[k] / dh, [](const gen& n) -> std::optional<gen> {
        if (n.is_symb_of_sommet(giac::at_sqrt))
          return giac::symbolic(giac::at_sqrt, giac::ratnormal(argOf(n), ctx()));
        if (isPower(n) && exponentOf(n).type == giac::_FRAC)
          return giac::symbolic(giac::at_pow, seq({giac::ratnormal(baseOf(n), ctx()), exponentOf(n)}));
        return std::nullopt;
      });
      gen once = giac::ratnormal(evaluated(quotient), ctx());
      return giac::ratnormal(evaluated(once), ctx());
    });
    if (!q) return std::nullopt;
    if (!dependsOn(*q, x)) {
      found = true;
      total = total + *q * giac::pow(h, gen(int(k + 1)), ctx()) / gen(int(k + 1));
      rest.back() = gen(0);
      continue;
    }
    // Otherwise only q = N/(C*x**m), a sum of powers of x, as after
    // y = (a + b*x)/(c + d*x): its constant is N's coefficient of x**m over C.
    if (!isRational(*q, x) || !fewNodes(*q, 4000)) continue;
    auto c = within(d, 100, [&] {
      gen num = giac::_numer(*q, ctx()), den = giac::_denom(*q, ctx());
      gen dc = giac::_coeff(seq({den, x}), ctx()), nc = giac::_coeff(seq({num, x}), ctx());
      if (dc.type != giac::_VECT || nc.type != giac::_VECT) return gen(0);
      const giac::vecteur& dv = *dc._VECTptr;
      const giac::vecteur& nv = *nc._VECTptr;
      for (std::size_t i = 1; i < dv.size(); ++i)
        if (!giac::is_zero(dv[i])) return gen(0);
      const std::size_t m = dv.size() - 1;
      if (nv.size() <= m) return gen(0);
      return giac::ratnormal(nv[nv.size() - 1 - m] / dv[0], ctx());
    });
    if (!c) return std::nullopt;
    if (giac::is_zero(*c)) continue;
    auto r = within(d, 50, [&] { return giac::ratnormal(evaluated((*q - *c) * dh), ctx()); });
    if (!r) return std::nullopt;
    found = true;
    total = total + *c * giac::pow(h, gen(int(k + 1)), ctx()) / gen(int(k + 1));
    rest.back() = *r;
  }
  if (!found) return std::nullopt;
  return std::make_pair(total, rest);
}

// By parts: f = B0 + B1*h + B2*h**2 + ..., and the integral of Bk*h**k is
// Gk*h**k minus the integral of Gk*k*h**(k-1)*h', with Gk an antiderivative
// of Bk. The logarithm or inverse function h stays as written.
std::optional<gen> byParts(const gen& f, const gen& x, const Deadline& d, int depth) {
  std::vector<gen> candidates;
  collect(f, x, isPartsCandidate, candidates);
  for (const auto& h : candidates) {
    if (d.over()) return std::nullopt;
    auto coefs = polynomialIn(f, h, d);
    if (!coefs || coefs->size() < 2) continue;
    // The engine's log(z + sqrt(z**2 - 1)) is acosh(z) only where Re(z) > 0:
    // with the square factors out, the answer has acosh itself, whose
    // derivative derivativeWithSquaresOut takes.
    gen acosh = h;
    if (auto ih = inverseHyperbolicInLog(h); ih && !ih->second)
      acosh = giac::symbolic(giac::at_acosh, ih->first);
    // With the square factors of the derivative's root out first; where
    // that leaves an integral the engine does not do, as the engine writes it.
    for (bool squaresOut : {true, false}) {
      if (d.over()) return std::nullopt;
      // The first way within a part of the budget, so that the second one
      // still has its turn.
      const Deadline part = squaresOut ? Deadline(d, d.leftMs() * 3 / 5) : d;
      StandIns s;
      auto dh = squaresOut ? derivativeWithSquaresOut(h, x, s, part)
                           : within(part, 100, [&] { return derivativeOf(h, x); });
      if (!dh) continue;
      const gen hAnswer = squaresOut ? acosh : h;
      gen total(0);
      std::vector<gen> rests = *coefs;
      // Where every Bk is a constant times h', the integrand is P(h)*h',
      // whose integral needs no parts, and parts on it would only go round.
      if (auto split = derivativeTermsOut(*coefs, *dh, hAnswer, x, part)) {
        total = split->first;
        rests = split->second;
      }
      bool ok = true;
      for (std::size_t k = 0; k < rests.size() && ok; ++k) {
        const gen& B = rests[k];
        if (giac::is_zero(B)) continue;
        auto Gk = antiderivative(B, x, part, depth + 1);
        if (!Gk) {
          ok = false;
          break;
        }
        if (k == 0) {
          total = total + *Gk;
          continue;
        }
        gen hk1 = k == 1 ? gen(1) : giac::pow(hAnswer, gen(int(k - 1)), ctx());
        // x*x**(n - 1)/x**n from the derivative of log(c*x**n) as 1.
        auto rest = within(part, 100, [&] {
          gen r = evaluated(*Gk * gen(int(k)) * hk1 * *dh);
          return hasSymbolicPower(r, x) ? evaluated(mergedPowers(r, x)) : r;
        });
        if (!rest) {
          ok = false;
          break;
        }
        auto R = antiderivative(*rest, x, part, depth + 1);
        if (!R) {
          ok = false;
          break;
        }
        total = total + *Gk * giac::pow(hAnswer, gen(int(k)), ctx()) - *R;
      }
      if (ok)
        return s.symbols.empty() ? std::optional<gen>(total) : within(d, 100, [&] { return s.restore(total); });
    }
  }
  return std::nullopt;
}

// x**(-k) times v, k >= 2, with v exp(P(x)), erf(b*x) and the like: by
// parts the power goes down, x**(1 - k)*v/(1 - k) minus the integral of
// x**(1 - k)*v'/(1 - k). The engine answers exp(-b**2*x**2)/x**2 with
// nothing, exp(-b**2*x**2) with erf.
std::optional<gen> byPartsOnPower(const gen& f, const gen& x, const Deadline& d, int depth) {
  for (int k = 2; k <= 6; ++k) {
    if (d.over()) return std::nullopt;
    auto v = within(d, 100, [&] { return giac::ratnormal(f * giac::pow(x, gen(k), ctx()), ctx()); });
    if (!v) return std::nullopt;
    auto atZero = within(d, 50, [&] { return evaluated(giac::subst(*v, x, gen(0), false, ctx())); });
    if (!atZero) return std::nullopt;
    auto z = numberValue(*atZero);
    if (!z && atZero->type != giac::_SYMB && atZero->type != giac::_IDNT) continue;
    if (z && (!finite(*z) || std::abs(*z) == 0)) continue;
    gen u = giac::pow(x, gen(1 - k), ctx()) / gen(1 - k);
    auto rest = within(d, 100, [&] { return giac::ratnormal(u * giac::derive(*v, x, ctx()), ctx()); });
    if (!rest) return std::nullopt;
    auto R = antiderivative(*rest, x, d, depth + 1);
    if (!R) return std::nullopt;
    return u * *v - *R;
  }
  return std::nullopt;
}

// exp(g)*R with g = a*x + b*x**2 and R a sum of powers of x, the negative
// ones included: the integral of x**k*exp(g), k <= -2, is
// x**(k + 1)*exp(g)/(k + 1) minus that of x**(k + 1)*g'*exp(g)/(k + 1),
// applied from the lowest power up until what is left has no negative
// powers (the engine integrates it, with erf) or has 1/x (no elementary
// integral unless its coefficient cancels).
std::optional<gen> byPartsOnPowers(const gen& f0, const gen& x, const Deadline& d, int depth) {
  // exp(t)**(-4) as exp(-4*t).
  gen f = rewrite(f0, [](const gen& n) -> std::optional<gen> {
    if (isPower(n) && baseOf(n).is_symb_of_sommet(giac::at_exp))
      return giac::symbolic(giac::at_exp, exponentOf(n) * argOf(baseOf(n)));
    if (n.is_symb_of_sommet(giac::at_inv) && argOf(n).is_symb_of_sommet(giac::at_exp))
      return giac::symbolic(giac::at_exp, -argOf(argOf(n)));
    return std::nullopt;
  });
  std::vector<gen> exps;
  collect(
      f, x, [](const gen& g) { return g.is_symb_of_sommet(giac::at_exp); }, exps);
  if (exps.empty()) return std::nullopt;
  // f = R*exp(A)**m, the exponential perhaps in a denominator. Several
  // exponentials whose arguments are integer multiples of the first one's,
  // exp(t**2)/exp(3*t**2), are powers of it: exp(a)*exp(b) is exp(a + b)
  // for every complex a and b.
  gen E = exps.front(), g = argOf(E);
  gen T = standIn();
  giac::vecteur exponentials, powersOfT;
  for (const auto& e : exps) {
    exponentials.push_back(e);
    auto m = within(d, 50, [&] { return giac::ratnormal(argOf(e) / g, ctx()); });
    if (!m || m->type != giac::_INT_) return std::nullopt;
    powersOfT.push_back(giac::pow(T, *m, ctx()));
  }
  auto parts = within(d, 150, [&] {
    gen h = giac::ratnormal(giac::subst(f, exponentials, powersOfT, false, ctx()), ctx());
    for (int m : {1, -1, 2, -2, 3, -3, 4, -4}) {
      gen R = giac::ratnormal(h / giac::pow(T, gen(m), ctx()), ctx());
      if (dependsOn(R, T)) continue;
      g = gen(m) * g;
      E = giac::symbolic(giac::at_exp, g);
      gen dg = giac::ratnormal(giac::derive(g, x, ctx()), ctx());
      return gen(giac::makevecteur(giac::_numer(R, ctx()), giac::_denom(R, ctx()), dg));
    }
    return giac::undef;
  });
  if (!parts) return std::nullopt;
  gen num = (*parts->_VECTptr)[0], den = (*parts->_VECTptr)[1], dg = (*parts->_VECTptr)[2];
  if (!isRational(num, x) || !isRational(den, x) || !isRational(dg, x)) return std::nullopt;
  // g' = alpha + beta*x.
  auto dgc = within(d, 50, [&] { return giac::_coeff(seq({dg, x}), ctx()); });
  if (!dgc || dgc->type != giac::_VECT || dgc->_VECTptr->size() > 2) return std::nullopt;
  gen alpha = dgc->_VECTptr->back(), beta = dgc->_VECTptr->size() == 2 ? dgc->_VECTptr->front() : gen(0);
  // The denominator: c*x**K.
  auto denc = within(d, 50, [&] { return giac::_coeff(seq({den, x}), ctx()); });
  if (!denc || denc->type != giac::_VECT) return std::nullopt;
  const giac::vecteur& dc = *denc->_VECTptr;
  int K = int(dc.size()) - 1;
  for (int i = 1; i <= K; ++i)
    if (!giac::is_zero(dc[i])) return std::nullopt;
  if (K < 2) return std::nullopt;
  auto numc = within(d, 50, [&] { return giac::_coeff(seq({num, x}), ctx()); });
  if (!numc || numc->type != giac::_VECT) return std::nullopt;
  std::map<int, gen> coef;  // power of x -> coefficient
  const giac::vecteur& nc = *numc->_VECTptr;
  for (std::size_t i = 0; i < nc.size(); ++i) coef[int(nc.size() - 1 - i) - K] = nc[i] / dc[0];
  gen total(0);
  for (int k = coef.begin()->first; k <= -2; ++k) {
    if (d.over()) return std::nullopt;
    auto c = within(d, 50, [&] { return giac::ratnormal(coef[k], ctx()); });
    if (!c) return std::nullopt;
    coef.erase(k);
    if (giac::is_zero(*c)) continue;
    gen q = *c / gen(k + 1);
    total = total + q * giac::pow(x, gen(k + 1), ctx()) * E;
    coef[k + 1] = coef[k + 1] - q * alpha;
    coef[k + 2] = coef[k + 2] - q * beta;
  }
  gen rest(0);
  for (auto& [k, c] : coef) {
    auto cn = within(d, 50, [&] { return giac::ratnormal(c, ctx()); });
    if (!cn) return std::nullopt;
    if (giac::is_zero(*cn)) continue;
    if (k == -1) return std::nullopt;
    rest = rest + *cn * giac::pow(x, gen(k), ctx());
  }
  if (giac::is_zero(rest)) return total;
  auto R = antiderivative(rest * E, x, d, depth + 1);
  if (!R) return std::nullopt;
  return total + *R;
}

// Whether every exponential in f is exp(P(x)) with a polynomial P: by
// parts x**(-k)*exp(P) then only lowers the power.
bool polynomialExponents(const gen& f, const gen& x) {
  std::vector<gen> exps;
  collect(
      f, x, [](const gen& g) { return g.is_symb_of_sommet(giac::at_exp); }, exps);
  for (const auto& e : exps) {
    gen a = argOf(e);
    if (!isRational(a, x) || dependsOn(giac::_denom(giac::ratnormal(a, ctx()), ctx()), x)) return false;
  }
  return true;
}

// P*h with P linear in x and h not rational: by parts, P*H minus P' times
// the integral of H, H an antiderivative of h: x*u**(c + d*x)/(a + b*u**(c + d*x))**3,
// (c + d*x)/(a + a*sec(f*x + u)).
std::optional<gen> byPartsOnLinearFactor(const gen& f, const gen& x, const Deadline& d, int depth) {
  if (!f.is_symb_of_sommet(giac::at_prod)) return std::nullopt;
  for (const auto& P : operands(f)) {
    if (d.over()) return std::nullopt;
    auto k = slope(P, x);
    if (!k || !isRational(P, x)) continue;
    auto h = within(d, 100, [&] { return giac::ratnormal(f / P, ctx()); });
    if (!h || isRational(*h, x)) continue;
    auto H = antiderivative(*h, x, d, depth + 1);
    if (!H) continue;
    auto R = antiderivative(*H, x, d, depth + 1);
    if (!R) continue;
    return P * *H - *k * *R;
  }
  return std::nullopt;
}

}  // namespace

// A polynomial in a logarithm or inverse function goes by parts before the
// engine, which often spends the whole budget on such integrands.
const Rule kParts{"parts", [](const Integrand& p) { return p.partsCandidates; },
                  [](const Integrand& p, const Deadline& d) { return byParts(p.f, p.x, d, p.depth); }, 4,
                  // Leave the engine its turn when parts go deep.
                  [](const Integrand& p) { return p.depth == 0 ? 600 : 250; }};

const Rule kPartsOnPowers{
    "parts on powers of x", [](const Integrand& p) { return !p.rational && hasOp(p.f, *giac::at_exp); },
    [](const Integrand& p, const Deadline& d) { return byPartsOnPowers(p.f, p.x, d, p.depth); }, 3};

const Rule kPartsOnPower{"parts on a power of x",
                         [](const Integrand& p) {
                           return !p.rational && containsAny(p.f, {&giac::at_exp, &giac::at_erf, &giac::at_erfc}) &&
                                  polynomialExponents(p.f, p.x);
                         },
                         [](const Integrand& p, const Deadline& d) { return byPartsOnPower(p.f, p.x, d, p.depth); },
                         2};

const Rule kPartsOnLinearFactor{
    "parts on a linear factor", [](const Integrand& p) { return !p.rational; },
    [](const Integrand& p, const Deadline& d) { return byPartsOnLinearFactor(p.f, p.x, d, p.depth); }, 0};

}  // namespace morvanta::engine::integration
