// SPDX-License-Identifier: GPL-3.0-or-later
// Numerical values, simplification, derivatives, integrals and sums.

#include <mpfr.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "calc/engine/calculus/known_values.hpp"
#include "calc/engine/calculus/region.hpp"
#include "calc/engine/float_policy.hpp"
#include "calc/engine/giac.hpp"
#include "calc/engine/own_functions.hpp"
#include "calc/report/failure.hpp"

namespace morvanta::engine {
namespace {

using detail::ctx;
using detail::dependsOn;
using detail::G;
using detail::guarded;
using detail::seq;
using detail::wrap;
using giac::gen;

double magnitude(const gen& g) {
  if (g.type == giac::_REAL) return std::fabs(mpfr_get_d(g._REALptr->inf, MPFR_RNDN));
  if (g.type == giac::_DOUBLE_) return std::fabs(g._DOUBLE_val);
  if (g.type == giac::_INT_) return std::fabs(double(g.val));
  return -1;
}

// Drops a real or imaginary part that is noise: below the working precision
// relative to the other part.
gen cleanComplex(const gen& g) {
  if (g.type == giac::_REAL || g.type == giac::_DOUBLE_) return detail::floatNaNAsUndefined(g);
  if (g.type == giac::_CPLX) {
    if (giac::is_undef(detail::floatNaNAsUndefined(g))) return giac::undef;
    gen re = *g._CPLXptr, im = *(g._CPLXptr + 1);
    double r = magnitude(re), i = magnitude(im);
    if (r >= 0 && i >= 0) {
      if (i <= 1e-14 * r) return re;
      if (r <= 1e-14 * i) return giac::operator_times(im, giac::cst_i, ctx());
    }
    return g;
  }
  if (g.type == giac::_VECT) {
    giac::vecteur v;
    for (const auto& x : *g._VECTptr) v.push_back(cleanComplex(x));
    return gen(v, g.subtype);
  }
  if (g.type == giac::_SYMB) return giac::symbolic(g._SYMBptr->sommet, cleanComplex(g._SYMBptr->feuille));
  return g;
}


// A double carried over into a multiprecision number (the engine's own double
// arithmetic would pull the whole computation down to double precision).
gen toMultiprecision(const gen& g) {
  if (g.type == giac::_DOUBLE_) return G(real(g._DOUBLE_val));
  if (g.type == giac::_CPLX)
    return giac::operator_plus(toMultiprecision(*g._CPLXptr),
                               giac::operator_times(toMultiprecision(*(g._CPLXptr + 1)), giac::cst_i, ctx()),
                               ctx());
  return g;
}

// The engine evaluates LambertW in double precision only: Newton's method on
// w exp(w) = z brings it to full working precision.
gen polishedLambertW(const gen& w0, const gen& z) {
  gen w = toMultiprecision(w0);
  for (int i = 0; i < 4; ++i) {
    gen ew = giac::evalf(giac::symbolic(giac::at_exp, w), 1, ctx());
    gen step =
        giac::evalf(giac::rdiv(giac::operator_minus(giac::operator_times(w, ew, ctx()), z, ctx()),
                               giac::operator_times(ew, giac::operator_plus(w, 1, ctx()), ctx()), ctx()),
                    1, ctx());
    if (giac::is_undef(step)) break;
    w = giac::operator_minus(w, step, ctx());
  }
  return w;
}

bool isNumericValue(const gen& g) {
  return g.type == giac::_REAL || g.type == giac::_DOUBLE_ || g.type == giac::_CPLX || g.type == giac::_INT_ ||
         g.type == giac::_ZINT;
}

gen numericTree(const gen& g);

// LambertW(z) or LambertW(z, n), z evaluated numerically and the branch n
// kept exact. The engine's numerical evaluation turns an integer branch
// into a float, takes its floor, and that floor of a multiprecision float
// leaks a big integer on every call (about 60 bytes; the default solve form
// evaluated 14,000 of them for each request): the engine's function is
// called directly on the evaluated arguments instead. Where symbols remain
// in z, the node stays as it is, with the numbers in z evaluated: Newton's
// method on a symbolic value would only multiply its length.
gen numericLambertW(const gen& args) {
  const bool withBranch = args.type == giac::_VECT && args._VECTptr->size() == 2;
  gen z = numericTree(withBranch ? args._VECTptr->front() : args);
  gen n;
  if (withBranch) {
    n = args._VECTptr->back();
    if (!n.is_integer()) n = numericTree(n);
  }
  gen callArgs = withBranch ? seq({z, n}) : z;
  if (!isNumericValue(z)) return giac::symbolic(giac::at_LambertW, callArgs);
  gen v = (*giac::at_LambertW)(callArgs, ctx());
  if (giac::is_undef(v)) return v;
  return polishedLambertW(v, z);
}

// g with each LambertW node replaced by a stand-in symbol, and the node's
// numerical value (numericLambertW) for each stand-in.
gen lambertWsSetAside(const gen& g, giac::vecteur& standIns, giac::vecteur& values) {
  return detail::rewriteOutermost(g, [&](const gen& n) -> std::optional<gen> {
    if (!n.is_symb_of_sommet(giac::at_LambertW)) return std::nullopt;
    standIns.push_back(gen(giac::identificateur(" lambert_w" + std::to_string(standIns.size()))));
    values.push_back(numericLambertW(n._SYMBptr->feuille));
    return standIns.back();
  });
}

// Numerical value, arguments first: the engine evaluates some closed forms
// (asin of a LambertW expression) only from numerical arguments.
gen numericTree(const gen& g) {
  if (g.type == giac::_SYMB) {
    const auto& op = g._SYMBptr->sommet;
    if (op == *giac::at_LambertW) return numericLambertW(g._SYMBptr->feuille);
    // Where symbols remain, the LambertW nodes keep them and are set aside
    // while the rest is evaluated: evaluating a node above one (asin, a
    // product with a float) evaluates the LambertW once more, in the
    // engine's own leaking way. They go back in unevaluated.
    if (detail::hasOp(g, *giac::at_LambertW) && !isNumber(wrap(g))) {
      giac::vecteur standIns, values;
      gen rest = numericTree(lambertWsSetAside(g, standIns, values));
      return giac::subst(rest, gen(standIns), gen(values), true, ctx());
    }
    gen args = numericTree(g._SYMBptr->feuille);
    if (detail::isSpecialFunction(op) && args.type != giac::_VECT)
      return detail::specialNumericValue(op, args);
    return giac::evalf(giac::symbolic(op, args), 1, ctx());
  }
  if (g.type == giac::_VECT) {
    giac::vecteur v;
    for (const auto& x : *g._VECTptr) v.push_back(numericTree(x));
    return gen(v, g.subtype);
  }
  return giac::evalf(g, 1, ctx());
}

bool containsSpecialFunction(const gen& g) {
  return detail::anyPart(
      g, [](const gen& x) { return x.type == giac::_SYMB && detail::evaluatesUnsafely(x._SYMBptr->sommet); });
}

}  // namespace

giac::gen detail::numericValue(const giac::gen& g) { return numericTree(g); }

Expr numeric(const Expr& e) {
  return wrap(guarded([&] {
    if (detail::hasOp(G(e), *giac::at_LambertW) || containsSpecialFunction(G(e)))
      return cleanComplex(numericTree(G(e)));
    gen r = detail::floatNaNAsUndefined(giac::evalf(G(e), 1, ctx()));
    if (giac::is_undef(r) || r.type == giac::_SYMB) {
      gen b = numericTree(G(e));
      if (!giac::is_undef(b)) r = b;
    }
    return cleanComplex(r);
  }));
}

std::vector<std::string> symbolNames(const Expr& e) {
  std::set<std::string> names;
  detail::anyPart(G(e), [&](const gen& g) {
    if (g.type == giac::_IDNT)
      if (auto name = detail::userName(g)) names.insert(*name);
    return false;
  });
  return {names.begin(), names.end()};
}

// The work the engine may do for one sum in closed form. Some sums send it
// into factorisations over ever larger extensions (1/(k**20 + 1) over 1,oo
// ran for minutes towards 2 GB): past the budget the sum stays unevaluated.
constexpr int kSumBudgetMs = 3000;

// The sum of a term whose floats are exact numbers.
static Expr sumOfExact(const Expr& term, const Expr& k, const Expr& lower, const Expr& upper) {
  if (!isSymbol(k)) throw EngineError("the summation index must be a symbol, not " + print(k));
  const gen question = seq({G(term), G(k), G(lower), G(upper)});
  // The engine's failures are kept apart from the end of the budget: they
  // are reported as before.
  std::optional<std::string> failure;
  auto r = detail::withinBudget(kSumBudgetMs, [&]() -> gen {
    try {
      gen v = giac::_sum(question, ctx());
      if (v.type == giac::_STRNG) {
        failure = *v._STRNGptr;
        return giac::undef;
      }
      return v;
    } catch (const std::exception& e) {
      failure = e.what();
      return giac::undef;
    }
  });
  if (!r) return wrap(giac::symbolic(giac::at_sum, question));
  if (failure) detail::rethrowAsFailure(std::runtime_error(*failure));
  detail::checkResult(*r);
  return simplify(wrap(detail::inOwnFunctions(*r)));
}

static ConditionalResult seriesSumOfExact(const Expr& term, const Expr& k, const Expr& lower, const Expr& upper) {
  Expr r = sumOfExact(term, k, lower, upper);
  const gen &tg = G(term), &kg = G(k), &a = G(lower), &b = G(upper);
  auto params = detail::parametersOf(gen(giac::makevecteur(tg, a, b)), kg);
  // A finite sum holds as the engine writes it; an infinite one only where
  // it converges.
  if (params.empty() || !giac::is_inf(b)) return {r, ""};
  auto v = guarded([&] {
    auto region = detail::sumRegion(tg, kg, a, params);
    if (!region) return giac::undef;
    auto c = detail::conditionalValue(
        G(r), tg, *region,
        [&] {
          auto p = detail::withinBudget(3000, [&] { return giac::_sum(seq({tg, kg, a, b}), ctx()); });
          return p ? *p : giac::undef;
        },
        detail::numericalSum(tg, kg, a, b));
    if (!c) {
      // The engine has none: a closed form of a known type, if the term has one.
      auto known = detail::withinBudget(kSumBudgetMs, [&] {
        auto v = detail::knownSum(tg, kg, a);
        return v ? *v : giac::undef;
      });
      if (known && !giac::is_undef(*known))
        c = detail::conditionalValue(*known, tg, *region, [] { return giac::undef; }, detail::numericalSum(tg, kg, a, b));
    }
    return c ? gen(giac::makevecteur(c->value, giac::string2gen(c->condition, false))) : giac::undef;
  });
  if (giac::is_undef(v)) return {wrap(giac::symbolic(giac::at_sum, seq({tg, kg, a, b}))), ""};
  return {simplify(wrap((*v._VECTptr)[0])), *(*v._VECTptr)[1]._STRNGptr};
}

Expr sum(const Expr& term, const Expr& k, const Expr& lower, const Expr& upper, TypedDecimal typed) {
  return detail::withTypedFloats({term, lower, upper}, typed, [&](const detail::TypedFloats& in) {
    return sumOfExact(in.exact(0), k, in.exact(1), in.exact(2));
  });
}

ConditionalResult seriesSum(const Expr& term, const Expr& k, const Expr& lower, const Expr& upper,
                            TypedDecimal typed) {
  return detail::withTypedFloats({term, lower, upper}, typed, [&](const detail::TypedFloats& in) {
    return seriesSumOfExact(in.exact(0), k, in.exact(1), in.exact(2));
  });
}

}  // namespace morvanta::engine
