// SPDX-License-Identifier: GPL-3.0-or-later
// Floats taken exactly inside and written as decimals in the result.

#include "calc/engine/float_policy.hpp"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {

using giac::gen;

namespace {

bool isExactNumber(const gen& g) {
  return g.type == giac::_INT_ || g.type == giac::_ZINT || g.type == giac::_FRAC ||
         (g.type == giac::_CPLX && !isFloat(*g._CPLXptr) && !isFloat(*(g._CPLXptr + 1)));
}
bool isNumberLeaf(const gen& g) { return isExactNumber(g) || isFloat(g) || g.type == giac::_CPLX; }
bool isInteger(const gen& g) { return g.type == giac::_INT_ || g.type == giac::_ZINT; }

bool holdsUserSymbol(const gen& g) {
  return anyPart(g, [](const gen& n) { return n.type == giac::_IDNT && userName(n).has_value(); });
}
bool holdsInfinityOrUndefined(const gen& g) {
  return anyPart(g, [](const gen& n) { return giac::is_inf(n) || giac::is_undef(n); });
}

// The decimal value of a constant, or the constant itself where it has none
// (a value the engine cannot evaluate).
gen decimalValue(const gen& c) {
  gen v = G(numeric(wrap(c)));
  return isNumberLeaf(v) ? v : c;
}

// Rebuilds a result with its numbers as decimals: every constant part
// becomes its value, and the numbers among the terms of a sum or the factors
// of a product are joined into one decimal (2/a as 2.0/a). Integer
// exponents and the integer arguments of functions stay as they are, so
// that x**2 keeps its power and LambertW(x, -1) its branch.
class Decimals {
 public:
  Decimals(const std::vector<Expr>& typed, const std::vector<Expr>& exact) : typed_(typed), exact_(exact) {}

  gen operator()(const gen& g) const {
    switch (g.type) {
      case giac::_INT_:
      case giac::_ZINT:
      case giac::_DOUBLE_:
      case giac::_REAL:
        return g;
      case giac::_FRAC:
      case giac::_CPLX:
        return decimalValue(g);
      case giac::_IDNT:
        return userName(g) || giac::is_inf(g) || giac::is_undef(g) ? g : decimalValue(g);
      case giac::_VECT: {
        giac::vecteur v;
        for (const auto& a : *g._VECTptr) v.push_back((*this)(a));
        return gen(v, g.subtype);
      }
      case giac::_SYMB:
        return symbolic(g);
      default:
        return g;
    }
  }

 private:
  gen symbolic(const gen& g) const {
    for (std::size_t i = 0; i < exact_.size(); ++i)
      if (G(exact_[i]).type == giac::_SYMB && G(exact_[i]) == g) return G(typed_[i]);
    if (!holdsUserSymbol(g) && !holdsInfinityOrUndefined(g)) {
      gen v = decimalValue(g);
      if (isNumberLeaf(v)) return v;
      // Without a value (a function we cannot evaluate there): its numbers
      // become decimals one by one.
    }
    const auto& op = g._SYMBptr->sommet;
    const gen& args = g._SYMBptr->feuille;
    if (op == giac::at_pow && args.type == giac::_VECT && args._VECTptr->size() == 2) {
      const gen& exponent = (*args._VECTptr)[1];
      return giac::symbolic(op, gen(giac::makevecteur((*this)(args[0]), isInteger(exponent) ? exponent : (*this)(exponent)),
                                    giac::_SEQ__VECT));
    }
    if ((op == giac::at_plus || op == giac::at_prod) && args.type == giac::_VECT) return joined(op, *args._VECTptr, args.subtype);
    return giac::symbolic(op, (*this)(args));
  }

  // A sum or product with its number operands joined into one, first.
  gen joined(const giac::unary_function_ptr& op, const giac::vecteur& operands, int subtype) const {
    const bool product = op == giac::at_prod;
    gen number = product ? gen(1) : gen(0);
    bool anyNumber = false;
    giac::vecteur rest;
    for (const auto& a : operands) {
      gen d = (*this)(a);
      if (isNumberLeaf(d)) {
        number = product ? giac::operator_times(number, d, ctx()) : giac::operator_plus(number, d, ctx());
        anyNumber = true;
      } else {
        rest.push_back(d);
      }
    }
    if (anyNumber && !(number == (product ? gen(1) : gen(0)) && isInteger(number) && !rest.empty()))
      rest.insert(rest.begin(), isInteger(number) ? decimalValue(number) : number);
    if (product) rest = powersJoined(rest);
    if (rest.empty()) return number;
    if (rest.size() == 1) return rest.front();
    return giac::symbolic(op, gen(rest, subtype));
  }

  // A factor as a base and an exponent: u**e, sqrt(u) as u**0.5, (u**a)**n
  // with an integer n as u**(a*n), any other u as u**1.
  static void asPower(const gen& f, gen& base, gen& exponent) {
    if (f.is_symb_of_sommet(giac::at_sqrt)) {
      base = f._SYMBptr->feuille;
      exponent = G(real(0.5));
      return;
    }
    if (f.is_symb_of_sommet(giac::at_pow) && f._SYMBptr->feuille.type == giac::_VECT &&
        f._SYMBptr->feuille._VECTptr->size() == 2) {
      const giac::vecteur& operands = *f._SYMBptr->feuille._VECTptr;
      base = operands[0];
      exponent = operands[1];
      if (isInteger(exponent) && base.type == giac::_SYMB) {
        gen inner, a;
        asPower(operands[0], inner, a);
        if (!(a == gen(1) && isInteger(a))) {
          base = inner;
          exponent = giac::operator_times(a, operands[1], ctx());
        }
      }
      return;
    }
    base = f;
    exponent = gen(1);
  }

  // Factors with the same base joined into one power: x*x**1.5 as x**2.5.
  // u**a*u**b is u**(a + b) for every complex u and principal powers, as
  // both are exp((a + b)*log(u)).
  static giac::vecteur powersJoined(const giac::vecteur& factors) {
    giac::vecteur bases, exponents;
    bool joinedAny = false;
    for (const auto& f : factors) {
      gen base, exponent;
      asPower(f, base, exponent);
      std::size_t i = 0;
      while (i < bases.size() && !(bases[i] == base)) ++i;
      if (i == bases.size()) {
        bases.push_back(base);
        exponents.push_back(exponent);
      } else {
        exponents[i] = giac::operator_plus(exponents[i], exponent, ctx());
        joinedAny = true;
      }
    }
    if (!joinedAny) return factors;
    giac::vecteur out;
    for (std::size_t i = 0; i < bases.size(); ++i) {
      gen exponent = exponents[i];
      if (exponent.type == giac::_REAL) {
        // An integer exponent written as one: x**2, not x**2.0.
        const double e = mpfr_get_d(exponent._REALptr->inf, MPFR_RNDN);
        if (e == std::floor(e) && std::fabs(e) < 1e6) exponent = gen(static_cast<int>(e));
      }
      if (isInteger(exponent) && exponent == gen(1))
        out.push_back(bases[i]);
      else if (!(isInteger(exponent) && exponent == gen(0)))
        out.push_back(giac::symbolic(giac::at_pow, gen(giac::makevecteur(bases[i], exponent), giac::_SEQ__VECT)));
    }
    return out;
  }

  const std::vector<Expr>& typed_;
  const std::vector<Expr>& exact_;
};

}  // namespace

TypedFloats::TypedFloats(std::vector<Expr> inputs, TypedDecimal typed, Floats floats) : typed_(std::move(inputs)) {
  for (const auto& e : typed_) {
    const bool typedFloat = containsFloat(G(e));
    held_ = held_ || typedFloat;
    converted_.push_back(typedFloat && floats == Floats::Exact);
    exact_.push_back(converted_.back() ? wrap(exactNumbersAsTyped(G(e))) : e);
  }
  decimalResult_ = held_ && typed == TypedDecimal::Yes;
}

Expr TypedFloats::exactEvaluated(std::size_t i) const {
  return converted_[i] ? wrap(exactNumbers(G(typed_[i]))) : typed_[i];
}

Expr TypedFloats::decimals(const Expr& r) const {
  if (!decimalResult_) return r;
  // Shortened while exact: x**(3/2)*x/x as x**(3/2), not x**1.5*x/x. An
  // integral or sum left unevaluated stays as it is.
  const Expr shorter = leftUnevaluated(r) ? r : simplify(r);
  return wrap(guarded([&] { return Decimals(typed_, exact_)(G(shorter)); }));
}

ConditionalResult TypedFloats::decimals(ConditionalResult r) const {
  r.value = decimals(r.value);
  return r;
}

std::vector<Expr> TypedFloats::decimals(std::vector<Expr> r) const {
  for (auto& e : r) e = decimals(e);
  return r;
}

bool leftUnevaluated(const Expr& r) {
  const gen& g = G(r);
  if (anyPart(g, [](const gen& n) {
        return n.is_symb_of_sommet(giac::at_integrate) || n.is_symb_of_sommet(giac::at_sum) ||
               n.is_symb_of_sommet(giac::at_derive);
      }))
    return true;
  // 2*igamma(2/5, -1)/5 for exp(x**2.5) over 0,1: the engine's closed form,
  // which has no value of ours to check it by.
  if (g.type != giac::_SYMB || holdsUserSymbol(g) || holdsInfinityOrUndefined(g)) return false;
  return !isNumberLeaf(guarded([&] { return decimalValue(g); }));
}

bool leftUnevaluated(const ConditionalResult& r) { return leftUnevaluated(r.value); }

SystemSolution TypedFloats::decimals(SystemSolution r) const {
  for (auto& entry : r.mapping) entry.second = decimals(entry.second);
  for (auto& tuple : r.tuples) tuple = decimals(std::move(tuple));
  return r;
}

}  // namespace morvanta::engine::detail
