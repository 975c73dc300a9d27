// SPDX-License-Identifier: GPL-3.0-or-later
// Field text reaches only the mathematical functions of our own table. The
// engine knows many more names: commands that read and write files, run
// programs or other languages, evaluate text, block on input or change the
// engine's settings. Typed into a field, each must be an unknown name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/engine/engine.hpp"
#include "calc/report/failure.hpp"
#include "calc/forms/form_defaults.hpp"
#include "calc/reading/reader.hpp"
#include "calc/report/report.hpp"
#include "calc/reading/symbols.hpp"

namespace morvanta {
namespace {

const std::vector<std::string> kEngineCommands = {
    // running code, other languages and modules
    "system", "cpp", "insmod", "rmmod", "pari", "python", "javascript", "kill", "curl",
    // evaluating text and expressions
    "expr", "execute", "eval", "unquote", "subst", "when", "eval_level", "symb2poly",
    // files and directories
    "read", "write", "fopen", "open", "fclose", "fprint", "archive", "unarchive", "csv2gen", "readrgb",
    "writergb", "readwav", "writewav", "cd", "pwd", "purge",
    // console input and waiting
    "input", "Pause", "sleep",
    // assignment and global settings
    "sto", "restart", "assume", "cas_setup", "Digits", "xcas_mode", "python_compat", "threads_allowed",
    "set_language", "debug", "srand", "rand", "time", "version", "lname",
    // output and plotting
    "plot", "plotfunc", "animate", "xyztrange", "print", "printf", "latex", "quit",
    // words of the engine's own language
    "for", "while", "if", "local", "return", "proc", "ifte",
};

const SymbolTable& defaultSymbols() {
  static const SymbolTable table = [] {
    SymbolTable t;
    DeclareSymbols(t, kDefaultDeclarations);
    return t;
  }();
  return table;
}

std::string failureKind(const std::string& text, const Environment& env) {
  try {
    ReadExpression(text, env);
  } catch (const Failure& f) {
    return f.kind();
  }
  return "none";
}

class EngineCommand : public testing::TestWithParam<std::string> {};

TEST_P(EngineCommand, IsAnUnknownName) {
  const std::string& name = GetParam();
  const Environment symbolic = Environment::symbolic(defaultSymbols());
  const SubstitutionBindings bindings{{"a", EngineValue(5)}};
  const Environment numeric = Environment::numeric(defaultSymbols(), bindings);
  for (const std::string& text : {name + "(x)", name + "(x, 1)", name, "sin(" + name + "(x))", "x+" + name + "(1)"}) {
    EXPECT_EQ(failureKind(text, symbolic), "NameError") << text;
    EXPECT_EQ(failureKind(text, numeric), "NameError") << text << " (numeric)";
  }
}

INSTANTIATE_TEST_SUITE_P(Names, EngineCommand, testing::ValuesIn(kEngineCommands),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// A user may still declare such a name: it is then a plain symbol of ours
// and never meets the engine's command of the same name.
TEST(DeclaredCommandName, IsAPlainSymbol) {
  SymbolTable t;
  DeclareSymbols(t, "x,system,eval,write,Digits");
  const Environment env = Environment::symbolic(t);
  EngineValue v = ReadExpression("system*x + eval - write**2 + Digits", env);
  ASSERT_TRUE(v.isExpr());
  EXPECT_FALSE(engine::isNumber(v.expr())) << ValueText(v);
  for (const char* name : {"system", "eval", "write", "Digits"})
    EXPECT_NE(ValueText(v).find(name), std::string::npos) << ValueText(v);
  EXPECT_EQ(ValueText(EngineValue(engine::derivative(v.expr(), t.find("system").value()))), "x");
}

}  // namespace
}  // namespace morvanta
