// SPDX-License-Identifier: GPL-3.0-or-later
// The solver's answers checked by meaning: every printed solution, read back
// from its text, satisfies the equation at complex values of the other
// symbols; periodic equations give one solution per family; closed forms
// where they exist; the same solutions whatever the order of the unknowns.

#include <gtest/gtest.h>

#include <complex>
#include <set>

#include "test_support.hpp"

namespace morvanta {
namespace {

using testing_support::read;

// Values of the symbols other than the unknowns, off the real axis.
const std::vector<std::pair<std::string, std::string>> kPoint = {
    {"a", "7/10+2/5*I"}, {"b", "-13/10+1/5*I"}, {"c", "3/2-1/3*I"}, {"g", "2/3+I"},
    {"h", "5/4-1/2*I"},  {"j", "1/3+1/7*I"},    {"k", "-2/3+1/4*I"}, {"r", "1/5-3/4*I"}};

Expr equationOf(const std::string& left, const std::string& right) {
  return engine::equation(toExpr(read(left)), toExpr(read(right)));
}

// A complex number as the engine prints it: "1.5", "2.0*I", "1.5 - 2.0*I".
std::optional<std::complex<double>> parseComplex(std::string t) {
  // Without blanks the sign stands right against the imaginary part, so "1.5 - 2.0*I" becomes
  // "1.5-2.0*I" and strtod can take the sign with the digits.
  t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
  if (t.empty()) return std::nullopt;
  std::size_t split = std::string::npos;
  for (std::size_t i = 1; i < t.size(); ++i)
    if ((t[i] == '+' || t[i] == '-') && t[i - 1] != 'e') split = i;
  auto real = [](const std::string& s) -> std::optional<double> {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return std::nullopt;
    return d;
  };
  auto imag = [&](std::string s) -> std::optional<double> {
    // A bare unit has no digits for strtod to read, so it needs its own cases. Its sign may come
    // along because the text is cut in front of the sign.
    if (s == "I" || s == "+I") return 1.0;
    if (s == "-I") return -1.0;
    if (s.size() < 3 || s.substr(s.size() - 2) != "*I") return std::nullopt;
    return real(s.substr(0, s.size() - 2));
  };
  if (split == std::string::npos) {
    if (t.back() == 'I') {
      auto i = imag(t);
      if (!i) return std::nullopt;
      return std::complex<double>(0, *i);
    }
    auto r = real(t);
    if (!r) return std::nullopt;
    return std::complex<double>(*r, 0);
  }
  auto r = real(t.substr(0, split));
  auto i = imag(t.substr(split));
  if (!r || !i) return std::nullopt;
  return std::complex<double>(*r, *i);
}

// Binds the other symbols first, then the unknowns one by one. Each solution is read in a numeric
// environment made from the bindings so far, so it may contain a, b and the rest, and also
// unknowns earlier in the list. values needs at least as many entries as unknowns.
SubstitutionBindings pointWith(const std::vector<std::string>& unknowns, const std::vector<std::string>& values) {
  SubstitutionBindings point;
  for (const auto& [name, text] : kPoint) point.insert_or_assign(name, read(text));
  for (std::size_t i = 0; i < unknowns.size(); ++i)
    point.insert_or_assign(unknowns[i],
                           ReadExpression(values[i], Environment::numeric(testing_support::defaultSymbols(), point)));
  return point;
}

// The complex value of a text at a point.
std::optional<std::complex<double>> valueAt(const std::string& text, const SubstitutionBindings& point) {
  // Integers and floats convert directly; a complex value is an expression, so it is evaluated,
  // printed and parsed back. Other kinds, such as tuples, and expressions that still hold a free
  // symbol give nullopt.
  EngineValue v = ReadExpression(text, Environment::numeric(testing_support::defaultSymbols(), point));
  if (v.isInteger()) return std::complex<double>(v.integer().get_d(), 0);
  if (v.isFloat()) return std::complex<double>(v.real(), 0);
  if (!v.isExpr()) return std::nullopt;
  return parseComplex(engine::print(engine::numeric(v.expr())));
}

// |left - right| relative to the sides' size, with the unknowns bound to the
// solutions' printed texts read back and the other symbols to kPoint.
double residual(const std::string& left, const std::string& right, const std::vector<std::string>& unknowns,
                const std::vector<std::string>& values) {
  SubstitutionBindings point = pointWith(unknowns, values);
  auto L = valueAt(left, point), R = valueAt(right, point);
  if (!L || !R) {
    // ADD_FAILURE records the failure and goes on, as the fatal macros cannot be used in a
    // function that returns a value. The 1.0 is far above the 1e-9 the callers allow, so their own
    // check fails too and names the equation.
    ADD_FAILURE() << "no value for " << left << " or " << right;
    return 1.0;
  }
  // The 1 keeps the quotient finite when both sides are zero and makes the error nearly absolute
  // for small sides; for large ones it is relative. Sides 1000 and 1000.001 give about 0.001/2001
  // = 5e-7, which fails a bound of 1e-9.
  return std::abs(*L - *R) / (1 + std::abs(*L) + std::abs(*R));
}

// A printed solution holds no real-only function the equation did not have.
void expectNoRealOnlyParts(const std::string& text) {
  for (const char* f : {"Abs(", "sign(", "re(", "im(", "arg("}) EXPECT_EQ(text.find(f), std::string::npos) << text;
}

// Solves for x and hands on printed texts rather than expressions, so the later checks cover the
// printing and reading back of a solution too.
std::vector<std::string> solutionTexts(const std::string& left, const std::string& right, engine::Roots roots) {
  std::vector<std::string> out;
  for (const auto& s : engine::solve(equationOf(left, right), toExpr(read("x")), roots)) out.push_back(engine::print(s));
  return out;
}

// An empty list passes without a check, so the callers also test how many solutions there are.
void expectAllHold(const std::string& left, const std::string& right, const std::vector<std::string>& sols) {
  for (const auto& s : sols) {
    EXPECT_LT(residual(left, right, {"x"}, {s}), 1e-9) << left << " = " << right << " at x = " << s;
    expectNoRealOnlyParts(s);
  }
}

std::complex<double> complexOf(const std::string& text) {
  return valueAt(text, pointWith({}, {})).value_or(std::complex<double>(NAN, NAN));
}

// --- periodic equations: one representative of every family ----------------------

struct Periodic {
  const char* left;
  const char* right;
  // Counts solutions modulo period, so the two fields go together: cos(x)**2 = 1/4 has 4 modulo
  // 2*pi, at plus and minus pi/3 and 2*pi/3, but would have 2 modulo pi.
  std::size_t families;
  std::complex<double> period;
};

class PeriodicEquations : public ::testing::TestWithParam<Periodic> {};

TEST_P(PeriodicEquations, GiveEveryFamilyOnce) {
  const Periodic& c = GetParam();
  auto sols = solutionTexts(c.left, c.right, engine::Roots::ExactOnly);
  expectAllHold(c.left, c.right, sols);
  EXPECT_EQ(sols.size(), c.families) << c.left << " = " << c.right;
  for (std::size_t i = 0; i < sols.size(); ++i)
    for (std::size_t j = i + 1; j < sols.size(); ++j) {
      // The distance of two solutions in periods. Two of one family are a whole number apart: pi/6
      // and 13*pi/6 give k = -1. Dividing by an imaginary period makes k real for exp and cosh as
      // well. With no such pair, the number of solutions is the number of families.
      std::complex<double> k = (complexOf(sols[i]) - complexOf(sols[j])) / c.period;
      bool congruent = std::abs(k.imag()) < 1e-9 && std::abs(k.real() - std::round(k.real())) < 1e-9;
      EXPECT_FALSE(congruent) << sols[i] << " and " << sols[j] << " are one family";
    }
}

const double pi = 3.14159265358979323846;
// Braces such as {0, 2 * pi} give an imaginary period. exp(2*x)-3*exp(x) = -2 means exp(x) is 1 or
// 2, hence two families; sin(3*x) = sin(x) means sin(x) = 0 or cos(2*x) = 0, which gives 2 + 4 = 6
// modulo 2*pi.
INSTANTIATE_TEST_SUITE_P(Solve, PeriodicEquations,
                         ::testing::Values(Periodic{"cos(2*x)", "sin(x)", 3, 2 * pi},
                                           Periodic{"sin(2*x)", "cos(x)", 4, 2 * pi},
                                           Periodic{"sin(3*x)", "sin(x)", 6, 2 * pi},
                                           Periodic{"cos(x)**2", "1/4", 4, 2 * pi},
                                           Periodic{"sin(x)*cos(x)", "1/4", 4, 2 * pi},
                                           Periodic{"tan(x)", "1", 1, pi},
                                           Periodic{"sin(x)+cos(x)", "1", 2, 2 * pi},
                                           Periodic{"exp(2*x)-3*exp(x)", "-2", 2, {0, 2 * pi}},
                                           Periodic{"cosh(x)", "2", 2, {0, 2 * pi}},
                                           Periodic{"sinh(x)", "a", 2, {0, 2 * pi}},
                                           Periodic{"sin(x+a)", "cos(x)", 2, 2 * pi},
                                           Periodic{"sin(2*x)", "a*cos(x)", 4, 2 * pi},
                                           Periodic{"a*sin(x)+b*cos(x)", "0", 2, 2 * pi},
                                           Periodic{"exp(x)+exp(-x)", "3", 2, {0, 2 * pi}}));

// Without closed forms (a polynomial of degree 10 in exp(i x)): numbers, one
// per family, every family.
TEST(PeriodicEquations, GiveEveryFamilyNumericallyWhereNoClosedFormIsFound) {
  auto sols = solutionTexts("sin(5*x)+cos(2*x)", "1/3", engine::Roots::NumericFallback);
  expectAllHold("sin(5*x)+cos(2*x)", "1/3", sols);
  EXPECT_EQ(sols.size(), 10u);
  for (const auto& s : sols) EXPECT_LE(std::abs(complexOf(s).real()), pi + 1e-9) << s;
}

TEST(PeriodicEquations, WriteTheSimpleRepresentative) {
  auto sols = solutionTexts("cos(2*x)", "sin(x)", engine::Roots::ExactOnly);
  // Compares vectors, so the order counts as well as the spelling, and -pi/2 must not come back as
  // 3*pi/2.
  EXPECT_EQ(sols, (std::vector<std::string>{"-pi/2", "pi/6", "5*pi/6"}));
}

// --- LambertW-type equations ------------------------------------------------------

struct Closed {
  const char* left;
  const char* right;
  const char* expected;  // one solution's exact text, or "" for any
};

class LambertEquations : public ::testing::TestWithParam<Closed> {};

TEST_P(LambertEquations, HaveClosedForms) {
  const Closed& c = GetParam();
  auto sols = solutionTexts(c.left, c.right, engine::Roots::ExactOnly);
  // Has to be fatal, since the message further down takes sols.front(), which needs at least one
  // element.
  ASSERT_FALSE(sols.empty()) << c.left << " = " << c.right;
  expectAllHold(c.left, c.right, sols);
  if (*c.expected) {
    // One match is enough, and further solutions may stand beside it. std::find compares each
    // std::string with the char pointer by content.
    EXPECT_NE(std::find(sols.begin(), sols.end(), c.expected), sols.end()) << sols.front();
  }
}

INSTANTIATE_TEST_SUITE_P(Solve, LambertEquations,
                         ::testing::Values(Closed{"x**x", "4", "2"}, Closed{"x**x", "27", "3"},
                                           Closed{"x**x", "1/4", ""}, Closed{"x*exp(x)", "3", "LambertW(3)"},
                                           Closed{"x*log(x)", "2", ""}, Closed{"2*x+exp(x)", "0", ""},
                                           Closed{"a*x+exp(x)", "0", ""}, Closed{"log(x)+x", "2", ""},
                                           Closed{"x*exp(x)", "2*exp(2)", "2"}));

// --- the numeric phase lists only values that satisfy the equation ----------------

class NumericRoots : public ::testing::TestWithParam<Closed> {};

TEST_P(NumericRoots, AllSatisfyTheEquation) {
  const Closed& c = GetParam();
  auto sols = solutionTexts(c.left, c.right, engine::Roots::NumericFallback);
  EXPECT_FALSE(sols.empty());
  expectAllHold(c.left, c.right, sols);
}

// sin(x) = x/2 has infinitely many complex solutions, so a finite list cannot hold them all, and
// the test asks only that those listed satisfy the equation.
INSTANTIATE_TEST_SUITE_P(Solve, NumericRoots,
                         ::testing::Values(Closed{"x**x", "27", ""}, Closed{"x**x", "5", ""},
                                           Closed{"x**5-x", "1", ""}, Closed{"sin(x)", "x/2", ""},
                                           Closed{"exp(x)", "x+2", ""}));

// --- quartics: radicals, at once --------------------------------------------------

class Quartics : public ::testing::TestWithParam<Closed> {};

TEST_P(Quartics, GiveFourRootsThatHold) {
  const Closed& c = GetParam();
  for (auto roots : {engine::Roots::ExactOnly, engine::Roots::NumericFallback}) {
    auto sols = solutionTexts(c.left, c.right, roots);
    EXPECT_EQ(sols.size(), 4u) << c.left;
    expectAllHold(c.left, c.right, sols);
    std::set<std::pair<double, double>> distinct;
    for (const auto& s : sols) {
      auto z = complexOf(s);
      // Rounding to a grid of 1e-6 merges values that differ by numerical noise, so a root listed
      // twice under two spellings lowers the size of the set. Pairs are used because std::complex
      // has no order. Equations with a multiple root do not fit this table.
      distinct.insert({std::round(z.real() * 1e6), std::round(z.imag() * 1e6)});
    }
    EXPECT_EQ(distinct.size(), 4u) << c.left;
  }
}

INSTANTIATE_TEST_SUITE_P(Solve, Quartics,
                         ::testing::Values(Closed{"x**4+2*x+3", "0", ""}, Closed{"x**4+x+1", "0", ""},
                                           Closed{"x**4+a*x+1", "0", ""}, Closed{"2*x**4-3*x**3+x-7", "0", ""},
                                           Closed{"x**4+x**2+b", "0", ""}, Closed{"x**4-5*x**2+4", "0", ""}));

// --- systems: the order of the unknowns and rows does not matter -------------------

std::vector<std::vector<std::string>> systemSolutions(const std::vector<std::pair<std::string, std::string>>& rows,
                                                      const std::vector<std::string>& unknowns) {
  std::vector<Expr> eqs, xs;
  for (const auto& [l, r] : rows) eqs.push_back(equationOf(l, r));
  for (const auto& u : unknowns) xs.push_back(toExpr(read(u)));
  auto sol = engine::solveSystem(eqs, xs, engine::Roots::ExactOnly);
  std::vector<std::vector<std::string>> out;
  if (sol.isMapping) {
    std::vector<std::string> t;
    for (const auto& [k, v] : sol.mapping) t.push_back(engine::print(k) + "=" + engine::print(v));
    out.push_back(t);
  }
  for (const auto& tuple : sol.tuples) {
    std::vector<std::string> t;
    // A tuple carries no names, so each value gets the unknown at its own position. If the solver
    // gave the values in another order than asked, the names would come out swapped and the
    // comparisons would fail.
    for (std::size_t i = 0; i < tuple.size(); ++i) t.push_back(unknowns[i] + "=" + engine::print(tuple[i]));
    out.push_back(t);
  }
  return out;
}

// Each solution as a set of "name=value" texts, the list as a set of those.
std::set<std::set<std::string>> asSets(const std::vector<std::vector<std::string>>& sols) {
  std::set<std::set<std::string>> out;
  for (const auto& t : sols) out.insert(std::set<std::string>(t.begin(), t.end()));
  return out;
}

struct System {
  std::vector<std::pair<std::string, std::string>> rows;
};

class SystemOrder : public ::testing::TestWithParam<System> {};

TEST_P(SystemOrder, SameSolutionsWhateverTheOrder) {
  auto rows = GetParam().rows;
  auto xy = systemSolutions(rows, {"x", "y"});
  // Two empty sets are equal, so without this a solver that found nothing would pass the
  // comparisons below.
  ASSERT_FALSE(xy.empty());
  EXPECT_EQ(asSets(systemSolutions(rows, {"y", "x"})), asSets(xy));
  std::reverse(rows.begin(), rows.end());
  EXPECT_EQ(asSets(systemSolutions(rows, {"y", "x"})), asSets(xy));
  EXPECT_EQ(asSets(systemSolutions(rows, {"x", "y"})), asSets(xy));
  // Each value beside its own unknown: they satisfy every row.
  for (const auto& t : systemSolutions(rows, {"y", "x"})) {
    std::vector<std::string> vals;
    // Cuts off the two characters of "y=", so the unknowns must have one-letter names. residual
    // pairs the values with y and then x, so t must list them in that order.
    for (const auto& nv : t) vals.push_back(nv.substr(2));
    for (const auto& [l, r] : rows) EXPECT_LT(residual(l, r, {"y", "x"}, vals), 1e-9) << l << " = " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Solve, SystemOrder,
                         ::testing::Values(System{{{"a*sin(x)+b*y+log(c)", "j"}, {"g*sin(x)+h*y+r-exp(y)", "k"}}},
                                           System{{{"x**2+y**2", "5"}, {"x*y", "2"}}},
                                           System{{{"exp(x)+y", "3"}, {"x-y", "1"}}},
                                           System{{{"y*exp(y)", "x"}, {"x", "2*y"}}}));

}  // namespace
}  // namespace morvanta
