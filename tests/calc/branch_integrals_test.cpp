// SPDX-License-Identifier: GPL-3.0-or-later
// Integrands whose answers depend on branches: roots and logarithms of
// products, of trigonometric and hyperbolic functions of c + d*x, with
// constants of both signs. Whatever the search prints must be right at
// real points of both signs (where those roots and logarithms sit on their
// cuts) and at complex points: the printed text, read back, is judged at
// points of its own, drawn apart from the search's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/engine/giac.hpp"
#include "calc/engine/integration/integral.hpp"
#include "calc/engine/judge/judge.hpp"
#include "test_support.hpp"

namespace morvanta::engine::detail {
namespace {

using giac::gen;
using testing_support::read;

class BranchIntegrals : public testing::TestWithParam<const char*> {};

TEST_P(BranchIntegrals, PrintedAnswersHoldOnCutsAndAtComplexPoints) {
  const gen f = G(read(GetParam()).expr()), x = G(read("x").expr());
  const std::string written = ValueText(EngineValue(integralByRule(wrap(f), wrap(x)).value));
  RecordProperty("answer", written);
  if (written.find("integrate(") != std::string::npos) return;  // unevaluated is honest
  const gen F = G(read(written).expr());
  std::vector<gen> symbols{x};
  for (const auto& s : freeIdentifiers(gen(giac::makevecteur(F, f))))
    if (s != x) symbols.push_back(s);
  const CompiledExpression compiledF(F, symbols), compiledf(f, symbols);
  ASSERT_TRUE(compiledF.evaluable() && compiledf.evaluable()) << written;
  SamplePoints points(symbols, 4242);
  for (int k = 0; k < 3; ++k) {
    int agreed = 0;
    for (int i = 0; i < 16; ++i) {
      const PointValues at = k == 0 ? points.real() : k == 1 ? points.complex() : points.farther();
      std::vector<Complex> point;
      for (const auto& [name, v] : at) point.push_back(v);
      const Agreement r = compareDerivative(compiledF, compiledf, point, Complex(1));
      ASSERT_NE(r, Agreement::Differ) << written << " at point " << i << " of class " << k;
      agreed += r == Agreement::Agree;
    }
    EXPECT_GE(agreed, 4) << written << " in class " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BranchIntegrals,
    testing::Values("sqrt(a*x)*sqrt(b*x)", "sqrt(a*b*x)", "log(a*b*x)", "log(a*x) + log(b*x)",
                    "(a*x)**(1/3)*(b*x)**(2/3)", "sqrt(x - a)*sqrt(x + a)", "sqrt((x - a)*(x + a))",
                    "log((a + x)/(a - x))", "log(x**2 - a**2)", "x/sqrt(a**2 - x**2)", "sqrt(1 - a**2*x**2)",
                    "sqrt(sin(c + d*x))*cos(c + d*x)", "sqrt(cos(c + d*x))*sin(c + d*x)", "sqrt(1 - sin(c + d*x))",
                    "sqrt(1 + cos(c + d*x))", "sqrt(a + a*sin(c + d*x))", "sqrt(a - a*cos(c + d*x))",
                    "sqrt(tan(c + d*x))*sec(c + d*x)**2", "log(sin(c + d*x))*cot(c + d*x)",
                    "log(cos(c + d*x))*tan(c + d*x)", "sqrt(a*sec(c + d*x))*tan(c + d*x)",
                    "(a*sin(c + d*x))**(3/2)*cos(c + d*x)", "sqrt(b*tan(c + d*x))*sec(c + d*x)**2",
                    "sqrt(b*tan(c + d*x))*sqrt(cot(c + d*x))", "(b*sec(c + d*x))**(3/2)/sec(c + d*x)**(3/2)",
                    "cos(c + d*x)/sqrt(a*sin(c + d*x) + b)", "log(a*sin(c + d*x))*cos(c + d*x)",
                    "sqrt(sin(c + d*x)**2)", "cos(c + d*x)**3/sqrt(a*sin(c + d*x) + a)",
                    "sqrt(sinh(c + d*x))*cosh(c + d*x)", "sqrt(cosh(c + d*x) - 1)", "sqrt(cosh(c + d*x) + 1)",
                    "sqrt(a*sinh(c + d*x))*cosh(c + d*x)", "sinh(c + d*x)/sqrt(a*cosh(c + d*x) - b)",
                    "log(sinh(c + d*x))*cosh(c + d*x)/sinh(c + d*x)", "log(a*tanh(c + d*x))",
                    "sqrt(a*exp(c + d*x))", "log(a*exp(c + d*x))", "sqrt(exp(c + d*x) - 1)", "atanh(a*x)",
                    "acosh(a*x)", "asin(a*x)*x", "sqrt(a*x + b)*sqrt(a*x - b)"));

}  // namespace
}  // namespace morvanta::engine::detail
