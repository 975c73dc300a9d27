// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gmpxx.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace giac {
class gen;
}

namespace morvanta {

// An expression owned by the computer-algebra engine. Copies share the
// engine's value; only the engine adapter looks inside.
class Expr {
 public:
  explicit Expr(std::shared_ptr<const giac::gen> g) : g_(std::move(g)) {}
  const giac::gen& gen() const { return *g_; }

 private:
  std::shared_ptr<const giac::gen> g_;
};

// What reading field text yields: a plain integer (exact, unbounded), a plain
// IEEE double, an engine expression, or a tuple. Lists and mappings come only
// from the solver.
class EngineValue {
 public:
  struct Tuple {
    std::vector<EngineValue> items;
  };
  struct List {
    std::vector<EngineValue> items;
  };
  struct Mapping {
    std::vector<std::pair<EngineValue, EngineValue>> entries;
  };
  using Data = std::variant<mpz_class, double, Expr, Tuple, List, Mapping>;

  EngineValue(mpz_class i) : data_(std::move(i)) {}
  EngineValue(long i) : data_(mpz_class(i)) {}
  EngineValue(int i) : data_(mpz_class(i)) {}
  EngineValue(double d) : data_(d) {}
  EngineValue(Expr e) : data_(std::move(e)) {}
  EngineValue(Tuple t) : data_(std::move(t)) {}
  EngineValue(List l) : data_(std::move(l)) {}
  EngineValue(Mapping m) : data_(std::move(m)) {}

  const Data& data() const { return data_; }

  bool isInteger() const { return std::holds_alternative<mpz_class>(data_); }
  bool isFloat() const { return std::holds_alternative<double>(data_); }
  bool isPlainNumber() const { return isInteger() || isFloat(); }
  bool isExpr() const { return std::holds_alternative<Expr>(data_); }
  bool isTuple() const { return std::holds_alternative<Tuple>(data_); }
  bool isList() const { return std::holds_alternative<List>(data_); }
  bool isMapping() const { return std::holds_alternative<Mapping>(data_); }

  const mpz_class& integer() const { return std::get<mpz_class>(data_); }
  double real() const { return std::get<double>(data_); }
  const Expr& expr() const { return std::get<Expr>(data_); }
  const Tuple& tuple() const { return std::get<Tuple>(data_); }
  const List& list() const { return std::get<List>(data_); }
  const Mapping& mapping() const { return std::get<Mapping>(data_); }

 private:
  Data data_;
};

// The engine form of a scalar value: plain numbers enter the engine exactly
// (integers as engine integers, doubles with all 53 bits). Tuples, lists and
// mappings have no scalar form and throw EngineError.
Expr toExpr(const EngineValue& v);

// The double nearest to an exact rational number (ties to even), as IEEE
// division gives for two doubles: 1/10 is 0.1, not the double below it.
double nearestDouble(const mpq_class& q);

// Shortest decimal text that reads back as the same double, with at least one
// digit after the point, in exponent form below 1e-4 and from 1e16 on.
std::string floatText(double d);

}  // namespace morvanta
