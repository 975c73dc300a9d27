// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace morvanta {

// Every way a calculation can fail. The kind is named in the failure report.
class Failure : public std::runtime_error {
 public:
  Failure(std::string kind, const std::string& message)
      : std::runtime_error(withoutNul(message)), kind_(std::move(kind)) {}
  const std::string& kind() const { return kind_; }
  // The field whose text was being read, as "label (batch name)"; empty when
  // the failure did not come from reading a field.
  const std::string& field() const { return field_; }
  void setField(std::string field) { field_ = std::move(field); }

 private:
  // The message is kept as a C string, which would end at a NUL of field
  // text quoted in it: the NUL is written as its control picture, as the
  // failure report shows every control character.
  static std::string withoutNul(const std::string& message) {
    std::string out;
    for (char c : message)
      if (c == '\0')
        out += "\xE2\x90\x80";
      else
        out += c;
    return out;
  }

  std::string kind_;
  std::string field_;
};

// Text that does not follow the notation. Column counts characters from 1.
class ReadError : public Failure {
 public:
  ReadError(const std::string& message, std::string text, std::size_t column)
      : Failure("ReadError", message), text_(std::move(text)), column_(column) {}
  ReadError(const std::string& kind, const std::string& message, std::string text, std::size_t column)
      : Failure(kind, message), text_(std::move(text)), column_(column) {}
  const std::string& text() const { return text_; }
  std::size_t column() const { return column_; }
  // Makes the failure refer to a larger text that holds the read one at offset.
  void relocate(std::string whole, std::size_t offset) {
    text_ = std::move(whole);
    column_ += offset;
  }
  // Makes the failure refer to a part of the read text, starting at column `first`.
  void narrow(std::string part, std::size_t first) {
    text_ = std::move(part);
    column_ -= first - 1;
  }

 private:
  std::string text_;
  std::size_t column_;
};

// A name that the environment does not know (also a reading failure).
class NameError : public ReadError {
 public:
  NameError(const std::string& message, std::string text, std::size_t column)
      : ReadError("NameError", message, std::move(text), column) {}
};

// Plain-number arithmetic that has no result (division by zero) or whose
// result would exceed the documented size bounds.
class ArithmeticError : public ReadError {
 public:
  ArithmeticError(const std::string& message, std::string text, std::size_t column)
      : ReadError("ArithmeticError", message, std::move(text), column) {}
};

// A reading bound (length, nesting, number size) was exceeded.
class LimitError : public ReadError {
 public:
  LimitError(const std::string& message, std::string text, std::size_t column)
      : ReadError("LimitError", message, std::move(text), column) {}
};

// A calculation that needed, or would need, more than the program's bounds
// on memory and size. A limit failure like the reading bounds, but it refers
// to no text.
class CalculationLimit : public Failure {
 public:
  explicit CalculationLimit(const std::string& message) : Failure("LimitError", message) {}
};

// A substitution statement of the wrong form or with mismatched counts.
class SubstitutionError : public Failure {
 public:
  explicit SubstitutionError(const std::string& message) : Failure("SubstitutionError", message) {}
};

// The engine refused an operation or failed inside it.
class EngineError : public Failure {
 public:
  explicit EngineError(const std::string& message) : Failure("EngineError", message) {}
};

// The user interrupted the calculation (Ctrl+C).
class Interrupted : public Failure {
 public:
  Interrupted() : Failure("Interrupted", "the calculation was interrupted") {}
};

// Something the program cannot do (yet) with the given input.
class NotSupported : public Failure {
 public:
  explicit NotSupported(const std::string& message) : Failure("NotSupported", message) {}
};

// The failure report written to standard error: kind and message, the field
// it came from, and, for a reading failure, the text with a caret under the
// failing column.
std::string failureReport(const Failure& f);

}  // namespace morvanta
