// SPDX-License-Identifier: GPL-3.0-or-later
// Regions of the parameters: linear conditions on their real and imaginary
// parts and bounds on moduli, with the points that test a value inside a
// region and the text of its ただし line.

#include "calc/engine/calculus/region.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>

namespace morvanta::engine::detail {
namespace {

using giac::gen;
using R = long double;
using Relation = RealCondition::Relation;

// The real part of a constant by our own values; NaN where it has none.
R realValue(const gen& g) {
  auto v = pointValue(g, {});
  return v ? v->real() : std::numeric_limits<R>::quiet_NaN();
}

// Only names and infinities are ruled out, so a complex number such as 2 + 3*i passes; realPartOf
// and imaginaryPartOf split it later.
bool isExactNumber(const gen& g) { return freeIdentifiers(g).empty() && !giac::has_inf_or_undef(g); }

gen normalized(const gen& g) { return giac::ratnormal(giac::eval(g, 1, ctx()), ctx()); }

// The three vectors share one index, the position of the parameter in the region, so each gets n
// entries even when the caller sets a single one.
RealCondition emptyCondition(std::size_t n, Relation r) {
  return RealCondition{std::vector<gen>(n, gen(0)), std::vector<gen>(n, gen(0)), std::vector<gen>(n, gen(0)), gen(0),
                       r};
}

// Coefficients and values are paired by position, not by name: the point must list its parameters
// in the order of the region. A part without a numerical value makes the sum NaN, which margin
// counts as outside. For re(a) + 2 at a = -1 + 3*i the result is 1.
R conditionValue(const RealCondition& c, const PointValues& at) {
  R v = realValue(c.constant);
  for (std::size_t i = 0; i < at.size() && i < c.re.size(); ++i) {
    const auto z = at[i].second;
    v += realValue(c.re[i]) * z.real() + realValue(c.im[i]) * z.imag() +
         realValue(c.absIm[i]) * std::fabs(z.imag());
  }
  return v;
}

// --- text ---------------------------------------------------------------------------

// One real part of one parameter in a condition: its name and coefficient.
struct Part {
  // Spelt as re(p), im(p) or Abs(im(p)); regionText compares these strings and cuts them by their
  // prefix, so the spelling must stay the same in both places.
  std::string name;
  gen coef;
};

// The parts of a condition, the imaginary parts left out for the
// parameters that are `real` (im(p) = 0 elsewhere in the region).
std::vector<Part> partsOf(const RealCondition& c, const std::vector<gen>& params, const std::vector<bool>& real) {
  std::vector<Part> out;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::string p = print(wrap(params[i]));
    if (!giac::is_zero(c.re[i], ctx())) out.push_back({"re(" + p + ")", c.re[i]});
    if (real[i]) continue;
    if (!giac::is_zero(c.im[i], ctx())) out.push_back({"im(" + p + ")", c.im[i]});
    if (!giac::is_zero(c.absIm[i], ctx())) out.push_back({"Abs(im(" + p + "))", c.absIm[i]});
  }
  return out;
}

// Whether the condition is im(p) = 0 for the i-th parameter.
bool isRealityOf(const RealCondition& c, std::size_t i) {
  // Any non-zero coefficient will do, so 2*im(p) = 0 counts as well; a constant or a part of
  // another parameter disqualifies the condition.
  if (c.relation != Relation::Zero || !giac::is_zero(c.constant, ctx())) return false;
  for (std::size_t j = 0; j < c.re.size(); ++j)
    if (!giac::is_zero(c.re[j], ctx()) || !giac::is_zero(c.absIm[j], ctx()) ||
        (j != i && !giac::is_zero(c.im[j], ctx())) || (j == i && giac::is_zero(c.im[j], ctx())))
      return false;
  return true;
}

std::string sumText(const std::vector<Part>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += " + ";
    if (!giac::is_one(p.coef)) out += print(wrap(p.coef)) + "*";
    out += p.name;
  }
  return out;
}

// A condition on one part alone: the part, > or <, and the bound.
struct OnePart {
  std::string name;
  bool greater;
  gen bound;
};

std::string numberText(const gen& g) { return print(wrap(normalized(g))); }

}  // namespace

// Each derivative must be an exact number and becomes a coefficient, while its term is taken off
// the remainder. For 2*a + 3 the derivative is 2 and both the remainder and the value at a = 0 are
// 3. One parameter without a constant derivative rejects the whole expression.
std::optional<Linear> linearIn(const gen& e, const std::vector<gen>& params) {
  if (giac::has_inf_or_undef(e)) return std::nullopt;
  Linear l;
  gen rest = e;
  giac::vecteur zeros(params.size(), gen(0));
  for (const auto& p : params) {
    gen d = normalized(giac::derive(e, p, ctx()));
    if (!isExactNumber(d)) return std::nullopt;
    l.coef.push_back(d);
    rest = giac::operator_minus(rest, giac::operator_times(d, p, ctx()), ctx());
  }
  giac::vecteur names;
  for (const auto& p : params) names.push_back(p);
  // All parameters are set to 0 in one substitution, which gives the constant independently of the
  // remainder.
  l.constant = normalized(giac::subst(e, gen(names), gen(zeros), false, ctx()));
  if (!isExactNumber(l.constant)) return std::nullopt;
  // Constant derivatives alone are not taken as proof: the remainder must also equal the constant,
  // or e is not the linear form just built.
  if (!giac::is_zero(normalized(giac::operator_minus(rest, l.constant, ctx())), ctx())) return std::nullopt;
  return l;
}

// Uses re(c*p) = re(c)*re(p) - im(c)*im(p), hence the negated imaginary part below. (2 + 3*i)*p +
// 1 becomes 2*re(p) - 3*im(p) + 1.
RealCondition realPartOf(const Linear& l, Relation r) {
  RealCondition c = emptyCondition(l.coef.size(), r);
  for (std::size_t i = 0; i < l.coef.size(); ++i) {
    c.re[i] = normalized(giac::re(l.coef[i], ctx()));
    c.im[i] = normalized(giac::operator_minus(0, giac::im(l.coef[i], ctx()), ctx()));
  }
  c.constant = normalized(giac::re(l.constant, ctx()));
  return c;
}

// Uses im(c*p) = im(c)*re(p) + re(c)*im(p), with no sign change: (2 + 3*i)*p + 1 becomes 3*re(p) +
// 2*im(p), with constant 0.
RealCondition imaginaryPartOf(const Linear& l, Relation r) {
  RealCondition c = emptyCondition(l.coef.size(), r);
  for (std::size_t i = 0; i < l.coef.size(); ++i) {
    c.re[i] = normalized(giac::im(l.coef[i], ctx()));
    c.im[i] = normalized(giac::re(l.coef[i], ctx()));
  }
  c.constant = normalized(giac::im(l.constant, ctx()));
  return c;
}

// Works on its own copy and only adds conditions, so the result lies within the region passed in.
Region withRightHalfPlane(Region r) {
  for (std::size_t i = 0; i < r.params.size(); ++i) {
    RealCondition c = emptyCondition(r.params.size(), Relation::Positive);
    c.re[i] = 1;
    r.real.push_back(c);
  }
  return r;
}

Region withPositiveParameters(Region r) {
  r = withRightHalfPlane(r);
  for (std::size_t i = 0; i < r.params.size(); ++i) {
    RealCondition c = emptyCondition(r.params.size(), Relation::Zero);
    c.im[i] = 1;
    r.real.push_back(c);
  }
  return r;
}

// Reads k*re(p) + c > 0 as p > -c/k for k > 0 and as p < -c/k for k < 0: -re(b) + 5 > 0 gives the
// upper bound 5. The largest lower bound and the smallest upper bound are kept. The result has one
// entry per parameter, in the order of r.params.
std::vector<RealBounds> realBounds(const Region& r) {
  std::vector<RealBounds> out(r.params.size());
  for (const auto& c : r.real) {
    if (c.relation != Relation::Positive) continue;
    // For real values the imaginary parts are 0: one real part may remain.
    std::size_t which = 0, parts = 0;
    for (std::size_t i = 0; i < c.re.size(); ++i)
      if (!giac::is_zero(c.re[i], ctx())) ++parts, which = i;
    // A condition that ties several parameters together, or has no real part at all, bounds none
    // of them on its own.
    if (parts != 1) continue;
    const gen bound = normalized(giac::rdiv(giac::operator_minus(0, c.constant, ctx()), c.re[which], ctx()));
    const R v = realValue(bound);
    auto& b = out[which];
    if (realValue(c.re[which]) > 0) {
      if (!b.below || v > realValue(*b.below)) b.below = bound;
    } else if (!b.above || v < realValue(*b.above)) {
      b.above = bound;
    }
  }
  for (const auto& m : r.modulus)
    for (std::size_t i = 0; i < r.params.size(); ++i)
      if (dependsOn(m.u, r.params[i])) out[i].inModulus = true;
  return out;
}

long double margin(const Region& r, const PointValues& at) {
  // Without conditions this stays infinite, so every point of the whole space counts as inside.
  R m = std::numeric_limits<R>::infinity();
  for (const auto& c : r.real) {
    const R v = conditionValue(c, at);
    // A condition that cannot be evaluated puts the point outside instead of being skipped.
    if (!std::isfinite(v)) return -1;
    if (c.relation == Relation::Positive) m = std::min(m, v);
    else if (c.relation == Relation::NonZero) m = std::min(m, std::fabs(v));
    else if (v != 0) return -std::fabs(v);
  }
  for (const auto& c : r.modulus) {
    auto u = pointValue(c.u, at);
    if (!u) return -1;
    m = std::min(m, realValue(c.bound) - std::abs(*u));
  }
  return m;
}

std::vector<PointValues> pointsIn(const Region& r) {
  // The same points in every run: a fixed seed, and values spread over a
  // box of modulus 15 with many near the origin, some at half-integers just
  // off lines such as re(a) = -2, and some on the real axis.
  std::mt19937 rng(24);
  std::uniform_real_distribution<double> unit(0, 1), wide(-15, 15), middle(-4, 4), near(-6, 6);
  const double offsets[] = {-0.2, -0.06, 0.06, 0.2};
  struct Kept {
    PointValues at;
    R margin;
    // The largest modulus among the parameters of the point, used to pick the far ones.
    R modulus;
  };
  std::vector<Kept> kept;
  // Stops at 400 kept points or 4000 draws, so a thin region may yield few points or none, and
  // callers must expect an empty result.
  for (int draw = 0; draw < 4000 && kept.size() < 400; ++draw) {
    PointValues at;
    R largest = 0;
    for (const auto& p : r.params) {
      // The number and order of the draws fix the sequence: one more or one fewer call to rng
      // changes all points after it.
      const double kind = unit(rng);
      double re, im;
      if (kind < 0.25) {
        re = wide(rng);
        im = wide(rng);
      } else if (kind < 0.6) {
        re = middle(rng);
        im = middle(rng);
      } else if (kind < 0.8) {
        // Doubling, rounding and halving gives the nearest half-integer: -2.1 becomes -2, and the
        // offset 0.06 moves it to -1.94.
        re = std::round(near(rng) * 2) / 2 + offsets[rng() % 4];
        im = middle(rng) / 2;
      } else {
        re = near(rng);
        im = 0;
      }
      // Exact zeros are needed because margin accepts a Zero condition only when it holds exactly.
      // With the last kind above, a parameter is real with probability 0.2 + 0.8*0.3 = 0.44, so
      // regions of real parameters still receive points.
      if (unit(rng) < 0.3) im = 0;
      at.emplace_back(p, Complex(R(re), R(im)));
      largest = std::max(largest, std::abs(at.back().second));
    }
    const R m = margin(r, at);
    if (m > 1e-3L) kept.push_back({at, m, largest});
  }
  std::vector<PointValues> out;
  if (kept.empty()) return out;
  // Ranks the points by margin and leaves kept in the order of drawing, which the search for far
  // points follows. The last pass steps through the ranks by twelfths: with 400 points it starts
  // at rank 33 and ends at 399, the deepest.
  std::vector<std::size_t> order(kept.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable, so that equal margins, such as the infinite ones of the whole space, stay in the order
  // of drawing.
  std::stable_sort(order.begin(), order.end(), [&](auto i, auto j) { return kept[i].margin < kept[j].margin; });
  std::vector<bool> taken(kept.size(), false);
  // The passes below may meet the same point; the flag keeps it from being returned twice. At most
  // 4 + 6 + 12 = 22 points come out.
  auto take = [&](std::size_t i) {
    if (taken[i]) return;
    taken[i] = true;
    out.push_back(kept[i].at);
  };
  // Near the boundary: the smallest margins.
  for (std::size_t i = 0; i < std::min<std::size_t>(4, order.size()); ++i) take(order[i]);
  // Far out: some on the real axes, some off them.
  auto real = [](const PointValues& at) {
    return std::all_of(at.begin(), at.end(), [](const auto& v) { return v.second.imag() == 0; });
  };
  for (bool onAxes : {true, false}) {
    int far = 0;
    for (std::size_t i = 0; i < kept.size() && far < 3; ++i)
      if (kept[i].modulus >= 10 && !taken[i] && real(kept[i].at) == onAxes) {
        take(i);
        ++far;
      }
  }
  // Spread over the rest.
  for (std::size_t s = 1; s <= 12; ++s) take(order[(order.size() - 1) * s / 12]);
  return out;
}

// Sorts the conditions into bounds on one part, im(p) = 0, excluded values and the rest, then
// writes the groups in that order, followed by the moduli. Merging waits until all are collected,
// since a later condition may tighten or imply an earlier one.
std::string regionText(const Region& r) {
  std::vector<OnePart> single;
  std::vector<std::string> zeroIm;  // parameters whose imaginary part is 0
  std::vector<std::pair<std::string, gen>> nonZero;
  std::vector<std::string> other;
  std::vector<bool> real(r.params.size(), false);
  for (const auto& c : r.real)
    for (std::size_t i = 0; i < r.params.size(); ++i) real[i] = real[i] || isRealityOf(c, i);
  // A second pass, because a condition may mention im(p) before the one that makes p real has been
  // seen.
  for (const auto& c : r.real) {
    // The condition im(p) = 0 must keep its own imaginary part; otherwise it would have no parts
    // left and vanish from the text.
    std::vector<bool> without = real;
    for (std::size_t i = 0; i < r.params.size(); ++i)
      if (isRealityOf(c, i)) without[i] = false;  // the condition itself
    auto parts = partsOf(c, r.params, without);
    if (parts.empty()) continue;
    if (parts.size() == 1) {
      // Divided through by the coefficient's modulus.
      const gen k = parts[0].coef;
      // Dividing by a negative coefficient turns the relation round: -2*re(b) + 10 > 0 gives the
      // bound 5 and the text re(b) < 5.
      const bool negative = realValue(k) < 0;
      const gen bound = normalized(giac::rdiv(giac::operator_minus(0, c.constant, ctx()), k, ctx()));
      if (c.relation == Relation::Positive) single.push_back({parts[0].name, !negative, bound});
      else if (c.relation == Relation::NonZero) nonZero.emplace_back(parts[0].name, bound);
      else if (giac::is_zero(bound, ctx()) && parts[0].name.rfind("im(", 0) == 0) zeroIm.push_back(parts[0].name);
      else other.push_back(parts[0].name + " = " + numberText(bound));
      continue;
    }
    if (c.relation != Relation::Positive) {
      other.push_back(sumText(parts) + " + " + numberText(c.constant) +
                      (c.relation == Relation::Zero ? " = 0" : " != 0"));
      continue;
    }
    // Every part with a positive coefficient on the greater side.
    std::vector<Part> plus, minus;
    // A common modulus of the coefficients is divided out: 2*re(a) - 2*re(b) + 4 > 0 becomes re(b)
    // < re(a) + 2. If the moduli differ, the scale is 1 and the coefficients stay as they are.
    gen scale = giac::abs(parts[0].coef, ctx());
    bool same = true;
    for (const auto& p : parts) same = same && giac::is_zero(normalized(giac::abs(p.coef, ctx()) - scale), ctx());
    if (!same) scale = 1;
    for (const auto& p : parts) {
      Part q{p.name, normalized(giac::rdiv(giac::abs(p.coef, ctx()), scale, ctx()))};
      (realValue(p.coef) > 0 ? plus : minus).push_back(q);
    }
    const gen k = normalized(giac::rdiv(c.constant, scale, ctx()));
    // With parts on both sides, the sign decides which side takes the constant, so that it is
    // printed as a positive number.
    const R kv = realValue(k);
    if (minus.empty()) other.push_back(sumText(plus) + " > " + numberText(giac::operator_minus(0, k, ctx())));
    else if (plus.empty()) other.push_back(sumText(minus) + " < " + numberText(k));
    else if (kv == 0) other.push_back(sumText(minus) + " < " + sumText(plus));
    else if (kv > 0) other.push_back(sumText(minus) + " < " + sumText(plus) + " + " + numberText(k));
    else other.push_back(sumText(minus) + " + " + numberText(giac::operator_minus(0, k, ctx())) + " < " + sumText(plus));
  }
  // The strictest bound of each kind on each part.
  std::vector<OnePart> bounds;
  // Name and direction together identify a bound, so re(a) > -2 and re(a) > 0 leave only the
  // second, while a lower and an upper bound on re(a) both stay.
  for (const auto& s : single) {
    auto same = std::find_if(bounds.begin(), bounds.end(),
                             [&](const OnePart& b) { return b.name == s.name && b.greater == s.greater; });
    if (same == bounds.end()) bounds.push_back(s);
    else if (s.greater ? realValue(s.bound) > realValue(same->bound) : realValue(s.bound) < realValue(same->bound))
      same->bound = s.bound;
  }
  std::vector<std::string> out;
  for (const auto& b : bounds) {
    std::string name = b.name;
    // re(a) > 0 with im(a) = 0 is a > 0.
    if (name.rfind("re(", 0) == 0) {
      // From re(a), the text after the first three characters is a), which gives im(a) for the
      // search; dropping the last bracket as well leaves a. Only the local copy of the name is
      // shortened, as the searches below still need re(a).
      const std::string im = "im(" + name.substr(3);
      auto z = std::find(zeroIm.begin(), zeroIm.end(), im);
      if (z != zeroIm.end()) name = name.substr(3, name.size() - 4);
    }
    out.push_back(name + (b.greater ? " > " : " < ") + numberText(b.bound));
  }
  for (const auto& z : zeroIm) {
    const std::string re = "re(" + z.substr(3);
    // Where re(p) has a bound it was written above as a bound on p itself, which already says that
    // p is real.
    bool merged = std::any_of(bounds.begin(), bounds.end(), [&](const OnePart& b) { return b.name == re; });
    if (!merged) out.push_back(z + " = 0");
  }
  for (const auto& [name, value] : nonZero) {
    // Implied by a bound on the same part that keeps it away from the value.
    const R v = realValue(value);
    // Bounds are strict, so equality is enough: re(a) > -2 already excludes re(a) = -2, and so
    // does re(a) > 0.
    bool implied = std::any_of(bounds.begin(), bounds.end(), [&](const OnePart& b) {
      return b.name == name && (b.greater ? realValue(b.bound) >= v : realValue(b.bound) <= v);
    });
    const std::string text = name + " != " + numberText(value);
    if (!implied && std::find(out.begin(), out.end(), text) == out.end()) out.push_back(text);
  }
  for (const auto& o : other)
    if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
  for (const auto& m : r.modulus) {
    const std::string text = "Abs(" + print(wrap(m.u)) + ") < " + numberText(m.bound);
    if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(text);
  }
  std::string joined;
  for (const auto& s : out) joined += (joined.empty() ? "" : " and ") + s;
  return joined;
}

}  // namespace morvanta::engine::detail
