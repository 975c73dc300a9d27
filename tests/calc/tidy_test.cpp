// SPDX-License-Identifier: GPL-3.0-or-later
// The answers' last stage: each row is a result whose raw form carries what
// a teacher would mark (an unjoined power, an expanded square, a root of a
// negative number, an identity left unused), the form that is printed, and a
// check of that form by its meaning, independent of the engine.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/calc/test_support.hpp"

namespace {

using namespace morvanta;
using testing_support::close;
using testing_support::numberAt;
using testing_support::read;

Expr expr(const std::string& text) { return read(text).expr(); }

enum class Kind { Derivative, Antiderivative, Sum };

struct Wart {
  const char* name;
  Kind kind;
  const char* input;     // the function, the integrand, or the term in k summed over 1..m
  const char* expected;  // the printed answer
};

const Wart kWarts[] = {
    {"derivative of cot: sin**2 + cos**2 is 1", Kind::Derivative, "cot(3*x)", "-3/sin(3*x)**2"},
    {"derivative of tan: 1 + tan**2 as one quotient", Kind::Derivative, "tan(2*x)", "2/cos(2*x)**2"},
    {"derivative of a quotient: squared binomial denominator", Kind::Derivative, "(x**2 + 3)/(x - 2)",
     "1 - 7/(x - 2)**2"},
    {"derivative of exponentials: denominator a square", Kind::Derivative, "exp(2*x)/(1 + exp(2*x))",
     "2*exp(2*x)/(exp(2*x) + 1)**2"},
    {"derivative of a root of a quotient: the sum in the numerator", Kind::Derivative, "sqrt((2 + x)/(2 - x))",
     "2/((2 - x)**2*sqrt((x + 2)/(2 - x)))"},
    {"derivative of x**(k*x): powers of x joined", Kind::Derivative, "x**(2*x)", "2*x**(2*x)*(log(x) + 1)"},
    {"sum of a polynomial, factored", Kind::Sum, "k**3 + k", "m*(m + 1)*(m**2 + m + 2)/4"},
    {"antiderivative of b**x", Kind::Antiderivative, "b**x", "b**x/log(b)"},
    {"antiderivative of 1/(x**2 + 8): root moved to the numerator", Kind::Antiderivative, "1/(x**2 + 8)",
     "sqrt(2)*atan(x*sqrt(2)/4)/4"},
    {"cube roots of 8 inside a rational antiderivative", Kind::Antiderivative, "1/(x**3 + 8)",
     "(2*log(x + 2) + 2*sqrt(3)*atan((x - 1)/sqrt(3)) - log(x**2 - 2*x + 4))/24"},
    {"squared binomial denominator with a parameter", Kind::Derivative, "(x - a)/(x + a)", "2*a/(x + a)**2"},
    {"cube of a binomial in the denominator", Kind::Derivative, "1/(x**2 + 2*x + 1)", "-2/(x + 1)**3"},
};

class Tidy : public ::testing::TestWithParam<Wart> {};

// Every symbol but the variable at fixed complex-free values where all the
// forms are defined.
SubstitutionBindings at(double x, double m = 0) {
  return {{"x", EngineValue(x)}, {"a", EngineValue(0.37)}, {"b", EngineValue(1.9)}, {"m", EngineValue(m)}};
}

TEST_P(Tidy, PrintsTheShortFormThatMeansTheSame) {
  const Wart& w = GetParam();
  const Expr x = expr(w.kind == Kind::Sum ? "k" : "x");
  Expr answer = x;
  switch (w.kind) {
    case Kind::Derivative: answer = engine::derivative(expr(w.input), x); break;
    case Kind::Antiderivative: answer = engine::integral(expr(w.input), x); break;
    case Kind::Sum: answer = engine::sum(expr(w.input), x, engine::integer(1), expr("m")); break;
  }
  EXPECT_EQ(engine::print(answer), w.expected) << w.name;

  // By meaning: the expected form against the definition of the result.
  const std::string e = w.expected, f = w.input;
  const double h = 1e-5;
  for (double x0 : {0.31, 0.83, 1.27}) {
    if (w.kind == Kind::Sum) break;
    const std::string derivativeOf = w.kind == Kind::Derivative ? f : e;
    const std::string derivativeIs = w.kind == Kind::Derivative ? e : f;
    auto up = numberAt(derivativeOf, at(x0 + h)), down = numberAt(derivativeOf, at(x0 - h));
    auto want = numberAt(derivativeIs, at(x0));
    ASSERT_TRUE(up && down && want) << w.name;
    EXPECT_TRUE(close((*up - *down) / (2 * h), *want, 1e-6)) << w.name << " at " << x0;
  }
  if (w.kind == Kind::Sum)
    for (int m : {1, 4, 7}) {
      double total = 0;
      for (int k = 1; k <= m; ++k) total += *numberAt(f, {{"k", EngineValue(double(k))}});
      EXPECT_TRUE(close(*numberAt(e, at(0, m)), total)) << w.name << " for m = " << m;
    }
}

INSTANTIATE_TEST_SUITE_P(Warts, Tidy, ::testing::ValuesIn(kWarts), [](const auto& info) {
  std::string s;
  for (const char* c = info.param.name; *c && s.size() < 40; ++c) s += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return s;
});

}  // namespace
