// SPDX-License-Identifier: GPL-3.0-or-later
// Checks of the engine's answers by the judge (judge/tape.cpp,
// judge/verdicts.cpp), never by the engine's rewriting rules: those treat
// every symbol as real, so an answer built on them would pass a check built
// on them too.
//
// An antiderivative F of f is checked as F'(x) against f(x), F' carried
// exactly by the tape, in four classes of points: every symbol a positive
// real; every symbol real of either sign (roots and logarithms of f on
// their cuts there, decided by their principal values); complex points of
// every direction; far complex points. Every class needs its number of
// decided agreements, and one decided difference anywhere refuses F. The
// points follow from a fixed seed, so the same question always gets the
// same verdict.

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/engine/giac.hpp"
#include "calc/engine/judge/judge.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;
using C = Complex;
using R = long double;

std::vector<C> coordinates(const PointValues& p) {
  std::vector<C> out;
  out.reserve(p.size());
  for (const auto& [name, v] : p) out.push_back(v);
  return out;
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
// The first symbol (the variable) far out, the others at moderate moduli:
// with every symbol at modulus 10, sinh(a + b*x**2)**7 is e**7000, whose
// answer's terms cancel to more digits than any precision the judge tries.
PointValues SamplePoints::farther() {
  PointValues p = spread(2.0, 10.0, 0.7);
  std::uniform_real_distribution<double> modulus(0.5, 2.0);
  for (std::size_t j = 1; j < p.size(); ++j) p[j].second *= R(modulus(rng_)) / std::abs(p[j].second);
  return p;
}

PointValues SamplePoints::real() {
  std::uniform_real_distribution<double> modulus(0.2, 3.5);
  std::bernoulli_distribution negative(0.5);
  PointValues p;
  for (const auto& s : symbols_) p.emplace_back(s, C(R(negative(rng_) ? -modulus(rng_) : modulus(rng_))));
  return p;
}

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
  const CompiledExpression compiledF(F, symbols), compiledf(f, symbols);
  if (!compiledF.evaluable() || !compiledf.evaluable()) return CheckVerdict::Undecided;
  SamplePoints points(symbols, 20261214);
  // A question with real-only functions (Abs, floor, ...) is a function of
  // real numbers: its complex points say nothing of it.
  const bool complexToo = compiledf.analytic() && !hasRealOnlyForms(f);
  // A non-analytic F is checked along the imaginary direction as well: an
  // answer right along the real direction only (F + im(x)) is no
  // antiderivative.
  const bool bothDirections = !compiledF.analytic();
  struct Class {
    std::function<PointValues()> next;
    bool complexPoints;
    int wanted;
  };
  const int far = std::max(2, complexPoints / 2);
  const Class classes[] = {{[&] { return points.positive(); }, false, 6},
                           {[&] { return points.real(); }, false, 6},
                           {[&] { return points.complex(); }, true, complexPoints},
                           {[&] { return points.farther(); }, true, far}};
  // Every class is tried even after one is left undecided: a decided
  // difference in any of them refuses F.
  bool undecided = false;
  for (const auto& c : classes) {
    if (c.complexPoints && !complexToo) continue;
    int agreed = 0, onCut = 0, agreedOnCut = 0;
    // On the real line, where f meets a cut at some points, two of them
    // (or the one met) must agree: that is where an answer may take the
    // other side.
    auto enough = [&] { return agreed >= c.wanted && agreedOnCut >= std::min(2, onCut); };
    for (int attempt = 0; attempt < 3 * c.wanted + 2 && !enough(); ++attempt) {
      const std::vector<C> at = coordinates(c.next());
      Agreement verdict = compareDerivative(compiledF, compiledf, at, C(1));
      const bool cut = metBranchCut(compiledf);
      if (verdict == Agreement::Agree && (bothDirections && c.complexPoints))
        verdict = compareDerivative(compiledF, compiledf, at, C(0, 1));
      if (cut) ++onCut;
      if (verdict == Agreement::Differ) return CheckVerdict::Differs;
      if (verdict == Agreement::Agree) {
        ++agreed;
        if (cut) ++agreedOnCut;
      }
    }
    if (!enough()) undecided = true;
  }
  return undecided ? CheckVerdict::Undecided : CheckVerdict::Holds;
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
