// SPDX-License-Identifier: GPL-3.0-or-later
// Estimates of how large an expression becomes when its powers and products
// are multiplied out, made on the tree before the engine starts: the engine's
// polynomial arithmetic neither looks at the interrupt flag nor bounds its
// memory, so a step that would build millions of terms is never started.

#include <algorithm>
#include <cmath>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;

constexpr double kHuge = 1e300;

double capped(double v) { return std::isfinite(v) ? std::min(v, kHuge) : kHuge; }

// The integer exponent of a power node, if it has one.
std::optional<double> integerExponent(const gen& e) {
  if (e.type == giac::_INT_) return double(e.val);
  if (e.type == giac::_ZINT) return mpz_get_d(*e._ZINTptr);
  if (e.is_symb_of_sommet(giac::at_neg)) {
    auto n = integerExponent(e._SYMBptr->feuille);
    if (n) return -*n;
  }
  return std::nullopt;
}

const giac::vecteur* operandsIfVector(const gen& g) {
  const gen& f = g._SYMBptr->feuille;
  return f.type == giac::_VECT ? f._VECTptr : nullptr;
}

// log binomial(n, m); by its factors where m is small, as the difference of
// two huge log-gamma values would lose every digit.
double logBinomialCoefficient(double n, double m) {
  if (m > 1000) return std::lgamma(n + 1) - std::lgamma(m + 1) - std::lgamma(n - m + 1);
  double s = 0;
  for (int i = 1; i <= int(m); ++i) s += std::log((n - m + i) / i);
  return s;
}

// A sum of t terms to the power k has at most binomial(k + t - 1, t - 1)
// terms, and at most t**k.
double multinomialEstimate(const gen& g) {
  if (g.type != giac::_SYMB) return 1;
  const auto& op = g._SYMBptr->sommet;
  const giac::vecteur* v = operandsIfVector(g);
  if (op == *giac::at_plus && v) {
    double s = 0;
    for (const auto& u : *v) s = capped(s + multinomialEstimate(u));
    return s;
  }
  if (op == *giac::at_prod && v) {
    double p = 1;
    for (const auto& u : *v) p = capped(p * multinomialEstimate(u));
    return p;
  }
  if (op == *giac::at_pow && v && v->size() == 2) {
    const double t = multinomialEstimate(v->front());
    auto n = integerExponent(v->back());
    if (!n) return std::max(t, multinomialEstimate(v->back()));
    const double k = std::fabs(*n);
    if (t <= 1 || k <= 1) return t;
    const double logBinomial = logBinomialCoefficient(k + t - 1, std::min(k, t - 1));
    const double logPower = k * std::log(t);
    return capped(std::exp(std::min(logBinomial, logPower)));
  }
  // Other functions and negation: their arguments are normalised too.
  const gen& f = g._SYMBptr->feuille;
  if (v) {
    double m = 1;
    for (const auto& u : *v) m = std::max(m, multinomialEstimate(u));
    return m;
  }
  return multinomialEstimate(f);
}

// Whether g is a polynomial in its symbols: sums, products and powers with
// integer exponents of symbols and numbers only.
bool isPlainPolynomial(const gen& g) {
  if (g.type == giac::_IDNT || g.type == giac::_INT_ || g.type == giac::_ZINT || g.type == giac::_FRAC) return true;
  if (g.type != giac::_SYMB) return false;
  const auto& op = g._SYMBptr->sommet;
  const giac::vecteur* v = operandsIfVector(g);
  if ((op == *giac::at_plus || op == *giac::at_prod) && v)
    return std::all_of(v->begin(), v->end(), isPlainPolynomial);
  if (op == *giac::at_neg) return isPlainPolynomial(g._SYMBptr->feuille);
  if (op == *giac::at_pow && v && v->size() == 2) {
    auto n = integerExponent(v->back());
    return n && *n >= 0 && isPlainPolynomial(v->front());
  }
  return false;
}

}  // namespace

double expandedTermEstimate(const gen& g) {
  double estimate = multinomialEstimate(g);
  // A polynomial has at most one term for each combination of degrees.
  if (estimate > 1 && isPlainPolynomial(g)) {
    double byDegree = 1;
    for (const auto& s : freeIdentifiers(g)) byDegree = capped(byDegree * (expandedDegreeEstimate(g, s) + 1));
    estimate = std::min(estimate, byDegree);
  }
  return estimate;
}

double expandedDegreeEstimate(const gen& g, const gen& x) {
  if (g == x) return 1;
  if (g.type != giac::_SYMB || !dependsOn(g, x)) return 0;
  const auto& op = g._SYMBptr->sommet;
  const giac::vecteur* v = operandsIfVector(g);
  if ((op == *giac::at_plus || op == *giac::at_equal) && v) {
    double m = 0;
    for (const auto& u : *v) m = std::max(m, expandedDegreeEstimate(u, x));
    return m;
  }
  if (op == *giac::at_prod && v) {
    double s = 0;
    for (const auto& u : *v) s = capped(s + expandedDegreeEstimate(u, x));
    return s;
  }
  if (op == *giac::at_pow && v && v->size() == 2) {
    const double d = expandedDegreeEstimate(v->front(), x);
    auto n = integerExponent(v->back());
    if (!n) return std::max(d, expandedDegreeEstimate(v->back(), x));
    return capped(d * std::fabs(*n));
  }
  if (v) {
    double m = 0;
    for (const auto& u : *v) m = std::max(m, expandedDegreeEstimate(u, x));
    return m;
  }
  return expandedDegreeEstimate(g._SYMBptr->feuille, x);
}

}  // namespace morvanta::engine::detail
