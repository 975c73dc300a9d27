// SPDX-License-Identifier: GPL-3.0-or-later
// Checks of the engine's answers made with our own numerical values
// (judge/point_value.cpp), never with the engine's rewriting rules: those
// treat every symbol as real, so an answer built on them would pass a check
// built on them too.
//
// Sample points come in two classes: every symbol a positive real (where an
// answer derived for positive constants must hold), and every symbol a
// complex number spread around the circle (where an answer for symbols
// without assumptions must hold as well). The points follow from a fixed
// seed, so the same question always gets the same verdict.

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;
using C = Complex;
using R = long double;


// The symmetric difference quotient with one Richardson step: error of order
// h**4, and a step small enough that a branch cut passed by the stencil is
// met only close to the cut.
std::optional<C> derivativeAlong(const gen& F, PointValues& at, std::size_t slot, const C& direction, R h) {
  const C base = at[slot].second;
  auto F_at = [&](R t) -> std::optional<C> {
    at[slot].second = base + direction * t;
    return pointValue(F, at);
  };
  auto d = [&](R step) -> std::optional<C> {
    auto p = F_at(step), m = F_at(-step);
    if (!p || !m) return std::nullopt;
    return (*p - *m) / (R(2) * step * direction);
  };
  auto d1 = d(h), d2 = d(h / 2);
  at[slot].second = base;
  if (!d1 || !d2) return std::nullopt;
  return (R(4) * *d2 - *d1) / R(3);
}

// Whether two values agree to what the difference quotient can tell.
bool close(const C& got, const C& want, R scale) {
  return std::abs(got - want) <= 1e-6L * (std::abs(got) + std::abs(want)) + 1e-11L * scale;
}

enum class PointVerdict { Agrees, Differs, Unknown };

PointVerdict derivativeAt(const gen& F, const gen& f, PointValues& at, std::size_t slot, bool bothDirections) {
  R lostInF = 1, lostInf = 1;
  auto want = pointValue(f, at, lostInf);
  auto value = pointValue(F, at, lostInF);
  if (!want || !value) return PointVerdict::Unknown;
  // An integrand this small (x/sinh(a + b*x**2)**7 far out) is below what a
  // difference quotient of F resolves: F's terms cancel to nothing there,
  // and whether they cancel exactly depends on the order they are summed in.
  if (std::abs(*want) < 1e-150L) return PointVerdict::Unknown;
  const R size = std::max(std::abs(at[slot].second), R(0.1));
  std::vector<C> directions{C(1)};
  if (bothDirections) directions.push_back(C(0, 1));
  for (const auto& dir : directions) {
    // Two step sizes: where their quotients disagree with each other the
    // point says nothing (a branch cut inside the stencil, digits lost to
    // cancellation); where they agree with each other but not with f, F is
    // not an antiderivative there.
    auto coarse = derivativeAlong(F, at, slot, dir, R(1e-3L) * size);
    if (coarse && close(*coarse, *want, std::abs(*value) / size)) continue;
    auto fine = derivativeAlong(F, at, slot, dir, R(3e-5L) * size);
    if (!coarse || !fine) return PointVerdict::Unknown;
    if (close(*fine, *want, std::abs(*value) / size)) continue;
    if (!close(*fine, *coarse, std::abs(*value) / size)) return PointVerdict::Unknown;
    // F the same to its last digit a step to either side, at both steps:
    // its change is lost (a logarithm of tan(u) - i where tan(u) is i to
    // every digit), not absent.
    if (*fine == C(0) && *coarse == C(0)) return PointVerdict::Unknown;
    // Nor where cancellation leaves too few digits to tell: fewer than
    // seven in the integrand (1 + I*tan(u) where tan(u) is I to 20 digits),
    // or a difference quotient of F whose rounding error reaches a tenth of
    // the tolerance.
    const R epsilon = std::numeric_limits<R>::epsilon();
    if (epsilon * lostInf > R(1e-7L)) return PointVerdict::Unknown;
    if (epsilon * lostInF * std::abs(*value) / (R(3e-5L) * size) > R(1e-7L) * std::abs(*want))
      return PointVerdict::Unknown;
    return PointVerdict::Differs;
  }
  return PointVerdict::Agrees;
}

}  // namespace

SamplePoints::SamplePoints(std::vector<giac::gen> symbols, unsigned seed) : symbols_(std::move(symbols)), rng_(seed) {}

PointValues SamplePoints::positive() {
  std::uniform_real_distribution<double> pick(0.3, 1.7);
  PointValues p;
  for (const auto& s : symbols_) p.emplace_back(s, C(R(pick(rng_))));
  return p;
}

// The directions of complex points are spread around the circle (a golden-
// ratio sequence, different for each symbol), so that every half-plane and
// both sides of the real axis are met within a few points.
PointValues SamplePoints::spread(double smallest, double largest, double offset) {
  std::uniform_real_distribution<double> modulus(smallest, largest), jitter(-0.2, 0.2);
  PointValues p;
  ++count_;
  for (std::size_t j = 0; j < symbols_.size(); ++j) {
    // A rate of its own for each symbol (the square roots of the primes):
    // with one rate for all, the directions of two symbols kept the same
    // angle between them at every point, and an answer wrong where
    // arg(a) - arg(x) lies in some range met no point there.
    static const double kRates[] = {0.618033988749895, 0.414213562373095, 0.732050807568877, 0.236067977499790,
                                    0.645751311064591, 0.316624790355400, 0.605551275463989, 0.123105625617661,
                                    0.358898943540674, 0.795831523312719, 0.567764362830022, 0.082762530298220};
    const double rate = kRates[j % 12] + 0.1 * double(j / 12);
    double turn = std::fmod(offset + rate * count_ + 0.414213562373095 * j, 1.0);
    p.emplace_back(symbols_[j], std::polar(R(modulus(rng_)), R(2 * M_PI * turn - M_PI + jitter(rng_))));
  }
  return p;
}

PointValues SamplePoints::complex() { return spread(0.4, 1.6, 0.1); }
PointValues SamplePoints::far() { return spread(0.5, 6.0, 0.3); }

PointValues SamplePoints::rightHalfPlane() {
  std::uniform_real_distribution<double> modulus(0.4, 1.6), angle(-1.4, 1.4);
  PointValues p;
  for (const auto& s : symbols_) p.emplace_back(s, std::polar(R(modulus(rng_)), R(angle(rng_))));
  return p;
}

bool antiderivativeChecks(const giac::gen& F, const giac::gen& f, const giac::gen& x, int complexPoints) {
  return antiderivativeVerdict(F, f, x, complexPoints) == CheckVerdict::Holds;
}

CheckVerdict antiderivativeVerdict(const giac::gen& F, const giac::gen& f, const giac::gen& x, int complexPoints) {
  std::vector<gen> symbols{x};
  for (const auto& s : freeIdentifiers(gen(giac::makevecteur(F, f))))
    if (s != x) symbols.push_back(s);
  // In the order of their names, not of their places in F: the same answer
  // written another way (its terms in another order, as it reads back from
  // its printed form) meets the same points and gets the same verdict.
  std::sort(symbols.begin() + 1, symbols.end(), [](const gen& a, const gen& b) {
    return std::string(a._IDNTptr->id_name) < std::string(b._IDNTptr->id_name);
  });
  SamplePoints points(symbols, 20261214);
  const bool complexToo = !hasRealOnlyForms(f);
  struct Class {
    std::function<PointValues()> next;
    bool bothDirections;
    bool wanted;
  };
  // Positive points a hair above the real axis, by a different amount for
  // each symbol: a positive point can sit right on a branch cut (asin(c*x)
  // for c*x > 1, sqrt(1 - c**2*x**2)), where the signed zeros of the
  // arithmetic pick a side for each function on its own and an answer that
  // is right on either side can still disagree with the integrand.
  auto nudged = [&] {
    PointValues p = points.positive();
    for (std::size_t j = 0; j < p.size(); ++j) p[j].second += C(0, R(1e-8L) * (R(1) + R(0.37L) * R(j)));
    return p;
  };
  const Class classes[] = {{nudged, false, true},
                           {[&, n = 0]() mutable { return ++n % 2 ? points.complex() : points.far(); }, true,
                            complexToo}};
  for (const auto& c : classes) {
    if (!c.wanted) continue;
    int agreed = 0, unknown = 0;
    // Complex points more than positive ones: an answer right up to a sign
    // that flips between regions (sqrt(cos(u)**2)/cos(u) where the engine
    // took it for 1) is wrong on a region that few points may meet.
    const int wanted = c.bothDirections ? complexPoints : 6;
    for (int attempt = 0; attempt < 2 * wanted + 2 && agreed < wanted; ++attempt) {
      PointValues at = c.next();
      switch (derivativeAt(F, f, at, 0, c.bothDirections)) {
        case PointVerdict::Differs: return CheckVerdict::Differs;
        case PointVerdict::Agrees: ++agreed; break;
        case PointVerdict::Unknown: ++unknown; break;
      }
    }
    // Complex points where our values of some function are unknown (a
    // special function far out) leave the positive reals to decide.
    const bool undecidable = c.bothDirections && agreed == 0;
    if (agreed < 2 && !undecidable) return CheckVerdict::Undecided;
  }
  return CheckVerdict::Holds;
}

std::optional<giac::gen> checkedAntiderivative(const giac::gen& F, const giac::gen& f, const giac::gen& x,
                                               int complexPoints) {
  std::vector<gen> forms;
  if (bringsInRealOnlyForms(F, f)) forms = withoutRealOnlyForms(F);
  forms.push_back(F);
  for (const auto& c : forms)
    if (antiderivativeChecks(c, f, x, complexPoints)) return c;
  return std::nullopt;
}

}  // namespace morvanta::engine::detail
