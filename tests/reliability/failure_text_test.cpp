// SPDX-License-Identifier: GPL-3.0-or-later
// The failure report shows the text it quotes as it is, one place for each
// character: characters that would be invisible, turn the line around or
// end the message are written as visible symbols, and the caret stands under
// the failing character.

#include <gtest/gtest.h>

#include <string>

#include "tests/reliability/batch_support.hpp"

namespace morvanta::reliability {
namespace {

struct TextCase {
  std::string name;
  std::string text;      // the differentiation window's formula
  std::string failure;   // the whole report on standard error
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

const std::string kField = "  field: 微分する式 (EditBox1)\n";

std::string repeated(const std::string& s, std::size_t n) {
  std::string r;
  for (std::size_t i = 0; i < n; ++i) r += s;
  return r;
}

std::vector<TextCase> textCases() {
  const std::string replacement = "\xEF\xBF\xBD";
  const std::string ascii = ": only ASCII characters are read; names use the letters a-z and A-Z, digits and _";
  auto unexpected = [&](const std::string& shown, const std::string& text, std::size_t column) {
    const bool nonAscii = static_cast<unsigned char>(shown[0]) >= 0x80 && shown != "\xE2\x90\x80";
    return "Failure (ReadError): unexpected character '" + shown + "'" + (nonAscii ? ascii : "") + "\n" + kField + "  in: " + text + "\n" +
           "      " + std::string(column - 1, ' ') + "^ column " + std::to_string(column) + "\n";
  };
  return {
      {"nul", std::string("x\0y", 3), unexpected("\xE2\x90\x80", "x\xE2\x90\x80y", 2)},
      {"right_to_left_mark", "x\xE2\x80\x8F+1", unexpected(replacement, "x" + replacement + "+1", 2)},
      {"line_separator", "x\xE2\x80\xA8+1", unexpected(replacement, "x" + replacement + "+1", 2)},
      {"byte_order_mark", "\xEF\xBB\xBFx", unexpected(replacement, replacement + "x", 1)},
      {"combining_mark", "x\xCC\x81+1", unexpected(replacement, "x" + replacement + "+1", 2)},
      // 4000 characters of three bytes each are within the bound of 10000
      // characters: the caret stands under the first.
      {"long_text_of_wide_characters", repeated("あ", 4000),
       unexpected("あ", repeated("あ", 4000), 1)},
  };
}

class FailureText : public testing::TestWithParam<TextCase> {};

TEST_P(FailureText, ShowsEveryCharacterInItsPlace) {
  const TextCase& c = GetParam();
  Outcome o = runProgram(kBatchProgram, requestLine("diff", {{"EditBox1", c.text}}), kRunLimit);
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.err, c.failure);
}

INSTANTIATE_TEST_SUITE_P(Rows, FailureText, testing::ValuesIn(textCases()),
                         [](const testing::TestParamInfo<TextCase>& i) { return i.param.name; });

// A parenthesised tuple is one value in the substitution, whether it stands
// alone or among other values, and a name takes one value, not a tuple.
TEST(Substitution, TreatsATupleValueOneWay) {
  const std::string tupleFailure =
      "Failure (SubstitutionError): a value of the substitution cannot be a tuple: one name takes one value, "
      "as in a,b=1,2\n  field: 代入する値 (EditBox5)\n";
  for (const std::string substitution : {"a=(1,2)", "a,b=(1,2)", "a,b=(1,2),3"}) {
    Outcome o = runProgram(kBatchProgram,
                           requestLine("solve", {{"EditBox11", "x"}, {"EditBox12", "a"}, {"EditBox21", ""},
                                                 {"EditBox4", "x"}, {"EditBox5", substitution}}),
                           kRunLimit);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.err, tupleFailure) << substitution;
  }
  Outcome o = runProgram(kBatchProgram,
                         requestLine("solve", {{"EditBox11", "x"}, {"EditBox12", "a"}, {"EditBox21", ""},
                                               {"EditBox4", "x"}, {"EditBox5", "a,b=1,2"}}),
                         kRunLimit);
  EXPECT_EQ(o.err, "");
}

}  // namespace
}  // namespace morvanta::reliability
