// SPDX-License-Identifier: GPL-3.0-or-later
// The tidy stage: of the candidate forms of a result, the smallest by the
// measure that the judge shows to be the same result. A form the judge
// cannot decide is never taken, and no form is taken that is longer in
// characters than the result it replaces.

#include <algorithm>

#include "calc/engine/tidy/tidy.hpp"

namespace morvanta::engine::tidy {

using giac::gen;

namespace {

// The work the engine's normal forms may take for one result, in
// milliseconds of work: the stage runs on every result, so it is small. But
// an operation stopped part-way leaves some of the engine's memory behind,
// so the default forms' results must fit in it whole: at 8 ms the default
// solve's ran out every time, and a session grew by 1.5 kB a request.
constexpr int kValueBudgetMs = 20;
constexpr int kAntiderivativeBudgetMs = 20;
// At most this many candidates are judged for one result, smallest first.
constexpr std::size_t kJudgedCandidates = 8;
// Sample points at which a candidate and the result must both have values
// and agree, for the agreement to count as decided.
constexpr int kDecidingPoints = 4;

// Whether a and b agree by our own values at enough points to decide (the
// judge's `contradicts` looks for a point where they differ; this asks that
// there be points where they are seen to agree at all).
bool agreementDecided(const gen& a, const gen& b) {
  auto symbols = detail::freeIdentifiers(detail::seq({a, b}));
  detail::SamplePoints points(symbols, 29);
  int agreeing = 0;
  for (int i = 0; i < 3 * kDecidingPoints && agreeing < kDecidingPoints; ++i) {
    // Near the unit circle: far out, sin(u)**2 + cos(u)**2 loses every digit
    // to cancellation.
    detail::PointValues at = i == 0 ? points.positive() : points.complex();
    auto va = detail::pointValue(a, at), vb = detail::pointValue(b, at);
    if (!va || !vb) continue;
    if (std::abs(*va - *vb) > 1e-10L * (std::abs(*va) + std::abs(*vb) + 1e-300L)) return false;
    ++agreeing;
    if (symbols.empty()) return true;  // a number: one value decides
  }
  return agreeing >= kDecidingPoints;
}

// The judged candidates in order of the measure, smallest first; only those
// smaller than the result and no longer in characters.
std::vector<gen> smallerCandidates(const gen& result, std::vector<gen> forms) {
  const Size original = sizeOf(result);
  std::vector<std::pair<Size, gen>> sized;
  for (auto& f : forms) {
    Size s = sizeOf(f);
    if (s < original && s.characters <= original.characters) sized.emplace_back(s, std::move(f));
  }
  std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<gen> out;
  for (auto& [s, f] : sized) {
    if (out.size() == kJudgedCandidates) break;
    out.push_back(f);
  }
  return out;
}

bool worthTidying(const gen& g) { return g.type == giac::_SYMB && !detail::containsFloat(g); }

}  // namespace

gen tidiedValue(const gen& value) {
  if (!worthTidying(value)) return value;
  for (const gen& c : smallerCandidates(value, candidateForms(value, std::nullopt, kValueBudgetMs, false)))
    if (!detail::bringsInRealOnlyForms(c, value) && !detail::contradicts(c, value) && agreementDecided(c, value))
      return c;
  return value;
}

gen tidiedAntiderivative(const gen& F, const gen& f, const gen& x) {
  if (!worthTidying(F)) return F;
  for (const gen& c : smallerCandidates(F, candidateForms(F, x, kAntiderivativeBudgetMs, true)))
    if (!detail::bringsInRealOnlyForms(c, f) && detail::antiderivativeVerdict(c, f, x) == detail::CheckVerdict::Holds)
      return c;
  return F;
}

gen tidiedDerivative(const gen& d, const gen& f, const gen& x) {
  if (!worthTidying(d)) return d;
  for (const gen& c : smallerCandidates(d, candidateForms(d, x, kValueBudgetMs, false)))
    if (!detail::bringsInRealOnlyForms(c, d) && detail::antiderivativeVerdict(f, c, x) == detail::CheckVerdict::Holds)
      return c;
  return d;
}

}  // namespace morvanta::engine::tidy

namespace morvanta::engine {

Expr simplify(const Expr& e) { return detail::wrap(tidy::tidiedValue(detail::G(e))); }

}  // namespace morvanta::engine
