// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins: subexpressions replaced by symbols of the adapter's own while
// the engine integrates (apply), put back into the answer (restore).

#include <algorithm>
#include <cmath>

#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {

gen StandIns::restore(const gen& g) const {
  gen r = g;
  for (std::size_t i = symbols.size(); i-- > 0;) r = giac::subst(r, symbols[i], meanings[i], false, ctx());
  return r;
}

gen StandIns::standFor(const gen& meaning) {
  for (std::size_t i = 0; i < meanings.size(); ++i)
    if (meanings[i] == meaning) return symbols[i];
  gen t = standIn();
  symbols.push_back(t);
  meanings.push_back(meaning);
  return t;
}


// Functions of the constants alone (log(u), sqrt(b**2 - 4*a*c), u**(1/3))
// become plain symbols: the engine then makes no assumption about their sign.
gen frozenConstants(const gen& f, const gen& x, StandIns& s) {
  return evaluated(rewrite(f, [&](const gen& g) -> std::optional<gen> {
    if (dependsOn(g, x)) {
      // b**(x-dependent): exp(exponent*log(b)), with log(b) frozen.
      if (isPower(g)) {
        gen b = baseOf(g), e = exponentOf(g);
        // (Numbers stay: 4**x is exp(2*x*log(2)) to the engine.)
        if (!dependsOn(b, x) && dependsOn(e, x) && !giac::lidnt(b).empty()) {
          gen t = standIn();
          s.symbols.push_back(t);
          s.meanings.push_back(giac::symbolic(giac::at_ln, b));
          return giac::symbolic(giac::at_exp, e * t);
        }
      }
      return std::nullopt;
    }
    // Arithmetic of the constants stays as it is.
    if (g.is_symb_of_sommet(giac::at_plus) || g.is_symb_of_sommet(giac::at_prod) ||
        g.is_symb_of_sommet(giac::at_neg) || g.is_symb_of_sommet(giac::at_inv))
      return std::nullopt;
    if (isPower(g) && exponentOf(g).type == giac::_INT_) return std::nullopt;
    return s.standFor(g);
  }));
}

// A power P**r with P = c*Q1**k1*Q2**k2... is K*Q1**(k1*r)*Q2**(k2*r) with
// K = P**r/(Q1**(k1*r)*...) constant wherever it is defined (its logarithmic
// derivative is zero). Taking K out as a symbol turns sqrt((a + b*x)**2)
// into K*(a + b*x) and (w*x)**m into K*x**m, right on every interval. With
// `everyFactor`, every root of a product or quotient is split, sqrt(1/x) as
// K*x**(-1/2) too, so that the roots of one factor combine.
std::optional<gen> constantFactorsOut(const gen& f, const gen& x, StandIns& s, const Deadline& d,
                                      bool everyFactor) {
  gen g;
  try {
    g = rewrite(f, [&](const gen& g) -> std::optional<gen> {
      if (!isPower(g) && !g.is_symb_of_sommet(giac::at_sqrt)) return std::nullopt;
      gen P = g.is_symb_of_sommet(giac::at_sqrt) ? argOf(g) : baseOf(g);
      gen r = g.is_symb_of_sommet(giac::at_sqrt) ? giac::rdiv(gen(1), gen(2), ctx()) : exponentOf(g);
      if (!dependsOn(P, x) || dependsOn(r, x) || r.type == giac::_INT_) return std::nullopt;
      auto F = within(d, 100, [&] { return giac::factor(P, false, ctx()); });
      if (!F) return std::nullopt;
      std::vector<gen> factors = factorsOf(*F);
      gen rest(1);
      bool worth = false;
      // -(t - 1)*(t + 1): the sign is a constant factor too.
      if (everyFactor && F->is_symb_of_sommet(giac::at_neg)) {
        factors = factorsOf(argOf(*F));
        worth = true;
      }
      for (const auto& q : factors) {
        if (!dependsOn(q, x)) {
          worth = true;
          continue;
        }
        // A factor of the denominator comes as inv(Q**k): Q**(-k).
        gen base = q, k(1);
        if (base.is_symb_of_sommet(giac::at_inv)) {
          base = argOf(base);
          k = gen(-1);
        }
        if (isPower(base)) {
          k = k * exponentOf(base);
          base = baseOf(base);
        }
        gen e = giac::ratnormal(k * r, ctx());
        if (e.type == giac::_INT_ || (everyFactor && (factors.size() > 1 || k != gen(1)))) worth = true;
        rest = rest * giac::symbolic(giac::at_pow, seq({base, e}));
      }
      if (!worth) return std::nullopt;
      return s.standFor(g / rest) * rest;
    });
  } catch (const Failure&) {
    throw;
  } catch (const std::exception&) {
    detail::rethrowIfInterrupted();
    return std::nullopt;
  }
  return within(d, 100, [&] { return evaluated(g); });
}

// Square roots of trigonometric and hyperbolic expressions that are squares,
// or whose product with another one is: 1 - 1/cosh(x)**2 is tanh(x)**2,
// (a + a*sin(L))*(c - c*sin(L)) is a*c*cos(L)**2. With W**2 = K*P, P**p is
// W**(2*p) times a constant; with W**2 = K*P*Q, Q**q is W**(2*q)*P**(-q)
// times a constant, and the integrand becomes rational in sin and cos.
std::optional<gen> squareRoots(const gen& f, const gen& x, StandIns& s, const Deadline& d) {
  struct Root {
    gen node, base, exponent;
  };
  std::vector<Root> roots;
  std::vector<gen> nodes;
  collect(
      f, x, [](const gen& g) { return squareRootOf(g) || (isPower(g) && exponentOf(g).type == giac::_FRAC); },
      nodes);
  for (const auto& n : nodes) {
    gen half = giac::rdiv(gen(1), gen(2), ctx());
    Root r{n, isPower(n) ? baseOf(n) : argOf(n), isPower(n) ? exponentOf(n) : half};
    if (r.exponent.type == giac::_FRAC && r.exponent._FRACptr->den == gen(2)) roots.push_back(r);
  }
  if (roots.empty()) return std::nullopt;
  // Candidates for W: the functions of the arguments f has.
  std::vector<gen> ws;
  std::vector<gen> fns;
  collect(f, x, isCircularOrHyperbolic, fns);
  for (const auto& g : fns) {
    bool hyperbolic = g.is_symb_of_sommet(giac::at_sinh) || g.is_symb_of_sommet(giac::at_cosh) ||
                      g.is_symb_of_sommet(giac::at_tanh);
    for (auto op :
         hyperbolic
             ? std::vector<const giac::unary_function_ptr*>{giac::at_sinh, giac::at_cosh, giac::at_tanh}
             : std::vector<const giac::unary_function_ptr*>{giac::at_sin, giac::at_cos, giac::at_tan}) {
      gen w = giac::symbolic(*op, argOf(g));
      if (std::find(ws.begin(), ws.end(), w) == ws.end()) ws.push_back(w);
    }
  }
  if (ws.empty()) return std::nullopt;
  auto replaceBy = [&](const Root& r, const gen& by) -> gen {
    gen t = standIn();
    s.symbols.push_back(t);
    s.meanings.push_back(r.node / by);
    return t * by;
  };
  giac::vecteur from, to;
  auto done = [&](const Root& r) { return std::find(from.begin(), from.end(), r.node) != from.end(); };
  for (const auto& r : roots) {
    for (const auto& w : ws) {
      if (d.over()) return std::nullopt;
      if (!done(r) && numericallyConstant(r.base / (w * w), x, d)) {
        from.push_back(r.node);
        to.push_back(replaceBy(r, giac::pow(w, gen(2) * r.exponent, ctx())));
      }
    }
  }
  for (std::size_t i = 0; i < roots.size(); ++i)
    for (std::size_t j = 0; j < roots.size(); ++j) {
      const Root &P = roots[i], &Q = roots[j];
      if (i == j || done(P) || done(Q) || P.base == Q.base) continue;
      for (const auto& w : ws) {
        if (d.over()) return std::nullopt;
        if (!done(Q) && numericallyConstant(P.base * Q.base / (w * w), x, d)) {
          from.push_back(Q.node);
          to.push_back(replaceBy(Q, giac::pow(w, gen(2) * Q.exponent, ctx()) *
                                        giac::symbolic(giac::at_pow, seq({P.base, -Q.exponent}))));
        }
      }
    }
  if (from.empty()) return std::nullopt;
  return within(d, 100, [&] {
    gen g = evaluated(giac::subst(f, from, to, false, ctx()));
    // sqrt(P)*P**(-1/2) and the like cancel.
    for (const auto& r : roots) g = evaluated(mergedPowers(g, r.base));
    return g;
  });
}

// A factor a + b*y + c*y**2 of the denominator, y = x**k, whose roots the
// engine does not split by itself (symbolic or irrational coefficients;
// with `symbolicInPowersOnly`, only k >= 2 with a symbolic discriminant,
// and complex ones, on which the engine's rules for real symbols fail),
// becomes c*(y - r1)*(y - r2) with r1, r2 = (-b +- Q)/(2*c) and Q a stand-in
// for sqrt(b**2 - 4*a*c): partial fractions over real quadratics follow.
std::optional<gen> splitQuadratics(const gen& f, const gen& x, StandIns& s, const Deadline& d,
                                   bool symbolicInPowersOnly) {
  auto nd = within(d, 150, [&] {
    gen r = giac::ratnormal(f, ctx());
    return gen(giac::makevecteur(giac::_numer(r, ctx()), giac::_denom(r, ctx())));
  });
  if (!nd) return std::nullopt;
  gen num = (*nd->_VECTptr)[0], den = (*nd->_VECTptr)[1];
  auto F = within(d, 150, [&] { return giac::factor(den, false, ctx()); });
  if (!F) return std::nullopt;
  const std::vector<gen> factors = factorsOf(*F);
  gen newDen(1);
  bool changed = false;
  for (const auto& q0 : factors) {
    gen q = q0, m(1);
    if (isPower(q)) {
      q = baseOf(q0);
      m = exponentOf(q0);
    }
    auto coefs = within(d, 50, [&] { return giac::_coeff(seq({q, x}), ctx()); });
    gen replacement = q;
    if (coefs && coefs->type == giac::_VECT && coefs->_VECTptr->size() >= 3 &&
        (coefs->_VECTptr->size() - 1) % 2 == 0) {
      const giac::vecteur& c = *coefs->_VECTptr;  // highest degree first
      std::size_t n = c.size() - 1, k = n / 2;
      bool quadratic = !giac::is_zero(c[0]) && !giac::is_zero(c[n]);
      for (std::size_t i = 1; i < n && quadratic; ++i)
        if (i != k && !giac::is_zero(c[i])) quadratic = false;
      for (const auto& ci : c)
        if (dependsOn(ci, x)) quadratic = false;
      if (quadratic) {
        gen A = c[n], B = c[k], C = c[0];
        gen disc = giac::ratnormal(B * B - gen(4) * A * C, ctx());
        bool wanted = !symbolicInPowersOnly || (k >= 2 && !giac::lidnt(disc).empty()) || giac::has_i(disc);
        bool square =
            giac::is_zero(disc) || (disc.type == giac::_INT_ && disc.val > 0 &&
                                    std::sqrt(double(disc.val)) == std::floor(std::sqrt(double(disc.val))));
        if (wanted && !square) {
          gen Q = standIn();
          s.symbols.push_back(Q);
          s.meanings.push_back(giac::symbolic(giac::at_sqrt, disc));
          gen y = giac::pow(x, gen(int(k)), ctx());
          gen r1 = (-B + Q) / (gen(2) * C), r2 = (-B - Q) / (gen(2) * C);
          replacement = C * (y - r1) * (y - r2);
          changed = true;
        }
      }
    }
    newDen = newDen * giac::pow(replacement, m, ctx());
  }
  if (!changed) return std::nullopt;
  return num / newDen;
}

// A binomial A + C*P**n with n >= 3 (or n = 2 for a P that is not linear),
// whose roots the engine does not find by itself, becomes C*(P**n - Q**n)
// with Q a stand-in for (-A/C)**(1/n): P**n - Q**n splits into factors of
// degree at most two in P over the field of Q (for n = 3, 4, 6), and partial
// fractions follow. Q**n = -A/C holds exactly on the principal branch of the
// root, whatever the signs of A and C, so the rewriting is an identity.
namespace {

struct Binomial {
  gen A, C, P;
  int n;
};

// A sum with one term C*P**n depending on x and constant terms A besides.
std::optional<Binomial> binomialOfSum(const gen& S, const gen& x) {
  if (!S.is_symb_of_sommet(giac::at_plus)) return std::nullopt;
  gen A(0);
  std::optional<gen> T;
  for (const auto& t : operands(S)) {
    if (!dependsOn(t, x)) {
      A = A + t;
    } else if (T) {
      return std::nullopt;
    } else {
      T = t;
    }
  }
  if (!T || giac::is_zero(A)) return std::nullopt;
  gen C(1);
  std::optional<gen> power;
  gen term = *T;
  bool negative = term.is_symb_of_sommet(giac::at_neg);
  if (negative) term = argOf(term);
  for (const auto& a : factorsOf(term)) {
    if (!dependsOn(a, x)) {
      C = C * a;
    } else if (power) {
      return std::nullopt;
    } else {
      power = a;
    }
  }
  if (!power || !isPower(*power) || exponentOf(*power).type != giac::_INT_) return std::nullopt;
  const int n = exponentOf(*power).val;
  const gen P = baseOf(*power);
  if (n < 2 || n > 12 || (n == 2 && slope(P, x))) return std::nullopt;
  if (negative) C = -C;
  return Binomial{A, C, P, n};
}

// A polynomial of degree n >= 3 that is A + C*(x + h)**n expanded.
std::optional<Binomial> binomialOfPolynomial(const gen& q, const gen& x, const Deadline& d) {
  auto coefs = within(d, 50, [&] { return giac::_coeff(seq({q, x}), ctx()); });
  if (!coefs || coefs->type != giac::_VECT || coefs->_VECTptr->size() < 4 || coefs->_VECTptr->size() > 13)
    return std::nullopt;
  const giac::vecteur& c = *coefs->_VECTptr;  // highest degree first
  for (const auto& ci : c)
    if (dependsOn(ci, x)) return std::nullopt;
  const int n = int(c.size()) - 1;
  auto rest = within(d, 100, [&] {
    gen L = x + c[1] / (gen(n) * c[0]);
    gen r = giac::ratnormal(q - c[0] * giac::pow(L, gen(n), ctx()), ctx());
    return gen(giac::makevecteur(giac::ratnormal(L, ctx()), r));
  });
  if (!rest) return std::nullopt;
  const gen L = (*rest->_VECTptr)[0], A = (*rest->_VECTptr)[1];
  if (dependsOn(A, x) || giac::is_zero(A)) return std::nullopt;
  // Numbers alone: the engine factors those itself.
  if (giac::lidnt(gen(giac::makevecteur(A, c[0]))).empty()) return std::nullopt;
  return Binomial{A, c[0], L, n};
}

}  // namespace

std::optional<gen> binomialRoots(const gen& f, const gen& x, StandIns& s, const Deadline& d) {
  bool changed = false;
  auto split = [&](const Binomial& b) {
    gen Q = standIn();
    s.symbols.push_back(Q);
    s.meanings.push_back(giac::symbolic(giac::at_pow, seq({giac::ratnormal(-b.A / b.C, ctx()),
                                                           giac::rdiv(gen(1), gen(b.n), ctx())})));
    changed = true;
    return b.C * (giac::pow(b.P, gen(b.n), ctx()) - giac::pow(Q, gen(b.n), ctx()));
  };
  // As written: a + b*(x**2 - 1)**4 keeps its P.
  gen g = rewrite(f, [&](const gen& n) -> std::optional<gen> {
    if (auto b = binomialOfSum(n, x)) return split(*b);
    return std::nullopt;
  });
  if (changed) return g;
  // Otherwise the factors of the denominator, a + b*x**3 out of a/x**3 + b.
  auto nd = within(d, 150, [&] {
    gen r = giac::ratnormal(f, ctx());
    return gen(giac::makevecteur(giac::_numer(r, ctx()), giac::_denom(r, ctx())));
  });
  if (!nd || !dependsOn((*nd->_VECTptr)[1], x)) return std::nullopt;
  auto F = within(d, 150, [&] { return giac::factor((*nd->_VECTptr)[1], false, ctx()); });
  if (!F) return std::nullopt;
  gen den(1);
  for (const auto& q0 : factorsOf(*F)) {
    gen q = isPower(q0) ? baseOf(q0) : q0, m = isPower(q0) ? exponentOf(q0) : gen(1);
    auto b = dependsOn(q, x) ? binomialOfPolynomial(q, x, d) : std::nullopt;
    den = den * giac::pow(b ? split(*b) : q, m, ctx());
  }
  if (!changed) return std::nullopt;
  return (*nd->_VECTptr)[0] / den;
}

namespace {

using Rewrite = std::optional<gen> (*)(const Integrand&, StandIns&, const Deadline&);

// The integrand with stand-ins, integrated, the stand-ins put back. With
// `fewerRoots`, only when the stand-ins leave fewer roots than there were.
std::optional<gen> withStandIns(const Integrand& p, const Deadline& d, Rewrite apply, bool fewerRoots) {
  if (d.over()) return std::nullopt;
  StandIns s;
  auto g = apply(p, s, d);
  if (!g || s.symbols.empty() || *g == p.f) return std::nullopt;
  if (fewerRoots && fractionalPowers(*g) >= fractionalPowers(p.f)) return std::nullopt;
  auto r = antiderivative(*g, p.x, d, p.depth + 1);
  if (!r) return std::nullopt;
  return within(d, 100, [&] { return s.restore(*r); });
}

std::optional<gen> frozen(const Integrand& p, StandIns& s, const Deadline& d) {
  return within(d, 150, [&] { return frozenConstants(p.f, p.x, s); });
}
std::optional<gen> factoredOut(const Integrand& p, StandIns& s, const Deadline& d) {
  return constantFactorsOut(p.f, p.x, s, d);
}
std::optional<gen> quadraticsSplit(const Integrand& p, StandIns& s, const Deadline& d) {
  return splitQuadratics(p.f, p.x, s, d);
}
std::optional<gen> binomialsSplit(const Integrand& p, StandIns& s, const Deadline& d) {
  return binomialRoots(p.f, p.x, s, d);
}
std::optional<gen> rootsAsPowers(const Integrand& p, StandIns& s, const Deadline& d) {
  return squareRoots(p.f, p.x, s, d);
}

bool trigonometricRoots(const Integrand& p) { return (p.trigonometric || p.hyperbolic) && p.roots > 0; }

}  // namespace

// The engine turns b**(c*x) with a symbol b into a tangle of Abs(b) and
// sign(b): with log(b) frozen it does not.
const Rule kFrozenConstantsFirst{
    "frozen constants", [](const Integrand& p) { return hasConstantBasePower(p.f, p.x); },
    [](const Integrand& p, const Deadline& d) { return withStandIns(p, d, frozen, false); }, 0};

// Symbolic powers with constant factors out, then expanded term by term.
const Rule kConstantFactorsExpanded{"constant factors out, expanded",
                                    [](const Integrand& p) { return p.symbolicPower; },
                                    [](const Integrand& p, const Deadline& d) -> std::optional<gen> {
                                      StandIns s;
                                      auto g = constantFactorsOut(p.f, p.x, s, d);
                                      if (!g || s.symbols.empty()) return std::nullopt;
                                      auto r = expandedTermwise(*g, p.x, d, p.depth);
                                      if (!r) return std::nullopt;
                                      return within(d, 100, [&] { return s.restore(*r); });
                                    },
                                    1,
                                    // Beside a logarithm, parts on the whole come next.
                                    [](const Integrand& p) { return p.partsCandidates ? 300 : kBudgetMs; }};

// Fractional powers of trigonometric and hyperbolic functions with
// constant factors, sqrt(b*cos(x))*sqrt(cos(x)): the engine spends its
// time on them, without the constants the roots often combine.
const Rule kConstantFactorsForRoots{
    "constant factors of roots out", [](const Integrand& p) { return trigonometricRoots(p) && p.roots > 1; },
    [](const Integrand& p, const Deadline& d) { return withStandIns(p, d, factoredOut, true); }, 0,
    [](const Integrand&) { return 350; }};

const Rule kSquareRoots{"roots of squares", trigonometricRoots,
                        [](const Integrand& p, const Deadline& d) { return withStandIns(p, d, rootsAsPowers, true); },
                        1, [](const Integrand&) { return 350; }};

const Rule kSplitQuadratics{
    "split quadratics", [](const Integrand& p) { return p.rational; },
    [](const Integrand& p, const Deadline& d) { return withStandIns(p, d, quadraticsSplit, false); }, 1};

const Rule kBinomialRoots{
    "roots of binomials", nullptr,
    [](const Integrand& p, const Deadline& d) { return withStandIns(p, d, binomialsSplit, false); }, 1,
    [](const Integrand& p) { return p.rational ? 600 : 400; }};

// The last resorts: each kind of stand-in once more, with all the budget
// that is left.
const Rule kFrozenConstants{"frozen constants", nullptr,
                            [](const Integrand& p, const Deadline& d) { return withStandIns(p, d, frozen, false); },
                            1};
const Rule kConstantFactors{
    "constant factors out", nullptr,
    [](const Integrand& p, const Deadline& d) { return withStandIns(p, d, factoredOut, false); }, 1};
const Rule kSplitQuadraticsLate{
    "split quadratics", [](const Integrand& p) { return !p.rational; },
    [](const Integrand& p, const Deadline& d) { return withStandIns(p, d, quadraticsSplit, false); }, 1};

}  // namespace morvanta::engine::integration
