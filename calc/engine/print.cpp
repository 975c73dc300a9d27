// SPDX-License-Identifier: GPL-3.0-or-later
// Printing engine values in the notation, by walking the engine's tree:
// `**` for powers, `log`, `E`, `I`, `oo`, rational coefficients as `pi**2/6`,
// negative powers as division, positive terms first. Reading the printed text
// back gives the same value.

#include <mpfr.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calc/engine/giac.hpp"
#include "calc/report/failure.hpp"
#include "calc/report/value.hpp"

namespace morvanta::engine {
namespace {

using giac::gen;
using detail::ctx;

// Binding strength of the printed text's outermost operator.
enum Level { kSum = 1, kProduct = 2, kUnary = 3, kPower = 4, kAtom = 5 };

struct Text {
  std::string s;
  Level level;
};

Text print(const gen& g);

std::string wrapped(const Text& t, Level needed) { return t.level < needed ? "(" + t.s + ")" : t.s; }

bool isNumeric(const gen& g) {
  return g.type == giac::_INT_ || g.type == giac::_ZINT || g.type == giac::_FRAC || g.type == giac::_REAL ||
         g.type == giac::_DOUBLE_;
}

bool isNegativeNumber(const gen& g) {
  switch (g.type) {
    case giac::_INT_: return g.val < 0;
    case giac::_ZINT: return mpz_sgn(*g._ZINTptr) < 0;
    case giac::_DOUBLE_: return g._DOUBLE_val < 0;
    case giac::_REAL: return mpfr_sgn(g._REALptr->inf) < 0;
    case giac::_FRAC: return isNegativeNumber(g._FRACptr->num);
    default: return false;
  }
}

std::string mpfrText(mpfr_srcptr m) {
  if (mpfr_nan_p(m)) return "nan";
  if (mpfr_inf_p(m)) return mpfr_sgn(m) > 0 ? "oo" : "-oo";
  char buf[64];
  mpfr_snprintf(buf, sizeof buf, "%.15Rg", m);
  std::string s = buf;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// The engine's doubles carry about 47 good bits, and its numerical results
// fewer: written with at most 15 significant digits, the shortest text of
// that rounded value.
std::string doubleText(double d) {
  if (!std::isfinite(d)) return floatText(d);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return floatText(std::strtod(buf, nullptr));
}

Text number(const gen& g) {
  std::string s;
  switch (g.type) {
    case giac::_INT_:
      if (g.subtype == giac::_INT_BOOLEAN) return {g.val ? "True" : "False", kAtom};
      s = std::to_string(g.val);
      break;
    case giac::_ZINT: {
      char* p = mpz_get_str(nullptr, 10, *g._ZINTptr);
      s = p;
      void (*freefunc)(void*, size_t);
      mp_get_memory_functions(nullptr, nullptr, &freefunc);
      freefunc(p, std::char_traits<char>::length(p) + 1);
      break;
    }
    case giac::_DOUBLE_: s = doubleText(g._DOUBLE_val); break;
    case giac::_REAL: s = mpfrText(g._REALptr->inf); break;
    default: break;
  }
  return {s, s.rfind('-', 0) == 0 ? kUnary : kAtom};
}

gen negate(const gen& g) { return giac::operator_minus(gen(0), g, ctx()); }

bool isNegativeTerm(const gen& g) {
  if (isNegativeNumber(g)) return true;
  if (g.is_symb_of_sommet(giac::at_neg)) return true;
  if (g.is_symb_of_sommet(giac::at_prod)) {
    const gen& f = g._SYMBptr->feuille;
    if (f.type == giac::_VECT && !f._VECTptr->empty()) return isNegativeTerm(f._VECTptr->front());
  }
  if (g.type == giac::_CPLX) {
    const gen& re = *g._CPLXptr;
    const gen& im = *(g._CPLXptr + 1);
    return giac::is_exactly_zero(re) ? isNegativeNumber(im) : isNegativeNumber(re);
  }
  return false;
}

// The term with its leading sign removed.
gen withoutSign(const gen& g) {
  if (g.is_symb_of_sommet(giac::at_neg)) return g._SYMBptr->feuille;
  if (g.is_symb_of_sommet(giac::at_prod)) {
    giac::vecteur v = *g._SYMBptr->feuille._VECTptr;
    v.front() = withoutSign(v.front());
    if (giac::is_one(v.front())) v.erase(v.begin());
    if (v.size() == 1) return v.front();
    return giac::symbolic(giac::at_prod, gen(v, giac::_SEQ__VECT));
  }
  return negate(g);
}

// The arguments of an operator. The engine sometimes stores them as a plain
// vector instead of a sequence (after substitutions), so both count.
std::vector<gen> args(const gen& feuille) {
  if (feuille.type == giac::_VECT)
    return std::vector<gen>(feuille._VECTptr->begin(), feuille._VECTptr->end());
  return {feuille};
}

void flatten(const gen& g, const giac::unary_function_ptr& op, std::vector<gen>& out) {
  if (g.is_symb_of_sommet(op)) {
    for (const auto& a : args(g._SYMBptr->feuille)) flatten(a, op, out);
  } else {
    out.push_back(g);
  }
}

// Total degree of a monomial in the user's symbols (a number times powers of
// symbols), or -1 for anything else.
int monomialDegree(const gen& g) {
  if (isNumeric(g) || g.type == giac::_CPLX) return 0;
  if (g.type == giac::_IDNT) return detail::userName(g) ? 1 : 0;
  if (g.is_symb_of_sommet(giac::at_neg)) return monomialDegree(g._SYMBptr->feuille);
  if (g.is_symb_of_sommet(giac::at_pow)) {
    const gen& f = g._SYMBptr->feuille;
    if (f.type == giac::_VECT && f._VECTptr->size() == 2 && (*f._VECTptr)[1].type == giac::_INT_ &&
        (*f._VECTptr)[1].val >= 0 && (*f._VECTptr)[0].type == giac::_IDNT)
      return (*f._VECTptr)[1].val;
    return -1;
  }
  if (g.is_symb_of_sommet(giac::at_prod)) {
    int total = 0;
    for (const auto& f : args(g._SYMBptr->feuille)) {
      int d = monomialDegree(f);
      if (d < 0) return -1;
      total += d;
    }
    return total;
  }
  return -1;
}

// How many distinct user symbols the terms hold.
std::size_t symbolsOf(const std::vector<gen>& terms) {
  std::vector<gen> seen;
  for (const auto& t : terms)
    detail::anyPart(t, [&](const gen& g) {
      if (g.type == giac::_IDNT && detail::userName(g) && std::find(seen.begin(), seen.end(), g) == seen.end())
        seen.push_back(g);
      return false;
    });
  return seen.size();
}

Text sum(const std::vector<gen>& allTerms) {
  // A zero term (a float zero the engine kept) adds nothing. A product is
  // printed to see whether it is zero, and that text is the one written:
  // printing it again would double the work at every level of a nested sum.
  std::vector<gen> terms;
  std::vector<std::optional<Text>> texts;
  for (const auto& t : allTerms) {
    bool zero = isNumeric(t) && giac::is_exactly_zero(t);
    std::optional<Text> text;
    if (!zero && t.is_symb_of_sommet(giac::at_prod)) {
      text = print(t);
      zero = text->s == "0" || text->s == "0.0" || text->s == "-0.0";
    }
    if (!zero) {
      terms.push_back(t);
      texts.push_back(std::move(text));
    }
  }
  if (terms.empty()) return print(allTerms.front());
  // Polynomials by falling degree (x**2 - 5*x + 6); other sums with their
  // positive terms first, each group in the engine's order.
  std::vector<std::size_t> ordered;
  std::vector<std::pair<int, std::size_t>> degrees;
  for (std::size_t i = 0; i < terms.size(); ++i) degrees.emplace_back(monomialDegree(terms[i]), i);
  bool polynomial = std::all_of(degrees.begin(), degrees.end(), [](const auto& d) { return d.first >= 0; });
  bool mixedDegrees = std::any_of(degrees.begin(), degrees.end(), [&](const auto& d) { return d.first != degrees.front().first; });
  if (polynomial && mixedDegrees && symbolsOf(terms) == 1) {
    std::stable_sort(degrees.begin(), degrees.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& d : degrees) ordered.push_back(d.second);
  }
  // A polynomial in one symbol whose leading term is positive goes by falling
  // degree; other sums read better with a positive term first.
  if (ordered.empty() || isNegativeTerm(terms[ordered.front()])) {
    ordered.clear();
    // Within each sign, numbers after the other terms: x + 1.5 - log(y) - 2.
    for (bool negative : {false, true})
      for (bool constant : {false, true})
        for (std::size_t i = 0; i < terms.size(); ++i) {
          const gen& t = terms[i];
          if (isNegativeTerm(t) == negative && isNumeric(negative ? withoutSign(t) : t) == constant)
            ordered.push_back(i);
        }
  }
  auto textOf = [&](std::size_t i) { return texts[i] ? *texts[i] : print(terms[i]); };
  std::string s;
  for (std::size_t k = 0; k < ordered.size(); ++k) {
    const std::size_t i = ordered[k];
    const gen& t = terms[i];
    if (k == 0) {
      s = wrapped(textOf(i), kProduct);
    } else {
      bool negative = isNegativeTerm(t);
      std::string term = wrapped(negative ? print(withoutSign(t)) : textOf(i), kProduct);
      // A term that still prints with a leading sign takes it into the operator.
      if (term.rfind('-', 0) == 0) {
        negative = !negative;
        term.erase(0, 1);
      }
      s += (negative ? " - " : " + ") + term;
    }
  }
  return {s, ordered.size() > 1 ? kSum : kProduct};
}

std::string factorText(const gen& g) { return wrapped(print(g), kPower); }

// The parts of a product: a sign, a numeric coefficient as numerator and
// denominator, and the other factors above and below the line.
struct ProductParts {
  bool negative = false;
  gen coefNum = 1, coefDen = 1;
  std::vector<gen> num, den;

  void collect(const gen& f, bool inverse) {
    if (f.is_symb_of_sommet(giac::at_neg)) {
      negative = !negative;
      collect(f._SYMBptr->feuille, inverse);
    } else if (f.is_symb_of_sommet(giac::at_prod)) {
      for (const auto& a : args(f._SYMBptr->feuille)) collect(a, inverse);
    } else if (f.is_symb_of_sommet(giac::at_inv)) {
      collect(f._SYMBptr->feuille, !inverse);
    } else if (f.is_symb_of_sommet(giac::at_pow) && isNegativeNumber(f._SYMBptr->feuille[1])) {
      gen e = negate(f._SYMBptr->feuille[1]);
      gen b = f._SYMBptr->feuille[0];
      collect(giac::is_one(e) ? b : giac::symbolic(giac::at_pow, gen(giac::makevecteur(b, e), giac::_SEQ__VECT)),
              !inverse);
    } else if (f.type == giac::_FRAC) {
      collect(f._FRACptr->num, inverse);
      collect(f._FRACptr->den, !inverse);
    } else if (isNumeric(f)) {
      gen v = f;
      if (isNegativeNumber(v)) {
        negative = !negative;
        v = negate(v);
      }
      (inverse ? coefDen : coefNum) = (inverse ? coefDen : coefNum) * v;
    } else if (f.type == giac::_CPLX && giac::is_exactly_zero(*f._CPLXptr) && !inverse) {
      // A purely imaginary coefficient: its size joins the coefficient, I the factors.
      collect(*(f._CPLXptr + 1), inverse);
      num.insert(num.begin(), gen(giac::identificateur("I")));
    } else {
      (inverse ? den : num).push_back(f);
    }
  }
};

// Products: numeric coefficient first, factors with negative exponents and
// inverses into one denominator.
Text product(const gen& g) {
  ProductParts p;
  p.collect(g, false);
  // An exact coefficient in lowest terms.
  gen coefNum = p.coefNum, coefDen = p.coefDen;
  if (!giac::is_one(coefDen)) {
    gen q = giac::rdiv(coefNum, coefDen, ctx());
    if (q.type == giac::_FRAC) {
      coefNum = q._FRACptr->num;
      coefDen = q._FRACptr->den;
    } else if (q.type == giac::_INT_ || q.type == giac::_ZINT || q.type == giac::_REAL || q.type == giac::_DOUBLE_) {
      coefNum = q;
      coefDen = 1;
    }
  }
  // A sum of negative terms as a factor: its sign joins the product's sign,
  // -(x + log(x))/2 rather than (-x - log(x))/2.
  for (auto& f : p.num) {
    if (!f.is_symb_of_sommet(giac::at_plus)) continue;
    std::vector<gen> terms;
    flatten(f, *giac::at_plus, terms);
    if (!std::all_of(terms.begin(), terms.end(), isNegativeTerm)) continue;
    giac::vecteur positive;
    for (const auto& t : terms) positive.push_back(withoutSign(t));
    f = giac::symbolic(giac::at_plus, gen(positive, giac::_SEQ__VECT));
    p.negative = !p.negative;
  }
  // A negative product with a factor of mixed signs: the sign goes into it,
  // (a - log(y))/2 rather than -(log(y) - a)/2, as the engine does on reading.
  if (p.negative) {
    for (auto& f : p.num) {
      if (!f.is_symb_of_sommet(giac::at_plus)) continue;
      std::vector<gen> terms;
      flatten(f, *giac::at_plus, terms);
      if (std::none_of(terms.begin(), terms.end(), isNegativeTerm)) continue;
      giac::vecteur flipped;
      for (const auto& t : terms) flipped.push_back(isNegativeTerm(t) ? withoutSign(t) : negate(t));
      f = giac::symbolic(giac::at_plus, gen(flipped, giac::_SEQ__VECT));
      p.negative = false;
      break;
    }
  }
  // Zero times anything is zero, also a float zero.
  if (giac::is_exactly_zero(coefNum)) return print(coefNum);
  std::vector<std::string> numText;
  if (!giac::is_one(coefNum) || p.num.empty()) numText.push_back(wrapped(print(coefNum), kPower));
  for (const auto& f : p.num) numText.push_back(factorText(f));
  std::string s = p.negative ? "-" : "";
  for (std::size_t i = 0; i < numText.size(); ++i) s += (i ? "*" : "") + numText[i];
  std::vector<std::string> denText;
  if (!giac::is_one(coefDen)) denText.push_back(wrapped(print(coefDen), kPower));
  for (const auto& f : p.den) denText.push_back(factorText(f));
  if (denText.size() == 1) {
    s += "/" + denText.front();
  } else if (denText.size() > 1) {
    s += "/(";
    for (std::size_t i = 0; i < denText.size(); ++i) s += (i ? "*" : "") + denText[i];
    s += ")";
  }
  bool single = numText.size() == 1 && denText.empty();
  if (single) return {s, p.negative ? kUnary : kAtom};
  return {s, kProduct};
}

Text power(const gen& base, const gen& e) {
  if (e == gen(1) / gen(2)) return {"sqrt(" + print(base).s + ")", kAtom};
  if (isNegativeNumber(e)) {
    gen pos = negate(e);
    gen d = giac::is_one(pos) ? base : giac::symbolic(giac::at_pow, gen(giac::makevecteur(base, pos), giac::_SEQ__VECT));
    return {"1/" + factorText(d), kProduct};
  }
  Text b = print(base);
  Text x = print(e);
  std::string bs = b.level < kAtom || b.s.rfind('-', 0) == 0 ? "(" + b.s + ")" : b.s;
  return {bs + "**" + wrapped(x, kPower), kPower};
}

double floatMagnitude(const gen& g) {
  if (g.type == giac::_REAL) return std::fabs(mpfr_get_d(g._REALptr->inf, MPFR_RNDN));
  if (g.type == giac::_DOUBLE_) return std::fabs(g._DOUBLE_val);
  return -1;
}

// Real part first, then the imaginary part: -1 + 2*I. A float part below the
// working precision of the other one is rounding noise ((-8.0)**0.5 leaves a
// real part of 6e-21) and is not written.
Text complexNumber(const gen& g) {
  gen re = *g._CPLXptr, im = *(g._CPLXptr + 1);
  const double reSize = floatMagnitude(re), imSize = floatMagnitude(im);
  if (reSize >= 0 && imSize >= 0) {
    if (reSize <= 1e-17 * imSize) re = gen(0);
    if (imSize <= 1e-17 * reSize) return print(re);
  }
  // The unit as a plain name, so that printing it does not come back here.
  static const gen unit{giac::identificateur("I")};
  auto imagPart = [&](const gen& c) {
    const bool exactOne = c.type == giac::_INT_ && c.val == 1;  // a float 1.0 stays 1.0*I
    return exactOne ? unit : giac::symbolic(giac::at_prod, gen(giac::makevecteur(c, unit), giac::_SEQ__VECT));
  };
  if (giac::is_exactly_zero(re)) return print(imagPart(im));
  Text r = print(re);
  if (isNegativeNumber(im)) return {r.s + " - " + wrapped(print(imagPart(negate(im))), kProduct), kSum};
  return {r.s + " + " + wrapped(print(imagPart(im)), kProduct), kSum};
}

std::string list(const std::vector<gen>& items, const char* open, const char* close) {
  std::string s = open;
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + print(items[i]).s;
  if (items.size() == 1 && std::string(open) == "(") s += ",";
  return s + close;
}

std::string functionName(const giac::unary_function_ptr& f) {
  if (auto n = detail::notationName(f)) return *n;
  return f.ptr()->s;
}

const char* infixName(const giac::unary_function_ptr& f) {
  if (f == *giac::at_equal) return " = ";
  if (f == *giac::at_superieur_strict) return " > ";
  if (f == *giac::at_inferieur_strict) return " < ";
  if (f == *giac::at_superieur_egal) return " >= ";
  if (f == *giac::at_inferieur_egal) return " <= ";
  if (f == *giac::at_different) return " != ";
  if (f == *giac::at_same) return " == ";
  return nullptr;
}

Text symbolicNode(const gen& g) {
  const giac::unary_function_ptr& op = g._SYMBptr->sommet;
  const gen& f = g._SYMBptr->feuille;
  if (op == *giac::at_plus) {
    std::vector<gen> terms;
    flatten(g, *giac::at_plus, terms);
    return sum(terms);
  }
  if (op == *giac::at_prod || op == *giac::at_inv) return product(op == *giac::at_inv ? giac::symbolic(giac::at_prod, gen(giac::makevecteur(1, g), giac::_SEQ__VECT)) : g);
  if (op == *giac::at_pow && isNegativeNumber(f[1])) return product(g);
  if (op == *giac::at_neg) {
    if (f.is_symb_of_sommet(giac::at_prod) || f.is_symb_of_sommet(giac::at_inv) || isNumeric(f) ||
        (f.is_symb_of_sommet(giac::at_pow) && isNegativeNumber(f._SYMBptr->feuille[1]))) {
      Text p = product(giac::symbolic(giac::at_prod, gen(giac::makevecteur(-1, f), giac::_SEQ__VECT)));
      return p;
    }
    Text t = print(f);
    return {"-" + wrapped(t, kPower), kUnary};
  }
  if (op == *giac::at_pow) return power(f[0], f[1]);
  if (op == *giac::at_exp && giac::is_one(f)) return {"E", kAtom};
  if (const char* infix = infixName(op)) {
    std::vector<gen> a = args(f);
    if (a.size() == 2) return {print(a[0]).s + infix + print(a[1]).s, kSum};
  }
  std::vector<gen> a = args(f);
  if (op == *giac::at_Psi) {
    // The engine's Psi(x, n) is polygamma(n, x); Psi(x) the digamma function.
    if (a.size() == 1) a.insert(a.begin(), gen(0));
    else std::swap(a[0], a[1]);
  }
  // The parameters of hyper are tuples in the notation.
  const bool hyper = functionName(op) == "hyper";
  std::string s = functionName(op) + "(";
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool tuple = hyper && i < 2 && a[i].type == giac::_VECT;
    s += (i ? ", " : "") +
         (tuple ? list(std::vector<gen>(a[i]._VECTptr->begin(), a[i]._VECTptr->end()), "(", ")") : print(a[i]).s);
  }
  return {s + ")", kAtom};
}

Text print(const gen& g) {
  switch (g.type) {
    case giac::_INT_:
    case giac::_ZINT:
    case giac::_DOUBLE_:
    case giac::_REAL: return number(g);
    case giac::_FRAC: return product(g);
    case giac::_CPLX: return complexNumber(g);
    case giac::_IDNT: {
      if (auto n = detail::userName(g)) return {*n, kAtom};
      if (g == giac::cst_pi) return {"pi", kAtom};
      if (g == giac::unsigned_inf) return {"zoo", kAtom};
      if (g == giac::undef) return {"nan", kAtom};
      std::string n = g._IDNTptr->id_name;
      if (n == "infinity") return {"zoo", kAtom};
      if (n == "euler_gamma") return {"EulerGamma", kAtom};
      return {n, kAtom};
    }
    case giac::_VECT:
      if (g.subtype == giac::_SEQ__VECT) return {list(std::vector<gen>(g._VECTptr->begin(), g._VECTptr->end()), "(", ")"), kAtom};
      return {list(std::vector<gen>(g._VECTptr->begin(), g._VECTptr->end()), "[", "]"), kAtom};
    case giac::_SYMB:
      if (g == giac::plus_inf) return {"oo", kAtom};
      if (g == giac::minus_inf) return {"-oo", kUnary};
      return symbolicNode(g);
    case giac::_STRNG: return {"\"" + *g._STRNGptr + "\"", kAtom};
    default: throw EngineError("the engine returned a value that cannot be written");
  }
}

}  // namespace

std::string print(const Expr& e) { return print(e.gen()).s; }

}  // namespace morvanta::engine
