// SPDX-License-Identifier: GPL-3.0-or-later
// The run-wide symbol table, the two environments and the substitution
// statement.

#include "calc/reading/symbols.hpp"

#include <gtest/gtest.h>

#include <string>

#include "calc/engine/engine.hpp"
#include "calc/report/failure.hpp"
#include "calc/forms/form_defaults.hpp"
#include "calc/reading/reader.hpp"
#include "calc/report/report.hpp"

namespace morvanta {
namespace {

// Checks how a list of declared names fills a symbol table, and how a substitution statement,
// names then "=" then values, becomes bindings. Declared names go into the table, which the
// symbolic environment reads. ApplySubstitution takes that table and returns separate bindings,
// and the numeric environment puts these on top of the table. Each test builds its own table,
// because a declaration stays in it and changes what later readings mean. Expected values are
// compared as printed text, and failures by error type, with a column counted from 1 where one is
// checked.
std::string readIn(const SymbolTable& t, const std::string& text) {
  return ValueText(ReadExpression(text, Environment::symbolic(t)));
}

// --- Declarations -------------------------------------------------------------------------------

TEST(DeclareSymbols, MakesEveryNameOfTheListKnown) {
  SymbolTable t;
  DeclareSymbols(t, kDefaultDeclarations);
  for (const char* name : {"a", "d", "j", "o", "z"}) EXPECT_TRUE(t.find(name)) << name;
  // The default list leaves these three letters out; later tests rely on e being undeclared.
  for (const char* name : {"e", "i", "n"}) EXPECT_FALSE(t.find(name)) << name;
  EXPECT_TRUE(engine::isSymbol(*t.find("x")));
  EXPECT_EQ(readIn(t, "a*x"), "a*x");
}

TEST(DeclareSymbols, AllowsBlanksAroundNamesAndLongerNames) {
  SymbolTable t;
  // Blanks and a tab around a name are dropped, and digits or underscores may follow its first
  // letter.
  DeclareSymbols(t, "  alpha , x_1,\tBeta2 ");
  for (const char* name : {"alpha", "x_1", "Beta2"}) {
    ASSERT_TRUE(t.find(name)) << name;
    EXPECT_EQ(readIn(t, name), name);
  }
}

// A wholly blank list is fine, while an empty item between commas, as in "a,,b", is an error.
TEST(DeclareSymbols, AnEmptyOrBlankListDeclaresNothing) {
  SymbolTable t;
  EXPECT_NO_THROW(DeclareSymbols(t, ""));
  EXPECT_NO_THROW(DeclareSymbols(t, "   "));
  EXPECT_FALSE(t.find("x"));
}

// Declarations outlive the text they came from: the table only grows.
TEST(DeclareSymbols, ANameDeclaredOnceStaysKnown) {
  SymbolTable t;
  DeclareSymbols(t, "n");
  DeclareSymbols(t, "x");
  EXPECT_EQ(readIn(t, "n*x"), "n*x");
  DeclareSymbols(t, "n");  // declaring again changes nothing visible
  // The difference cancels to 0 only if both readings of n give the same symbol after the second
  // declaration.
  EXPECT_EQ(readIn(t, "n - n"), "0");
}

// A declared name hides the engine's function or constant for the rest of the run.
TEST(DeclareSymbols, ADeclaredNameHidesTheEngineName) {
  SymbolTable t;
  DeclareSymbols(t, "x");
  EXPECT_EQ(readIn(t, "sin(x)"), "sin(x)");
  DeclareSymbols(t, "sin,pi,I");
  try {
    ReadExpression("2*sin(x)", Environment::symbolic(t));
    ADD_FAILURE() << "sin was still called";
  } catch (const NameError& e) {
    // In "2*sin(x)" the name starts at the third character, so the error points at the name and
    // not at its bracket.
    EXPECT_EQ(e.column(), 3u);
  }
  EXPECT_EQ(readIn(t, "sin*x"), "sin*x");
  // The user's pi and I are plain symbols, not the engine's numbers.
  EXPECT_TRUE(engine::isSymbol(ReadExpression("pi", Environment::symbolic(t)).expr()));
  EXPECT_EQ(readIn(t, "I**2"), "I**2");
  EXPECT_EQ(readIn(t, "pi"), "pi");
}

struct BadList {
  const char* text;
  std::size_t column;
};
void PrintTo(const BadList& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class MalformedDeclarations : public testing::TestWithParam<BadList> {};

// "a,b,2x" fails only at column 5, after two good names, so no name may enter the table until the
// whole list has been accepted.
TEST_P(MalformedDeclarations, FailAndDeclareNothing) {
  SymbolTable t;
  try {
    DeclareSymbols(t, GetParam().text);
    ADD_FAILURE() << "accepted";
  } catch (const ReadError& e) {
    EXPECT_EQ(e.column(), GetParam().column) << e.what();
    EXPECT_EQ(e.text(), GetParam().text);
  }
  // The names before the fault are not declared either.
  EXPECT_FALSE(t.find("a"));
  EXPECT_FALSE(t.find("b"));
}

// Where a name is missing at the end, the column is one past the text: "a,b," has four characters
// and fails at 5.
INSTANTIATE_TEST_SUITE_P(Lists, MalformedDeclarations,
                         testing::Values(BadList{"a,,b", 3}, BadList{"a b", 3}, BadList{"a,1", 3},
                                         BadList{"a,b,", 5}, BadList{",a", 1}, BadList{"a;b", 2},
                                         BadList{"a,b=1", 4}, BadList{"a,\xC3\xA9", 3},
                                         BadList{"\xC3\xA9,a,b", 1}, BadList{"a,b,2x", 5}));

// --- Substitution -------------------------------------------------------------------------------

class Substitution : public testing::Test {
 protected:
  Substitution() { DeclareSymbols(table, kDefaultDeclarations); }
  SubstitutionBindings apply(const std::string& text) { return ApplySubstitution(table, text); }
  // An unbound name gives a marker text instead of throwing, so it shows up as an ordinary
  // mismatch in the comparison.
  static std::string text(const SubstitutionBindings& b, const std::string& name) {
    auto it = b.find(name);
    return it == b.end() ? "<unbound>" : ValueText(it->second);
  }
  SymbolTable table;
};

TEST_F(Substitution, TheDefaultTextBindsTwelveNames) {
  SubstitutionBindings b = apply(MainForm::defaults().EditBox5);
  EXPECT_EQ(b.size(), 12u);
  EXPECT_EQ(text(b, "a"), "5");
  EXPECT_TRUE(b.at("a").isInteger());
  EXPECT_EQ(text(b, "b"), "-4");
  // The way a value is written decides its type: 5 is bound as an integer, 0.5 as a float.
  EXPECT_EQ(text(b, "c"), "0.5");
  EXPECT_TRUE(b.at("c").isFloat());
  EXPECT_EQ(text(b, "e"), "7");  // not declared, bound all the same
  EXPECT_EQ(text(b, "l"), "74");
}

TEST_F(Substitution, OneNameAndOneValue) {
  SubstitutionBindings b = apply("a=5");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(text(b, "a"), "5");
  // Blanks around names, "=" and values are ignored; this binds a to x+1 and b to 2.
  EXPECT_EQ(apply(" a , b = x+1 , 2 ").size(), 2u);
}

TEST_F(Substitution, AnEmptyTextBindsNothing) { EXPECT_TRUE(apply("").empty()); }

// No value sees a binding made by the same statement.
TEST_F(Substitution, ValuesAreReadBeforeAnyNameIsBound) {
  // Here a becomes the symbol b, not 3, although b is bound to 3 by the same statement.
  SubstitutionBindings b = apply("a,b=b,3");
  ASSERT_TRUE(b.at("a").isExpr());
  EXPECT_TRUE(engine::isSymbol(b.at("a").expr()));
  EXPECT_EQ(text(b, "a"), "b");
  EXPECT_EQ(text(b, "b"), "3");
}

TEST_F(Substitution, BindingsComeFirstInTheNumericEnvironment) {
  SubstitutionBindings b = apply("a,e,x=5,7,y+1");
  const Environment numeric = Environment::numeric(table, b);
  EXPECT_EQ(ValueText(ReadExpression("a*e", numeric)), "35");
  // x stands for y+1 as a whole value, so 2*x must match 2*(y+1) and not 2*y+1. Comparing two
  // printed readings leaves open how the engine writes the product.
  EXPECT_EQ(ValueText(ReadExpression("2*x", numeric)),
            ValueText(ReadExpression("2*(y+1)", Environment::symbolic(table))));
  // The symbolic environment does not see them.
  EXPECT_EQ(ValueText(ReadExpression("a", Environment::symbolic(table))), "a");
  EXPECT_THROW(ReadExpression("e", Environment::symbolic(table)), NameError);
}

TEST_F(Substitution, BindingsHideTheEngineNames) {
  SubstitutionBindings b = apply("pi,sin=3,2");
  const Environment numeric = Environment::numeric(table, b);
  EXPECT_EQ(ValueText(ReadExpression("pi*sin", numeric)), "6");
  // Once sin is bound to 2 it is a value, and calling it is a name error.
  EXPECT_THROW(ReadExpression("sin(x)", numeric), NameError);
}

struct BadSubstitution {
  const char* text;
};
void PrintTo(const BadSubstitution& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// Substitution already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WrongSubstitution : public Substitution, public testing::WithParamInterface<BadSubstitution> {};

TEST_P(WrongSubstitution, FailsWithASubstitutionError) {
  EXPECT_THROW(apply(GetParam().text), SubstitutionError);
}

// The rows cover too few values, too many values, no "=", and no names before it.
INSTANTIATE_TEST_SUITE_P(
    Statements, WrongSubstitution,
    testing::Values(BadSubstitution{"a,b,c,d,e,f,g,h,r,j,k,l=5,-4,0.5,8,7,-6,10,14,4,9,7"},
                    BadSubstitution{"a=1,2"}, BadSubstitution{"a,b"}, BadSubstitution{"5"},
                    BadSubstitution{"=5"}, BadSubstitution{" =5"}));

TEST_F(Substitution, MismatchedCountsAreNamedInTheMessage) {
  try {
    apply("a,b,c,d,e,f,g,h,r,j,k,l=5,-4,0.5,8,7,-6,10,14,4,9,7");
    ADD_FAILURE() << "accepted";
  } catch (const SubstitutionError& e) {
    // Neither 12 nor 11 occurs in the statement itself, so a message that merely quoted it would
    // not pass.
    EXPECT_NE(std::string(e.what()).find("12"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("11"), std::string::npos) << e.what();
  }
}

struct ColumnCase {
  const char* text;
  const char* kind;
  std::size_t column;  // in the whole statement
};
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class SubstitutionReadFails : public Substitution, public testing::WithParamInterface<ColumnCase> {};

TEST_P(SubstitutionReadFails, PointsIntoTheWholeStatement) {
  const ColumnCase& c = GetParam();
  try {
    apply(c.text);
    ADD_FAILURE() << "accepted";
  } catch (const ReadError& e) {
    // All the rows are caught as ReadError, so the kind is what tells a name or arithmetic failure
    // from a plain reading failure.
    EXPECT_EQ(e.kind(), c.kind) << e.what();
    EXPECT_EQ(e.column(), c.column) << e.what();
    EXPECT_EQ(e.text(), c.text);
  }
}

// Columns count from the start of the statement, not of the value: in "a,b=1,foo" the name foo
// starts at 7, and in "a,b = 1, 1/0" the slash is at 11. "a=" has its "=" but no value, so it is a
// reading failure one past the end and not a SubstitutionError.
INSTANTIATE_TEST_SUITE_P(Statements, SubstitutionReadFails,
                         testing::Values(ColumnCase{"a,b=1,foo", "NameError", 7},
                                         ColumnCase{"a,b = 1, 1/0", "ArithmeticError", 11},
                                         ColumnCase{"a=", "ReadError", 3},
                                         ColumnCase{"a,b=1,\xC3\xA9", "ReadError", 7},
                                         ColumnCase{"a b=1,2", "ReadError", 3},
                                         ColumnCase{"a,1=1,2", "ReadError", 3}));

}  // namespace
}  // namespace morvanta
