// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Regions of the parameters where a definite integral or an infinite sum
// converges (region.cpp: the region, its text, its points; convergence.cpp:
// how it is derived from the integrand or the term). Private to the engine
// adapter, like giac.hpp.

#include <optional>
#include <string>
#include <vector>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {

// A complex expression linear in the parameters: the sum of coef[i] * p[i]
// and constant, the coefficients exact complex numbers.
struct Linear {
  std::vector<giac::gen> coef;
  giac::gen constant;
};

// A real condition on the parameters: the sum of re[i] * re(p[i]),
// im[i] * im(p[i]) and absIm[i] * Abs(im(p[i])) and constant is positive,
// zero, or not zero. The coefficients are exact real numbers.
struct RealCondition {
  enum class Relation { Positive, Zero, NonZero };
  std::vector<giac::gen> re, im, absIm;
  giac::gen constant;
  Relation relation;
};

// Abs(u) < bound, u an expression in the parameters, bound a positive number.
struct ModulusCondition {
  giac::gen u;
  giac::gen bound;
};

// Every condition holds: no condition at all is the whole space.
struct Region {
  std::vector<giac::gen> params;
  std::vector<RealCondition> real;
  std::vector<ModulusCondition> modulus;
  bool everywhere() const { return real.empty() && modulus.empty(); }
};

// e as a linear expression in the parameters, if it is one.
std::optional<Linear> linearIn(const giac::gen& e, const std::vector<giac::gen>& params);
// re(L) and im(L) as real forms, with the relation to give them.
RealCondition realPartOf(const Linear& l, RealCondition::Relation r);
RealCondition imaginaryPartOf(const Linear& l, RealCondition::Relation r);

// The region with every parameter in the right half-plane, or positive, too.
Region withRightHalfPlane(Region r);
Region withPositiveParameters(Region r);

// For real values of the parameters, the bounds of each that the region
// gives on its own (re(b) < 5 as b < 5), and whether a bound on a modulus
// holds it.
struct RealBounds {
  std::optional<giac::gen> below, above;
  bool inModulus = false;
};
std::vector<RealBounds> realBounds(const Region& r);

// How far inside the region the point lies: positive inside (the smallest
// margin of its conditions, a Zero condition counting as satisfied only when
// it holds exactly), zero or negative outside.
long double margin(const Region& r, const PointValues& at);
// Points inside the region, drawn from a fixed seed: first a few close to
// its boundary, then a few far out (some parameter of modulus 10 or more)
// where the region reaches that far, then more spread over it.
std::vector<PointValues> pointsIn(const Region& r);
// The region as the condition of a ただし line: `re(a) > -2`,
// `Abs(im(b)) < re(a)`, `Abs(x) < 1`, joined by `and`; implied and repeated
// conditions left out. Empty for the whole space.
std::string regionText(const Region& r);

// The region where the integral of f over the real path from a to b
// converges, derived from the leading behaviour of f at each end and at each
// singular point inside; nothing where the derivation cannot tell.
std::optional<Region> integralRegion(const giac::gen& f, const giac::gen& x, const giac::gen& a, const giac::gen& b,
                                     const std::vector<giac::gen>& params);
// The region where the sum of the terms from a to oo converges and no term
// is singular (ratio, root and p-tests, the alternating series); nothing
// where the derivation cannot tell.
std::optional<Region> sumRegion(const giac::gen& term, const giac::gen& k, const giac::gen& a,
                                const std::vector<giac::gen>& params);

// The engine's answer (or, if it has none, its answer for positive
// parameters) in a form without real-only functions that the question
// lacks, where it agrees with the numerical value at points spread over the
// region (or over its part in the right half-plane, or where every parameter
// is positive), with the text of that region as its condition. Nothing if no
// form agrees.
std::optional<ConditionalValue> conditionalValue(const giac::gen& answer, const giac::gen& question,
                                                 const Region& region,
                                                 const std::function<giac::gen()>& underPositiveParameters,
                                                 const NumericalValue& numerical);

}  // namespace morvanta::engine::detail
