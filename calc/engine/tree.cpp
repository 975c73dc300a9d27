// SPDX-License-Identifier: GPL-3.0-or-later
// The expression toolkit (tree.hpp): parts of nodes, numbers, walks and
// rebuilding of the engine's trees.

#include "calc/engine/tree.hpp"

#include <algorithm>
#include <mpfr.h>

namespace morvanta::engine::detail {

using giac::gen;

// Reads the symbolic pointer without checking the type, so g must be a _SYMB node; callers test
// the type or the operator first.
gen argOf(const gen& g) { return g._SYMBptr->feuille; }

std::vector<gen> operands(const gen& g) {
  const gen& a = argOf(g);
  if (a.type == giac::_VECT) return std::vector<gen>(a._VECTptr->begin(), a._VECTptr->end());
  return {a};
}

// What giac::factor returns, taken apart.
std::vector<gen> factorsOf(const gen& g) {
  if (g.is_symb_of_sommet(giac::at_prod)) return operands(g);
  return {g};
}

bool isPower(const gen& g) {
  return g.is_symb_of_sommet(giac::at_pow) && argOf(g).type == giac::_VECT && argOf(g)._VECTptr->size() == 2;
}

// Like exponentOf, indexes the argument vector unchecked: call only after isPower(g) has returned
// true.
gen baseOf(const gen& g) { return (*argOf(g)._VECTptr)[0]; }

gen exponentOf(const gen& g) { return (*argOf(g)._VECTptr)[1]; }

// The engine keeps sqrt(B)**(-1) among them.
std::optional<HalfPower> halfPower(const gen& g) {
  if (g.is_symb_of_sommet(giac::at_sqrt)) return HalfPower{argOf(g), 1};
  if (!isPower(g) || exponentOf(g).type != giac::_FRAC) return std::nullopt;
  const giac::fraction& e = *exponentOf(g)._FRACptr;
  // val is meaningful only for an _INT_, so a big-integer numerator is refused. x**(-3/2) passes
  // and gives base x with twice -3.
  if (e.num.type != giac::_INT_ || e.den != gen(2)) return std::nullopt;
  return HalfPower{baseOf(g), e.num.val};
}

bool isFloatNumber(const gen& g) {
  return isFloat(g) || (g.type == giac::_CPLX && (isFloat(*g._CPLXptr) || isFloat(*(g._CPLXptr + 1))));
}

// An exact fraction such as 1/3 gives nothing, and so does a complex number with a fraction as
// either part.
std::optional<std::complex<double>> numberValue(const gen& g) {
  auto real = [](const gen& r) -> std::optional<double> {
    switch (r.type) {
      case giac::_INT_:
        return double(r.val);
      case giac::_DOUBLE_:
        return r._DOUBLE_val;
      case giac::_REAL:
        return mpfr_get_d(r._REALptr->inf, MPFR_RNDN);
      case giac::_ZINT:
        return mpz_get_d(*r._ZINTptr);
      default:
        return std::nullopt;
    }
  };
  if (g.type == giac::_CPLX) {
    auto re = real(*g._CPLXptr), im = real(*(g._CPLXptr + 1));
    if (re && im) return std::complex<double>(*re, *im);
    return std::nullopt;
  }
  if (auto re = real(g)) return std::complex<double>(*re, 0);
  return std::nullopt;
}

void collect(const gen& g, const gen& x, const std::function<bool(const gen&)>& want, std::vector<gen>& out) {
  if (g.type == giac::_SYMB) {
    // The search covers whatever out already held, so one vector can gather from several calls
    // without repeats.
    if (want(g) && dependsOn(g, x) && std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
    // The walk goes on below a node that was taken, so matches nested in it are collected too.
    collect(argOf(g), x, want, out);
  } else if (g.type == giac::_VECT) {
    for (const auto& a : *g._VECTptr) collect(a, x, want, out);
  }
}

gen rewrite(const gen& g, const NodeRewrite& f) {
  gen r = g;
  if (g.type == giac::_SYMB) {
    r = giac::symbolic(g._SYMBptr->sommet, rewrite(g._SYMBptr->feuille, f));
  } else if (g.type == giac::_VECT) {
    giac::vecteur v;
    for (const auto& a : *g._VECTptr) v.push_back(rewrite(a, f));
    // The subtype is kept so that an argument sequence stays a sequence and does not become a
    // list.
    r = gen(v, g.subtype);
  }
  // f gets only _SYMB nodes, so it may read _SYMBptr unchecked. Its replacement is not walked
  // again, but the parent sees it: in nestedPowersJoined, ((x**a)**2)**3 first becomes
  // (x**(2*a))**3, then x**(6*a).
  if (r.type == giac::_SYMB)
    if (auto n = f(r)) return *n;
  return r;
}

gen rewriteOutermost(const gen& g, const NodeRewrite& f) {
  // Unlike in rewrite, g can be of any type here, argument sequences included, so f must test the
  // type before reading a pointer.
  if (auto n = f(g)) return *n;
  if (g.type == giac::_SYMB) return giac::symbolic(g._SYMBptr->sommet, rewriteOutermost(g._SYMBptr->feuille, f));
  if (g.type == giac::_VECT) {
    giac::vecteur v;
    for (const auto& a : *g._VECTptr) v.push_back(rewriteOutermost(a, f));
    return gen(v, g.subtype);
  }
  return g;
}

}  // namespace morvanta::engine::detail
