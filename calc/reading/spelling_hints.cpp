// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/reading/spelling_hints.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "calc/engine/engine.hpp"

namespace morvanta {
namespace {

// Spellings of other notations for functions and constants that we have
// under another name, and what to write instead.
const std::map<std::string, std::string>& otherSpellings() {
  // Built once, on the first call, and shared by later ones. unknownNameMessage looks a name up
  // here as typed and later in small letters, so a key in small letters serves every casing
  // (ArcSin finds arcsin), while a key holding a capital, such as Ai, is found only when typed
  // exactly so.
  static const std::map<std::string, std::string> table = {
      {"ln", "the natural logarithm is log"},
      {"log10", "write log(x, 10) for the logarithm to base 10"},
      {"lg", "write log(x, 10) for the logarithm to base 10"},
      {"log2", "write log(x, 2) for the logarithm to base 2"},
      {"lb", "write log(x, 2) for the logarithm to base 2"},
      {"surd", "write real_root(x, n) for the real n-th root"},
      {"nthroot", "write root(x, n), or real_root(x, n) for the real n-th root"},
      {"arcsin", "write asin"},
      {"arccos", "write acos"},
      {"arctan", "write atan"},
      {"arccot", "write acot"},
      {"arctg", "write atan"},
      {"arcctg", "write acot"},
      {"arcsinh", "write asinh"},
      {"arccosh", "write acosh"},
      {"arctanh", "write atanh"},
      {"arsinh", "write asinh"},
      {"arcosh", "write acosh"},
      {"artanh", "write atanh"},
      {"arcsec", "write asec"},
      {"arccsc", "write acsc"},
      {"arccoth", "write acoth"},
      {"arcsech", "write asech"},
      {"arccsch", "write acsch"},
      {"arctan2", "write atan2(y, x)"},
      {"lgamma", "write loggamma"},
      {"lngamma", "write loggamma"},
      {"psi", "write digamma(x), or polygamma(n, x)"},
      {"gammainc", "write lowergamma(s, x), or uppergamma(s, x)"},
      {"pochhammer", "write rf(x, k) for the rising factorial"},
      {"dilog", "write polylog(2, x)"},
      {"Ai", "write airyai"},
      {"Bi", "write airybi"},
      {"ellipk", "write elliptic_k(m), with the parameter m = k**2"},
      {"EllipticK", "write elliptic_k(m), with the parameter m = k**2"},
      {"ellipe", "write elliptic_e(m), with the parameter m = k**2"},
      {"EllipticE", "write elliptic_e(m), with the parameter m = k**2"},
      {"hermiteH", "write hermite"},
      {"legendreP", "write legendre"},
      {"laguerreL", "write laguerre"},
      {"dirac", "write DiracDelta"},
      {"kronecker", "write KroneckerDelta"},
      {"fib", "write fibonacci"},
      {"doublefactorial", "write factorial2"},
      {"derangements", "write subfactorial"},
      {"hyp2f1", "write hyper((a, b), (c,), z)"},
      {"hyp1f1", "write hyper((a,), (b,), z)"},
      {"hypergeom", "write hyper((a1, a2), (b1,), z)"},
      {"tg", "write tan"},
      {"ctg", "write cot"},
      {"cotan", "write cot"},
      {"cosec", "write csc"},
      {"sgn", "write sign"},
      {"ceil", "write ceiling"},
      {"fact", "write factorial"},
      {"pow", "write powers with **, as in x**2"},
      {"e", "declare it, or write E for the base of the natural logarithm"},
      {"i", "declare it, or write I for the imaginary unit"},
      {"j", "declare it, or write I for the imaginary unit"},
      {"inf", "infinity is oo"},
      {"infinity", "infinity is oo"},
  };
  return table;
}

std::string lower(std::string s) {
  // The lambda takes an unsigned char because std::tolower is undefined for a negative value,
  // which a byte of a non-ASCII character can be as a plain char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Our function or constant that differs from `name` in letter case only.
std::string sameButForCase(const std::string& name) {
  const std::string key = lower(name);
  std::vector<std::string> names = engine::functionNames();
  // Functions stand before constants, so a function wins when both match.
  for (const auto& c : engine::constantNames()) names.push_back(c);
  // The name itself is skipped, since repeating it would be no hint.
  for (const auto& n : names)
    if (n != name && lower(n) == key) return n;
  return {};
}

// The code point of one UTF-8 character.
char32_t codePoint(const std::string& c) {
  // A continuation byte carries six payload bits, which the mask 0x3F keeps.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(c[i]) & 0x3F; };
  const unsigned char first = c[0];
  // A single byte is returned as it is, before b() could reach for continuation bytes that a
  // cut-off character does not have.
  if (first < 0x80 || c.size() == 1) return first;
  // The lead byte gives the high bits: ² is C2 B2, so 0x02 << 6 is 0x80, and with 0x32 that makes
  // 0xB2.
  if (first < 0xE0) return (char32_t(first & 0x1F) << 6) | b(1);
  if (first < 0xF0) return (char32_t(first & 0x0F) << 12) | (char32_t(b(1)) << 6) | b(2);
  return (char32_t(first & 0x07) << 18) | (char32_t(b(1)) << 12) | (char32_t(b(2)) << 6) | b(3);
}

// The text typed as a superscript: ² is 2, ⁻ is -; nothing for other characters.
std::string superscript(char32_t c) {
  // ¹, ² and ³ lie in Latin-1, apart from the other superscripts, so they need cases of their own.
  switch (c) {
    case U'¹':
      return "1";
    case U'²':
      return "2";
    case U'³':
      return "3";
    case U'⁰':
      return "0";
    case U'⁻':
      return "-";
    case U'⁺':
      return "+";
    default:
      break;
  }
  // ⁴ to ⁹ are consecutive code points: ⁷ is 3 past ⁴, and '4' + 3 is '7'.
  if (c >= U'⁴' && c <= U'⁹') return std::string(1, char('4' + (c - U'⁴')));
  return {};
}

// The operand just before a superscript, when it is a name or a number.
std::string baseBefore(const std::string& before) {
  std::size_t start = before.size();
  // Walks back over the bytes of a name or number; the point keeps 2.5 whole. "3*x1" gives x1,
  // while a text ending in a bracket or a blank gives an empty string.
  while (start > 0 && (std::isalnum(static_cast<unsigned char>(before[start - 1])) ||
                       before[start - 1] == '_' || before[start - 1] == '.'))
    --start;
  return before.substr(start);
}

}  // namespace

// Tries the hints in a fixed order and returns the first that applies. An empty declaredOtherCase
// means that no such name is declared.
std::string unknownNameMessage(const std::string& name, const std::string& declaredOtherCase) {
  const std::string head = "unknown name '" + name + "': ";
  // The exact spelling goes first so that i gets its own hint, which also offers to declare it,
  // rather than the plain advice on letter case further down.
  if (auto s = otherSpellings().find(name); s != otherSpellings().end()) return head + s->second;
  if (!declaredOtherCase.empty())
    return head + "write " + declaredOtherCase + " (capital and small letters differ), or declare " + name;
  if (std::string ours = sameButForCase(name); !ours.empty())
    return head + "write " + ours + " (capital and small letters differ)";
  // One-letter names are left out: J would otherwise be taken for j and answered with the
  // imaginary unit, where declaring it is the likelier need.
  if (auto s = otherSpellings().find(lower(name)); s != otherSpellings().end() && name.size() > 1)
    return head + s->second;
  return head + "declare it in the variables and constants field (変数および定数)";
}

// The text before the character serves only the superscript hint, which quotes the operand found
// there.
std::string unexpectedCharacterMessage(const std::string& character, const std::string& before) {
  const std::string head = "unexpected character '" + character + "'";
  const char32_t c = codePoint(character);
  // Full-width forms run parallel to ASCII 0x21 to 0x7E at a distance of 0xFEE0: （ is 0xFF08,
  // which gives 0x28, the ASCII bracket.
  if (c >= 0xFF01 && c <= 0xFF5E)
    return head + ": it is full-width; type " + std::string(1, char(c - 0xFEE0)) +
           " in half-width (ASCII) characters";
  // The full-width blank lies outside that run, so the subtraction would not give a blank.
  if (c == 0x3000) return head + ": it is a full-width blank; type a half-width blank";
  if (std::string digit = superscript(c); !digit.empty()) {
    // "2*x²" is answered with x**2. After a closing bracket there is no simple operand to quote,
    // and x stands in for it.
    const std::string base = baseBefore(before);
    return head + ": superscripts are not read; write powers with **, as in " + (base.empty() ? "x" : base) +
           "**" +
           (digit == "-"   ? "-1"
            : digit == "+" ? "2"
                           : digit);
  }
  switch (c) {
    case U'π':
      return head + ": write pi";
    case U'∞':
      return head + ": write oo for infinity";
    case U'√':
      return head + ": write sqrt(x) for the square root";
    case U'×':
    case U'·':
    case U'・':
    case U'⋅':
    case U'∙':
      return head + ": write * for a product";
    case U'÷':
      return head + ": write / for a quotient";
    case U'−':
    case U'–':
    // This is the katakana long vowel mark, easily typed for a minus sign with a Japanese input
    // method.
    case U'ー':
      return head + ": write - (the ASCII minus sign)";
    case U'、':
      return head + ": write , (the ASCII comma)";
    default:
      break;
  }
  // Only the ASCII sign arrives here; the full-width one has already been answered as a full-width
  // character.
  if (c == U'=')
    return head +
           ": an expression has no '='; in the main window each side of an equation has its own field "
           "(左辺, 右辺)";
  if (c >= 0x80)
    return head + ": only ASCII characters are read; names use the letters a-z and A-Z, digits and _";
  // An ASCII character without a hint of its own, such as ; or $, is only named.
  return head;
}

// The reader calls this when a name or an opening bracket directly follows a number: 2x arrives as
// "2" and "x" and is answered with 2*x.
std::string missingProductMessage(const std::string& number, const std::string& next) {
  const std::string head = "unexpected '" + next + "' after " + number + ": ";
  if (next == "I") return head + "write " + number + "*I; the * is always written";
  if (next == "i" || next == "j" || next == "J")
    return head + "write " + number + "*I for an imaginary number, or " + number + "*" + next +
           " for a product; the * is always written";
  // The token is the bracket alone, so dots stand for its contents.
  if (next == "(") return head + "write " + number + "*(...) for a product; the * is always written";
  return head + "write " + number + "*" + next + " for a product; the * is always written";
}

}  // namespace morvanta
