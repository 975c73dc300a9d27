// SPDX-License-Identifier: GPL-3.0-or-later
// Numerical roots: the system is compiled once into complex-double closures,
// then polynomials in one unknown get all their roots at once (Durand-Kerner,
// polished by Newton), and other systems Newton's method from many starts.

#include "calc/engine/solve/numeric_roots.hpp"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <optional>
#include <random>

namespace morvanta::engine::detail {
namespace {

using giac::gen;
using cd = std::complex<double>;
using Point = std::vector<cd>;
using Fn = std::function<cd(const Point&)>;

// Evaluates g to a float and reads the result as a double, and an expression that still holds a
// free symbol afterwards gives nothing. A complex value needs both parts to convert, and a
// multiprecision real is rounded to the nearest double.
std::optional<cd> constantValue(const gen& g) {
  gen v = giac::evalf(g, 1, ctx());
  auto real = [](const gen& r) -> std::optional<double> {
    if (r.type == giac::_DOUBLE_) return r._DOUBLE_val;
    if (r.type == giac::_REAL) return mpfr_get_d(r._REALptr->inf, MPFR_RNDN);
    if (r.type == giac::_INT_) return double(r.val);
    return std::nullopt;
  };
  if (v.type == giac::_CPLX) {
    auto re = real(*v._CPLXptr), im = real(*(v._CPLXptr + 1));
    if (re && im) return cd(*re, *im);
    return std::nullopt;
  }
  if (auto r = real(v)) return cd(*r, 0);
  return std::nullopt;
}

// Compiles g into a closure over the unknowns' values, or nothing if g uses
// an operation without a complex-double counterpart here.
std::optional<Fn> compile(const gen& g, const std::vector<gen>& xs) {
  // The closure captures the position i, not the symbol, so a Point must list its values in the
  // order of xs. Unknowns are matched first, before a leaf is taken for a constant.
  for (std::size_t i = 0; i < xs.size(); ++i)
    if (g == xs[i]) return Fn([i](const Point& p) { return p[i]; });
  if (g.type != giac::_SYMB) {
    auto c = constantValue(g);
    if (!c) return std::nullopt;
    cd v = *c;
    return Fn([v](const Point&) { return v; });
  }
  const giac::unary_function_ptr& op = g._SYMBptr->sommet;
  const gen& f = g._SYMBptr->feuille;
  std::vector<gen> args;
  // A node with several operands holds them as a vector, one with a single operand holds it
  // directly; both become a list here.
  if (f.type == giac::_VECT)
    args.assign(f._VECTptr->begin(), f._VECTptr->end());
  else
    args.push_back(f);
  std::vector<Fn> a;
  for (const auto& x : args) {
    auto c = compile(x, xs);
    if (!c) return std::nullopt;
    a.push_back(*c);
  }
  if (op == *giac::at_plus)
    return Fn([a](const Point& p) {
      cd s = 0;
      for (const auto& t : a) s += t(p);
      return s;
    });
  if (op == *giac::at_prod)
    return Fn([a](const Point& p) {
      cd s = 1;
      for (const auto& t : a) s *= t(p);
      return s;
    });
  if (a.size() == 2 && op == *giac::at_pow) {
    auto b = a[0], e = a[1];
    // Integer exponents as repeated products: exact for negative bases.
    if (auto k = constantValue(args[1]); k && k->imag() == 0 && std::fabs(k->real()) <= 64 &&
                                         k->real() == std::floor(k->real())) {
      // With n = -2 and x = 3 the loop builds r = 9 and the result is 1/9. With n = 0 the result
      // is 1, also for x = 0.
      int n = int(k->real());
      return Fn([b, n](const Point& p) {
        cd x = b(p), r = 1;
        for (int i = 0; i < std::abs(n); ++i) r *= x;
        return n < 0 ? cd(1) / r : r;
      });
    }
    // Other exponents take the principal branch: x^(1/3) at -8 gives about 1 + 1.732i, not -2.
    return Fn([b, e](const Point& p) { return std::pow(b(p), e(p)); });
  }
  if (a.size() != 1) return std::nullopt;
  Fn u = a[0];
  using F1 = cd (*)(const cd&);
  // The table holds the addresses of the engine's operator pointers, hence the double dereference
  // in the lookup below. Lambdas without captures convert to the plain function pointer F1.
  static const std::vector<std::pair<const giac::unary_function_ptr* const*, F1>> unary = {
      {&giac::at_exp, [](const cd& z) { return std::exp(z); }},
      {&giac::at_ln, [](const cd& z) { return std::log(z); }},
      {&giac::at_sqrt, [](const cd& z) { return std::sqrt(z); }},
      {&giac::at_sin, [](const cd& z) { return std::sin(z); }},
      {&giac::at_cos, [](const cd& z) { return std::cos(z); }},
      {&giac::at_tan, [](const cd& z) { return std::tan(z); }},
      {&giac::at_asin, [](const cd& z) { return std::asin(z); }},
      {&giac::at_acos, [](const cd& z) { return std::acos(z); }},
      {&giac::at_atan, [](const cd& z) { return std::atan(z); }},
      {&giac::at_sinh, [](const cd& z) { return std::sinh(z); }},
      {&giac::at_cosh, [](const cd& z) { return std::cosh(z); }},
      {&giac::at_tanh, [](const cd& z) { return std::tanh(z); }},
      {&giac::at_asinh, [](const cd& z) { return std::asinh(z); }},
      {&giac::at_acosh, [](const cd& z) { return std::acosh(z); }},
      {&giac::at_atanh, [](const cd& z) { return std::atanh(z); }},
      {&giac::at_neg, [](const cd& z) { return -z; }},
      {&giac::at_inv, [](const cd& z) { return cd(1) / z; }},
  };
  for (const auto& [fop, fn] : unary)
    if (op == **fop) return Fn([u, f = fn](const Point& p) { return f(u(p)); });
  return std::nullopt;
}

// std::norm is the squared magnitude, so the root of the sum is the Euclidean length: (3, 4i)
// gives sqrt(9 + 16) = 5.
double norm(const Point& v) {
  double s = 0;
  for (const auto& z : v) s += std::norm(z);
  return std::sqrt(s);
}

bool finite(const Point& v) {
  for (const auto& z : v)
    if (!std::isfinite(z.real()) || !std::isfinite(z.imag())) return false;
  return true;
}

// Solves the n x n complex system J d = r by Gaussian elimination with pivoting.
std::optional<Point> linearSolve(std::vector<Point> J, Point r) {
  // J and r are taken by value because the elimination overwrites them.
  std::size_t n = r.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t piv = c;
    for (std::size_t i = c + 1; i < n; ++i)
      if (std::abs(J[i][c]) > std::abs(J[piv][c])) piv = i;
    // A column without a usable pivot means a singular matrix, and newton then gives up this
    // start. A NaN pivot passes this test, but it makes d non-finite, which newton checks for.
    if (std::abs(J[piv][c]) < 1e-300) return std::nullopt;
    std::swap(J[c], J[piv]);
    std::swap(r[c], r[piv]);
    for (std::size_t i = c + 1; i < n; ++i) {
      cd m = J[i][c] / J[c][c];
      for (std::size_t k = c; k < n; ++k) J[i][k] -= m * J[c][k];
      r[i] -= m * r[c];
    }
  }
  Point d(n);
  // The test comes before the decrement, so i runs from n - 1 down to 0 without wrapping the
  // unsigned index. Each d[i] needs the later entries already solved.
  for (std::size_t i = n; i-- > 0;) {
    cd s = r[i];
    for (std::size_t k = i + 1; k < n; ++k) s -= J[i][k] * d[k];
    d[i] = s / J[i][i];
  }
  return d;
}

// jacobian[i][j] is the derivative of f[i] by the j-th unknown. Both must come from the same
// expression, or Newton's steps point the wrong way.
struct System {
  std::vector<Fn> f;
  std::vector<std::vector<Fn>> jacobian;
  Point value(const Point& p) const {
    Point v;
    for (const auto& fi : f) v.push_back(fi(p));
    return v;
  }
};

// Damped Newton iteration; the root if it converges.
std::optional<Point> newton(const System& s, Point x) {
  Point fx = s.value(x);
  for (int iter = 0; iter < 100; ++iter) {
    throwIfInterrupted();
    if (!finite(fx)) return std::nullopt;
    std::vector<Point> J;
    for (const auto& row : s.jacobian) {
      Point r;
      for (const auto& d : row) r.push_back(d(x));
      J.push_back(r);
    }
    Point minus;
    for (const auto& z : fx) minus.push_back(-z);
    auto d = linearSolve(J, minus);
    if (!d || !finite(*d)) return std::nullopt;
    double step = 1;
    Point next;
    Point fn;
    // Halves the step until the residual falls by a small fraction: from a residual of 2, the full
    // step must get below 1.9998. If no trial passes, the last one is taken anyway, and the later
    // finite and residual tests decide.
    for (int halve = 0; halve < 30; ++halve, step /= 2) {
      next = x;
      for (std::size_t i = 0; i < x.size(); ++i) next[i] += step * (*d)[i];
      fn = s.value(next);
      if (finite(fn) && norm(fn) < norm(fx) * (1 - 1e-4 * step)) break;
      // A residual that is already 0 cannot shrink further, so the test above would reject an
      // exact root.
      if (finite(fn) && norm(fn) <= 1e-300) break;
    }
    double dx = step * norm(*d);
    x = next;
    fx = fn;
    if (!finite(fx)) return std::nullopt;
    if (dx <= 1e-15 * (1 + norm(x))) break;
  }
  // A tiny step or the end of the 100 rounds does not prove a root, so the residual itself must be
  // small as well.
  if (!finite(fx) || norm(fx) > 1e-9 * (1 + norm(x))) return std::nullopt;
  return x;
}

gen toGen(double d) {
  mpfr_t m;
  // A double has 53 significant bits, so 67 bits hold it exactly and the rounding mode has no
  // effect.
  mpfr_init2(m, 67);
  mpfr_set_d(m, d, MPFR_RNDN);
  gen g{giac::real_object(m)};
  mpfr_clear(m);
  return g;
}

gen toGen(const cd& z) {
  double scale = std::abs(z);
  // Drops a part that is mere rounding noise beside the other: 2 + 1e-15i has the threshold 2e-14
  // and becomes the real number 2. For z = 0 both parts are 0 and the result is real.
  double re = std::fabs(z.real()) <= 1e-14 * scale ? 0 : z.real();
  double im = std::fabs(z.imag()) <= 1e-14 * scale ? 0 : z.imag();
  if (im == 0) return toGen(re);
  gen i = giac::operator_times(toGen(im), giac::cst_i, ctx());
  if (re == 0) return i;
  return giac::operator_plus(toGen(re), i, ctx());
}

// All roots of a polynomial by Durand-Kerner, coefficients highest first.
std::vector<cd> polynomialRoots(const std::vector<cd>& c) {
  // Needs a non-empty c with c[0] non-zero, which the caller checks.
  std::size_t n = c.size() - 1;
  std::vector<cd> z(n);
  cd seed(0.4, 0.9);
  // Powers of a non-real number give distinct starts off the real axis. With real coefficients,
  // starts that were all real would stay real and never reach a complex pair.
  for (std::size_t i = 0; i < n; ++i) z[i] = std::pow(seed, double(i));
  // Horner's scheme, divided by c[0] because the update formula assumes a leading coefficient of
  // 1. For {2, -6, 4} at x = 3, s runs 2, 0, 4 and the result is 2 = (3 - 1)(3 - 2).
  auto p = [&](cd x) {
    cd s = 0;
    for (const auto& k : c) s = s * x + k;
    return s / c[0];
  };
  // Scale the starts to the roots' size (Cauchy's bound).
  double bound = 0;
  for (std::size_t i = 1; i <= n; ++i) bound = std::max(bound, std::abs(c[i] / c[0]));
  for (auto& r : z) r *= 1 + bound;
  for (int iter = 0; iter < 2000; ++iter) {
    // A round costs n² products: hundreds of milliseconds for a degree in
    // the hundreds, so Ctrl+C is looked at before each.
    throwIfInterrupted();
    double change = 0;
    for (std::size_t i = 0; i < n; ++i) {
      cd d = 1;
      for (std::size_t j = 0; j < n; ++j)
        if (j != i) d *= z[i] - z[j];
      // Two iterates that coincide would otherwise cause a division by zero.
      if (std::abs(d) == 0) d = 1e-30;
      cd step = p(z[i]) / d;
      // Updated in place, so the remaining iterates of this round already use the new value.
      z[i] -= step;
      change = std::max(change, std::abs(step) / (1 + std::abs(z[i])));
    }
    if (change < 1e-16) break;
  }
  return z;
}

bool sameRoot(const Point& a, const Point& b) {
  Point d;
  for (std::size_t i = 0; i < a.size(); ++i) d.push_back(a[i] - b[i]);
  // Approximations of a double root scatter by roughly the square root of the rounding error,
  // about 1e-8, so the tolerance is wide enough to merge them.
  return norm(d) <= 1e-7 * (1 + norm(a));
}

// The terms of a sum, nested sums and negations flattened.
void terms(const gen& g, std::vector<gen>& out, bool negated = false) {
  if (g.is_symb_of_sommet(giac::at_plus)) {
    const gen& f = g._SYMBptr->feuille;
    if (f.type == giac::_VECT) {
      for (const auto& t : *f._VECTptr) terms(t, out, negated);
      return;
    }
  }
  // The sign flips at each negation on the way down: a - (b - c) gives a, -b and c.
  if (g.is_symb_of_sommet(giac::at_neg)) return terms(g._SYMBptr->feuille, out, !negated);
  out.push_back(negated ? giac::symbolic(giac::at_neg, g) : g);
}

}  // namespace

std::optional<cd> complexValue(const gen& g) {
  try {
    // The engine's own evaluation of a LambertW branch leaks memory
    // (numericValue says how): such values go through numericValue as well.
    auto v = constantValue(containsFloat(g) && !hasOp(g, *giac::at_LambertW) ? g : numericValue(g));
    if (v && std::isfinite(v->real()) && std::isfinite(v->imag())) return v;
  } catch (const std::exception&) {
    rethrowIfInterrupted();
  }
  return std::nullopt;
}

std::optional<double> relativeResidual(const gen& f, const std::vector<gen>& xs, const std::vector<cd>& point) {
  std::vector<gen> ts;
  terms(f, ts);
  // The terms' size also a little way off the point: at a root where every
  // term vanishes (sin(2*x) - cos(x) at pi/2), or where f is a single term,
  // their size at the point itself says nothing about the scale.
  Point near = point;
  // The offset has length 1e-3 (1 + |z|), as 0.6, 0.8 and 1 form a right triangle, and it leaves
  // the real axis.
  for (auto& z : near) z += cd(0.6e-3, 0.8e-3) * (1 + std::abs(z));
  cd sum = 0;
  double size = 0;
  for (const auto& t : ts) {
    auto c = compile(t, xs);
    if (!c) return std::nullopt;
    cd v = (*c)(point), w = (*c)(near);
    if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return std::nullopt;
    sum += v;
    size += std::abs(v);
    // An overflow or pole at the nearby point just leaves that term's second size out, while one
    // at the point itself gives no result.
    if (std::isfinite(w.real()) && std::isfinite(w.imag())) size += std::abs(w);
  }
  // Also covers the case where all terms vanish; a non-zero sum implies a non-zero size. For x^2 -
  // 4 at 2.1 the sum is 0.41 and the size about 16.8, giving about 0.024.
  if (sum == cd(0)) return 0.0;
  return std::abs(sum) / size;
}

std::vector<std::vector<gen>> numericRoots(const std::vector<gen>& fs, const std::vector<gen>& xs) {
  std::vector<std::vector<gen>> out;
  // The elimination in linearSolve needs a square Jacobian, so there must be as many equations as
  // unknowns.
  if (fs.size() != xs.size() || fs.empty()) return out;
  System s;
  for (const auto& f : fs) {
    gen num = f;
    try {
      // Working on the numerator removes the poles: 1/x - 2 becomes 1 - 2x up to sign. If this
      // throws, f is used as it is, and the derivatives below follow whichever was chosen.
      num = giac::_numer(giac::ratnormal(f, ctx()), ctx());
    } catch (const std::exception&) {
    }
    auto c = compile(num, xs);
    if (!c) return out;
    s.f.push_back(*c);
    std::vector<Fn> row;
    for (const auto& x : xs) {
      auto d = compile(giac::derive(num, x, ctx()), xs);
      if (!d) return out;
      row.push_back(*d);
    }
    s.jacobian.push_back(row);
  }
  std::vector<Point> roots;
  auto keep = [&](const Point& r) {
    for (const auto& o : roots)
      if (sameRoot(o, r)) return;
    roots.push_back(r);
  };

  // A polynomial in one unknown: every root.
  if (xs.size() == 1) {
    gen coeffs;
    try {
      coeffs = giac::_coeff(gen(giac::makevecteur(giac::ratnormal(fs[0], ctx()), xs[0]), giac::_SEQ__VECT), ctx());
    } catch (const std::exception&) {
    }
    if (coeffs.type == giac::_VECT && coeffs._VECTptr->size() > 1) {
      std::vector<cd> c;
      for (const auto& k : *coeffs._VECTptr)
        if (auto v = constantValue(k)) c.push_back(*v);
      // A coefficient that is not a number was skipped above, which would shift the others to
      // wrong powers, so the counts must agree.
      if (c.size() == coeffs._VECTptr->size() && std::abs(c[0]) > 0) {
        for (const auto& z : polynomialRoots(c))
          if (auto r = newton(s, {z})) keep(*r);
      }
    }
  }
  // Also reached when a polynomial's candidates all failed Newton's test.
  if (roots.empty()) {
    // The fixed seed makes repeated calls use the same starts. The first 50 have real parts within
    // 3 and imaginary parts within 1.5 of zero, the other 30 within 12 and 6.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> near(-3, 3), far(-12, 12);
    for (int start = 0; start < 80; ++start) {
      Point p;
      for (std::size_t i = 0; i < xs.size(); ++i)
        p.push_back(start < 50 ? cd(near(rng), near(rng) / 2) : cd(far(rng), far(rng) / 2));
      if (auto r = newton(s, p)) keep(*r);
    }
  }
  std::sort(roots.begin(), roots.end(), [](const Point& a, const Point& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Real parts that differ by rounding alone count as equal, so that 1 - 2i comes before 1 +
      // 2i whatever their last bits.
      if (std::fabs(a[i].real() - b[i].real()) > 1e-9) return a[i].real() < b[i].real();
      if (std::fabs(a[i].imag() - b[i].imag()) > 1e-9) return a[i].imag() < b[i].imag();
    }
    return false;
  });
  for (const auto& r : roots) {
    std::vector<gen> t;
    for (const auto& z : r) t.push_back(toGen(z));
    out.push_back(t);
  }
  return out;
}

}  // namespace morvanta::engine::detail
