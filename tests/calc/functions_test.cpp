// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's functions and constants that field text can name: each under
// its own name with the right meaning, and nothing beyond the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/engine/engine.hpp"
#include "calc/report/failure.hpp"
#include "test_support.hpp"

namespace morvanta {
namespace {

using testing_support::close;
using testing_support::numberAt;
using testing_support::read;

struct FunctionCase {
  const char* text;
  double value;
};
void PrintTo(const FunctionCase& c, std::ostream* os) { *os << c.text; }

class Functions : public testing::TestWithParam<FunctionCase> {};

TEST_P(Functions, HaveTheirMathematicalMeaning) {
  const auto v = numberAt(GetParam().text, {});
  ASSERT_TRUE(v) << testing_support::readText(GetParam().text);
  EXPECT_TRUE(close(*v, GetParam().value)) << *v;
}

const double kPi = std::acos(-1.0);

INSTANTIATE_TEST_SUITE_P(
    Table, Functions,
    testing::Values(
        FunctionCase{"exp(1)", std::exp(1.0)}, FunctionCase{"log(10)", std::log(10.0)},
        FunctionCase{"log(8, 2)", 3}, FunctionCase{"sqrt(2)", std::sqrt(2.0)},
        FunctionCase{"sin(1)", std::sin(1.0)}, FunctionCase{"cos(1)", std::cos(1.0)},
        FunctionCase{"tan(1)", std::tan(1.0)}, FunctionCase{"cot(1)", 1 / std::tan(1.0)},
        FunctionCase{"sec(1)", 1 / std::cos(1.0)}, FunctionCase{"csc(1)", 1 / std::sin(1.0)},
        FunctionCase{"asin(0.5)", std::asin(0.5)}, FunctionCase{"acos(0.5)", std::acos(0.5)},
        FunctionCase{"atan(2)", std::atan(2.0)}, FunctionCase{"acot(2)", std::atan(0.5)},
        FunctionCase{"sinh(1)", std::sinh(1.0)}, FunctionCase{"cosh(1)", std::cosh(1.0)},
        FunctionCase{"tanh(1)", std::tanh(1.0)}, FunctionCase{"asinh(1)", std::asinh(1.0)},
        FunctionCase{"acosh(2)", std::acosh(2.0)}, FunctionCase{"atanh(0.5)", std::atanh(0.5)},
        FunctionCase{"Abs(-3)", 3}, FunctionCase{"sign(-2)", -1}, FunctionCase{"floor(2.5)", 2},
        FunctionCase{"ceiling(2.5)", 3}, FunctionCase{"re(2+3*I)", 2}, FunctionCase{"im(2+3*I)", 3},
        FunctionCase{"arg(I)", kPi / 2}, FunctionCase{"re(conjugate(2+3*I))*im(conjugate(2+3*I))", -6},
        FunctionCase{"factorial(5)", 120}, FunctionCase{"binomial(5, 2)", 10},
        FunctionCase{"gamma(4.5)", std::tgamma(4.5)}, FunctionCase{"zeta(2)", kPi* kPi / 6},
        // polygamma(n, x): the n-th derivative of the digamma function at x.
        FunctionCase{"polygamma(1, 1)", kPi* kPi / 6}, FunctionCase{"polygamma(0, 1)", -0.5772156649015329},
        FunctionCase{"erf(0.5)", std::erf(0.5)}, FunctionCase{"erfc(0.5)", std::erfc(0.5)},
        FunctionCase{"Ei(1)", 1.8951178163559368}, FunctionCase{"Si(1)", 0.9460830703671830},
        FunctionCase{"Ci(1)", 0.3374039229009681}, FunctionCase{"LambertW(1)", 0.5671432904097838},
        FunctionCase{"LambertW(-0.2, -1)", -2.5426413577735265}, FunctionCase{"Min(3, 1, 2)", 1},
        FunctionCase{"Max(3, 1, 2)", 3}, FunctionCase{"pi", kPi}, FunctionCase{"E", std::exp(1.0)}));

TEST(Functions, EveryNameOfTheTableCanBeRead) {
  for (const std::string& name : engine::functionNames()) {
    EXPECT_TRUE(engine::isFunction(name)) << name;
    EXPECT_NO_THROW({
      try {
        read(name + "(x)");
      } catch (const EngineError&) {
        // A function of two arguments says so.
      }
    }) << name;
  }
  for (const std::string& name : engine::constantNames()) EXPECT_NO_THROW(read(name)) << name;
}

// The derivative of every function of the table is written in names that
// read back, or left unevaluated: the engine writes zeta's as zeta(x, 1),
// which reads as another function or not at all.
TEST(Functions, DerivativesAreWrittenInNamesThatReadBack) {
  const Expr x = read("x").expr();
  for (const std::string& name : engine::functionNames()) {
    std::optional<EngineValue> f;
    try {
      f = read(name + "(x)");
    } catch (const EngineError&) {
      continue;  // a function of two arguments
    }
    if (!f->isExpr()) continue;
    std::string written;
    try {
      written = engine::print(engine::derivative(f->expr(), x));
    } catch (const Failure&) {
      continue;
    }
    if (written.find("diff(") != std::string::npos) continue;
    EXPECT_NO_THROW(read(written)) << name << ": " << written;
  }
}

// The engine has functions that read and write files, run programs and change
// its settings. Field text must reach none of them.
TEST(Functions, NamesOutsideTheTableAreUnknown) {
  for (const char* name : {"system", "cpp",       "insmod", "python",    "pari",          "javascript",
                           "expr",   "execute",   "eval",   "unquote",   "read",          "write",
                           "fopen",  "open",      "fprint", "archive",   "csv2gen",       "cd",
                           "purge",  "input",     "Pause",  "sleep",     "sto",           "restart",
                           "assume", "cas_setup", "Digits", "xcas_mode", "python_compat", "threads_allowed",
                           "ln",     "integrate", "solve",  "subst",     "diff"}) {
    EXPECT_FALSE(engine::isFunction(name)) << name;
    EXPECT_FALSE(engine::constant(name)) << name;
    EXPECT_THROW(read(std::string(name) + "(1)"), NameError) << name;
    EXPECT_THROW(read(name), NameError) << name;
  }
}

}  // namespace
}  // namespace morvanta
