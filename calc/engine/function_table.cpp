// SPDX-License-Identifier: GPL-3.0-or-later
// The functions that field text may name: the table of their notation
// names, argument counts and engine functions, and the call of one of them
// on values.

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "calc/engine/faithful.hpp"
#include "calc/engine/giac.hpp"
#include "calc/engine/own_functions.hpp"
#include "calc/report/failure.hpp"

namespace morvanta::engine {
namespace detail {
namespace {

using giac::gen;

struct FunctionEntry {
  const giac::unary_function_ptr* const* op;  // the engine function it names (for printing)
  std::size_t minArgs, maxArgs;
  std::function<gen(const std::vector<gen>&)> apply;
};

// One engine function applied to its arguments, as a sequence when there are several.
std::function<gen(const std::vector<gen>&)> direct(const giac::unary_function_ptr* const* op) {
  return [op](const std::vector<gen>& a) {
    if (a.size() == 1 && isSpecialFunction(**op)) return applySpecialFunction(**op, a[0]);
    return (**op)(a.size() == 1 ? a[0] : seq(a), ctx());
  };
}

FunctionEntry plain(const giac::unary_function_ptr* const* op, std::size_t minArgs = 1,
                    std::size_t maxArgs = 1) {
  return {op, minArgs, maxArgs, direct(op)};
}

// An engine function that the engine rewrites into others on sight
// (atanh(x) into log((x + 1)/(1 - x))/2, sech(x) into 1/cosh(x)): of a
// symbolic argument it stays as typed; of a number it is the engine's value.
FunctionEntry keptAsTyped(const giac::unary_function_ptr* const* op) {
  return {op, 1, 1, [op, engine = direct(op)](const std::vector<gen>& a) {
            if (!freeIdentifiers(a[0]).empty()) return gen(giac::symbolic(*op, a[0]));
            return engine(a);
          }};
}

// A function of our own, of one of the numbers of arguments it takes.
FunctionEntry ours(const std::string& name) {
  FunctionEntry e{nullptr, 99, 0, [name](const std::vector<gen>& a) {
                    return giac::eval(ownCall(name, a), 1, ctx());
                  }};
  for (const auto& f : ownFunctions()) {
    if (name != f.name) continue;
    if (!e.op) e.op = f.op;
    e.minArgs = std::min(e.minArgs, f.arity);
    e.maxArgs = std::max(e.maxArgs, f.arity);
  }
  return e;
}

// The mathematical functions that field text can name, under the notation's
// names. Nothing here reads or writes files, runs commands, evaluates text or
// changes the engine's settings.
const std::map<std::string, FunctionEntry>& functionTable() {
  static const std::map<std::string, FunctionEntry> table = [] {
    std::map<std::string, FunctionEntry> t;
    t["exp"] = plain(&giac::at_exp);
    t["log"] = {&giac::at_ln, 1, 2, [](const std::vector<gen>& a) {
                  gen l = (*giac::at_ln)(a[0], ctx());
                  if (a.size() == 1) return l;
                  return giac::rdiv(l, (*giac::at_ln)(a[1], ctx()), ctx());
                }};
    t["sqrt"] = plain(&giac::at_sqrt);
    t["sin"] = plain(&giac::at_sin);
    t["cos"] = plain(&giac::at_cos);
    t["tan"] = plain(&giac::at_tan);
    t["cot"] = plain(&giac::at_cot);
    t["sec"] = plain(&giac::at_sec);
    t["csc"] = plain(&giac::at_csc);
    t["asin"] = plain(&giac::at_asin);
    t["acos"] = plain(&giac::at_acos);
    t["atan"] = plain(&giac::at_atan);
    t["acot"] = plain(&giac::at_acot);
    t["sinh"] = plain(&giac::at_sinh);
    t["cosh"] = plain(&giac::at_cosh);
    t["tanh"] = plain(&giac::at_tanh);
    t["asinh"] = keptAsTyped(&giac::at_asinh);
    t["acosh"] = keptAsTyped(&giac::at_acosh);
    t["atanh"] = keptAsTyped(&giac::at_atanh);
    t["Abs"] = plain(&giac::at_abs);
    t["sign"] = plain(&giac::at_sign);
    t["floor"] = plain(&giac::at_floor);
    t["ceiling"] = plain(&giac::at_ceil);
    t["re"] = plain(&giac::at_re);
    t["im"] = plain(&giac::at_im);
    t["arg"] = plain(&giac::at_arg);
    t["conjugate"] = plain(&giac::at_conj);
    t["factorial"] = plain(&giac::at_factorial);
    t["binomial"] = plain(&giac::at_comb, 2, 2);
    t["gamma"] = plain(&giac::at_Gamma);
    t["zeta"] = plain(&giac::at_Zeta);
    t["polygamma"] = {&giac::at_Psi, 2, 2, [](const std::vector<gen>& a) {
                        return (*giac::at_Psi)(seq({a[1], a[0]}), ctx());
                      }};
    t["erf"] = plain(&giac::at_erf);
    t["erfc"] = plain(&giac::at_erfc);
    t["Ei"] = plain(&giac::at_Ei);
    t["Si"] = plain(&giac::at_Si);
    t["Ci"] = plain(&giac::at_Ci);
    t["LambertW"] = plain(&giac::at_LambertW, 1, 2);
    t["Min"] = plain(&giac::at_min, 1, 64);
    t["coth"] = keptAsTyped(&giac::at_coth);
    t["sech"] = keptAsTyped(&giac::at_sech);
    t["csch"] = keptAsTyped(&giac::at_csch);
    t["acoth"] = keptAsTyped(&giac::at_acoth);
    t["asec"] = keptAsTyped(&giac::at_asec);
    t["acsc"] = keptAsTyped(&giac::at_acsc);
    for (const auto& f : ownFunctions()) t.emplace(f.name, ours(f.name));
    t["Max"] = plain(&giac::at_max, 1, 64);
    return t;
  }();
  return table;
}

}  // namespace

std::optional<std::string> notationName(const giac::unary_function_ptr& f) {
  // By the engine's function object, looked up once per printed call.
  static const std::unordered_map<const void*, std::string> names = [] {
    std::unordered_map<const void*, std::string> m;
    for (const auto& own : ownFunctions()) m.emplace((**own.op).ptr(), own.name);
    for (const auto& [name, entry] : functionTable()) m.emplace((**entry.op).ptr(), name);
    return m;
  }();
  if (auto n = names.find(f.ptr()); n != names.end()) return n->second;
  return std::nullopt;
}

}  // namespace detail

using namespace detail;
using giac::gen;

bool isFunction(const std::string& name) { return functionTable().count(name) != 0; }

Expr parameterList(const std::vector<Expr>& items) {
  giac::vecteur v;
  for (const auto& e : items) v.push_back(G(e));
  return wrap(gen(v, giac::_LIST__VECT));
}

std::vector<std::string> functionNames() {
  std::vector<std::string> names;
  for (const auto& [name, entry] : functionTable()) names.push_back(name);
  return names;
}

namespace {

// A call as typed, unevaluated, in the engine's own form of the function.
gen typedCall(const std::string& name, const std::vector<gen>& a) {
  if (name == "log" && a.size() == 2)
    return giac::symbolic(giac::at_prod, seq({giac::symbolic(giac::at_ln, a[0]),
                                              giac::symbolic(giac::at_inv, giac::symbolic(giac::at_ln, a[1]))}));
  if (name == "polygamma") return giac::symbolic(giac::at_Psi, seq({a[1], a[0]}));
  if (ownFunction(name, a.size())) return ownCall(name, a);
  return giac::symbolic(**functionTable().at(name).op, a.size() == 1 ? a[0] : seq(a));
}

}  // namespace

Expr call(const std::string& name, const std::vector<Expr>& args) {
  const auto& entry = functionTable().at(name);
  if (args.size() < entry.minArgs || args.size() > entry.maxArgs) {
    std::string want = entry.minArgs == entry.maxArgs ? std::to_string(entry.minArgs)
                                                      : std::to_string(entry.minArgs) + " to " +
                                                            std::to_string(entry.maxArgs);
    throw EngineError(name + " takes " + want + " argument" + (entry.maxArgs == 1 ? "" : "s") + ", not " +
                      std::to_string(args.size()));
  }
  std::vector<gen> a;
  for (const auto& e : args) a.push_back(G(e));
  // These functions make the engine analyse the sign of a symbolic argument,
  // which for some (arg(-2.0 - x - 226**767)) takes without bound.
  static const std::set<std::string> signAnalysing{"arg", "sign", "Abs", "re", "im", "conjugate",
                                                   "floor", "ceiling", "Min", "Max"};
  const bool bounded = signAnalysing.count(name) != 0;
  return wrap(guarded([&] {
    for (std::size_t i = 0; i < a.size(); ++i)
      for (std::size_t j = i + 1; j < a.size(); ++j) protectFromFloatEvaluation(a[i], a[j]);
    if (!bounded) {
      gen r = entry.apply(a);
      // The engine leaves some exact values half evaluated: acosh(-2) as
      // log(I*I*sqrt(3) - 2). A value without symbols is evaluated once more.
      if (r.type == giac::_SYMB && freeIdentifiers(r).empty()) r = giac::eval(r, 1, ctx());
      return floatNaNAsUndefined(faithful(r, typedCall(name, a)));
    }
    auto r = untilBudget(kFunctionBudgetMs, [&] { return entry.apply(a); });
    if (!r)
      throw NotSupported(name + " of this argument did not finish within " + std::to_string(kFunctionBudgetMs / 1000) +
                         " s: the engine's analysis of its sign is too costly");
    return floatNaNAsUndefined(*r);
  }));
}

}  // namespace morvanta::engine
