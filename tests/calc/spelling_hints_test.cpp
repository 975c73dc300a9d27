// SPDX-License-Identifier: GPL-3.0-or-later
// Spellings from other notations (ln, abs, arcsin, 2x, x², full-width
// letters) fail as before, with their kind and caret, and the message says
// what to type instead.

#include <gtest/gtest.h>

#include <string>

#include "calc/report/failure.hpp"
#include "test_support.hpp"

namespace morvanta {
namespace {

using testing_support::read;
using testing_support::readText;

struct HintCase {
  // The generator below replaces characters other than letters and digits by _, so names must
  // still differ afterwards: x+1 and x-1 would both become x_1, and GoogleTest refuses duplicate
  // names.
  const char* name;
  std::string text;
  const char* kind;
  // Counts from 1. For an unknown name it is the name's first letter, for an unwritten * the first
  // character after the number: in sin(0.5x) the x is character 8.
  std::size_t column;
  // The complete text of what(), so a change of wording in a hint needs the same change in its
  // row. Being a std::string, it makes the comparison one of contents even if what() returns a
  // char pointer.
  std::string message;
};
// Must stay in the namespace of HintCase to be found. It shows the row's short name in failures
// instead of the struct's raw bytes.
void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }

class SpellingHints : public testing::TestWithParam<HintCase> {};

TEST_P(SpellingHints, SayWhatToTypeInstead) {
  const HintCase& c = GetParam();
  try {
    EngineValue v = read(c.text);
    // A text that reads without an error is itself the failure, and showing its value tells how it
    // was understood. ADD_FAILURE is enough because nothing follows in the try block.
    ADD_FAILURE() << "read as " << ValueText(v);
  } catch (const ReadError& e) {
    EXPECT_EQ(e.kind(), c.kind) << e.what();
    EXPECT_EQ(e.column(), c.column) << e.what();
    EXPECT_EQ(e.what(), c.message);
  }
}

// Some rows fix which hint wins when several could apply. Ln gets the logarithm hint and Arccos is
// sent to acos, not to another letter case. X offers both x and a declaration; i mentions I, while
// n gets the general advice. 4j may mean an imaginary number or a product, 4I only the first. For
// superscripts the error stands at the first one, but the advice covers the whole run and the name
// before it: a with a raised -1 gives a**-1, and y2 with a raised 4 gives y2**4. After a bracket,
// x stands in for the base.
INSTANTIATE_TEST_SUITE_P(
    OtherNotations, SpellingHints,
    testing::Values(
        // Names of our functions in another letter case.
        HintCase{"abs", "abs(x)", "NameError", 1,
                 "unknown name 'abs': write Abs (capital and small letters differ)"},
        HintCase{"Sin", "2*Sin(x)", "NameError", 3,
                 "unknown name 'Sin': write sin (capital and small letters differ)"},
        HintCase{"LOG", "LOG(x)", "NameError", 1,
                 "unknown name 'LOG': write log (capital and small letters differ)"},
        HintCase{"lambertw", "lambertw(x)", "NameError", 1,
                 "unknown name 'lambertw': write LambertW (capital and small letters differ)"},
        HintCase{"Pi", "2*Pi", "NameError", 3,
                 "unknown name 'Pi': write pi (capital and small letters differ)"},
        // Other names for functions we have.
        HintCase{"ln", "ln(x)", "NameError", 1, "unknown name 'ln': the natural logarithm is log"},
        HintCase{"Ln", "Ln(x)", "NameError", 1, "unknown name 'Ln': the natural logarithm is log"},
        HintCase{"arcsin", "arcsin(x)", "NameError", 1, "unknown name 'arcsin': write asin"},
        HintCase{"arctanh", "arctanh(x)", "NameError", 1, "unknown name 'arctanh': write atanh"},
        HintCase{"Arccos", "Arccos(x)", "NameError", 1, "unknown name 'Arccos': write acos"},
        HintCase{"log10", "log10(x)", "NameError", 1,
                 "unknown name 'log10': write log(x, 10) for the logarithm to base 10"},
        HintCase{"log2", "log2(x)", "NameError", 1,
                 "unknown name 'log2': write log(x, 2) for the logarithm to base 2"},
        HintCase{"surd", "surd(x, 3)", "NameError", 1,
                 "unknown name 'surd': write real_root(x, n) for the real n-th root"},
        HintCase{"lgamma", "lgamma(x)", "NameError", 1, "unknown name 'lgamma': write loggamma"},
        HintCase{"EllipticK", "EllipticK(m)", "NameError", 1,
                 "unknown name 'EllipticK': write elliptic_k(m), with the parameter m = k**2"},
        // A function of ours in another letter case.
        HintCase{"BesselJ", "BesselJ(0, x)", "NameError", 1,
                 "unknown name 'BesselJ': write besselj (capital and small letters differ)"},
        HintCase{"sgn", "sgn(x)", "NameError", 1, "unknown name 'sgn': write sign"},
        HintCase{"infinity", "1/infinity", "NameError", 3, "unknown name 'infinity': infinity is oo"},
        HintCase{"INF", "-INF", "NameError", 2, "unknown name 'INF': infinity is oo"},
        // A declared name in the other letter case.
        HintCase{"capitalX", "X+1", "NameError", 1,
                 "unknown name 'X': write x (capital and small letters differ), or declare X"},
        // Names that are the user's own.
        HintCase{"undeclared", "2*foo", "NameError", 3,
                 "unknown name 'foo': declare it in the variables and constants field (変数および定数)"},
        HintCase{"undeclaredN", "n", "NameError", 1,
                 "unknown name 'n': declare it in the variables and constants field (変数および定数)"},
        HintCase{"undeclaredI", "3+4*i", "NameError", 5,
                 "unknown name 'i': declare it, or write I for the imaginary unit"},
        // A number and what follows without *.
        HintCase{"2x", "2x+1", "ReadError", 2,
                 "unexpected 'x' after 2: write 2*x for a product; the * is always written"},
        HintCase{"3+4j", "3+4j", "ReadError", 4,
                 "unexpected 'j' after 4: write 4*I for an imaginary number, or 4*j for a product; the * is "
                 "always written"},
        HintCase{"4I", "4I", "ReadError", 2, "unexpected 'I' after 4: write 4*I; the * is always written"},
        HintCase{"2(x+1)", "2(x+1)", "ReadError", 2,
                 "unexpected '(' after 2: write 2*(...) for a product; the * is always written"},
        HintCase{"0.5x", "sin(0.5x)", "ReadError", 8,
                 "unexpected 'x' after 0.5: write 0.5*x for a product; the * is always written"},
        // Characters from other keyboards.
        HintCase{"fullWidthX", "\uff58+1", "ReadError", 1,
                 "unexpected character '\uff58': it is full-width; type x in half-width (ASCII) characters"},
        HintCase{"fullWidthDigit", "x+\uff12", "ReadError", 3,
                 "unexpected character '\uff12': it is full-width; type 2 in half-width (ASCII) characters"},
        HintCase{"fullWidthStar", "2\uff0ax", "ReadError", 2,
                 "unexpected character '\uff0a': it is full-width; type * in half-width (ASCII) characters"},
        HintCase{"fullWidthBlank", "x\u3000+1", "ReadError", 2,
                 "unexpected character '\u3000': it is a full-width blank; type a half-width blank"},
        HintCase{"pi", "2*\u03c0", "ReadError", 3, "unexpected character '\u03c0': write pi"},
        HintCase{"infinitySign", "\u221e", "ReadError", 1,
                 "unexpected character '\u221e': write oo for infinity"},
        HintCase{
            "squared", "x\u00b2+1", "ReadError", 2,
            "unexpected character '\u00b2': superscripts are not read; write powers with **, as in x**2"},
        HintCase{
            "cubed", "(x+1)\u00b3", "ReadError", 6,
            "unexpected character '\u00b3': superscripts are not read; write powers with **, as in x**3"},
        HintCase{
            "toTheFourth", "y2\u2074", "ReadError", 3,
            "unexpected character '\u2074': superscripts are not read; write powers with **, as in y2**4"},
        HintCase{
            "inverse", "a\u207b\u00b9", "ReadError", 2,
            "unexpected character '\u207b': superscripts are not read; write powers with **, as in a**-1"},
        HintCase{"times", "2\u00d7x", "ReadError", 2, "unexpected character '\u00d7': write * for a product"},
        HintCase{"minusSign", "x\u22121", "ReadError", 2,
                 "unexpected character '\u2212': write - (the ASCII minus sign)"},
        HintCase{
            "greek", "\u03b8+1", "ReadError", 1,
            "unexpected character '\u03b8': only ASCII characters are read; names use the letters a-z and "
            "A-Z, digits and _"},
        HintCase{"equation", "y=x**2", "ReadError", 2,
                 "unexpected character '=': an expression has no '='; in the main window each side of an "
                 "equation has its own field (左辺, 右辺)"},
        HintCase{"caret", "x^2", "ReadError", 2, "'^' is not an operator: write powers with **"}),
    [](const testing::TestParamInfo<HintCase>& info) {
      std::string n;
      // isalnum is defined only for EOF and the values of unsigned char, so a char that may be
      // negative is cast first. GoogleTest wants only letters, digits and _ in the name: 0.5x
      // becomes 0_5x and 2(x+1) becomes 2_x_1_.
      for (char c : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return n;
    });

// What the hints advise reads, and means what was meant.
TEST(SpellingHints, TheAdvisedTextsRead) {
  // The argument is negative so that the result shows the function at work: 3, not -3.
  EXPECT_EQ(readText("Abs(-3)"), "3");
  // The second argument is the base, and the result is written as a quotient of natural
  // logarithms, which is the base 10 logarithm that the hint for log10 speaks of.
  EXPECT_EQ(readText("log(x, 10)"), "log(x)/log(10)");
  EXPECT_EQ(readText("asin(1)"), "pi/2");
  EXPECT_EQ(readText("3+4*I"), "3 + 4*I");
  EXPECT_EQ(readText("2*x"), "2*x");
  EXPECT_EQ(readText("x**2"), "x**2");
}

}  // namespace
}  // namespace morvanta
