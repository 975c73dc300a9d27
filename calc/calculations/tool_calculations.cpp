// SPDX-License-Identifier: GPL-3.0-or-later
// The tool windows' calculations: derivative, integral and series sum.

#include "calc/calculations/calculations.hpp"
#include "calc/engine/engine.hpp"
#include "calc/reading/field_reading.hpp"
#include "calc/reading/reader.hpp"
#include "calc/report/failure.hpp"

namespace morvanta {
namespace {

// The fields of a tool window, for reading.
struct Fields {
  const ToolForm& form;
  ToolKind kind;
  FieldText operator()(std::string ToolForm::*member) const { return fieldText(form, kind, member); }
  // Whether the formula or the range holds a decimal number: only then is
  // the result written in decimals.
  engine::TypedDecimal typedDecimal() const {
    return holdsDecimalNumber(form.EditBox1) || (kind != ToolKind::Differentiation && holdsDecimalNumber(form.EditBox5))
               ? engine::TypedDecimal::Yes
               : engine::TypedDecimal::No;
  }
};

// The antiderivative as its text reads back. Where the text reads as another
// tree than the one the search checked, the tree read back is what the user
// gets: it is checked once more, and the integral stays unevaluated where
// it does not hold or does not read.
EngineValue checkedAsWritten(const EngineValue& F, const EngineValue& f, const EngineValue& x, const Environment& env) {
  const std::string text = ValueText(F);
  if (!F.isExpr() || text.rfind("integrate(", 0) == 0) return F;
  try {
    const EngineValue back = ReadExpression(text, env);
    if (back.isExpr() && engine::sameTree(back.expr(), F.expr())) return F;
    if (engine::checksAsAntiderivative(toExpr(back), toExpr(f), toExpr(x))) return F;
  } catch (const ReadError&) {
  } catch (const EngineError&) {
  }
  return EngineValue(engine::unevaluatedIntegral(toExpr(f), toExpr(x)));
}

}  // namespace

void Calculation(Session& session, const ToolForm& form) {
  Report& report = session.report();
  report.banner("DIFFERENTIAL SOLUTION");
  const Fields in{form, ToolKind::Differentiation};
  DeclareSymbols(session.symbols(), in(&ToolForm::EditBox3));
  Environment env = Environment::symbolic(session.symbols());
  EngineValue fx = ReadExpression(in(&ToolForm::EditBox1), env);
  EngineValue G = ReadExpression(in(&ToolForm::EditBox4), env);
  report.emptyLine();
  report.templ("f({0}) = {1}", {G, fx});
  EngineValue kai = engine::derivative(toExpr(fx), toExpr(G), in.typedDecimal());
  report.templ("f'({0}) = {1}", {G, kai});
  report.closingBlock();
}

void Calculation_Inte(Session& session, const ToolForm& form) {
  Report& report = session.report();
  report.banner("INTEGRAL SOLUTION");
  const Fields in{form, ToolKind::Integration};
  DeclareSymbols(session.symbols(), in(&ToolForm::EditBox3));
  Environment env = Environment::symbolic(session.symbols());
  report.emptyLine();
  EngineValue fx = ReadExpression(in(&ToolForm::EditBox1), env);
  if (!form.EditBox5.empty()) {
    VariableRange r = ReadVariableRange(in(&ToolForm::EditBox4), in(&ToolForm::EditBox5), env);
    const EngineValue &G = r.G, &H = r.H;
    report.templ("f({0}) = {1}", {G, fx});
    engine::ConditionalResult kai = engine::definiteIntegral(toExpr(fx), r.variable, r.lower, r.upper, in.typedDecimal());
    report.templ("∫{0}f({1})d{1} = {2}", {H, G, kai.value});
    if (!kai.condition.empty()) report.ReportLine({"ただし " + kai.condition});
  } else {
    EngineValue G = ReadExpression(in(&ToolForm::EditBox4), env);
    report.templ("f({0}) = {1}", {G, fx});
    EngineValue kai = checkedAsWritten(engine::integral(toExpr(fx), toExpr(G), in.typedDecimal()), fx, G, env);
    report.templ("∫f({0})d{0} = {1}", {G, kai});
  }
  report.closingBlock();
}

void CalculationS(Session& session, const ToolForm& form) {
  Report& report = session.report();
  report.banner("SERIES SOLUTION");
  const Fields in{form, ToolKind::Series};
  DeclareSymbols(session.symbols(), in(&ToolForm::EditBox3));
  Environment env = Environment::symbolic(session.symbols());
  EngineValue A = ReadExpression(in(&ToolForm::EditBox1), env);
  VariableRange r = ReadVariableRange(in(&ToolForm::EditBox4), in(&ToolForm::EditBox5), env);
  const EngineValue &G = r.G, &H = r.H;
  engine::ConditionalResult SUM = engine::seriesSum(toExpr(A), r.variable, r.lower, r.upper, in.typedDecimal());
  report.emptyLine();
  report.templ("A = {0}", {A});
  report.templ("Σ({0}={1})A({2})", {G, H, G});
  report.ReportLine({"=", SUM.value});
  if (!SUM.condition.empty()) report.ReportLine({"ただし " + SUM.condition});
  report.closingBlock();
}

}  // namespace morvanta
