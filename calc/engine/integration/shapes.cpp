// SPDX-License-Identifier: GPL-3.0-or-later
// Questions about the shape of integrands, and rewritings of them, shared
// by the rules of the antiderivative search (the general expression toolkit
// is engine/tree.hpp).

#include <algorithm>
#include <cmath>

#include "calc/engine/integration/rules.hpp"

namespace morvanta::engine::integration {

using detail::wrap;
namespace {

// A symbol of the adapter's own that stands in for a subexpression while the
// engine integrates; no user symbol can have its name.
const std::string kStandInPrefix = "integration_t";

}  // namespace

// sin, cos, tan and their hyperbolic counterparts.
bool isCircularOrHyperbolic(const gen& g) {
  return g.is_symb_of_sommet(giac::at_sin) || g.is_symb_of_sommet(giac::at_cos) ||
         g.is_symb_of_sommet(giac::at_tan) || g.is_symb_of_sommet(giac::at_sinh) ||
         g.is_symb_of_sommet(giac::at_cosh) || g.is_symb_of_sommet(giac::at_tanh);
}

bool containsAny(const gen& g, std::initializer_list<const giac::unary_function_ptr* const*> ops) {
  for (auto op : ops)
    if (hasOp(g, **op)) return true;
  return false;
}

bool hasHyperbolic(const gen& f) { return containsAny(f, {&giac::at_sinh, &giac::at_cosh, &giac::at_tanh}); }

bool hasTrig(const gen& f) {
  return containsAny(
      f, {&giac::at_sin, &giac::at_cos, &giac::at_tan, &giac::at_cot, &giac::at_sec, &giac::at_csc});
}

// Numbered from 1 in each search: the engine orders terms by the names of
// their symbols, so names that depended on the searches before would make
// the form of an answer depend on them too.
namespace {
int standInsMade = 0;
}  // namespace

gen standIn() { return gen(giac::identificateur(kStandInPrefix + std::to_string(++standInsMade))); }

void resetStandIns() { standInsMade = 0; }

bool isStandIn(const gen& g) {
  return g.type == giac::_IDNT && std::string(g._IDNTptr->id_name).rfind(kStandInPrefix, 0) == 0;
}

bool finite(const std::complex<double>& z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

gen evaluated(const gen& g) { return giac::eval(g, 1, ctx()); }

// The radicand of sqrt(R), which the engine also keeps as R**(1/2).
std::optional<gen> squareRootOf(const gen& g) {
  if (g.is_symb_of_sommet(giac::at_sqrt)) return argOf(g);
  if (isPower(g) && exponentOf(g) == giac::rdiv(gen(1), gen(2), ctx())) return baseOf(g);
  return std::nullopt;
}

// How many different bases f takes square roots or fractional powers of.
int fractionalPowers(const gen& f) {
  std::vector<gen> bases;
  detail::anyPart(f, [&](const gen& g) {
    std::optional<gen> base;
    if (g.is_symb_of_sommet(giac::at_sqrt)) base = argOf(g);
    if (isPower(g) && exponentOf(g).type == giac::_FRAC) base = baseOf(g);
    if (base && std::find(bases.begin(), bases.end(), *base) == bases.end()) bases.push_back(*base);
    return false;
  });
  return int(bases.size());
}

// Whether some root in g has a root under it: x**2 = t where x also
// occurs alone leaves sqrt(2*t - sqrt(t) + 3), worse than before.
bool nestedRoots(const gen& g) {
  return detail::anyPart(g, [](const gen& n) {
    std::optional<gen> radicand = squareRootOf(n);
    if (!radicand && isPower(n) && exponentOf(n).type == giac::_FRAC) radicand = baseOf(n);
    return radicand && fractionalPowers(*radicand) > 0;
  });
}

// Whether f is a rational function of x: sums, products and integer powers
// of x and of expressions free of x.
bool isRational(const gen& f, const gen& x) {
  if (!dependsOn(f, x) || f == x) return true;
  if (f.type != giac::_SYMB) return f.type != giac::_VECT;
  if (isPower(f)) return exponentOf(f).type == giac::_INT_ && isRational(baseOf(f), x);
  if (f.is_symb_of_sommet(giac::at_plus) || f.is_symb_of_sommet(giac::at_prod) ||
      f.is_symb_of_sommet(giac::at_neg) || f.is_symb_of_sommet(giac::at_inv)) {
    const gen& a = argOf(f);
    if (a.type != giac::_VECT) return isRational(a, x);
    for (const auto& t : *a._VECTptr)
      if (!isRational(t, x)) return false;
    return true;
  }
  return false;
}

// The slope of L if L is linear in x.
std::optional<gen> slope(const gen& L, const gen& x) {
  if (!dependsOn(L, x)) return std::nullopt;
  gen k = giac::ratnormal(giac::derive(L, x, ctx()), ctx());
  if (dependsOn(k, x) || giac::is_zero(k)) return std::nullopt;
  return k;
}

std::pair<gen, gen> asPowerOf(const gen& a, const gen& t, const std::function<bool(const gen&)>& exponentAllowed) {
  gen base = a, e(1);
  while (base != t) {
    if (base.is_symb_of_sommet(giac::at_inv)) {
      e = -e;
      base = argOf(base);
    } else if (auto r = squareRootOf(base)) {
      e = e * giac::rdiv(gen(1), gen(2), ctx());
      base = *r;
    } else if (isPower(base) && exponentAllowed(exponentOf(base))) {
      e = e * exponentOf(base);
      base = baseOf(base);
    } else {
      break;
    }
  }
  return {base, e};
}

// Products with several powers of t, t**(1/n)*t**(-1/n - 1), as one power
// t**(-1): the engine keeps powers with symbolic exponents apart.
gen mergedPowers(const gen& g, const gen& t) {
  return rewrite(g, [&](const gen& n) -> std::optional<gen> {
    if (!n.is_symb_of_sommet(giac::at_prod)) return std::nullopt;
    gen exponent(0), rest(1);
    int merged = 0;
    for (const auto& a : operands(n)) {
      auto [base, e] = asPowerOf(a, t, [&](const gen& k) { return !dependsOn(k, t); });
      if (base == t) {
        exponent = exponent + e;
        ++merged;
      } else {
        rest = rest * a;
      }
    }
    if (merged < 2) return std::nullopt;
    gen e = giac::ratnormal(exponent, ctx());
    if (e.type == giac::_INT_) return rest * giac::pow(t, e, ctx());
    return rest * giac::symbolic(giac::at_pow, seq({t, e}));
  });
}

namespace {

// Whether some node of f is one `is` looks for, looking inside a node only
// where `inside` says so.
bool anyNode(const gen& f, const std::function<bool(const gen&)>& is, const std::function<bool(const gen&)>& inside) {
  if (f.type == giac::_VECT) {
    for (const auto& a : *f._VECTptr)
      if (anyNode(a, is, inside)) return true;
    return false;
  }
  if (f.type != giac::_SYMB) return false;
  if (is(f)) return true;
  return inside(f) && anyNode(argOf(f), is, inside);
}

}  // namespace

// Whether f holds a power of an expression in x with a symbolic exponent,
// (c + d*x)**n or (w*x)**m: the engine expands such products into very long
// answers, or none in time.
bool hasSymbolicPower(const gen& f, const gen& x) {
  return anyNode(
      f,
      [&](const gen& g) {
        return isPower(g) && dependsOn(baseOf(g), x) && !dependsOn(exponentOf(g), x) &&
               !giac::lidnt(exponentOf(g)).empty();
      },
      // Only the arithmetic of the integrand counts, not the inside of log(c*x**n).
      [](const gen& g) {
        return g.is_symb_of_sommet(giac::at_plus) || g.is_symb_of_sommet(giac::at_prod) ||
               g.is_symb_of_sommet(giac::at_neg) || g.is_symb_of_sommet(giac::at_inv) || isPower(g);
      });
}

// Whether some power has a base with symbols but without x, and x in the exponent.
bool hasConstantBasePower(const gen& f, const gen& x) {
  return anyNode(
      f,
      [&](const gen& g) {
        if (isPower(g) && !dependsOn(baseOf(g), x) && dependsOn(exponentOf(g), x) && !giac::lidnt(baseOf(g)).empty())
          return true;
        return g.is_symb_of_sommet(giac::at_exp) && hasOp(argOf(g), *giac::at_ln);
      },
      [](const gen&) { return true; });
}

// Functions whose derivative is simpler than they are: integrated by parts.
bool isPartsCandidate(const gen& g) {
  return g.is_symb_of_sommet(giac::at_ln) || g.is_symb_of_sommet(giac::at_atan) ||
         g.is_symb_of_sommet(giac::at_asin) || g.is_symb_of_sommet(giac::at_acos) ||
         g.is_symb_of_sommet(giac::at_acot) || g.is_symb_of_sommet(giac::at_asinh) ||
         g.is_symb_of_sommet(giac::at_acosh) || g.is_symb_of_sommet(giac::at_atanh) ||
         g.is_symb_of_sommet(giac::at_erf) || g.is_symb_of_sommet(giac::at_erfc);
}

bool isSubstitutionCandidate(const gen& g) {
  return isPartsCandidate(g) || g.is_symb_of_sommet(giac::at_LambertW);
}

// E'/E, taken apart over products and powers with constant exponents:
// log(w*((a + b*x)/(c + d*x))**n) has the derivative n*(1/(x + a/b) - ...)
// without the powers ((a + b*x)/(c + d*x))**(n - 1) that the engine's
// derivative keeps and cannot cancel.
gen logDerivative(const gen& E, const gen& x) {
  if (!dependsOn(E, x)) return gen(0);
  if (E.is_symb_of_sommet(giac::at_prod)) {
    gen sum(0);
    for (const auto& a : operands(E)) sum = sum + logDerivative(a, x);
    return sum;
  }
  if (E.is_symb_of_sommet(giac::at_inv)) return -logDerivative(argOf(E), x);
  if (E.is_symb_of_sommet(giac::at_neg)) return logDerivative(argOf(E), x);
  if (E.is_symb_of_sommet(giac::at_sqrt)) return logDerivative(argOf(E), x) / gen(2);
  if (isPower(E) && !dependsOn(exponentOf(E), x)) return exponentOf(E) * logDerivative(baseOf(E), x);
  return giac::derive(E, x, ctx()) / E;
}

// The engine writes asinh(z) as log(z + sqrt(z**2 + 1)) and acosh(z) as
// log(z + sqrt(z**2 - 1)): z, and whether it is the former.
std::optional<std::pair<gen, bool>> inverseHyperbolicInLog(const gen& h) {
  if (!h.is_symb_of_sommet(giac::at_ln) || !argOf(h).is_symb_of_sommet(giac::at_plus)) return std::nullopt;
  auto terms = operands(argOf(h));
  if (terms.size() != 2) return std::nullopt;
  for (int i = 0; i < 2; ++i) {
    auto radicand = squareRootOf(terms[i]);
    if (!radicand) continue;
    const gen& z = terms[1 - i];
    // Nested roots are not for it: simplifying them can take long.
    if (fractionalPowers(*radicand) > 0 || giac::has_i(*radicand)) continue;
    try {
      gen rest = giac::ratnormal(*radicand - z * z, ctx());
      if (rest == gen(1)) return std::make_pair(z, true);
      if (rest == gen(-1)) return std::make_pair(z, false);
    } catch (const std::exception&) {
      detail::rethrowIfInterrupted();
    }
  }
  return std::nullopt;
}

// Whether g, written out, has at most `limit` nodes. The engine shares
// subtrees: an answer that is small in memory can be astronomically long
// written out, and printing or checking it would not end in time.
bool fewNodes(const gen& g, long limit) {
  long left = limit;
  std::function<bool(const gen&)> walk = [&](const gen& n) {
    if (--left < 0) return false;
    if (n.type == giac::_SYMB) return walk(n._SYMBptr->feuille);
    if (n.type == giac::_VECT) {
      for (const auto& a : *n._VECTptr)
        if (!walk(a)) return false;
    }
    return true;
  };
  return walk(g);
}

// The printed length of a value, for choosing the shortest equivalent form.
std::size_t size(const gen& g) {
  try {
    return print(wrap(g)).size();
  } catch (const std::exception&) {
    return std::size_t(-1);
  }
}

}  // namespace morvanta::engine::integration
