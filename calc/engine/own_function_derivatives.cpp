// SPDX-License-Identifier: GPL-3.0-or-later
// The partial derivatives of the functions of our own, and of the engine's
// inverse and reciprocal hyperbolic and trigonometric functions whose
// engine derivative holds for real arguments only (asec's carries Abs(x)), as
// unevaluated trees in the notation's functions. Each holds on the principal
// branches for complex arguments, wherever the function is analytic.

#include "calc/engine/own_functions.hpp"

#include <string>

namespace morvanta::engine::detail {
namespace {

using giac::gen;

// The tree is only built: symbolic wraps the argument under the operator and works nothing out. An
// operator takes a single gen, so the helpers below pack several operands into one with seq.
gen node(const giac::unary_function_ptr* const* op, const gen& a) { return giac::symbolic(*op, a); }
gen productOf(std::initializer_list<gen> f) { return node(&giac::at_prod, seq(f)); }
gen sumOf(std::initializer_list<gen> t) { return node(&giac::at_plus, seq(t)); }
gen minus(const gen& a) { return node(&giac::at_neg, a); }
gen reciprocal(const gen& a) { return node(&giac::at_inv, a); }
gen powerOf(const gen& a, const gen& b) { return node(&giac::at_pow, seq({a, b})); }
gen square(const gen& a) { return powerOf(a, 2); }
gen sqrtOf(const gen& a) { return node(&giac::at_sqrt, a); }
// The factor is the exact fraction 1/2 from rdiv, so no rounded number enters the tree.
gen halfOf(const gen& a) { return productOf({giac::rdiv(gen(1), gen(2), ctx()), a}); }
gen own(const char* name, std::initializer_list<gen> a) { return ownCall(name, std::vector<gen>(a)); }
gen digammaOf(const gen& a) { return own("digamma", {a}); }
const gen& pi() { return giac::cst_pi; }

// 2/sqrt(pi)*exp(s*t**2).
gen gaussian(const gen& t, int s) {
  // With s = 1 the exponent is t**2, as erfi needs, and with s = -1 it is -t**2, as erf2 needs.
  return productOf({gen(2), node(&giac::at_exp, s > 0 ? square(t) : minus(square(t))), reciprocal(sqrtOf(pi()))});
}
// sqrt(1 - m*sin(phi)**2)
gen ellipticRoot(const gen& phi, const gen& m) {
  // m goes in as it stands, not squared, so callers pass the parameter and not the modulus.
  return sqrtOf(sumOf({gen(1), minus(productOf({m, square(node(&giac::at_sin, phi))}))}));
}

// The derivative of a function of one argument t of the engine's.
std::optional<gen> enginePartial(const giac::unary_function_ptr& op, const gen& t) {
  const gen one(1);
  // One formula serves both, since atanh and acoth differ by a constant on each region where they
  // are analytic.
  if (op == *giac::at_atanh || op == *giac::at_acoth) return reciprocal(sumOf({one, minus(square(t))}));
  if (op == *giac::at_asinh) return reciprocal(sqrtOf(sumOf({square(t), one})));
  if (op == *giac::at_asec || op == *giac::at_acsc) {
    // Keeping t**2 outside the root gives the right sign on both sides of zero without Abs: at t =
    // -2 it is 1/(4*sqrt(3/4)), about 0.289, the same as at t = 2.
    gen d = reciprocal(productOf({square(t), sqrtOf(sumOf({one, minus(reciprocal(square(t)))}))}));
    return op == *giac::at_asec ? d : minus(d);
  }
  if (op == *giac::at_coth) return minus(square(node(&giac::at_csch, t)));
  if (op == *giac::at_sech) return minus(productOf({node(&giac::at_sech, t), node(&giac::at_tanh, t)}));
  if (op == *giac::at_csch) return minus(productOf({node(&giac::at_csch, t), node(&giac::at_coth, t)}));
  return std::nullopt;
}

// The partial derivative in argument i, counted from 0. The caller has checked that a has the
// function's full arity and that i is inside it; a[0] is read before any name is tested. A name
// that takes several arities is told apart by n.
std::optional<gen> ownPartial(const std::string& f, const std::vector<gen>& a, std::size_t i) {
  const gen one(1);
  const gen& t = a[0];
  const std::size_t n = a.size();
  // The call itself, rebuilt for the derivatives that are multiples of the function, so that they
  // stay on whatever branch the function takes.
  const gen self = ownCall(f, a);
  if (f == "asech")
    return minus(reciprocal(productOf({square(t), sqrtOf(sumOf({reciprocal(t), minus(one)})), sqrtOf(sumOf({reciprocal(t), one}))})));
  // In asech above, the two roots must not be merged into sqrt(1/t**2 - 1): at t = -1/2 their
  // product is sqrt(-3)*sqrt(-1) = -sqrt(3), while the merged root is +sqrt(3). Here the single
  // root is enough.
  if (f == "acsch") return minus(reciprocal(productOf({square(t), sqrtOf(sumOf({one, reciprocal(square(t))}))})));
  if (f == "atan2") {  // atan2(y, x)
    gen r = reciprocal(sumOf({square(a[0]), square(a[1])}));
    return i == 0 ? productOf({a[1], r}) : minus(productOf({a[0], r}));
  }
  if (f == "sinc") return sumOf({productOf({node(&giac::at_cos, t), reciprocal(t)}), minus(productOf({node(&giac::at_sin, t), reciprocal(square(t))}))});
  if (f == "Heaviside") return own("DiracDelta", {t});
  // beta is symmetric in its arguments, so a[i] covers both partials.
  if (f == "beta") return productOf({self, sumOf({digammaOf(a[i]), minus(digammaOf(sumOf({a[0], a[1]})))})});
  if (f == "digamma") return own("trigamma", {t});
  // The second operand of Psi is the order of the derivative of digamma; trigamma is order 1, so
  // its derivative is order 2.
  if (f == "trigamma") return node(&giac::at_Psi, seq({t, gen(2)}));
  if (f == "loggamma") return digammaOf(t);
  // The two add up to gamma(a[0]), which does not depend on a[1], so their partials differ only in
  // sign. The partial in a[0] falls through to nullopt.
  if ((f == "lowergamma" || f == "uppergamma") && i == 1) {
    gen d = productOf({powerOf(a[1], sumOf({a[0], gen(-1)})), node(&giac::at_exp, minus(a[1]))});
    return f == "lowergamma" ? d : minus(d);
  }
  // The partials are those of gamma(a0 + a1)/gamma(a0): a1 moves the numerator alone, a0 both
  // parts.
  if (f == "rf") {
    gen top = digammaOf(sumOf({a[0], a[1]}));
    return productOf({self, i == 0 ? sumOf({top, minus(digammaOf(a[0]))}) : top});
  }
  // The partials are those of gamma(a0 + 1)/gamma(a0 - a1 + 1). Raising a1 lowers the
  // denominator's argument, so the two minus signs cancel and `low` comes out positive.
  if (f == "ff") {
    gen low = digammaOf(sumOf({a[0], minus(a[1]), one}));
    return productOf({self, i == 0 ? sumOf({digammaOf(sumOf({a[0], one})), minus(low)}) : low});
  }
  if (f == "erfi") return gaussian(t, 1);
  // The rule for an inverse function: one over the derivative of erf, taken at the value `self`
  // and not at t.
  if (f == "erfinv" || f == "erfcinv") {
    gen d = halfOf(productOf({sqrtOf(pi()), node(&giac::at_exp, square(self))}));
    return f == "erfinv" ? d : minus(d);
  }
  if (f == "erf2") return i == 0 ? minus(gaussian(a[0], -1)) : gaussian(a[1], -1);
  if (f == "fresnels" || f == "fresnelc")
    return node(f == "fresnels" ? &giac::at_sin : &giac::at_cos, halfOf(productOf({pi(), square(t)})));
  if (f == "li" || f == "Li") return reciprocal(node(&giac::at_ln, t));
  if (f == "Shi" || f == "Chi") return productOf({node(f == "Shi" ? &giac::at_sinh : &giac::at_cosh, t), reciprocal(t)});
  if (f == "expint" && i == 1) return minus(own("expint", {sumOf({a[0], gen(-1)}), a[1]}));
  if (f == "E1") return minus(productOf({node(&giac::at_exp, minus(t)), reciprocal(t)}));
  if (f == "polylog" && i == 1) return productOf({own("polylog", {sumOf({a[0], gen(-1)}), a[1]}), reciprocal(a[1])});
  // Term by term, z*d/dz multiplies z**k/(k + a)**s by k = (k + a) - a; the first part lowers s by
  // one and the second gives back the function times a.
  if (f == "lerchphi" && i == 0)
    return productOf({sumOf({own("lerchphi", {a[0], sumOf({a[1], gen(-1)}), a[2]}), minus(productOf({a[2], self}))}), reciprocal(a[0])});
  if (f == "lerchphi" && i == 2) return minus(productOf({a[1], own("lerchphi", {a[0], sumOf({a[1], one}), a[2]})}));
  // The three-term recurrences in the order, with signs that differ for besseli and besselk. The
  // partial in the order itself is left to nullopt.
  if ((f == "besselj" || f == "bessely" || f == "hankel1" || f == "hankel2" || f == "besseli" || f == "besselk") &&
      i == 1) {
    gen lo = ownCall(f, {sumOf({a[0], gen(-1)}), a[1]});
    gen hi = ownCall(f, {sumOf({a[0], one}), a[1]});
    if (f == "besseli") return halfOf(sumOf({lo, hi}));
    if (f == "besselk") return minus(halfOf(sumOf({lo, hi})));
    return halfOf(sumOf({lo, minus(hi)}));
  }
  if (f == "airyai") return own("airyaiprime", {t});
  if (f == "airybi") return own("airybiprime", {t});
  if (f == "airyaiprime") return productOf({t, own("airyai", {t})});
  if (f == "airybiprime") return productOf({t, own("airybi", {t})});
  if (f == "elliptic_k") {
    gen m1 = sumOf({one, minus(t)});
    return productOf({sumOf({own("elliptic_e", {t}), minus(productOf({m1, self}))}), reciprocal(productOf({gen(2), t, m1}))});
  }
  if (f == "elliptic_e" && n == 1) return productOf({sumOf({self, minus(own("elliptic_k", {t}))}), reciprocal(productOf({gen(2), t}))});
  if (f == "elliptic_e" && n == 2) {
    if (i == 0) return ellipticRoot(a[0], a[1]);
    return productOf({sumOf({self, minus(own("elliptic_f", {a[0], a[1]}))}), reciprocal(productOf({gen(2), a[1]}))});
  }
  if (f == "elliptic_f" && i == 0) return reciprocal(ellipticRoot(a[0], a[1]));
  if (f == "elliptic_pi" && n == 3 && i == 1)
    return reciprocal(productOf({sumOf({one, minus(productOf({a[0], square(node(&giac::at_sin, a[1]))}))}), ellipticRoot(a[1], a[2])}));
  if ((f == "legendre" && i == 1) || (f == "assoc_legendre" && i == 2)) {
    // ((n + 1)*x*P_n^m - (n - m + 1)*P_(n+1)^m)/(1 - x**2)
    const gen& x = a.back();
    // For legendre with n = 1 the formula gives (2*x*x - (3*x**2 - 1))/(1 - x**2) = 1, the slope
    // of P_1 = x.
    const gen& deg = a[0];
    std::vector<gen> next = a;
    next[0] = sumOf({deg, one});
    gen below = f == "legendre" ? sumOf({deg, one}) : sumOf({deg, minus(a[1]), one});
    return productOf({sumOf({productOf({sumOf({deg, one}), x, self}), minus(productOf({below, ownCall(f, next)}))}),
                reciprocal(sumOf({one, minus(square(x))}))});
  }
  if (f == "chebyshevt" && i == 1) return productOf({a[0], own("chebyshevu", {sumOf({a[0], gen(-1)}), a[1]})});
  if (f == "chebyshevu" && i == 1)
    return productOf({sumOf({productOf({sumOf({a[0], one}), own("chebyshevt", {sumOf({a[0], one}), a[1]})}), minus(productOf({a[1], self}))}),
                reciprocal(sumOf({square(a[1]), gen(-1)}))});
  if (f == "hermite" && i == 1) return productOf({gen(2), a[0], own("hermite", {sumOf({a[0], gen(-1)}), a[1]})});
  if (f == "laguerre" && i == 1)
    return productOf({a[0], sumOf({self, minus(own("laguerre", {sumOf({a[0], gen(-1)}), a[1]}))}), reciprocal(a[1])});
  if (f == "jacobi" && i == 3)
    return productOf({halfOf(sumOf({a[0], a[1], a[2], one})),
                own("jacobi", {sumOf({a[0], gen(-1)}), sumOf({a[1], one}), sumOf({a[2], one}), a[3]})});
  if (f == "gegenbauer" && i == 2)
    return productOf({gen(2), a[1], own("gegenbauer", {sumOf({a[0], gen(-1)}), sumOf({a[1], one}), a[2]})});
  if (f == "harmonic" && n == 1) return own("trigamma", {sumOf({t, one})});
  if (f == "harmonic" && n == 2 && i == 0)  // m*zeta(m + 1, n + 1) = m*(zeta(m + 1) - harmonic(n, m + 1))
    return productOf({a[1], sumOf({node(&giac::at_Zeta, sumOf({a[1], one})), minus(own("harmonic", {a[0], sumOf({a[1], one})}))})});
  // These hold between the jumps, where the floor is constant: Mod(7, 3) = 7 - 3*2 has partial -2
  // in its second argument.
  if (f == "Mod") return i == 0 ? one : minus(node(&giac::at_floor, productOf({a[0], reciprocal(a[1])})));
  if (f == "frac") return one;
  if (f == "root" || f == "real_root") {
    // Dividing the root by its radicand keeps its branch: real_root(-8, 3) = -2 gives -2/(3*(-8))
    // = 1/12, where a principal power would be complex.
    if (i == 0) return productOf({self, reciprocal(productOf({a[1], a[0]}))});
    if (f == "root") return minus(productOf({self, node(&giac::at_ln, a[0]), reciprocal(square(a[1]))}));
    return std::nullopt;
  }
  if (f == "cbrt") return productOf({self, reciprocal(productOf({gen(3), t}))});
  if (f == "hyper" && i == 2 && a[0].type == giac::_VECT && a[1].type == giac::_VECT) {
    // prod(a)/prod(b)*hyper((a1 + 1, ...), (b1 + 1, ...), z)
    giac::vecteur up, down;
    // For parameters (1, 2) over (3) the factors are 1, 2 and 1/3, followed by hyper((2, 3), (4),
    // z). An empty list adds no factor.
    std::vector<gen> factors;
    for (const auto& x : *a[0]._VECTptr) {
      up.push_back(sumOf({x, one}));
      factors.push_back(x);
    }
    for (const auto& x : *a[1]._VECTptr) {
      down.push_back(sumOf({x, one}));
      factors.push_back(reciprocal(x));
    }
    factors.push_back(ownCall("hyper", {gen(up, giac::_LIST__VECT), gen(down, giac::_LIST__VECT), a[2]}));
    // The number of factors is known only at run time, so the product is built from a vector and
    // not by productOf.
    return node(&giac::at_prod, sequenceOf(factors));
  }
  return std::nullopt;
}

}  // namespace

// Functions of our own are looked up first and never fall through to the engine's rules. nullopt
// means that no formula is held here for this operator and argument.
std::optional<gen> partialDerivative(const giac::unary_function_ptr& op, const std::vector<gen>& args, std::size_t i) {
  if (const OwnFunction* f = ownFunctionOf(op)) {
    // This check is what lets ownPartial index its arguments without testing their number.
    if (args.size() != f->arity || i >= args.size()) return std::nullopt;
    return ownPartial(f->name, args, i);
  }
  if (args.size() == 1 && i == 0) return enginePartial(op, args[0]);
  return std::nullopt;
}

}  // namespace morvanta::engine::detail
