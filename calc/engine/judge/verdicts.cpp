// SPDX-License-Identifier: GPL-3.0-or-later
// The judge's one question, at a point: do two values (or a derivative and
// a value) agree, differ, or is the point undecided? The balls are compared
// at 64 bits first; only a point left open there is computed again at 128
// and 256 bits.

#include "calc/engine/judge/tape.hpp"

namespace morvanta::engine::detail {
namespace {

constexpr long kPrecisions[] = {64, 128, 256};
// The relative tolerance of agreement: 2**-30, about 1e-9.
constexpr long kToleranceBits = 30;
// The most bits lost to cancellation that one more try makes up for.
constexpr long kMostBits = 2048;

// Agree where |a - b| <= 2**-30*(|a| + |b|) for every value in the balls,
// differ where |a - b| > 2**-30*(|a| + |b|) for every one. The bounds are
// Arb's magnitudes (upper and lower bounds of 30 bits), cheap and enough
// for a tolerance of 2**-30.
Agreement compareBalls(const acb_t a, const acb_t b, long prec) {
  acb_t d;
  acb_init(d);
  acb_sub(d, a, b, prec);
  mag_t dUpper, dLower, upper, lower, m;
  mag_init(dUpper), mag_init(dLower), mag_init(upper), mag_init(lower), mag_init(m);
  acb_get_mag(dUpper, d);
  acb_get_mag_lower(dLower, d);
  acb_get_mag(upper, a);
  acb_get_mag(m, b);
  mag_add(upper, upper, m);
  acb_get_mag_lower(lower, a);
  acb_get_mag_lower(m, b);
  mag_add_lower(lower, lower, m);
  mag_mul_2exp_si(dUpper, dUpper, kToleranceBits);
  mag_mul_2exp_si(dLower, dLower, kToleranceBits);
  Agreement r = Agreement::Undecided;
  if (acb_is_finite(d)) {
    if (mag_cmp(dUpper, lower) <= 0) r = Agreement::Agree;
    else if (mag_cmp(dLower, upper) > 0) r = Agreement::Differ;
  }
  mag_clear(dUpper), mag_clear(dLower), mag_clear(upper), mag_clear(lower), mag_clear(m);
  acb_clear(d);
  return r;
}

}  // namespace

bool metBranchCut(const CompiledExpression& f) { return f.tape().metCut; }

std::optional<Enclosure> valueAt(const CompiledExpression& e, const std::vector<Complex>& point, long bits) {
  if (!e.evaluable()) return std::nullopt;
  Tape& t = e.tape();
  for (long prec : kPrecisions) {
    if (!t.run(point, prec, false, Complex(0))) continue;
    const acb_srcptr v = t.value();
    // A value known to `bits` bits, or one whose error is far below any
    // digit that matters (a zero computed with rounding).
    mag_t r;
    mag_init(r);
    mag_hypot(r, arb_radref(acb_realref(v)), arb_radref(acb_imagref(v)));
    const double radius = mag_get_d(r);
    mag_clear(r);
    if (acb_rel_accuracy_bits(v) >= bits || radius < 1e-40) return Enclosure{midpointOf(v), (long double)radius};
  }
  return std::nullopt;
}

// The precision for one more try after 256 bits left two finite balls
// undecided: as many bits as they lost, and 64 more. Far out (sinh(x)**7 at
// x = 10) the terms of an answer cancel to hundreds of digits.
std::optional<long> lastPrecision(const acb_t a, const acb_t b) {
  // A ball around zero has no relative accuracy (Arb says -ARF_PREC_EXACT):
  // it counts as more lost than any precision would win back.
  const long accuracy = std::max(long(std::min(acb_rel_accuracy_bits(a), acb_rel_accuracy_bits(b))), -long(kMostBits));
  const long lost = kPrecisions[2] - accuracy;
  if (lost < 64 || lost > kMostBits) return std::nullopt;
  return lost + 128;
}

Agreement compareValues(const CompiledExpression& a, const CompiledExpression& b, const std::vector<Complex>& point) {
  if (!a.evaluable() || !b.evaluable()) return Agreement::Undecided;
  bool finite = false;
  for (long prec : kPrecisions) {
    finite = a.tape().run(point, prec, false, Complex(0)) && b.tape().run(point, prec, false, Complex(0));
    if (!finite) continue;
    const Agreement r = compareBalls(a.tape().value(), b.tape().value(), prec);
    if (r != Agreement::Undecided) return r;
  }
  if (!finite) return Agreement::Undecided;
  const auto prec = lastPrecision(a.tape().value(), b.tape().value());
  if (!prec || !a.tape().run(point, *prec, false, Complex(0)) || !b.tape().run(point, *prec, false, Complex(0)))
    return Agreement::Undecided;
  return compareBalls(a.tape().value(), b.tape().value(), *prec);
}

Agreement compareDerivative(const CompiledExpression& F, const CompiledExpression& f,
                            const std::vector<Complex>& point, Complex direction) {
  if (!F.evaluable() || !f.evaluable()) return Agreement::Undecided;
  acb_t want, dir;
  acb_init(want);
  acb_init(dir);
  setExactly(dir, direction);
  Agreement r = Agreement::Undecided;
  bool finite = false;
  for (long prec : kPrecisions) {
    finite = f.tape().run(point, prec, false, Complex(0)) && F.tape().run(point, prec, true, direction);
    if (!finite) continue;
    acb_mul(want, f.tape().value(), dir, prec);
    r = compareBalls(F.tape().derivative(), want, prec);
    if (r != Agreement::Undecided) break;
  }
  if (r == Agreement::Undecided && finite) {
    const auto prec = lastPrecision(F.tape().derivative(), want);
    if (prec && f.tape().run(point, *prec, false, Complex(0)) && F.tape().run(point, *prec, true, direction)) {
      acb_mul(want, f.tape().value(), dir, *prec);
      r = compareBalls(F.tape().derivative(), want, *prec);
    }
  }
  acb_clear(want);
  acb_clear(dir);
  return r;
}

std::optional<Complex> pointValue(const giac::gen& g, const PointValues& values) {
  // The last expression asked for, compiled: the quadratures ask for one
  // expression at hundreds of points in a row. The copy of g held here
  // keeps its tree alive, so the same tree is the same expression.
  struct Cached {
    giac::gen g;
    std::vector<giac::gen> variables;
    std::optional<CompiledExpression> compiled;
  };
  thread_local Cached cache;
  std::vector<giac::gen> variables;
  std::vector<Complex> point;
  variables.reserve(values.size());
  point.reserve(values.size());
  for (const auto& [name, v] : values) {
    variables.push_back(name);
    point.push_back(v);
  }
  const bool same = cache.compiled && g.type == giac::_SYMB && cache.g.type == giac::_SYMB &&
                    cache.g._SYMBptr == g._SYMBptr && cache.variables.size() == variables.size() &&
                    std::equal(variables.begin(), variables.end(), cache.variables.begin(),
                               [](const giac::gen& a, const giac::gen& b) { return a == b; });
  if (!same) {
    cache.compiled.reset();
    cache.g = g;
    cache.variables = variables;
    cache.compiled.emplace(g, variables);
  }
  auto v = valueAt(*cache.compiled, point, 60);
  if (!v || !isFinite(v->mid)) return std::nullopt;
  return v->mid;
}

}  // namespace morvanta::engine::detail
