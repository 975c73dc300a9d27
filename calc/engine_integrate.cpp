// SPDX-License-Identifier: GPL-3.0-or-later
// Indefinite and definite integrals.

#include "calc/engine_giac.hpp"
#include "calc/failure.hpp"

namespace morvanta::engine {
namespace {

using detail::ctx;
using detail::G;
using detail::guarded;
using detail::wrap;
using giac::gen;

gen seq(std::initializer_list<gen> v) {
  giac::vecteur w;
  for (const auto& x : v) w.push_back(x);
  return gen(w, giac::_SEQ__VECT);
}

}  // namespace

Expr integral(const Expr& f, const Expr& x) {
  if (!isSymbol(x)) throw EngineError("the variable of integration must be a symbol, not " + print(x));
  Expr r = wrap(guarded([&] { return giac::_integrate(seq({G(f), G(x)}), ctx()); }));
  return simplify(r);
}

Expr integral(const Expr& f, const Expr& x, const Expr& lower, const Expr& upper) {
  if (!isSymbol(x)) throw EngineError("the variable of integration must be a symbol, not " + print(x));
  Expr r = wrap(guarded([&] { return giac::_integrate(seq({G(f), G(x), G(lower), G(upper)}), ctx()); }));
  return simplify(r);
}

}  // namespace morvanta::engine
