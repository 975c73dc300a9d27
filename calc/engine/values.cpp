// SPDX-License-Identifier: GPL-3.0-or-later
// Building engine values: symbols, numbers, constants, arithmetic and
// equations, each kept faithful to what was typed, and the questions asked
// of values (a symbol, a number, zero, equal).

#include <mpfr.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calc/engine/faithful.hpp"
#include "calc/engine/giac.hpp"
#include "calc/report/failure.hpp"

namespace morvanta::engine {
namespace detail {
namespace {

// Engine identifiers of user symbols carry this prefix, so that a user's `pi`,
// `i` or `undef` never meets the engine's constants of the same name.
const std::string kSymbolPrefix = "v_";

}  // namespace

Expr wrap(const giac::gen& g) { return Expr(std::make_shared<const giac::gen>(g)); }

std::optional<std::string> userName(const giac::gen& idnt) {
  if (idnt.type != giac::_IDNT) return std::nullopt;
  std::string n = idnt._IDNTptr->id_name;
  if (n.rfind(kSymbolPrefix, 0) != 0) return std::nullopt;
  return n.substr(kSymbolPrefix.size());
}

}  // namespace detail

using namespace detail;
using giac::gen;

Expr symbol(const std::string& name) { return wrap(gen(giac::identificateur("v_" + name))); }

Expr integer(const mpz_class& i) {
  if (i.fits_sint_p()) return wrap(gen(static_cast<int>(i.get_si())));
  return wrap(gen(*reinterpret_cast<const mpz_t*>(i.get_mpz_t())));
}

Expr real(double d) {
  ctx();
  mpfr_t m;
  mpfr_init2(m, 67);
  mpfr_set_d(m, d, MPFR_RNDN);
  gen g{giac::real_object(m)};
  mpfr_clear(m);
  return wrap(floatNaNAsUndefined(g));
}

namespace {

// Splits a term into its numeric coefficient and the rest (3*x -> 3, x).
std::pair<gen, gen> coefficientAndRest(const gen& t) {
  if (t.type == giac::_INT_ || t.type == giac::_ZINT || t.type == giac::_FRAC || t.type == giac::_REAL ||
      t.type == giac::_DOUBLE_ || t.type == giac::_CPLX)
    return {t, gen(1)};
  if (t.is_symb_of_sommet(giac::at_neg)) {
    auto [c, r] = coefficientAndRest(t._SYMBptr->feuille);
    return {-c, r};
  }
  if (t.is_symb_of_sommet(giac::at_prod) && t._SYMBptr->feuille.type == giac::_VECT) {
    const giac::vecteur& v = *t._SYMBptr->feuille._VECTptr;
    gen c = 1;
    giac::vecteur rest;
    for (const auto& f : v) {
      if (f.type == giac::_INT_ || f.type == giac::_ZINT || f.type == giac::_FRAC)
        c = c * f;
      else
        rest.push_back(f);
    }
    if (rest.empty()) return {c, gen(1)};
    return {c, rest.size() == 1 ? rest.front() : giac::symbolic(giac::at_prod, gen(rest, giac::_SEQ__VECT))};
  }
  return {gen(1), t};
}

void sumTerms(const gen& g, giac::vecteur& out) {
  if (g.is_symb_of_sommet(giac::at_plus) && g._SYMBptr->feuille.type == giac::_VECT) {
    for (const auto& t : *g._SYMBptr->feuille._VECTptr) sumTerms(t, out);
  } else {
    out.push_back(g);
  }
}

// Combines like terms of a sum as it is built: x+x is 2*x, 9-a+3-a is 12-2*a.
// The engine's own addition leaves them apart, and its normal forms would
// also expand products, which the user's text should keep.
gen collectLikeTerms(const gen& g) {
  if (!g.is_symb_of_sommet(giac::at_plus)) return g;
  giac::vecteur terms;
  sumTerms(g, terms);
  std::vector<std::pair<gen, gen>> groups;  // rest, coefficient
  for (const auto& t : terms) {
    auto [c, r] = coefficientAndRest(t);
    bool merged = false;
    for (auto& grp : groups)
      if (grp.first == r) {
        grp.second = giac::operator_plus(grp.second, c, ctx());
        merged = true;
        break;
      }
    if (!merged) groups.emplace_back(r, c);
  }
  if (groups.size() == terms.size()) return g;
  giac::vecteur out;
  for (const auto& [r, c] : groups) {
    if (giac::is_zero(c, ctx()) && c.type != giac::_REAL && c.type != giac::_DOUBLE_) continue;
    out.push_back(giac::is_one(r) ? c : giac::operator_times(c, r, ctx()));
  }
  if (out.empty()) return gen(0);
  if (out.size() == 1) return out.front();
  return giac::symbolic(giac::at_plus, gen(out, giac::_SEQ__VECT));
}

}  // namespace

// Sums combine like terms as they are built; products and quotients are
// evaluated, so that numeric factors combine (a/3/7 is a/21).
namespace {

// Runs a binary engine operation on the two values, kept from evaluating
// unsafe functions of constants on their own (protectFromFloatEvaluation).
template <class F>
Expr binary(const Expr& a, const Expr& b, F&& op) {
  return wrap(guarded([&] {
    gen x = G(a), y = G(b);
    protectFromFloatEvaluation(x, y);
    return op(x, y);
  }));
}

}  // namespace

namespace detail {
namespace {

bool holdsFloatInfinity(const gen& g) {
  return anyPart(g, [](const gen& p) {
    if (p.type == giac::_DOUBLE_) return std::isinf(p._DOUBLE_val);
    if (p.type == giac::_REAL) return mpfr_inf_p(p._REALptr->inf) != 0;
    return false;
  });
}

}  // namespace

gen faithful(const gen& evaluated, const gen& typed) {
  if (holdsFloatInfinity(evaluated) && !holdsFloatInfinity(typed)) return typed;
  if (dropsTypedFunctions(evaluated, typed)) return typed;
  return rewritesFaithfully(evaluated, typed) ? evaluated : typed;
}

}  // namespace detail

namespace {

// Sums and products re-evaluate their operands: an operand kept as typed
// would be rewritten again.
gen faithfulArithmetic(const gen& evaluated, const gen& typed, const gen& x, const gen& y) {
  if (!mayRewriteUnfaithfully(x) && !mayRewriteUnfaithfully(y)) return evaluated;
  return faithful(evaluated, typed);
}

}  // namespace

Expr add(const Expr& a, const Expr& b) {
  return binary(a, b, [](const gen& x, const gen& y) {
    gen typed = giac::operator_plus(x, y, ctx());
    return collectLikeTerms(faithfulArithmetic(giac::eval(typed, 1, ctx()), typed, x, y));
  });
}
Expr sub(const Expr& a, const Expr& b) {
  return binary(a, b, [](const gen& x, const gen& y) {
    gen typed = giac::operator_minus(x, y, ctx());
    return collectLikeTerms(faithfulArithmetic(giac::eval(typed, 1, ctx()), typed, x, y));
  });
}
Expr mul(const Expr& a, const Expr& b) {
  return binary(a, b, [](const gen& x, const gen& y) {
    gen typed = giac::operator_times(x, y, ctx());
    return faithfulArithmetic(giac::eval(typed, 1, ctx()), typed, x, y);
  });
}
Expr div(const Expr& a, const Expr& b) {
  return binary(a, b, [](const gen& x, const gen& y) {
    gen typed = giac::rdiv(x, y, ctx());
    return faithfulArithmetic(giac::eval(typed, 1, ctx()), typed, x, y);
  });
}
Expr pow(const Expr& a, const Expr& b) {
  return binary(a, b, [](const gen& x, const gen& y) {
    gen evaluated = giac::pow(x, y, ctx());
    if (y.type == giac::_INT_ && !mayRewriteUnfaithfully(x)) return evaluated;
    gen typed = giac::symbolic(giac::at_pow, seq({x, y}));
    // x**(2*k) stays as typed rather than (x**k)**2.
    if (isPower(evaluated) && isPower(baseOf(evaluated)) && !isPower(x)) return typed;
    return faithful(evaluated, typed);
  });
}
namespace {

// The typed form of a chain: the operands joined by the engine's own
// operators, which form the node without evaluating the operands again.
// Operands are kept from evaluating unsafe functions of constants against a
// float operand, as binary() keeps them.
template <class Join>
gen typedChain(const Expr& first, const std::vector<std::pair<bool, Expr>>& rest, Join&& join, bool& mayRewrite) {
  gen x = G(first);
  std::vector<gen> ys;
  for (const auto& r : rest) ys.push_back(G(r.second));
  std::optional<gen> aFloat;
  if (isFloat(x)) aFloat = x;
  for (const auto& y : ys)
    if (!aFloat && isFloat(y)) aFloat = y;
  if (aFloat) {
    gen f = *aFloat;
    protectFromFloatEvaluation(f, x);
    for (auto& y : ys) protectFromFloatEvaluation(f, y);
  }
  mayRewrite = mayRewriteUnfaithfully(x);
  gen typed = x;
  for (std::size_t i = 0; i < ys.size(); ++i) {
    mayRewrite = mayRewrite || mayRewriteUnfaithfully(ys[i]);
    typed = join(typed, ys[i], rest[i].first);
  }
  return typed;
}

}  // namespace

Expr sumChain(const Expr& first, const std::vector<std::pair<bool, Expr>>& rest) {
  return wrap(guarded([&] {
    bool mayRewrite = false;
    // Sums are formed as one flat node: joining them one by one costs a
    // pass over the terms at every step.
    giac::vecteur terms;
    typedChain(
        first, rest,
        [&terms](const gen& a, const gen& b, bool minus) {
          if (terms.empty()) terms.push_back(a);
          terms.push_back(minus ? giac::operator_minus(0, b, ctx()) : b);
          return b;
        },
        mayRewrite);
    gen typed = giac::symbolic(giac::at_plus, gen(terms, giac::_SEQ__VECT));
    gen evaluated = giac::eval(typed, 1, ctx());
    return collectLikeTerms(mayRewrite ? faithful(evaluated, typed) : evaluated);
  }));
}

Expr productChain(const Expr& first, const std::vector<std::pair<bool, Expr>>& rest) {
  return wrap(guarded([&] {
    bool mayRewrite = false;
    gen typed = typedChain(
        first, rest,
        [](const gen& a, const gen& b, bool divide) {
          return divide ? giac::rdiv(a, b, ctx()) : giac::operator_times(a, b, ctx());
        },
        mayRewrite);
    gen evaluated = giac::eval(typed, 1, ctx());
    return mayRewrite ? faithful(evaluated, typed) : evaluated;
  }));
}

// The negation is evaluated like the other operations, and kept as typed
// where the engine rewrites its operand by its rules for real symbols
// (-acosh(x) as -log(x + sqrt(x*x - 1)), which is wrong where Re(x) < 0).
Expr neg(const Expr& a) {
  return wrap(guarded([&] {
    gen x = G(a);
    gen typed = giac::symbolic(giac::at_neg, x);
    return faithfulArithmetic(giac::eval(typed, 1, ctx()), typed, x, x);
  }));
}

Expr equation(const Expr& left, const Expr& right) {
  return wrap(giac::symbolic(giac::at_equal, seq({G(left), G(right)})));
}

std::optional<Expr> constant(const std::string& name) {
  ctx();
  if (name == "pi") return wrap(giac::cst_pi);
  if (name == "E") return wrap(giac::symbolic(giac::at_exp, gen(1)));
  if (name == "I") return wrap(giac::cst_i);
  if (name == "oo") return wrap(giac::plus_inf);
  if (name == "zoo") return wrap(giac::unsigned_inf);
  if (name == "nan") return wrap(giac::undef);
  return std::nullopt;
}

std::vector<std::string> constantNames() { return {"pi", "E", "I", "oo", "zoo", "nan"}; }

bool isSymbol(const Expr& e) { return userName(G(e)).has_value(); }

bool equal(const Expr& a, const Expr& b) {
  if (G(a) == G(b)) return true;
  try {
    return giac::is_zero(giac::ratnormal(giac::operator_minus(G(a), G(b), ctx()), ctx()), ctx());
  } catch (const std::exception&) {
    detail::rethrowIfInterrupted();
    return false;
  }
}

namespace {

bool isZeroFactor(const gen& g) {
  switch (g.type) {
    case giac::_INT_: return g.val == 0;
    case giac::_DOUBLE_: return g._DOUBLE_val == 0;
    case giac::_REAL: return mpfr_zero_p(g._REALptr->inf) != 0;
    case giac::_SYMB:
      // The engine keeps 0.0*u*pi as a product, which it prints as 0.0.
      if (g.is_symb_of_sommet(giac::at_neg)) return isZeroFactor(g._SYMBptr->feuille);
      if (g.is_symb_of_sommet(giac::at_prod) && g._SYMBptr->feuille.type == giac::_VECT)
        for (const auto& f : *g._SYMBptr->feuille._VECTptr)
          if (f.type != giac::_SYMB && isZeroFactor(f)) return true;
      return false;
    default: return false;
  }
}

}  // namespace

bool isZeroNumber(const Expr& e) { return isZeroFactor(G(e)); }

bool isNumber(const Expr& e) {
  return !anyPart(G(e), [](const gen& g) { return g.type == giac::_IDNT && userName(g).has_value(); });
}

}  // namespace morvanta::engine
