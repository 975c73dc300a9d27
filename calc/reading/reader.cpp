// SPDX-License-Identifier: GPL-3.0-or-later
// The notation reader: a recursive-descent reader, one function per rule,
// building values as it reads. Operators on two plain numbers are computed in
// plain arithmetic at once; as soon as an operand is symbolic, the engine
// builds the result.

#include "calc/reading/reader.hpp"

#include <charconv>
#include <cmath>
#include <optional>

#include "calc/engine/engine.hpp"
#include "calc/report/failure.hpp"
#include "calc/reading/spelling_hints.hpp"

namespace morvanta {
namespace {

enum class Tok { Number, Name, Plus, Minus, Star, Slash, Power, LParen, RParen, Comma, End };

struct Token {
  Tok kind;
  std::string text;
  std::size_t column;  // 1-based, in characters
};

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

class Lexer {
 public:
  explicit Lexer(const std::string& text) : text_(text) {}

  Token next() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) advance(1);
    std::size_t col = column_;
    if (pos_ >= text_.size()) return {Tok::End, "", col};
    char c = text_[pos_];
    if (isDigit(c) || (c == '.' && pos_ + 1 < text_.size() && isDigit(text_[pos_ + 1]))) return number(col);
    if (isNameStart(c)) {
      std::size_t start = pos_;
      while (pos_ < text_.size() && (isNameStart(text_[pos_]) || isDigit(text_[pos_]))) advance(1);
      return {Tok::Name, text_.substr(start, pos_ - start), col};
    }
    switch (c) {
      case '+': advance(1); return {Tok::Plus, "+", col};
      case '-': advance(1); return {Tok::Minus, "-", col};
      case '/': advance(1); return {Tok::Slash, "/", col};
      case '(': advance(1); return {Tok::LParen, "(", col};
      case ')': advance(1); return {Tok::RParen, ")", col};
      case ',': advance(1); return {Tok::Comma, ",", col};
      case '*':
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
          advance(2);
          return {Tok::Power, "**", col};
        }
        advance(1);
        return {Tok::Star, "*", col};
      case '^': throw ReadError("'^' is not an operator: write powers with **", text_, col);
      default: break;
    }
    throw ReadError(unexpectedCharacterMessage(character(), text_.substr(0, pos_)), text_, col);
  }

 private:
  // The whole UTF-8 character at the current position.
  std::string character() const {
    unsigned char c = text_[pos_];
    std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return text_.substr(pos_, n);
  }

  void advance(std::size_t bytes) {
    for (std::size_t i = 0; i < bytes && pos_ < text_.size(); ++i) {
      // Count a character at its first byte only.
      if ((static_cast<unsigned char>(text_[pos_]) & 0xC0) != 0x80) ++column_;
      ++pos_;
    }
  }

  Token number(std::size_t col) {
    std::size_t start = pos_;
    while (pos_ < text_.size() && isDigit(text_[pos_])) advance(1);
    bool decimal = false;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      decimal = true;
      advance(1);
      while (pos_ < text_.size() && isDigit(text_[pos_])) advance(1);
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      std::size_t p = pos_ + 1;
      if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
      if (p < text_.size() && isDigit(text_[p])) {
        decimal = true;
        advance(p - pos_);
        while (pos_ < text_.size() && isDigit(text_[pos_])) advance(1);
      }
    }
    std::string s = text_.substr(start, pos_ - start);
    return {Tok::Number, decimal ? s : s, col};
  }

  const std::string& text_;
  std::size_t pos_ = 0;
  std::size_t column_ = 1;
};

class Reader {
 public:
  Reader(const std::string& text, const Environment& env) : text_(text), env_(env), lexer_(text) {
    tok_ = lexer_.next();
  }

  /// text: item (',' item)* [','] End
  EngineValue text() {
    if (tok_.kind == Tok::End) throw ReadError("the text is empty", text_, tok_.column);
    EngineValue v = items(Tok::End);
    if (tok_.kind != Tok::End) throw unexpected();
    return v;
  }

 private:
  /// items: sum (',' sum)* [','] -- a tuple as soon as there is a comma
  EngineValue items(Tok closing) {
    EngineValue first = sum();
    if (tok_.kind != Tok::Comma) return first;
    EngineValue::Tuple t{{first}};
    while (tok_.kind == Tok::Comma) {
      advance();
      if (tok_.kind == closing) break;  // trailing comma
      t.items.push_back(sum());
    }
    return t;
  }

  /// sum: product (('+' | '-') product)*
  EngineValue sum() {
    return chain([this] { return product(); }, Tok::Plus, Tok::Minus);
  }

  /// product: unary (('*' | '/') unary)*
  EngineValue product() {
    return chain([this] { return unary(); }, Tok::Star, Tok::Slash);
  }

  // A left-associative chain of one level. Plain numbers combine as they
  // come; from the first symbolic value on, a short chain is folded step by
  // step, while a long one goes to the engine as one node, evaluated once
  // (each step would evaluate the whole growing left operand again).
  template <class Operand>
  EngineValue chain(Operand&& operand, Tok direct, Tok inverse) {
    EngineValue v = operand();
    std::vector<std::pair<Token, EngineValue>> pending;
    while (tok_.kind == direct || tok_.kind == inverse) {
      Token op = tok_;
      advance();
      EngineValue r = operand();
      if (pending.empty() && v.isPlainNumber() && r.isPlainNumber())
        v = binary(op, v, r);
      else
        pending.emplace_back(op, scalar(r, op));
    }
    if (pending.empty()) return v;
    scalar(v, pending.front().first);
    if (pending.size() < kLongChain) {
      for (const auto& [op, r] : pending) v = binary(op, v, r);
      return v;
    }
    std::vector<std::pair<bool, Expr>> rest;
    for (const auto& [op, r] : pending) rest.emplace_back(op.kind == inverse, toExpr(r));
    return direct == Tok::Plus ? engine::sumChain(toExpr(v), rest) : engine::productChain(toExpr(v), rest);
  }

  // Chains of at least this many symbolic steps are built in one node.
  static constexpr std::size_t kLongChain = 16;

  /// unary: ('-' | '+') unary | power
  EngineValue unary() {
    if (tok_.kind == Tok::Minus || tok_.kind == Tok::Plus) {
      Token op = tok_;
      Depth d(*this, op);
      advance();
      EngineValue v = unary();
      if (op.kind == Tok::Plus) return scalar(v, op);
      return negate(v, op);
    }
    return power();
  }

  /// power: primary ['**' unary]   -- right-associative through unary
  EngineValue power() {
    EngineValue base = primary();
    if (tok_.kind != Tok::Power) return base;
    Token op = tok_;
    Depth d(*this, op);
    advance();
    EngineValue exponent = unary();
    return binary(op, base, exponent);
  }

  /// primary: Number | Name | Name '(' sum (',' sum)* ')' | '(' items ')'
  EngineValue primary() {
    Token t = tok_;
    switch (t.kind) {
      case Tok::Number: advance(); return numberValue(t);
      case Tok::Name: {
        advance();
        if (tok_.kind == Tok::LParen) return callValue(t);
        return nameValue(t);
      }
      case Tok::LParen: {
        Depth d(*this, t);
        advance();
        if (tok_.kind == Tok::RParen) throw ReadError("empty parentheses", text_, tok_.column);
        EngineValue v = items(Tok::RParen);
        expect(Tok::RParen, "')'", t);
        return v;
      }
      default: throw unexpected();
    }
  }

  EngineValue numberValue(const Token& t) {
    bool decimal = t.text.find_first_of(".eE") != std::string::npos;
    if (!decimal) return mpz_class(t.text, 10);  // base 10: a leading zero is not octal
    double d = 0;
    auto res = std::from_chars(t.text.data(), t.text.data() + t.text.size(), d);
    if (res.ec == std::errc::result_out_of_range) {
      // Underflow to zero is harmless; overflow has no double.
      if (t.text.find_first_of("eE") != std::string::npos &&
          t.text.find("e-") == std::string::npos && t.text.find("E-") == std::string::npos)
        throw LimitError("the number " + t.text + " is too large for a floating-point number", text_, t.column);
      d = 0.0;
    }
    return d;
  }

  EngineValue nameValue(const Token& t) {
    if (env_.bindings) {
      auto it = env_.bindings->find(t.text);
      if (it != env_.bindings->end()) return it->second;
    }
    if (auto s = env_.symbols.find(t.text)) return *s;
    if (auto c = engine::constant(t.text)) return *c;
    if (engine::isFunction(t.text))
      throw NameError("'" + t.text + "' is a function: call it with its arguments, as in " + t.text + "(x)", text_,
                      t.column);
    throw NameError(unknownNameMessage(t.text, declaredOtherCase(t.text)), text_, t.column);
  }

  // The one-letter name in the other letter case, when that one is known
  // here: X for a declared x.
  std::string declaredOtherCase(const std::string& n) const {
    if (n.size() != 1) return {};
    const char c = n[0];
    const std::string other(1, c >= 'a' && c <= 'z'   ? char(c - 'a' + 'A')
                               : c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a')
                                                      : c);
    if (other == n) return {};
    const bool known = (env_.bindings && env_.bindings->count(other)) || env_.symbols.find(other);
    return known ? other : std::string();
  }

  EngineValue callValue(const Token& name) {
    bool shadowed = (env_.bindings && env_.bindings->count(name.text)) || env_.symbols.find(name.text);
    if (shadowed)
      throw NameError("'" + name.text + "' is a declared name, not a function", text_, name.column);
    if (!engine::isFunction(name.text)) {
      if (engine::constant(name.text))
        throw NameError("'" + name.text + "' is a constant, not a function", text_, name.column);
      throw NameError(unknownNameMessage(name.text, declaredOtherCase(name.text)), text_, name.column);
    }
    Depth d(*this, name);
    advance();  // '('
    std::vector<Expr> args;
    if (tok_.kind == Tok::RParen) throw ReadError(name.text + " needs arguments", text_, tok_.column);
    while (true) {
      Token at = tok_;
      EngineValue a = sum();
      if (args.empty()) checkFactorialSize(name, a);
      // hyper((a1, ...), (b1, ...), z): its first two arguments are tuples
      // of parameters, a single value a tuple of one.
      if (name.text == "hyper" && args.size() < 2) {
        std::vector<Expr> items;
        if (a.isTuple())
          for (const auto& item : a.tuple().items) items.push_back(scalarExpr(item, at));
        else
          items.push_back(scalarExpr(a, at));
        args.push_back(engine::parameterList(items));
      } else {
        args.push_back(scalarExpr(a, at));
      }
      if (tok_.kind != Tok::Comma) break;
      advance();
    }
    expect(Tok::RParen, "')'", name);
    return engine::call(name.text, args);
  }

  // factorial(n) and gamma(n + 1) of a plain integer n are computed exactly:
  // refused before the engine starts when they would pass the digit bound.
  void checkFactorialSize(const Token& name, const EngineValue& a) {
    if ((name.text != "factorial" && name.text != "gamma") || !a.isInteger()) return;
    const double n = a.integer().get_d();
    if (n < 1000) return;
    if (std::lgamma(n + 1) / std::log(10.0) > double(kMaxIntegerDigits))
      throw LimitError("the result would have more than " + std::to_string(kMaxIntegerDigits) + " digits", text_,
                       name.column);
  }

  // --- arithmetic -------------------------------------------------------------

  EngineValue scalar(const EngineValue& v, const Token& at) {
    if (v.isTuple()) throw ReadError("a tuple cannot be used with '" + at.text + "'", text_, at.column);
    return v;
  }

  Expr scalarExpr(const EngineValue& v, const Token& at) {
    if (v.isTuple())
      throw ReadError("a tuple cannot be a function argument: one value per argument", text_, at.column);
    return toExpr(v);
  }

  EngineValue negate(const EngineValue& v, const Token& op) {
    scalar(v, op);
    if (v.isInteger()) return mpz_class(-v.integer());
    if (v.isFloat()) return -v.real();
    return engine::neg(v.expr());
  }

  EngineValue binary(const Token& op, const EngineValue& a, const EngineValue& b) {
    scalar(a, op);
    scalar(b, op);
    if (a.isPlainNumber() && b.isPlainNumber()) {
      if (auto r = plain(op, a, b)) return *r;
    }
    Expr x = toExpr(a), y = toExpr(b);
    // A symbolic product with a float zero is the engine's zero: raised to a
    // negative power it fails as a plain zero does.
    if (op.kind == Tok::Power && b.isPlainNumber() && (b.isInteger() ? b.integer() < 0 : b.real() < 0) &&
        engine::isZeroNumber(x))
      throw ArithmeticError("zero raised to a negative power", text_, op.column);
    switch (op.kind) {
      case Tok::Plus: return engine::add(x, y);
      case Tok::Minus: return engine::sub(x, y);
      case Tok::Star: return engine::mul(x, y);
      case Tok::Slash: return engine::div(x, y);
      default: return engine::pow(x, y);
    }
  }

  static double toDouble(const EngineValue& v) { return v.isFloat() ? v.real() : nearestDouble(mpq_class(v.integer())); }

  void checkDigits(const mpz_class& r, const Token& op) {
    if (mpz_sizeinbase(r.get_mpz_t(), 10) > kMaxIntegerDigits)
      throw LimitError("the result has more than " + std::to_string(kMaxIntegerDigits) + " digits", text_,
                       op.column);
  }

  // Integers are finite however large; a float operand may be infinite.
  static bool finiteOperand(const EngineValue& v) { return v.isInteger() || std::isfinite(v.real()); }

  double checkedFloat(double r, const EngineValue& a, const EngineValue& b, const Token& op) {
    if (!std::isfinite(r) && finiteOperand(a) && finiteOperand(b))
      throw ArithmeticError(std::isinf(r) ? "floating-point overflow: the result is too large for a float"
                                          : "the result is not a number",
                            text_, op.column);
    return r;
  }

  // Plain-number arithmetic. Returns nothing where only the engine has the
  // answer (a negative float to a fractional power is complex).
  std::optional<EngineValue> plain(const Token& op, const EngineValue& a, const EngineValue& b) {
    bool ints = a.isInteger() && b.isInteger();
    switch (op.kind) {
      case Tok::Plus:
      case Tok::Minus:
      case Tok::Star:
        if (ints) {
          mpz_class r = op.kind == Tok::Plus    ? mpz_class(a.integer() + b.integer())
                        : op.kind == Tok::Minus ? mpz_class(a.integer() - b.integer())
                                                : mpz_class(a.integer() * b.integer());
          checkDigits(r, op);
          return EngineValue(r);
        } else {
          double x = toDouble(a), y = toDouble(b);
          double r = op.kind == Tok::Plus ? x + y : op.kind == Tok::Minus ? x - y : x * y;
          return EngineValue(checkedFloat(r, a, b, op));
        }
      case Tok::Slash: {
        bool zero = b.isInteger() ? b.integer() == 0 : b.real() == 0.0;
        if (zero) throw ArithmeticError("division by zero", text_, op.column);
        if (ints) {
          // Exact quotient rounded once, also for integers beyond a double.
          mpq_class q(a.integer(), b.integer());
          q.canonicalize();
          return EngineValue(checkedFloat(nearestDouble(q), a, b, op));
        }
        return EngineValue(checkedFloat(toDouble(a) / toDouble(b), a, b, op));
      }
      default: break;
    }
    // Power.
    if (ints) {
      const mpz_class& base = a.integer();
      const mpz_class& e = b.integer();
      if (e >= 0) {
        if (base == 0 || base == 1) return EngineValue(e == 0 ? mpz_class(1) : base);
        if (base == -1) return EngineValue(mpz_class(e % 2 == 0 ? 1 : -1));
        double digits = e.get_d() * std::log10(std::fabs(base.get_d()));
        if (!e.fits_ulong_p() || digits > double(kMaxIntegerDigits))
          throw LimitError("the result would have more than " + std::to_string(kMaxIntegerDigits) + " digits",
                           text_, op.column);
        mpz_class r;
        mpz_pow_ui(r.get_mpz_t(), base.get_mpz_t(), e.get_ui());
        return EngineValue(r);
      }
      if (base == 0) throw ArithmeticError("zero raised to a negative power", text_, op.column);
      // 1/base**-e rounded once, where the power is of a reasonable size.
      if (e > -4096 && mpz_sizeinbase(base.get_mpz_t(), 2) * (-e.get_d()) < 65536) {
        mpz_class p;
        mpz_pow_ui(p.get_mpz_t(), base.get_mpz_t(), mpz_class(-e).get_ui());
        mpq_class q(mpz_class(1), p);
        q.canonicalize();
        return EngineValue(checkedFloat(nearestDouble(q), a, b, op));
      }
      return EngineValue(checkedFloat(std::pow(nearestDouble(mpq_class(base)), e.get_d()), a, b, op));
    }
    double x = toDouble(a), y = toDouble(b);
    if (x == 0.0 && y < 0) throw ArithmeticError("zero raised to a negative power", text_, op.column);
    if (x < 0 && std::isfinite(y) && y != std::floor(y)) return negativeToFractionalPower(x, y, a, b, op);
    return EngineValue(checkedFloat(std::pow(x, y), a, b, op));
  }

  // The principal value of a negative float to a fractional power:
  // |x|**y * (cos(pi*y) + I*sin(pi*y)). Computed here, so that its size is
  // checked like any float's (the engine gave an exact 0 for
  // (-8.0)**28629151.5); half turns give exact zero parts.
  EngineValue negativeToFractionalPower(double x, double y, const EngineValue& a, const EngineValue& b,
                                        const Token& op) {
    const double size = checkedFloat(std::pow(-x, y), a, b, op);
    double turns = std::fmod(y, 2.0);  // exact; the angle is pi*turns
    if (turns < 0) turns += 2.0;
    long double re, im;  // in long double, so that the parts round alike
    if (turns == 0.5) {
      re = 0, im = 1;
    } else if (turns == 1.5) {
      re = 0, im = -1;
    } else {
      const long double pi = 3.14159265358979323846264338327950288L;
      re = std::cos(pi * turns), im = std::sin(pi * turns);
    }
    Expr value = engine::mul(engine::real(static_cast<double>(size * im)), *engine::constant("I"));
    if (re != 0) value = engine::add(engine::real(static_cast<double>(size * re)), value);
    return value;
  }

  // --- tokens and nesting -----------------------------------------------------

  void advance() {
    prev_ = tok_;
    tok_ = lexer_.next();
  }

  void expect(Tok kind, const char* what, const Token& opener) {
    if (tok_.kind != kind) {
      if (tok_.kind == Tok::End)
        throw ReadError(std::string("missing ") + what + " for the '" + opener.text + "' at column " +
                            std::to_string(opener.column),
                        text_, tok_.column);
      throw unexpected(std::string("expected ") + what);
    }
    advance();
  }

  ReadError unexpected(const std::string& wanted = "") {
    if (prev_.kind == Tok::Number && (tok_.kind == Tok::Name || tok_.kind == Tok::LParen))
      return ReadError(missingProductMessage(prev_.text, tok_.text), text_, tok_.column);
    std::string got = tok_.kind == Tok::End ? "the end of the text" : "'" + tok_.text + "'";
    std::string msg = wanted.empty() ? (tok_.kind == Tok::End ? "unexpected end of the text" : "unexpected " + got)
                                     : wanted + ", got " + got;
    if (tok_.kind == Tok::Name || tok_.kind == Tok::Number || tok_.kind == Tok::LParen)
      msg += " (is an operator such as * missing?)";
    return ReadError(msg, text_, tok_.column);
  }

  // Bounds the reader's recursion: every bracket, call, sign and power nests.
  struct Depth {
    Depth(Reader& r, const Token& at) : r_(r) {
      if (++r_.depth_ > kMaxNesting)
        throw LimitError("nested more than " + std::to_string(kMaxNesting) + " levels deep", r_.text_, at.column);
    }
    ~Depth() { --r_.depth_; }
    Reader& r_;
  };

  const std::string& text_;
  const Environment& env_;
  Lexer lexer_;
  Token tok_;
  Token prev_{Tok::End, "", 0};
  int depth_ = 0;
};

}  // namespace

bool holdsDecimalNumber(const std::string& text) {
  try {
    Lexer lexer(text);
    for (Token t = lexer.next(); t.kind != Tok::End; t = lexer.next())
      if (t.kind == Tok::Number && t.text.find_first_of(".eE") != std::string::npos) return true;
  } catch (const ReadError&) {
  }
  return false;
}

EngineValue ReadExpression(const std::string& text, const Environment& env) {
  if (characterCount(text) > kMaxTextLength)
    throw LimitError("the text is longer than " + std::to_string(kMaxTextLength) + " characters", text,
                     kMaxTextLength + 1);
  Reader reader(text, env);
  return reader.text();
}

std::vector<EngineValue> ReadUnknownsList(const std::string& text, const Environment& env) {
  EngineValue v = ReadExpression(text, env);
  if (text.find(',') == std::string::npos) return {v};
  if (!v.isTuple()) throw ReadError("a list of unknowns separated by commas is expected", text, 1);
  return v.tuple().items;
}

}  // namespace morvanta
