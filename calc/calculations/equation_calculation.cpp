// SPDX-License-Identifier: GPL-3.0-or-later
// The equation solver behind the main window's Calculation button: one
// equation (mode 1) or a system of two to four (modes 2 to 4), each solved
// symbolically and then again after the substitution.

#include <array>

#include "calc/calculations/calculations.hpp"
#include "calc/engine/engine.hpp"
#include "calc/report/failure.hpp"
#include "calc/reading/field_reading.hpp"
#include "calc/reading/reader.hpp"

namespace morvanta {
namespace {

struct Row {
  FieldText left;
  FieldText right;
};

std::array<Row, 4> rows(const MainForm& f) {
  auto row = [&](std::string MainForm::*left, std::string MainForm::*right) {
    return Row{fieldText(f, left), fieldText(f, right)};
  };
  return {row(&MainForm::EditBox11, &MainForm::EditBox12), row(&MainForm::EditBox21, &MainForm::EditBox22),
          row(&MainForm::EditBox31, &MainForm::EditBox32), row(&MainForm::EditBox41, &MainForm::EditBox42)};
}

// The field of the main window that keeps its text in `member`, for reading.
FieldText in(const MainForm& f, std::string MainForm::*member) { return fieldText(f, member); }

EngineValue number(std::size_t n) { return EngineValue(static_cast<long>(n)); }

// Whether the first n rows, and the substitution where it is read, hold a
// decimal number: only then are the solutions written in decimals.
engine::TypedDecimal typedDecimal(const MainForm& f, std::size_t n, bool substitution) {
  bool typed = substitution && holdsDecimalNumber(f.EditBox5);
  const auto R = rows(f);
  for (std::size_t r = 0; r < n; ++r) typed = typed || holdsDecimalNumber(R[r].left.text) || holdsDecimalNumber(R[r].right.text);
  return typed ? engine::TypedDecimal::Yes : engine::TypedDecimal::No;
}

Expr equationOf(const EngineValue& left, const EngineValue& right) {
  return engine::equation(toExpr(left), toExpr(right));
}

// The solutions of one equation for the unknowns value G: a list of values
// for one unknown, a list of tuples for a tuple of unknowns.
std::vector<EngineValue> solveOne(const Expr& eq, const EngineValue& G, engine::Roots roots,
                                  engine::TypedDecimal typed) {
  std::vector<EngineValue> out;
  if (!G.isTuple()) {
    Expr x = toExpr(G);
    if (!engine::isSymbol(x)) throw EngineError("the unknown must be a name, not " + ValueText(G));
    for (auto& s : engine::solve(eq, x, roots, typed)) out.emplace_back(s);
    return out;
  }
  std::vector<Expr> unknowns;
  for (const auto& u : G.tuple().items) unknowns.push_back(toExpr(u));
  auto sol = engine::solveSystem({eq}, unknowns, roots, typed);
  if (sol.isMapping) {
    // A parametric solution: free unknowns stand for themselves.
    EngineValue::Tuple t;
    for (const auto& u : unknowns) {
      EngineValue v = u;
      for (const auto& [k, val] : sol.mapping)
        if (engine::equal(k, u)) v = val;
      t.items.push_back(v);
    }
    out.emplace_back(t);
    return out;
  }
  for (auto& tuple : sol.tuples) {
    EngineValue::Tuple t;
    for (auto& v : tuple) t.items.emplace_back(v);
    out.emplace_back(t);
  }
  return out;
}

EngineValue numericValue(const EngineValue& v) {
  if (v.isPlainNumber()) return v;
  if (v.isTuple()) {
    EngineValue::Tuple t;
    for (const auto& x : v.tuple().items) t.items.push_back(numericValue(x));
    return t;
  }
  return engine::numeric(toExpr(v));
}

// A numerical value that still holds symbols is written as it is while it
// fits in about five lines of a console of 80 columns; a longer one (the
// roots of a quartic with symbolic coefficients run to 650 characters) says
// instead which symbols have no value.
constexpr std::size_t kLongestSymbolicValue = 400;

// The text of a solution value in the numeric phase.
std::string numericText(const EngineValue& v) {
  EngineValue n = numericValue(v);
  std::string text = ValueText(n);
  if (text.size() <= kLongestSymbolicValue || !n.isExpr() || engine::isNumber(n.expr())) return text;
  std::string names;
  for (const auto& name : engine::symbolNames(n.expr())) names += (names.empty() ? "" : ", ") + name;
  return "数値にできません（値のない記号: " + names + "）";
}

// The text of a solution value: as it is in the symbolic phase, its
// numerical value in the numeric phase.
std::string solutionText(const EngineValue& v, bool numeric) { return numeric ? numericText(v) : ValueText(v); }

void writeSolutions(Report& report, const EngineValue& G, const std::vector<EngineValue>& sols, bool numeric) {
  for (std::size_t n = 0; n < sols.size(); ++n) {
    const std::string s = solutionText(sols[n], numeric);
    if (sols.size() == 1)
      report.line(fillTemplate("{0} = ", {G}) + s);
    else
      report.line(fillTemplate("{0}{1} = ", {G, number(n + 1)}) + s);
  }
}

void mode1(Session& session, const MainForm& f) {
  Report& report = session.report();
  report.banner("SOLUTION");
  DeclareSymbols(session.symbols(), in(f, &MainForm::EditBox3));
  Environment symbolic = Environment::symbolic(session.symbols());
  EngineValue left = ReadExpression(in(f, &MainForm::EditBox11), symbolic);
  EngineValue right = ReadExpression(in(f, &MainForm::EditBox12), symbolic);
  report.emptyLine();
  report.line("＜入力式＞");
  report.ReportLine({left, "=", right});
  report.emptyLine();
  Expr eq = equationOf(left, right);
  EngineValue G = ReadExpression(in(f, &MainForm::EditBox4), symbolic);
  std::vector<EngineValue> Sol = solveOne(eq, G, engine::Roots::ExactOnly, typedDecimal(f, 1, false));
  report.line("＜方程式の解＞");
  writeSolutions(report, G, Sol, false);

  SubstitutionBindings bindings = ApplySubstitution(session.symbols(), in(f, &MainForm::EditBox5));
  Environment numeric = Environment::numeric(session.symbols(), bindings);
  EngineValue num1 = ReadExpression(in(f, &MainForm::EditBox11), numeric);
  EngineValue num2 = ReadExpression(in(f, &MainForm::EditBox12), numeric);
  Expr eqnum = equationOf(num1, num2);
  std::vector<EngineValue> Solnum = solveOne(eqnum, G, engine::Roots::NumericFallback, typedDecimal(f, 1, true));
  report.emptyLine();
  report.line("＜方程式の数値解＞");
  if (!f.EditBox5.empty()) report.line(f.EditBox5 + "のとき");
  writeSolutions(report, G, Solnum, true);
  report.closingBlock();
}

// The solutions of a system as the report writes them: a mapping, or a list
// of tuples in the order of the unknowns.
EngineValue systemValue(const engine::SystemSolution& s) {
  if (s.isMapping) {
    EngineValue::Mapping m;
    for (const auto& [k, v] : s.mapping) m.entries.emplace_back(k, v);
    return m;
  }
  EngineValue::List l;
  for (const auto& tuple : s.tuples) {
    EngineValue::Tuple t;
    for (const auto& v : tuple) t.items.emplace_back(v);
    l.items.emplace_back(t);
  }
  return l;
}

void writeSystem(Report& report, const std::vector<EngineValue>& G, const engine::SystemSolution& Sol,
                 bool numeric) {
  if (Sol.isMapping) {
    for (const auto& u : G) {
      for (const auto& [k, v] : Sol.mapping)
        if (u.isExpr() && engine::equal(k, u.expr()))
          report.line(fillTemplate("{0} = ", {u}) + solutionText(v, numeric));
    }
    return;
  }
  for (std::size_t n = 0; n < Sol.tuples.size(); ++n)
    for (std::size_t i = 0; i < G.size() && i < Sol.tuples[n].size(); ++i)
      report.line(fillTemplate("{0}{1} = ", {G[i], number(n + 1)}) + solutionText(Sol.tuples[n][i], numeric));
}

engine::SystemSolution solveRows(const std::vector<Expr>& eqs, const std::vector<EngineValue>& G,
                                 engine::Roots roots, engine::TypedDecimal typed) {
  std::vector<Expr> unknowns;
  for (const auto& u : G) {
    if (u.isTuple()) throw EngineError("an unknown must be a name, not " + ValueText(u));
    Expr x = toExpr(u);
    if (!engine::isSymbol(x)) throw EngineError("an unknown must be a name, not " + ValueText(u));
    unknowns.push_back(x);
  }
  return engine::solveSystem(eqs, unknowns, roots, typed);
}

void modeN(Session& session, const MainForm& f, std::size_t N) {
  static const char* const kLabels[] = {"1:", "2:", "3:", "4:"};
  const std::string n = std::to_string(N);
  Report& report = session.report();
  report.banner("SOLUTION");
  DeclareSymbols(session.symbols(), in(f, &MainForm::EditBox3));
  report.emptyLine();
  report.line("＜入力式＞");
  Environment symbolic = Environment::symbolic(session.symbols());
  auto R = rows(f);
  std::vector<Expr> eqs;
  for (std::size_t r = 0; r < N; ++r) {
    EngineValue left = ReadExpression(R[r].left, symbolic);
    EngineValue right = ReadExpression(R[r].right, symbolic);
    report.ReportLine({kLabels[r], left, "=", right});
    eqs.push_back(equationOf(left, right));
  }
  report.emptyLine();
  report.line("＜連立" + n + "元方程式の解＞");
  std::vector<EngineValue> G = ReadUnknownsList(in(f, &MainForm::EditBox4), symbolic);
  engine::SystemSolution Sol = solveRows(eqs, G, engine::Roots::ExactOnly, typedDecimal(f, N, false));
  if (N == 2) report.ReportLine({systemValue(Sol)});
  writeSystem(report, G, Sol, false);

  report.emptyLine();
  report.line("＜連立" + n + "元方程式の数値解＞");
  if (!f.EditBox5.empty()) report.line(f.EditBox5 + "のとき");
  SubstitutionBindings bindings = ApplySubstitution(session.symbols(), in(f, &MainForm::EditBox5));
  Environment numeric = Environment::numeric(session.symbols(), bindings);
  std::vector<Expr> eqnum;
  for (std::size_t r = 0; r < N; ++r)
    eqnum.push_back(equationOf(ReadExpression(R[r].left, numeric), ReadExpression(R[r].right, numeric)));
  G = ReadUnknownsList(in(f, &MainForm::EditBox4), numeric);
  Sol = solveRows(eqnum, G, engine::Roots::NumericFallback, typedDecimal(f, N, true));
  writeSystem(report, G, Sol, true);
  report.closingBlock();
}

}  // namespace

void Calculation1(Session& session, const MainForm& form) {
  // Only left sides decide, and only whether they are empty.
  if (form.EditBox21.empty()) return mode1(session, form);
  if (form.EditBox31.empty()) return modeN(session, form, 2);
  if (form.EditBox41.empty()) return modeN(session, form, 3);
  return modeN(session, form, 4);
}

}  // namespace morvanta
