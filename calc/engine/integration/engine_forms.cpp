// SPDX-License-Identifier: GPL-3.0-or-later
// The engine itself, on the integrand as written and in other forms of it:
// expanded, term by term, partial fractions, trigonometric rewritings.


#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {
namespace {

// The search goes through the whole result, so an answer that is only partly integrated, with an
// integral left in one of its terms, counts as no answer.
bool isUnevaluated(const gen& r) { return hasOp(r, *giac::at_integrate); }

// Inverse hyperbolic functions as logarithms.
gen inverseHyperbolicAsLog(const gen& f) {
  // The rewritten tree is evaluated before it is returned, so that inForm compares it with the
  // integrand and the engine gets it in evaluated form.
  return evaluated(rewrite(f, [](const gen& g) -> std::optional<gen> {
    auto ln = [](const gen& a) { return giac::symbolic(giac::at_ln, a); };
    auto sq = [](const gen& a) { return giac::symbolic(giac::at_sqrt, a); };
    if (g.is_symb_of_sommet(giac::at_asinh)) {
      gen z = argOf(g);
      return ln(z + sq(z * z + 1));
    }
    if (g.is_symb_of_sommet(giac::at_acosh)) {
      gen z = argOf(g);
      // Two separate roots, not sqrt(z*z - 1), give the principal value for negative z too: at z =
      // -2 their product is i*(i*sqrt(3)) = -sqrt(3), while the single root is +sqrt(3).
      return ln(z + sq(z + 1) * sq(z - 1));
    }
    if (g.is_symb_of_sommet(giac::at_atanh)) {
      gen z = argOf(g);
      return (ln(1 + z) - ln(1 - z)) / gen(2);
    }
    return std::nullopt;
  }));
}

// The engine on another form of the integrand.
std::optional<gen> inForm(const gen& f, const gen& x, const Deadline& d,
                          const std::function<gen(const gen&)>& form, int ms) {
  if (d.over()) return std::nullopt;
  auto g = within(d, 150, [&] { return form(f); });
  // A form that leaves the integrand as it was would only repeat the engine's call on the same
  // input, so it gives nothing and costs no integration time.
  if (!g || *g == f) return std::nullopt;
  return integrateOnce(*g, x, d, ms);
}

}  // namespace

// ms is an upper limit: within() cuts it to what is left of d and does not call the engine at all
// below 5 ms. Failure, lack of time and an unevaluated integral all come back as nothing. The
// result is not compared with f here.
std::optional<gen> integrateOnce(const gen& f, const gen& x, const Deadline& d, int ms) {
  auto r = within(d, ms, [&] { return giac::_integrate(seq({f, x}), ctx()); });
  if (!r || isUnevaluated(*r)) return std::nullopt;
  return r;
}

// A sum term by term, each term in all its forms.
std::optional<gen> termwise(const gen& f, const gen& x, const Deadline& d, int depth) {
  if (!f.is_symb_of_sommet(giac::at_plus)) return std::nullopt;
  const gen& terms = argOf(f);
  // The operator alone does not guarantee a list of terms, and the loop below dereferences the
  // vector pointer.
  if (terms.type != giac::_VECT) return std::nullopt;
  gen total(0);
  gen constant(0);
  for (const auto& t : *terms._VECTptr) {
    // Terms free of x need no search. They are gathered and integrated together at the end: for a
    // + x**2 + b the loop leaves constant = a + b and total = x**3/3, and the result is x**3/3 +
    // (a + b)*x.
    if (!dependsOn(t, x)) {
      constant = constant + t;
      continue;
    }
    // All terms share the one deadline d, so a slow early term leaves less for those after it.
    auto r = antiderivative(t, x, d, depth + 1);
    // One term without an answer fails the whole sum, since a partial total is no antiderivative
    // of f.
    if (!r) return std::nullopt;
    total = total + *r;
  }
  if (!giac::is_zero(constant)) total = total + constant * x;
  return total;
}

// The sum of the terms of an expanded integrand, each integrated alone.
std::optional<gen> expandedTermwise(const gen& f, const gen& x, const Deadline& d, int depth) {
  auto e = within(d, 150, [&] { return giac::expand(f, ctx()); });
  // The size limit keeps a huge expansion from starting a search for each of its many terms.
  if (!e || size(*e) > 4000) return std::nullopt;
  // An expansion that is a single term still gets a search of its own, one level deeper; termwise
  // would turn it down.
  if (!e->is_symb_of_sommet(giac::at_plus)) return antiderivative(*e, x, d, depth + 1);
  return termwise(*e, x, d, depth);
}

namespace {

// The form is a template argument, so each engineOn<form> is an ordinary function that can stand
// directly in a Rule.
template <gen (*form)(const gen&)>
std::optional<gen> engineOn(const Integrand& p, const Deadline& d) {
  return inForm(p.f, p.x, d, form, 250);
}

gen hyperbolicAsExp(const gen& g) { return giac::_hyp2exp(g, ctx()); }
gen sineOverCosine(const gen& g) { return giac::_tan2sincos(g, ctx()); }
// Tangents go first, because the linearisation works on sines and cosines: sin(x)**2 becomes 1/2 -
// cos(2*x)/2.
gen linearised(const gen& g) { return giac::_tlin(giac::_tan2sincos(g, ctx()), ctx()); }
gen halfAngleTangent(const gen& g) { return giac::_halftan(g, ctx()); }
// Sines, cosines and tangents as exponentials, the products expanded:
// 1/(a + I*a*tan(u))**3 is (1 + exp(2*I*u))**3*exp(-6*I*u)/(8*a**3), a
// polynomial in exp(-2*I*u) that a polynomial in x times it integrates by parts.
gen trigonometricAsExp(const gen& g) { return giac::expand(giac::ratnormal(giac::_trig2exp(g, ctx()), ctx()), ctx()); }

}  // namespace

// The engine on the integrand as written: less time where other rules
// are likely to do better.
const Rule kEngine{"engine", nullptr,
                   [](const Integrand& p, const Deadline& d) { return integrateOnce(p.f, p.x, d, d.leftMs()); }, 4,
                   [](const Integrand& p) {
                     // Depth is tested first, so a nested integrand gets 200 whatever its flags
                     // say.
                     if (p.depth > 0) return 200;
                     return p.partsCandidates || p.rational || p.trigonometric || p.hyperbolic ? 350 : 550;
                   }};

// Symbolic powers expanded, term by term.
const Rule kExpandedForSymbolicPowers{
    "expanded", [](const Integrand& p) { return p.symbolicPower; },
    [](const Integrand& p, const Deadline& d) { return expandedTermwise(p.f, p.x, d, p.depth); }, 1};

const Rule kInverseHyperbolicAsLog{
    "inverse hyperbolic as logarithms",
    [](const Integrand& p) { return containsAny(p.f, {&giac::at_asinh, &giac::at_acosh, &giac::at_atanh}); },
    engineOn<inverseHyperbolicAsLog>, 1};
const Rule kHyperbolicAsExp{"hyperbolic as exponentials", [](const Integrand& p) { return p.hyperbolic; },
                            engineOn<hyperbolicAsExp>, 1};
const Rule kTangentAsSineOverCosine{"tangent as sine over cosine",
                                    [](const Integrand& p) { return p.trigonometric; }, engineOn<sineOverCosine>, 1};
const Rule kLinearised{"linearised", [](const Integrand& p) { return p.trigonometric; }, engineOn<linearised>, 1};
const Rule kHalfAngleTangent{"half-angle tangent", [](const Integrand& p) { return p.trigonometric; },
                             engineOn<halfAngleTangent>, 1};
// Only integrands that already contain i qualify, as the rewriting itself brings in complex
// exponentials.
const Rule kTrigonometricAsExp{"trigonometric as exponentials",
                                [](const Integrand& p) { return p.trigonometric && giac::has_i(p.f); },
                                engineOn<trigonometricAsExp>, 1};
const Rule kPartialFractions{"partial fractions", nullptr,
                             [](const Integrand& p, const Deadline& d) {
                               // Partial fractions need the variable as well as the expression,
                               // which engineOn's one-argument form cannot take, so inForm is
                               // called directly with a lambda that holds x.
                               const gen x = p.x;
                               return inForm(
                                   p.f, p.x, d, [&x](const gen& g) { return giac::_partfrac(seq({g, x}), ctx()); },
                                   250);
                             },
                             1};

const Rule kExpandedTermwise{"expanded, term by term", nullptr,
                             [](const Integrand& p, const Deadline& d) -> std::optional<gen> {
                               auto expanded = within(d, 150, [&] { return giac::expand(p.f, ctx()); });
                               if (!expanded || size(*expanded) >= 4000) return std::nullopt;
                               // An expansion that is not a sum gives nothing here. For (x + 1)**2
                               // the terms are x**2, 2*x and 1, and the sum of their integrals is
                               // x**3/3 + x**2 + x.
                               return termwise(*expanded, p.x, d, p.depth);
                             },
                             1};
// The sum is split as it stands, so factored terms keep their shape for the search on each of
// them.
const Rule kTermwise{"term by term", nullptr,
                     [](const Integrand& p, const Deadline& d) { return termwise(p.f, p.x, d, p.depth); }, 1};

}  // namespace morvanta::engine::integration
