// SPDX-License-Identifier: GPL-3.0-or-later
// The tool windows' calculations: derivative, integral and series sum.

#include "calc/calculations.hpp"
#include "calc/engine.hpp"
#include "calc/failure.hpp"
#include "calc/reader.hpp"

namespace morvanta {
namespace {

struct Range {
  Expr variable, lower, upper;
};

// The variable and the bounds, read from "variable,range" joined as text.
Range rangeOf(const EngineValue& GH) {
  // The variable x and the range 0,1 join to "x,0,1": three items, in the order variable, lower,
  // upper. A range of 0 gives two items and 0,1,2 gives four; both are refused.
  if (!GH.isTuple() || GH.tuple().items.size() != 3)
    throw EngineError("the range must hold two bounds separated by a comma, as in 0,1");
  const auto& t = GH.tuple().items;
  return {toExpr(t[0]), toExpr(t[1]), toExpr(t[2])};
}

}  // namespace

void Calculation(Session& session, const ToolForm& form) {
  Report& report = session.report();
  report.banner("DIFFERENTIAL SOLUTION");
  // Symbols are declared before the environment is built from their table, and both steps come
  // before a formula is read.
  DeclareSymbols(session.symbols(), form.EditBox3);
  Environment env = Environment::symbolic(session.symbols());
  EngineValue fx = ReadExpression(form.EditBox1, env);
  EngineValue G = ReadExpression(form.EditBox4, env);
  report.emptyLine();
  // Written before the derivative is taken, so the formula stays in the report when the engine
  // throws.
  report.templ("f({0}) = {1}", {G, fx});
  EngineValue kai = engine::derivative(toExpr(fx), toExpr(G));
  report.templ("f'({0}) = {1}", {G, kai});
  report.closingBlock();
}

void Calculation_Inte(Session& session, const ToolForm& form) {
  Report& report = session.report();
  report.banner("INTEGRAL SOLUTION");
  DeclareSymbols(session.symbols(), form.EditBox3);
  Environment env = Environment::symbolic(session.symbols());
  report.emptyLine();
  EngineValue fx = ReadExpression(form.EditBox1, env);
  // The range field alone chooses: any text means a definite integral, an empty field an
  // antiderivative.
  if (!form.EditBox5.empty()) {
    EngineValue G = ReadExpression(form.EditBox4, env);
    EngineValue H = ReadExpression(form.EditBox5, env);
    // G and H serve the printed lines only. The bounds come from this joined text, which puts the
    // variable and both bounds in one flat tuple for rangeOf.
    EngineValue GH = ReadExpression(form.EditBox4 + "," + form.EditBox5, env);
    report.templ("f({0}) = {1}", {G, fx});
    Range r = rangeOf(GH);
    engine::ConditionalResult kai = engine::definiteIntegral(toExpr(fx), r.variable, r.lower, r.upper);
    report.templ("∫{0}f({1})d{1} = {2}", {H, G, kai.value});
    // An empty condition means there is nothing to add to the value, so no line is written.
    if (!kai.condition.empty()) report.ReportLine({"ただし " + kai.condition});
  } else {
    EngineValue G = ReadExpression(form.EditBox4, env);
    report.templ("f({0}) = {1}", {G, fx});
    EngineValue kai = engine::integral(toExpr(fx), toExpr(G));
    // {0} stands twice in the template: with x as the variable the left side reads ∫f(x)dx.
    report.templ("∫f({0})d{0} = {1}", {G, kai});
  }
  report.closingBlock();
}

void CalculationS(Session& session, const ToolForm& form) {
  Report& report = session.report();
  report.banner("SERIES SOLUTION");
  DeclareSymbols(session.symbols(), form.EditBox3);
  Environment env = Environment::symbolic(session.symbols());
  EngineValue A = ReadExpression(form.EditBox1, env);
  EngineValue G = ReadExpression(form.EditBox4, env);
  EngineValue H = ReadExpression(form.EditBox5, env);
  EngineValue GH = ReadExpression(form.EditBox4 + "," + form.EditBox5, env);
  Range r = rangeOf(GH);
  // Computed before the term is written, unlike the integral: when the range is refused or the sum
  // fails, the report has the banner but no line for A.
  engine::ConditionalResult SUM = engine::seriesSum(toExpr(A), r.variable, r.lower, r.upper);
  report.emptyLine();
  report.templ("A = {0}", {A});
  report.templ("Σ({0}={1})A({2})", {G, H, G});
  report.ReportLine({"=", SUM.value});
  if (!SUM.condition.empty()) report.ReportLine({"ただし " + SUM.condition});
  report.closingBlock();
}

}  // namespace morvanta
