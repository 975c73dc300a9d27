// SPDX-License-Identifier: GPL-3.0-or-later
// Whether two antiderivatives of one integrand differ by a constant in x,
// judged by our own numerical values (judge/point_value.cpp) of the two
// expressions alone: the integrand plays no part, nor does the check that
// accepted an answer in the search, so a fault of that check does not
// carry over to this one.
//
// The difference D = F - G is constant on each region where both are
// continuous, so it is judged locally: the change of D over a short step
// in x against the changes of F and of G over the same step. A change of D
// that shrinks in proportion to the step is a derivative, and F and G
// differ; one that does not is a branch cut inside the step, and the point
// tells nothing.

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "calc/engine/giac.hpp"
#include "calc/engine/integration/integral.hpp"

namespace morvanta::engine {
namespace {

using giac::gen;
using detail::Complex;
using detail::PointValues;
using R = long double;

enum class PointVerdict { Agrees, Differs, Unknown };

struct Values {
  Complex F, G;
};

// Both values at x, each to 53 correct bits (the judge's pointValue).
std::optional<Values> valuesAt(const gen& F, const gen& G, PointValues& at, const Complex& x) {
  at[0].second = x;
  auto f = detail::pointValue(F, at);
  auto g = detail::pointValue(G, at);
  if (!f || !g) return std::nullopt;
  return Values{*f, *g};
}

// The change of F and of G over the step from x - h to x + h.
struct Change {
  Complex dF, dG;
  R noise;  // the rounding error the two changes may carry
  Complex dD() const { return dF - dG; }
  bool agrees() const { return std::abs(dD()) <= R(1e-7L) * (std::abs(dF) + std::abs(dG)) + noise; }
};

std::optional<Change> changeOver(const gen& F, const gen& G, PointValues& at, const Complex& x, const Complex& h) {
  auto plus = valuesAt(F, G, at, x + h), minus = valuesAt(F, G, at, x - h);
  at[0].second = x;
  if (!plus || !minus) return std::nullopt;
  const R scale = std::abs(plus->F) + std::abs(minus->F) + std::abs(plus->G) + std::abs(minus->G);
  // Each of the four values is off by at most 2**-53 of its size.
  const R noise = R(8) * R(std::numeric_limits<double>::epsilon()) * scale;
  return Change{plus->F - minus->F, plus->G - minus->G, noise};
}

PointVerdict verdictAt(const gen& F, const gen& G, PointValues& at, bool bothDirections) {
  const Complex x = at[0].second;
  const R size = std::max(std::abs(x), R(0.1));
  std::vector<Complex> directions{Complex(1)};
  if (bothDirections) directions.push_back(Complex(0, 1));
  for (const auto& dir : directions) {
    const R coarseStep = R(1e-3L) * size, fineStep = R(1e-5L) * size;
    auto coarse = changeOver(F, G, at, x, dir * coarseStep);
    if (!coarse) return PointVerdict::Unknown;
    if (coarse->agrees()) continue;
    auto fine = changeOver(F, G, at, x, dir * fineStep);
    if (!fine) return PointVerdict::Unknown;
    if (fine->agrees()) continue;
    // A derivative of D: its change at the fine step a hundredth of that at
    // the coarse one, and well above the rounding error.
    const Complex ratio = fine->dD() * (coarseStep / fineStep) / coarse->dD();
    if (std::abs(ratio - Complex(1)) > R(0.05L)) return PointVerdict::Unknown;
    if (fine->noise > R(1e-3L) * std::abs(fine->dD())) return PointVerdict::Unknown;
    return PointVerdict::Differs;
  }
  return PointVerdict::Agrees;
}

}  // namespace

DifferenceVerdict constantDifferenceVerdict(const Expr& F, const Expr& G, const Expr& x, unsigned seed) {
  const gen& X = detail::G(x);
  const gen& f = detail::G(F);
  const gen& g = detail::G(G);
  std::vector<gen> symbols{X};
  for (const auto& s : detail::freeIdentifiers(gen(giac::makevecteur(f, g))))
    if (s != X) symbols.push_back(s);
  // In the order of their names: the same pair written another way meets
  // the same points.
  std::sort(symbols.begin() + 1, symbols.end(), [](const gen& a, const gen& b) {
    return std::string(a._IDNTptr->id_name) < std::string(b._IDNTptr->id_name);
  });

  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> modulus(0.3, 1.7), angle(-M_PI, M_PI);
  std::bernoulli_distribution negative(0.5);
  // Real points a hair above the real axis, by a different amount for each
  // symbol: on a branch cut along the axis the signed zeros of the
  // arithmetic would pick a side for each function on its own.
  auto real = [&](bool bothSigns) {
    PointValues p;
    for (std::size_t j = 0; j < symbols.size(); ++j) {
      R v = R(modulus(rng));
      if (bothSigns && negative(rng)) v = -v;
      p.emplace_back(symbols[j], Complex(v, R(1e-8L) * (R(1) + R(0.37L) * R(j))));
    }
    return p;
  };
  auto complex = [&] {
    PointValues p;
    for (const auto& s : symbols) p.emplace_back(s, std::polar(R(modulus(rng)), R(angle(rng))));
    return p;
  };
  struct Class {
    std::function<PointValues()> next;
    bool bothDirections;
    int wanted;  // agreeing points
  };
  // Complex points more than real ones: an answer wrong where arg(a) -
  // arg(x) leaves (-pi, pi] is wrong on a quarter of them.
  const Class classes[] = {{[&] { return real(false); }, false, 4},
                           {[&] { return real(true); }, false, 4},
                           {complex, true, 12}};
  DifferenceVerdict verdict = DifferenceVerdict::Constant;
  for (const auto& c : classes) {
    int agreed = 0;
    for (int attempt = 0; attempt < 2 * c.wanted + 2 && agreed < c.wanted; ++attempt) {
      PointValues at = c.next();
      switch (verdictAt(f, g, at, c.bothDirections)) {
        case PointVerdict::Differs: return DifferenceVerdict::Differs;
        case PointVerdict::Agrees: ++agreed; break;
        case PointVerdict::Unknown: break;
      }
    }
    if (agreed < c.wanted) verdict = DifferenceVerdict::Undecided;
  }
  return verdict;
}

}  // namespace morvanta::engine
