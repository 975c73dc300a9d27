// SPDX-License-Identifier: GPL-3.0-or-later
// The equivalent forms the stage measures: the result, our own rewrites of
// it, and the engine's normal forms of each. Nothing here is judged yet.

#include "calc/engine/tidy/tidy.hpp"

namespace morvanta::engine::tidy {

using giac::gen;
using detail::ctx;

namespace {

// Whether g holds a root other than a square root: the engine's rational
// normal form then works in algebraic extensions, which costs hundreds of
// milliseconds for a cubic's roots and rarely shortens them.
bool hasHigherRoot(const gen& g) {
  return detail::anyPart(g, [](const gen& n) {
    if (!n.is_symb_of_sommet(giac::at_pow)) return false;
    const gen& f = n._SYMBptr->feuille;
    if (f.type != giac::_VECT || f._VECTptr->size() != 2) return false;
    const gen& e = (*f._VECTptr)[1];
    return e.type == giac::_FRAC && !(e._FRACptr->den == gen(2));
  });
}

// Above this estimate of the expanded number of terms, no normal form is
// tried: (x+a+b+c+d)**99 has millions of terms, and the form as it stands is
// the short one.
constexpr double kNormalFormTermBound = 2000;
// The full normal form pays off on small results; on large radical
// expressions it is slow and rarely shorter.
constexpr std::size_t kNormalFormCharacters = 120;
// Sums inside are normalised on results shorter than this.
constexpr std::size_t kNormalisedArgumentsCharacters = 100;

// The work of one stage, shared out among the engine's operations in turn:
// each may take what the ones before it left.
class SharedBudget {
 public:
  explicit SharedBudget(int ms) : end_(detail::workDone() + std::uint64_t(ms) * detail::kWorkPerMs) {}
  std::optional<gen> run(const std::function<gen()>& f) {
    const std::uint64_t now = detail::workDone();
    if (now >= end_) return std::nullopt;
    const int ms = int(std::max<std::uint64_t>(1, (end_ - now) / detail::kWorkPerMs));
    auto r = detail::withinBudget(ms, f);
    if (!r || r->type == giac::_STRNG || giac::is_undef(*r)) return std::nullopt;
    return r;
  }

 private:
  std::uint64_t end_;
};

void addOnce(std::vector<gen>& forms, const gen& g) {
  for (const auto& f : forms)
    if (f == g) return;
  forms.push_back(g);
}

}  // namespace

std::vector<gen> candidateForms(const gen& g, const std::optional<gen>& x, int budgetMs, bool antiderivative) {
  // Our rewrites evaluate what they rebuild, which on a large result is
  // engine work like any other: all of it comes out of the one budget.
  SharedBudget budget(budgetMs);
  auto rewritten = [&](gen (*rewrite)(const gen&), const gen& h) { return budget.run([&] { return rewrite(h); }); };
  std::vector<gen> prepared{g};
  gen last = g;
  // Our rewrites look at the evaluated tree (x*x as x**2).
  if (auto e = budget.run([&] { return giac::eval(g, 1, ctx()); })) {
    last = *e;
    addOnce(prepared, last);
  }
  // Normalising every sum inside prints each candidate again and again: on
  // a long result (the default system's values) that costs more than the
  // calculation itself, for little.
  const bool small = !detail::containsFloat(last) && sizeOf(last).characters < kNormalisedArgumentsCharacters;
  for (auto rewrite : {numberRootsReduced, powersJoined, argumentsNormalised}) {
    if (rewrite == argumentsNormalised && !small) continue;
    if (auto r = rewritten(rewrite, last)) {
      last = *r;
      addOnce(prepared, last);
    }
  }
  for (auto rewrite : {trigonometricBySines, trigonometricByCosines})
    if (auto r = rewritten(rewrite, last)) addOnce(prepared, *r);

  std::vector<gen> forms;
  for (const gen& p : prepared) {
    addOnce(forms, p);
    if (p.type != giac::_SYMB || hasHigherRoot(p) || detail::expandedTermEstimate(p) > kNormalFormTermBound)
      continue;
    std::vector<gen> engineForms;
    auto engineForm = [&](const std::function<gen()>& f) {
      if (auto r = budget.run(f)) engineForms.push_back(*r);
    };
    engineForm([&] { return giac::ratnormal(p, ctx()); });
    engineForm([&] { return giac::_factor(p, ctx()); });
    engineForm([&] { return giac::_collect(p, ctx()); });
    if (x && detail::dependsOn(p, *x)) engineForm([&] { return giac::_partfrac(detail::seq({p, *x}), ctx()); });
    if (sizeOf(p).characters < kNormalFormCharacters) engineForm([&] { return giac::normal(p, ctx()); });
    for (const gen& e : engineForms) {
      addOnce(forms, e);
      // The engine's factors can hold powers of one base apart again, and
      // its normal forms over roots can leave sums unnormalised inside.
      if (auto j = rewritten(powersJoined, e)) addOnce(forms, *j);
      if (small)
        if (auto n = rewritten(argumentsNormalised, e)) addOnce(forms, *n);
    }
  }
  const std::size_t joined = forms.size();
  for (std::size_t i = 0; i < joined; ++i)
    if (auto j = rewritten(nestedPowersJoined, forms[i])) addOnce(forms, *j);
  if (x && antiderivative) {
    const std::size_t n = forms.size();
    for (std::size_t i = 0; i < n; ++i)
      if (auto c = budget.run([&] { return withoutConstantTerms(forms[i], *x); })) addOnce(forms, *c);
  }
  return forms;
}

}  // namespace morvanta::engine::tidy
