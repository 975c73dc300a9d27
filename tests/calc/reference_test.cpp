// SPDX-License-Identifier: GPL-3.0-or-later
// The reference cases (tests/data/reference.jsonl), each run in a fresh
// session as morvanta-batch runs it, and judged by meaning: every printed
// value is read back with our own reader and compared with the worked-out
// answer at random complex points of its free symbols. The report around the
// values must have exactly the window's layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calc/calculations/calculations.hpp"
#include "calc/engine/engine.hpp"
#include "calc/forms/form_defaults.hpp"
#include "calc/reading/reader.hpp"
#include "calc/report/report.hpp"
#include "calc/calculations/session.hpp"
#include "calc/reading/symbols.hpp"

namespace morvanta {
namespace {

using nlohmann::json;
using Complex = std::complex<double>;

// Cases that fail at present, with what goes wrong. They still run: while they
// fail they end as skipped, so that CI stays green; once one passes it fails
// with a request to take it off this list.
const std::map<std::string, std::string> kKnownFailures = {};

// Allowed error of close() and bound for the residuals. It is absolute for numbers up to 1 and
// relative above, so two values near 1e6 may differ by 0.01.
constexpr double kTolerance = 1e-8;
// Sample points per case. Two different expressions can agree at one point by chance; a comparison
// passes when the values agree at all three.
constexpr int kPoints = 3;

const std::string kClosingLine = "Calculation Completed";

// --- The cases ---------------------------------------------------------------------------------

struct CaseLine {
  std::string id;
  json data;
};

// gtest names a case by its id, not by its bytes.
void PrintTo(const CaseLine& c, std::ostream* os) { *os << c.id; }

// What was read from the case file. Faults are gathered in error instead of thrown, because the
// file is read while gtest collects its parameters, before a test exists that could report an
// exception.
struct CaseFile {
  std::vector<CaseLine> cases;
  std::string error;
};

const CaseFile& caseFile() {
  // Read once, on the first call, and not changed afterwards, so the references that caseById
  // hands out stay valid until the program ends.
  static const CaseFile file = [] {
    CaseFile f;
    std::ifstream in(MORVANTA_REFERENCE_CASES);
    if (!in) {
      f.error = std::string("cannot open ") + MORVANTA_REFERENCE_CASES;
      return f;
    }
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      // Blank lines are counted before they are skipped, so the number in an error message is the
      // line's real place in the file.
      ++number;
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      try {
        json j = json::parse(line);
        // A missing or non-string id throws a json::exception just as broken JSON does. Both end
        // in the handler below, which notes the line and lets the remaining cases load.
        f.cases.push_back({j.at("id").get<std::string>(), j});
      } catch (const json::exception& e) {
        f.error += "line " + std::to_string(number) + ": " + e.what() + "\n";
      }
    }
    return f;
  }();
  return file;
}

// A line that could not be parsed yields no case and would otherwise vanish from the run
// unnoticed. This test turns it into a failure, and likewise an empty or unopened file.
TEST(ReferenceCaseFile, ReadsWhole) {
  EXPECT_EQ(caseFile().error, "");
  EXPECT_FALSE(caseFile().cases.empty());
}

// gtest accepts letters, digits and underscores in a parameter name, so "solve-linear" becomes
// "solve_linear". Names must also be unique: two ids that differ in punctuation alone would
// collide here. The cast is needed because std::isalnum is undefined for a negative char.
std::string testName(const testing::TestParamInfo<CaseLine>& info) {
  std::string name = info.param.id;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// The field names of the forms, as morvanta-batch takes them.
const std::map<std::string, std::string MainForm::*> kMainFields = {
    {"EditBox11", &MainForm::EditBox11}, {"EditBox12", &MainForm::EditBox12},
    {"EditBox21", &MainForm::EditBox21}, {"EditBox22", &MainForm::EditBox22},
    {"EditBox31", &MainForm::EditBox31}, {"EditBox32", &MainForm::EditBox32},
    {"EditBox41", &MainForm::EditBox41}, {"EditBox42", &MainForm::EditBox42},
    {"EditBox3", &MainForm::EditBox3},   {"EditBox4", &MainForm::EditBox4},
    {"EditBox5", &MainForm::EditBox5},
};
// Pointers to members let filled() set a field by its name in the case. A name that is not in the
// map makes at() throw while the Judge is being built, so a misspelt field fails its test instead
// of being ignored.
const std::map<std::string, std::string ToolForm::*> kToolFields = {
    {"EditBox1", &ToolForm::EditBox1},
    {"EditBox3", &ToolForm::EditBox3},
    {"EditBox4", &ToolForm::EditBox4},
    {"EditBox5", &ToolForm::EditBox5},
};

// What sets one tool window apart from another: the defaults its form starts from, the calculation
// its run calls, and the first line its report must have.
struct ToolWindow {
  ToolKind kind;
  void (*calculation)(Session&, const ToolForm&);
  std::string banner;
};
// The keys are the "window" values of the cases. "solve" is not among them because it uses
// MainForm and has a report layout of its own; Judge tests for it before looking here.
const std::map<std::string, ToolWindow> kToolWindows = {
    {"diff",
     {ToolKind::Differentiation, &Calculation, "############### DIFFERENTIAL SOLUTION ###############"}},
    {"integrate",
     {ToolKind::Integration, &Calculation_Inte, "############### INTEGRAL SOLUTION ###############"}},
    {"series", {ToolKind::Series, &CalculationS, "############### SERIES SOLUTION ###############"}},
};
const std::string kSolveBanner = "############### SOLUTION ###############";

// The form comes in by value holding the defaults, and the fields the case names are written over
// them. A field left out keeps its default; to clear one, the case must give it as an empty
// string.
template <class Form>
Form filled(Form form, const std::map<std::string, std::string Form::*>& fields, const json& given) {
  for (const auto& [name, text] : given.items()) form.*(fields.at(name)) = text.template get<std::string>();
  return form;
}

// --- Numbers and texts ---------------------------------------------------------------------------

bool close(Complex a, Complex b) {
  // The 1.0 in the maximum keeps the bound from shrinking to nothing near zero, where a purely
  // relative test would reject 0 against 1e-17.
  return std::abs(a - b) <= kTolerance * std::max({1.0, std::abs(a), std::abs(b)});
}

// Equal up to a whole multiple of the period.
bool closeModulo(Complex a, Complex b, Complex period) {
  const double k = std::round(((a - b) / period).real());
  return close(a - k * period, b);
}

// The sign of the imaginary part is written as the operator and its size after it, giving "2 -
// 3*I" and not "2 + -3*I".
std::string show(Complex z) {
  std::ostringstream s;
  s.precision(15);
  s << z.real() << (z.imag() < 0 ? " - " : " + ") << std::abs(z.imag()) << "*I";
  return s.str();
}

std::string scientific(double d) {
  std::ostringstream s;
  s.precision(2);
  s << std::scientific << d;
  return s.str();
}

// Converts by way of the printed text, which strtod must consume to its end. "0.5*x" stops at the
// star and gives nothing.
std::optional<double> realNumber(const Expr& e) {
  const std::string t = engine::print(engine::numeric(e));
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  // The three tests cover different cases. An empty text would pass the end test and come out as
  // 0, and strtod itself accepts "nan" and "inf", which isfinite turns away.
  if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

// The number a value stands for; nothing when it is no finite number.
std::optional<Complex> numberOf(const EngineValue& v) {
  if (v.isInteger()) return Complex(v.integer().get_d());
  // The optional is spelled out because the two branches of the conditional would otherwise have
  // no common type.
  if (v.isFloat()) return std::isfinite(v.real()) ? std::optional<Complex>(v.real()) : std::nullopt;
  if (!v.isExpr()) return std::nullopt;
  const Expr n = engine::numeric(v.expr());
  // The engine splits the value into its real and imaginary parts, so realNumber has to parse one
  // real number at a time and no complex notation.
  const auto re = realNumber(engine::call("re", {n}));
  const auto im = realNumber(engine::call("im", {n}));
  if (!re || !im) return std::nullopt;
  return Complex(*re, *im);
}

Expr complexExpr(Complex z) {
  return engine::add(engine::real(z.real()), engine::mul(engine::real(z.imag()), *engine::constant("I")));
}

// Splits the declarations and the left side of a substitution into names. Spaces around an item
// are cut off and blank items are dropped, so "x, y ," gives x and y.
std::vector<std::string> commaItems(const std::string& text) {
  std::vector<std::string> items;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    const auto first = item.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    items.push_back(item.substr(first, item.find_last_not_of(' ') - first + 1));
  }
  return items;
}

// The number literals and names of a text.
struct Tokens {
  // True once a number literal with a decimal point or an exponent has been seen: "2.0" and
  // "1e-05" set it, "1/2" does not.
  bool hasDecimal = false;
  std::vector<std::string> names;
};
// A small scanner over the printed text. It works on the characters because the question is how a
// value is written; once read, 0.5 and 1/2 could no longer be told apart reliably.
Tokens scan(const std::string& s) {
  Tokens t;
  auto digit = [&](std::size_t i) { return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); };
  auto nameChar = [&](std::size_t i) {
    return i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_');
  };
  for (std::size_t i = 0; i < s.size();) {
    // Numbers are tried before names. The digits of "x1" still belong to the name, since the name
    // branch starts at the x and runs on through them. A dot opens a number when a digit follows
    // it, as in ".5".
    if (digit(i) || (s[i] == '.' && digit(i + 1))) {
      while (digit(i)) ++i;
      if (i < s.size() && s[i] == '.') t.hasDecimal = true, ++i;
      while (digit(i)) ++i;
      // An e is an exponent when digits follow it, with or without a sign. In "2*e" the number has
      // ended at the star, so e is left to be a name. Looking at s[i + 1] at the end of the text
      // is allowed: std::string yields a null character there.
      if (i < s.size() && (s[i] == 'e' || s[i] == 'E') &&
          (digit(i + 1) || ((s[i + 1] == '-' || s[i + 1] == '+') && digit(i + 2)))) {
        t.hasDecimal = true;
        // Steps over the e and the sign or first digit after it. In "1e-05" this lands on the 0,
        // and the loop below takes the remaining "05".
        i += 2;
        while (digit(i)) ++i;
      }
    } else if (nameChar(i)) {
      const std::size_t start = i;
      while (nameChar(i)) ++i;
      t.names.push_back(s.substr(start, i - start));
    } else {
      ++i;
    }
  }
  return t;
}

// Searching backwards from position 0 can match at the start alone, so the rest of the line is not
// scanned. An empty prefix matches every line; the unlabelled equation of a one-equation report
// and one of the altered reports rely on that.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// --- Reading the report ------------------------------------------------------------------------

// One printed solution: unknown -> value text. An unknown left out is free.
using Solution = std::map<std::string, std::string>;

// How the solutions of a system are printed: "x = ..." for a mapping, or "x1 = ..." for a list,
// where even a single solution carries its number. One-equation reports follow a different rule
// and do not use this.
enum class Shape { Unnumbered, Numbered };

// --- The judge ---------------------------------------------------------------------------------

// Runs one case as morvanta-batch would and judges its report.
class Judge {
 public:
  // Prepares the form, the symbols and the sample points, but computes nothing yet. Call run()
  // next and problems() after it. A case without "window" or "expect" throws here.
  explicit Judge(const json& c) {
    window_ = c.at("window").get<std::string>();
    expect_ = c.at("expect");
    // The conditional yields a temporary, whose life the const reference extends to the end of the
    // constructor. A case without "fields" runs on the defaults alone.
    const json& given = c.contains("fields") ? c.at("fields") : json::object();
    std::string declarations;
    if (window_ == "solve") {
      main_ = filled(MainForm::defaults(), kMainFields, given);
      declarations = main_.EditBox3;
    } else {
      tool_ = filled(ToolForm::defaults(kToolWindows.at(window_).kind), kToolFields, given);
      declarations = tool_.EditBox3;
    }
    DeclareSymbols(symbols_, declarations);

    // The same random complex points for every value of the case.
    std::mt19937 random(20261214);
    // Real parts stay at 0.3 or more, so the points themselves keep clear of 0 and of the negative
    // real axis, where the principal root and logarithm jump. The imaginary parts make them truly
    // complex, so that an identity valid for real numbers alone can be caught.
    std::uniform_real_distribution<double> re(0.3, 1.7), im(-0.4, 0.4);
    points_.resize(kPoints);
    for (auto& point : points_) {
      for (const auto& name : commaItems(declarations)) {
        // Values inside braces are evaluated from left to right, so the real part is drawn before
        // the imaginary one under every compiler. As function arguments in parentheses their order
        // would be open.
        point.emplace(name, EngineValue(complexExpr({re(random), im(random)})));
      }
    }
  }

  // Runs the case's calculation in a fresh session, as the window's button does.
  void run() {
    // Report and failures go to separate streams, because a completed run must leave the second
    // one empty and problems() checks that.
    std::ostringstream report, failures;
    Session session(report, failures);
    if (window_ == "solve") {
      completed_ = session.run([&](Session& s) { Calculation1(s, main_); });
    } else {
      completed_ = session.run([&](Session& s) { kToolWindows.at(window_).calculation(s, tool_); });
    }
    failures_ = failures.str();
    lines_.clear();
    std::istringstream in(report.str());
    // getline gives no extra item after a final newline. A report ending in a blank line therefore
    // has exactly one empty string as its last entry, which closing() counts on.
    for (std::string line; std::getline(in, line);) lines_.push_back(line);
  }

  // Handed out for writing so that a test can alter the report between run() and problems().
  std::vector<std::string>& lines() { return lines_; }

  // Everything wrong with the report, in words; empty when the answer is right.
  const std::vector<std::string>& problems() {
    // Judges the lines as they stand now, starting from an empty list, so it can be called again
    // after lines() was edited. The returned reference shows the result of the latest call.
    problems_.clear();
    if (!completed_) {
      // A failed calculation is reported by itself. Judging its incomplete report as well would
      // bury the cause under layout complaints.
      problem("the calculation failed: " + failures_);
    } else {
      if (!failures_.empty()) problem("the failure stream holds: " + failures_);
      if (window_ == "solve") {
        judgeSolve();
      } else {
        judgeTool();
      }
    }
    return problems_;
  }

  std::string reportText() const {
    std::string text;
    for (const auto& line : lines_) text += "  | " + line + "\n";
    return text;
  }

 private:
  void problem(const std::string& what) {
    // The same text is evaluated at several points and may be read by several checks, so one fault
    // can arrive here repeatedly. The first is kept and the order of discovery preserved.
    if (std::find(problems_.begin(), problems_.end(), what) == problems_.end()) problems_.push_back(what);
  }

  // --- values at the points ---

  Environment at(const SubstitutionBindings& env) const { return Environment::numeric(symbols_, env); }

  // The names of the text take their values from env. An unreadable text is noted as a problem
  // right here, so callers that get nothing back can simply stop without reporting it again.
  std::optional<EngineValue> read(const std::string& text, const SubstitutionBindings& env) {
    try {
      return ReadExpression(text, at(env));
    } catch (const std::exception& e) {
      problem("cannot read \"" + text + "\" back: " + e.what());
      return std::nullopt;
    }
  }

  // The number a text stands for in an environment; a problem when it is unreadable or no finite number.
  std::optional<Complex> valueAt(const std::string& text, const SubstitutionBindings& env) {
    auto v = read(text, env);
    if (!v) return std::nullopt;
    try {
      // A value such as oo is noted as a problem here. The check for divergent results must accept
      // those, so it calls numberOf directly.
      if (auto z = numberOf(*v)) return z;
      problem("\"" + text + "\" is not a finite number at the sample points");
    } catch (const std::exception& e) {
      problem("cannot evaluate \"" + text + "\": " + e.what());
    }
    return std::nullopt;
  }

  std::optional<std::vector<Complex>> valuesAt(const std::string& text,
                                               const std::vector<SubstitutionBindings>& envs) {
    std::vector<Complex> values;
    for (const auto& env : envs) {
      auto z = valueAt(text, env);
      // One bad point ends the evaluation, as a partial list could not be compared index by index
      // with a full one.
      if (!z) return std::nullopt;
      values.push_back(*z);
    }
    return values;
  }

  // Two texts with the same value at every point.
  bool sameValue(const std::string& printed, const std::string& expected,
                 const std::vector<SubstitutionBindings>& envs) {
    // Both sides are evaluated before either is tested, so an unreadable expected answer is
    // reported even when the printed one is unreadable too.
    auto a = valuesAt(printed, envs);
    auto b = valuesAt(expected, envs);
    if (!a || !b) return false;
    for (std::size_t i = 0; i < a->size(); ++i) {
      if (!close((*a)[i], (*b)[i])) {
        problem("printed " + printed + " = " + show((*a)[i]) + ", expected " + expected + " = " +
                show((*b)[i]));
        return false;
      }
    }
    return true;
  }

  // The environments of the numeric phase: the points, then what the substitution statement binds.
  std::vector<SubstitutionBindings> substituted(const std::string& statement) {
    // Starts from the random points, so symbols that the statement does not bind keep a value.
    // Without a statement the numeric phase is judged at the plain points.
    std::vector<SubstitutionBindings> envs = points_;
    if (statement.empty()) return envs;
    const auto eq = statement.find('=');
    const auto names = commaItems(statement.substr(0, eq));
    for (auto& env : envs) {
      // The right side is read in full before a name is bound. In "a,b = b,a" both values
      // therefore come from the original point, and the two are exchanged.
      auto v = read(statement.substr(eq + 1), env);
      if (!v) return envs;
      // A single value counts as a list of one, so "a = 2" and "a,b = 2,3" take the same path.
      std::vector<EngineValue> values = v->isTuple() ? v->tuple().items : std::vector<EngineValue>{*v};
      if (values.size() != names.size()) {
        problem("substitution \"" + statement + "\" has " + std::to_string(names.size()) + " names and " +
                std::to_string(values.size()) + " values");
        return envs;
      }
      SubstitutionBindings bound = env;
      // The names usually have a random value already, so the binding must overwrite; a plain
      // insert would keep the old one.
      for (std::size_t i = 0; i < names.size(); ++i) bound.insert_or_assign(names[i], values[i]);
      env = bound;
    }
    return envs;
  }

  // --- the equations of the main form ---

  std::vector<std::pair<std::string, std::string>> equations(int n) const {
    const std::pair<std::string, std::string> rows[] = {{main_.EditBox11, main_.EditBox12},
                                                        {main_.EditBox21, main_.EditBox22},
                                                        {main_.EditBox31, main_.EditBox32},
                                                        {main_.EditBox41, main_.EditBox42}};
    // Copies the first n rows of the form, so n must lie between 1 and 4. judgeSolve sets mode_
    // within that range.
    return {rows, rows + n};
  }

  // The worst relative difference of the sides with the solution put in; nothing when unreadable.
  std::optional<double> residual(const Solution& s, const std::vector<SubstitutionBindings>& envs) {
    // Starts at 0 and grows to the largest difference over all points and equations, so one
    // equation violated at one point is enough to spoil a solution.
    double worst = 0;
    for (const auto& env : envs) {
      SubstitutionBindings b = env;
      for (const auto& [unknown, text] : s) {
        // Each value is read at the bare point and not in b, so the value bound for one unknown
        // does not leak into the text of another. An unknown missing from the solution keeps
        // whatever value the point gives it.
        auto v = read(text, env);
        if (!v) return std::nullopt;
        b.insert_or_assign(unknown, *v);
      }
      for (const auto& [left, right] : equations(mode_)) {
        auto l = valueAt(left, b);
        auto r = valueAt(right, b);
        if (!l || !r) return std::nullopt;
        // Scaled as in close(): sides of 200 and 200.001 give about 5e-6, well above the
        // tolerance, though they agree to five digits.
        worst = std::max(worst, std::abs(*l - *r) / std::max({1.0, std::abs(*l), std::abs(*r)}));
      }
    }
    return worst;
  }

  static std::string describe(const Solution& s) {
    std::string d;
    for (const auto& [u, v] : s) d += (d.empty() ? "" : ", ") + u + " = " + v;
    return "{" + d + "}";
  }

  // --- the solution lines of one phase ---

  // Reads the lines up to the next empty one as solutions, checking their numbering against the
  // expected shape; `found` tells the shape of the lines, if there are any.
  std::optional<std::vector<Solution>> solutionLines(std::size_t& i, const std::vector<std::string>& unknowns,
                                                     const std::optional<Shape>& shape,
                                                     std::optional<Shape>& found, const std::string& phase) {
    // On return i stands on the empty line that ended the block, or at the end of the report. The
    // caller then checks that line itself.
    std::vector<std::string> block;
    while (i < lines_.size() && !lines_[i].empty()) block.push_back(lines_[i++]);
    std::vector<Solution> solutions;
    // No lines means no solutions, which is a valid answer. The numbering cannot be told then, so
    // found is left as it was and the expected shape is not checked.
    if (block.empty()) return solutions;
    const std::size_t m = unknowns.size();
    auto numbered = [&](std::size_t k) { return unknowns[k % m] + std::to_string(k / m + 1) + " = "; };

    if (mode_ == 1) {
      // One solution unnumbered, several numbered from 1.
      for (std::size_t k = 0; k < block.size(); ++k) {
        const std::string prefix = block.size() == 1 ? unknowns[0] + " = " : numbered(k);
        if (!startsWith(block[k], prefix)) {
          problem(phase + ": line \"" + block[k] + "\" should begin with \"" + prefix + "\"");
          return std::nullopt;
        }
        solutions.push_back({{unknowns[0], block[k].substr(prefix.size())}});
      }
      return solutions;
    }

    // The first line decides the shape for the whole block; later lines that do not fit it are
    // reported below.
    const bool isList = startsWith(block[0], numbered(0));
    // A wrong shape is noted without returning, so the values are still read and compared.
    if (shape && *shape != (isList ? Shape::Numbered : Shape::Unnumbered)) {
      problem(phase + ": the solution lines are " +
              (isList ? "numbered (list shape)" : "unnumbered (mapping shape)") +
              ", the other shape was expected");
    }
    found = isList ? Shape::Numbered : Shape::Unnumbered;
    if (isList) {
      if (block.size() % m != 0) {
        problem(phase + ": " + std::to_string(block.size()) + " lines do not make whole solutions of " +
                std::to_string(m) + " unknowns");
        return std::nullopt;
      }
      for (std::size_t k = 0; k < block.size(); ++k) {
        if (!startsWith(block[k], numbered(k))) {
          problem(phase + ": line \"" + block[k] + "\" should begin with \"" + numbered(k) + "\"");
          return std::nullopt;
        }
        // Every m-th line opens a new solution, and the lines up to the next one fill it.
        if (k % m == 0) solutions.emplace_back();
        solutions.back()[unknowns[k % m]] = block[k].substr(numbered(k).size());
      }
      return solutions;
    }
    // A mapping: one line for each unknown that it gives a value, in the order of the unknowns.
    Solution s;
    // Moves forward only. With the unknowns x, y and z, the lines for x and z are accepted and y
    // counts as free, while a repeated line or one out of order runs off the end and is reported.
    std::size_t next = 0;
    for (const auto& line : block) {
      while (next < m && !startsWith(line, unknowns[next] + " = ")) ++next;
      if (next == m) {
        problem(phase + ": line \"" + line + "\" is not \"unknown = value\" for an unknown in the order of " +
                main_.EditBox4);
        return std::nullopt;
      }
      // The 3 is the length of " = ".
      s[unknowns[next]] = line.substr(unknowns[next].size() + 3);
      ++next;
    }
    solutions.push_back(s);
    return solutions;
  }

  // The raw result line of a two-equation system agrees with the solution lines.
  void checkRawLine(const std::string& raw, const std::vector<Solution>& solutions,
                    const std::vector<std::string>& unknowns, const std::optional<Shape>& shape) {
    const char open = raw.empty() ? ' ' : raw[0];
    // An unset optional equals neither shape, so when nothing is known about the shape both of
    // these checks stay silent.
    if (shape == Shape::Unnumbered && open != '{')
      problem("raw line \"" + raw + "\" should be a mapping {...}");
    if (shape == Shape::Numbered && open != '[') problem("raw line \"" + raw + "\" should be a list [...]");
    if (open == '[') {
      // The list is rebuilt from the solution lines and must match to the character. Two solutions
      // in x and y give "[(a, b), (c, d)]", a single unknown gives "(a,)", and no solutions give
      // "[]".
      std::string want = "[";
      for (std::size_t n = 0; n < solutions.size(); ++n) {
        want += n ? ", (" : "(";
        for (std::size_t k = 0; k < unknowns.size(); ++k)
          want += (k ? ", " : "") + solutions[n].at(unknowns[k]);
        want += unknowns.size() == 1 ? ",)" : ")";
      }
      want += "]";
      if (raw != want) problem("raw line \"" + raw + "\" does not match the solution lines: " + want);
    } else if (open == '{') {
      // The mapping's own order may differ from the order of the unknowns.
      std::size_t length = 2;
      for (const auto& s : solutions) {
        for (const auto& [u, v] : s) {
          // Adds up the length the mapping should have: name, ": " and value, with ", " before
          // every entry but the first. "{x: 2, y: 1}" gives 2 + 4 + 6 = 12. Finding each entry
          // does not exclude additional ones; the length does.
          length += u.size() + 2 + v.size() + (length > 2 ? 2 : 0);
          if (raw.find(u + ": " + v) == std::string::npos) {
            problem("raw line \"" + raw + "\" lacks the entry " + u + ": " + v);
          }
        }
      }
      if (raw.back() != '}' || raw.size() != length)
        problem("raw line \"" + raw + "\" does not match the solution lines");
    } else {
      problem("raw line \"" + raw + "\" is neither a mapping nor a list");
    }
  }

  // --- comparing solution sets ---

  std::optional<std::vector<Complex>> printedAt(const Solution& s, const std::vector<std::string>& unknowns,
                                                const std::vector<SubstitutionBindings>& envs) {
    // The values are laid out point by point and within a point by unknown. expectedAt must use
    // the same order, because matches() compares the two lists by index.
    std::vector<Complex> values;
    for (const auto& env : envs) {
      for (const auto& u : unknowns) {
        // A free unknown stands for itself.
        auto z = valueAt(s.count(u) ? s.at(u) : u, env);
        if (!z) return std::nullopt;
        values.push_back(*z);
      }
    }
    return values;
  }

  std::optional<std::vector<Complex>> expectedAt(const json& solution,
                                                 const std::vector<SubstitutionBindings>& envs) {
    std::vector<Complex> values;
    for (const auto& env : envs) {
      for (const auto& item : solution) {
        // An expected value is either a text, evaluated at the point, or a pair of real and
        // imaginary part that is the same at every point.
        if (item.is_string()) {
          auto z = valueAt(item.get<std::string>(), env);
          if (!z) return std::nullopt;
          values.push_back(*z);
        } else {
          values.emplace_back(item.at(0).get<double>(), item.at(1).get<double>());
        }
      }
    }
    return values;
  }

  // Each expected solution matched by a distinct printed one; extra printed ones only where allowed,
  // and then they must satisfy the equations.
  void compareSets(const std::vector<Solution>& printed, const json& expected,
                   const std::vector<std::string>& unknowns, const std::vector<SubstitutionBindings>& envs,
                   const std::string& phase) {
    // With a "period" in the case, values may differ by whole multiples of it, as the roots of a
    // periodic equation do. It is evaluated at the first point and that number is used at the
    // others too, so it should be a constant such as 2*pi.
    const std::string periodText = expect_.value("period", "");
    std::optional<Complex> period;
    if (!periodText.empty()) period = valueAt(periodText, points_[0]);
    auto same = [&](Complex a, Complex b) { return period ? closeModulo(a, b, *period) : close(a, b); };

    // Evaluated once up front, since the matching asks for the same pairs repeatedly. An entry is
    // empty where a value could not be computed, and such a solution cannot match by value.
    std::vector<std::optional<std::vector<Complex>>> p, e;
    for (const auto& s : printed) p.push_back(printedAt(s, unknowns, envs));
    for (const auto& s : expected) e.push_back(expectedAt(s, envs));

    // How many unknowns an expected solution leaves free (listed as themselves).
    auto freeCount = [&](const json& s) {
      std::size_t n = 0;
      for (std::size_t k = 0; k < unknowns.size() && k < s.size(); ++k) {
        // Expected solutions list their values in the order of the unknowns. With x and y, ["1 -
        // y", "y"] leaves y free and counts 1.
        if (s[k].is_string() && s[k].get<std::string>() == unknowns[k]) ++n;
      }
      return n;
    };
    auto matches = [&](std::size_t pi, std::size_t ei) {
      if (p[pi] && e[ei]) {
        bool all = p[pi]->size() == e[ei]->size();
        for (std::size_t k = 0; all && k < p[pi]->size(); ++k) all = same((*p[pi])[k], (*e[ei])[k]);
        if (all) return true;
      }
      // Another choice of free unknowns: as many left free, and the equations hold identically.
      const std::size_t free = freeCount(expected[ei]);
      // A printed solution omits its free unknowns, so the difference in size is their number. For
      // x + y = 1 this lets "y = 1 - x" stand for an expected "x = 1 - y".
      if (free == 0 || unknowns.size() - printed[pi].size() != free) return false;
      auto r = residual(printed[pi], envs);
      return r && *r <= kTolerance;
    };

    // Kuhn's augmenting paths: expected solution -> printed solution.
    std::vector<int> owner(printed.size(), -1);
    std::function<bool(std::size_t, std::vector<bool>&)> assign = [&](std::size_t ei,
                                                                      std::vector<bool>& seen) {
      for (std::size_t pi = 0; pi < printed.size(); ++pi) {
        // Marking the printed solutions tried in this search keeps the recursion from going round
        // in circles. The marks are fresh for each expected solution.
        if (seen[pi] || !matches(pi, ei)) continue;
        seen[pi] = true;
        // Takes a printed solution that is unassigned, or whose present owner can move elsewhere.
        // Say expected 0 fits printed 0 and 1 and has taken 0, while expected 1 fits only 0: then
        // 0 moves over to 1 and both are matched, where a first-come choice would report a
        // failure.
        if (owner[pi] < 0 || assign(owner[pi], seen)) {
          owner[pi] = static_cast<int>(ei);
          return true;
        }
      }
      return false;
    };
    for (std::size_t ei = 0; ei < expected.size(); ++ei) {
      std::vector<bool> seen(printed.size(), false);
      if (!assign(ei, seen))
        problem(phase + ": no printed solution matches the expected " + expected[ei].dump());
    }
    for (std::size_t pi = 0; pi < printed.size(); ++pi) {
      // A root printed twice shows up here, as its second copy finds no expected solution left to
      // belong to.
      if (owner[pi] >= 0) continue;
      if (!expect_.value("allow_extra", false)) {
        problem(phase + ": printed solution " + describe(printed[pi]) + " is not among the expected ones");
      } else if (auto r = residual(printed[pi], envs); !r || *r > kTolerance) {
        problem(phase + ": extra solution " + describe(printed[pi]) + " does not satisfy the equations");
      }
    }
  }

  // --- the windows ---

  // Expects the next line to be exactly `want`.
  bool line(std::size_t& i, const std::string& want) {
    // The position advances on a match only, so after a mismatch the message names the line that
    // failed, counted from 1.
    if (i < lines_.size() && lines_[i] == want) return ++i, true;
    problem("line " + std::to_string(i + 1) + ": expected \"" + want + "\", got " +
            (i < lines_.size() ? "\"" + lines_[i] + "\"" : "the end of the report"));
    return false;
  }

  // The value after a fixed beginning of the next line.
  std::optional<std::string> valueLine(std::size_t& i, const std::string& prefix) {
    // An empty prefix accepts any line and returns it whole.
    if (i < lines_.size() && startsWith(lines_[i], prefix)) return lines_[i++].substr(prefix.size());
    problem("line " + std::to_string(i + 1) + ": expected \"" + prefix + "…\", got " +
            (i < lines_.size() ? "\"" + lines_[i] + "\"" : "the end of the report"));
    return std::nullopt;
  }

  void closing(std::size_t i) {
    // The chain stops at the first line that differs, so one fault gives one message. When it gets
    // through, i must have reached the end of the report.
    if (line(i, "") && line(i, kClosingLine) && line(i, "") && i != lines_.size()) {
      problem("the report goes on after the closing block: \"" + lines_[i] + "\"");
    }
  }

  // An echoed equation "left = right", compared with the fields by meaning.
  void echo(const std::string& text, const std::string& left, const std::string& right) {
    const auto eq = text.find(" = ");
    if (eq == std::string::npos) return problem("echo line \"" + text + "\" has no \" = \"");
    // Compared by value because the engine may reorder what was typed: "x+1+1" is echoed as "x +
    // 2".
    sameValue(text.substr(0, eq), left, points_);
    sameValue(text.substr(eq + 3), right, points_);
  }

  void exactWhereExpected(const std::string& printed, const std::string& expected, const std::string& phase) {
    // The numeric comparison cannot see this: 0.333333333333333 lies within the tolerance of 1/3.
    // If the expected text itself holds a decimal number, exactness is not demanded.
    if (!scan(expected).hasDecimal && scan(printed).hasDecimal) {
      problem(phase + ": \"" + printed + "\" holds a decimal number where the answer is exact (" + expected +
              ")");
    }
  }

  void judgeSolve() {
    // The number of equations follows from the first empty left side. With EditBox21 empty the
    // mode is 1, even if later rows are filled. equations() and solutionLines() read mode_, so it
    // must be set before them.
    mode_ = main_.EditBox21.empty() ? 1 : main_.EditBox31.empty() ? 2 : main_.EditBox41.empty() ? 3 : 4;
    const auto rows = equations(mode_);
    std::vector<std::string> unknowns;
    try {
      if (mode_ == 1) {
        EngineValue g = ReadExpression(main_.EditBox4, Environment::symbolic(symbols_));
        // A tuple here would need several unknowns for one equation, which solutionLines does not
        // read in this mode.
        if (g.isTuple()) return problem("this test reads mode-1 reports for one unknown only");
        unknowns.push_back(ValueText(g));
      } else {
        for (const auto& u : ReadUnknownsList(main_.EditBox4, Environment::symbolic(symbols_))) {
          unknowns.push_back(ValueText(u));
        }
      }
    } catch (const std::exception& e) {
      return problem(std::string("cannot read the unknowns: ") + e.what());
    }
    const std::string n = std::to_string(mode_);
    const std::string symbolicHeading = mode_ == 1 ? "＜方程式の解＞" : "＜連立" + n + "元方程式の解＞";
    const std::string numericHeading =
        mode_ == 1 ? "＜方程式の数値解＞" : "＜連立" + n + "元方程式の数値解＞";

    // The one position in the report, handed from check to check. Each moves it past what it
    // accepted, so the checks must run in the order of the printed lines.
    std::size_t i = 0;
    if (!line(i, kSolveBanner) || !line(i, "") || !line(i, "＜入力式＞")) return;
    for (int r = 0; r < mode_; ++r) {
      // A single equation is echoed bare, those of a system as "1: ", "2: " and so on.
      const std::string label = mode_ == 1 ? "" : std::to_string(r + 1) + ": ";
      auto text = valueLine(i, label);
      if (!text) return;
      echo(*text, rows[r].first, rows[r].second);
    }
    if (!line(i, "") || !line(i, symbolicHeading)) return;

    std::optional<Shape> shape;
    if (expect_.contains("shape")) {
      shape = expect_.at("shape") == "mapping" ? Shape::Unnumbered : Shape::Numbered;
    }
    std::optional<std::string> raw;
    // Only reports on two equations carry the solver's result as a line of its own before the
    // solutions.
    if (mode_ == 2) {
      if (i >= lines_.size()) return problem("the report ends before the raw result line");
      raw = lines_[i++];
    }
    std::optional<Shape> found;
    auto symbolic = solutionLines(i, unknowns, shape, found, "symbolic phase");
    if (!symbolic) return;
    // The raw line must agree with the lines really printed, so their shape takes precedence. The
    // expected shape serves when no solution line was there to show one.
    if (raw) checkRawLine(*raw, *symbolic, unknowns, found ? found : shape);

    if (!line(i, "") || !line(i, numericHeading)) return;
    // The line that repeats the substitution is present only when the form has one.
    if (!main_.EditBox5.empty() && !line(i, main_.EditBox5 + "のとき")) return;
    auto numeric = solutionLines(i, unknowns, shape, found, "numeric phase");
    if (!numeric) return;
    closing(i);

    // The symbolic phase: exact where the answers are, and the same set.
    const json& expectedSymbolic = expect_.value("symbolic", json());
    if (!expectedSymbolic.is_null()) {
      // All answers of the phase are scanned as one text, so a single decimal number among them
      // lifts the demand for exactness from every solution.
      const std::string answers = expectedSymbolic.dump();
      for (const auto& s : *symbolic) {
        for (const auto& [u, v] : s) exactWhereExpected(v, answers, "symbolic phase");
      }
      compareSets(*symbolic, expectedSymbolic, unknowns, points_, "symbolic phase");
    }

    // The numeric phase: numbers only (a parametric solution keeps its free unknowns).
    const auto envs = substituted(main_.EditBox5);
    for (const auto& s : *numeric) {
      for (const auto& [u, v] : s) {
        // Judged by the names in the text, not by its value: "sqrt(4)" equals 2 but holds the name
        // sqrt, so it counts as not evaluated.
        for (const auto& name : scan(v).names) {
          const bool allowed = name == "I" || name == "oo" || name == "zoo" || name == "nan" ||
                               std::find(unknowns.begin(), unknowns.end(), name) != unknowns.end();
          if (!allowed) problem("numeric phase: " + u + " = " + v + " is not written as a number");
        }
      }
    }
    const json& expectedNumeric = expect_.value("numeric", json());
    if (!expectedNumeric.is_null()) compareSets(*numeric, expectedNumeric, unknowns, envs, "numeric phase");

    // For answers that are easier to check than to list: the printed numbers are put into the
    // equations. No solutions at all would pass unnoticed, hence the test for an empty list.
    if (expect_.value("check", "") == "residual") {
      if (numeric->empty()) problem("numeric phase: no solution was printed");
      for (const auto& s : *numeric) {
        auto r = residual(s, envs);
        // An unreadable value gives no residual, but read() has noted it already.
        if (r && *r > kTolerance) {
          problem("numeric phase: " + describe(s) + " leaves a relative residual of " + scientific(*r));
        }
      }
    }
  }

  void judgeTool() {
    const ToolWindow& w = kToolWindows.at(window_);
    std::string g, h;
    try {
      g = ValueText(ReadExpression(tool_.EditBox4, Environment::symbolic(symbols_)));
      // h stays empty for an indefinite integral, which both the expected line and the comparison
      // at the end depend on. A derivative has no range, so the field is not looked at.
      if (!tool_.EditBox5.empty() && w.kind != ToolKind::Differentiation) {
        // The range is written as a tuple of its bounds: (1, oo).
        const EngineValue range = ReadExpression(tool_.EditBox5, Environment::symbolic(symbols_));
        if (!range.isTuple()) return problem("the range \"" + tool_.EditBox5 + "\" is not a pair of bounds");
        for (const auto& bound : range.tuple().items) h += (h.empty() ? "(" : ", ") + ValueText(bound);
        h += ")";
      }
    } catch (const std::exception& e) {
      return problem(std::string("cannot read the variable or range: ") + e.what());
    }

    std::size_t i = 0;
    if (!line(i, w.banner) || !line(i, "")) return;
    std::optional<std::string> term, result;
    switch (w.kind) {
      case ToolKind::Differentiation:
        // The assignments inside the conditions keep the order: the result line is looked for only
        // after the term line was accepted and i moved on.
        if (!(term = valueLine(i, "f(" + g + ") = ")) || !(result = valueLine(i, "f'(" + g + ") = "))) return;
        break;
      case ToolKind::Integration:
        if (!(term = valueLine(i, "f(" + g + ") = "))) return;
        if (!(result = valueLine(i, "∫" + h + "f(" + g + ")d" + g + " = "))) return;
        break;
      case ToolKind::Series:
        if (!(term = valueLine(i, "A = ")) || !line(i, "Σ(" + g + "=" + h + ")A(" + g + ")") ||
            !(result = valueLine(i, "= "))) {
          return;
        }
        break;
    }
    // A value that holds under a condition on the parameters has it on
    // the next line.
    if (w.kind != ToolKind::Differentiation && i < lines_.size() && lines_[i].rfind("ただし ", 0) == 0) ++i;
    closing(i);
    sameValue(*term, tool_.EditBox1, points_);

    // For a divergent integral or sum there is no number to compare. Leaving it unevaluated is
    // accepted, as is a value that is not finite at the points; a finite number at one of them is
    // a wrong answer.
    if (expect_.value("not_finite", false)) {
      if (result->find("integrate(") != std::string::npos || result->find("sum(") != std::string::npos)
        return;
      for (const auto& point : points_) {
        auto v = read(*result, point);
        if (!v) return;
        try {
          if (auto z = numberOf(*v)) {
            return problem("printed the finite value " + *result + " = " + show(*z) + " for a divergent " +
                           (w.kind == ToolKind::Series ? "sum" : "integral"));
          }
        } catch (const std::exception& e) {
          return problem("cannot evaluate \"" + *result + "\": " + e.what());
        }
      }
      return;
    }

    // Required from here on: a tool case without "not_finite" must give a "result", or at()
    // throws.
    const std::string expected = expect_.at("result").get<std::string>();
    exactWhereExpected(*result, expected, "result");
    if (w.kind == ToolKind::Integration && h.empty()) {
      // An antiderivative: any one will do, so its derivative is compared.
      auto printedDerivative = derivativeText(*result);
      auto expectedDerivative = derivativeText(expected);
      // When one of the two could not be differentiated, the problem has been noted and there is
      // nothing left to compare.
      if (printedDerivative && expectedDerivative)
        sameValue(*printedDerivative, *expectedDerivative, points_);
      return;
    }
    sameValue(*result, expected, points_);
  }

  std::optional<std::string> derivativeText(const std::string& text) {
    try {
      const Environment env = Environment::symbolic(symbols_);
      const Expr f = toExpr(ReadExpression(text, env));
      // Returned as text so that sameValue can read it at the sample points like a printed value.
      // The derivative is taken symbolically, which is why the text is read here without the
      // points bound.
      return engine::print(engine::derivative(f, toExpr(ReadExpression(tool_.EditBox4, env))));
    } catch (const std::exception& e) {
      problem("cannot differentiate \"" + text + "\": " + e.what());
      return std::nullopt;
    }
  }

  std::string window_;
  json expect_;
  MainForm main_;
  ToolForm tool_;
  // Number of equations, 1 to 4. It decides how solution lines are numbered and which rows
  // residual() checks.
  int mode_ = 1;
  SymbolTable symbols_;
  std::vector<SubstitutionBindings> points_;
  bool completed_ = false;
  std::string failures_;
  std::vector<std::string> lines_;
  std::vector<std::string> problems_;
};

// --- The cases -----------------------------------------------------------------------------------

class ReferenceCases : public testing::TestWithParam<CaseLine> {};

TEST_P(ReferenceCases, AnswerByMeaning) {
  Judge judge(GetParam().data);
  judge.run();
  // Judged before the list of known failures is consulted, because a listed case that now passes
  // has to be noticed.
  const auto& problems = judge.problems();

  const auto known = kKnownFailures.find(GetParam().id);
  if (known != kKnownFailures.end()) {
    if (problems.empty()) FAIL() << "passes now: take " << GetParam().id << " off kKnownFailures";
    // Ends the test here, so the problems of a listed case are not added as failures.
    GTEST_SKIP() << "known failure: " << known->second;
  }
  for (const auto& p : problems) ADD_FAILURE() << p;
  // The report is attached once, after the individual problems, together with the note of the case
  // if it has one.
  if (!problems.empty()) {
    const std::string note = GetParam().data.value("note", "");
    ADD_FAILURE() << (note.empty() ? "" : "(" + note + ")\n") << "report:\n" << judge.reportText();
  }
}

INSTANTIATE_TEST_SUITE_P(Reference, ReferenceCases, testing::ValuesIn(caseFile().cases), testName);

// --- The judge itself ------------------------------------------------------------------------------

const json& caseById(const std::string& id) {
  for (const auto& c : caseFile().cases) {
    if (c.id == id) return c.data;
  }
  // A mistyped id in the altered reports thus fails that test with the name in the message.
  throw std::out_of_range("no reference case " + id);
}

TEST(ReferenceJudge, ReadsValuesAtComplexPoints) {
  SymbolTable table;
  DeclareSymbols(table, "x");
  const Complex x(0.5, 0.25);
  const SubstitutionBindings point{{"x", EngineValue(complexExpr(x))}};
  struct Row {
    const char* text;
    std::optional<Complex> value;  // nothing: no finite number
  };
  // The rows reach the different branches of numberOf: "7" and "0.5" are plain numbers, the others
  // engine values. The values for x are worked out with std::complex, independently of the engine.
  const Row rows[] = {
      {"x", x},
      {"x**2 - 1/x", x * x - 1.0 / x},
      {"exp(I*pi)", -1.0},
      {"sqrt(-4)", Complex(0, 2)},
      {"LambertW(1)", 0.5671432904097838},
      {"7", 7.0},
      {"0.5", 0.5},
      {"oo", std::nullopt},
      {"-oo", std::nullopt},
      {"zoo", std::nullopt},
      {"nan", std::nullopt},
  };
  for (const Row& row : rows) {
    const auto value = numberOf(ReadExpression(row.text, Environment::numeric(table, point)));
    ASSERT_EQ(value.has_value(), row.value.has_value()) << row.text;
    if (value) {
      EXPECT_TRUE(close(*value, *row.value)) << row.text << " = " << show(*value);
    }
  }
}

TEST(ReferenceJudge, ComparesWithinTheToleranceAndModuloAPeriod) {
  EXPECT_TRUE(close(1.0, 1.0 + 5e-9));
  EXPECT_FALSE(close(1.0, 1.0 + 5e-8));
  EXPECT_TRUE(close(1e6, 1e6 * (1 + 5e-9)));
  EXPECT_FALSE(close(Complex(0, 1), Complex(0, -1)));
  const Complex twoPiI(0, 2 * M_PI);
  EXPECT_TRUE(closeModulo(Complex(0.69, 0) + 3.0 * twoPiI, Complex(0.69, 0), twoPiI));
  EXPECT_FALSE(closeModulo(Complex(0.69, M_PI), Complex(0.69, 0), twoPiI));
}

TEST(ReferenceJudge, TellsDecimalNumbersAndNames) {
  struct Row {
    const char* text;
    bool decimal;
    std::vector<std::string> names;
  };
  const Row rows[] = {
      {"0.5 - 0.5*z", true, {"z"}},
      {"1e-05", true, {}},
      {"2.0", true, {}},
      {"-1/2 - sqrt(3)*I/2", false, {"sqrt", "I"}},
      {"LambertW(1, -1)", false, {"LambertW"}},
      {"x1 + 2*e", false, {"x1", "e"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(scan(row.text).hasDecimal, row.decimal) << row.text;
    EXPECT_EQ(scan(row.text).names, row.names) << row.text;
  }
}

// A real report with one line changed, and what the judge must say about it.
struct Doctored {
  const char* id;
  const char* prefix;     // the line changed: the first that begins with this,
  bool last;              // or the last
  const char* becomes;    // its new text, "{}" standing for the old; '\n' adds lines
  const char* complaint;  // a part of what the judge must find; "" for nothing
};

// In a solve report the same beginning occurs in both phases, so the flag for the last match
// selects the numeric phase and its absence the symbolic one. Rows with an empty complaint show
// that the judge tolerates what it should: a root moved by a period, a constant added to an
// antiderivative, an unevaluated integral.
const Doctored kDoctored[] = {
    {"solve-linear", "x = ", false, "x1 = 2", "should begin with \"x = \""},
    {"solve-linear", "x = ", false, "x = 2.0", "decimal number where the answer is exact"},
    {"solve-linear", "x = ", true, "{}5", "no printed solution matches"},
    {"solve-linear", "x = ", true, "x = sqrt(4)", "is not written as a number"},
    {"solve-quadratic-real", "a,b,c", false, nullptr, "のとき"},
    {"solve-sin", "x2 = ", false, "{} + 2*pi", ""},
    {"solve-exp", "x = ", true, "{} + 1.0*I", "no printed solution matches"},
    {"solve-lambertw", "x2 = ", true, "x2 = 3.0", "does not satisfy the equations"},
    {"solve-no-solution", "", true, "\nx = 1.0", "goes on after the closing block"},
    {"system-2-linear", "2: ", false, "2: x + y = 1", "printed x + y"},
    {"system-2-linear", "{", false, "{x: 2, y: 3}", "raw line"},
    {"system-2-linear", "x = ", false, "x1 = 2", "numbered (list shape)"},
    {"system-2-linear", "y = ", false, "z = 1", "is not \"unknown = value\""},
    {"system-circle-hyperbola", "y4 = ", true, nullptr, "do not make whole solutions"},
    {"system-underdetermined", "x = ", true, "x = 0.5 - 0.5*y", "no printed solution matches"},
    {"solve-default-form", "y1 = ", true, "y1 = -0.72", "relative residual"},
    {"diff-chain", "f(x) = ", false, "f(x) = sin(x**3)", "printed sin(x**3)"},
    {"diff-chain", "f'(x) = ", false, "{} + x/10**6", "printed"},
    {"diff-chain", "Calculation", false, "Calculation completed", "\"Calculation Completed\""},
    {"integrate-divergent", "∫", false, "∫(-1, 1)f(x)dx = 0", "finite value"},
    {"integrate-divergent", "∫", false, "∫(-1, 1)f(x)dx = integrate(1/x, x, -1, 1)", ""},
    {"integrate-x-squared-finite", "∫", false, "∫(0, 1)f(x)dx = 0.333333333333333", "decimal number"},
    {"integrate-x-cos-indefinite", "∫", false, "{} + 7", ""},
    {"integrate-x-cos-indefinite", "∫", false, "{} + x", "printed"},
    {"series-default", "Σ", false, "Σ(k=(1, oo))A(n)", "Σ(k=(1, oo))A(k)"},
    {"series-default", "= ", false, "{} + 1/10**6", "printed"},
};

class ReferenceJudgeOnDoctoredReports : public testing::TestWithParam<Doctored> {};

TEST_P(ReferenceJudgeOnDoctoredReports, SaysWhatIsWrong) {
  const Doctored& d = GetParam();
  Judge judge(caseById(d.id));
  judge.run();
  auto& lines = judge.lines();
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Without the flag only the first match is stored; with it each later match replaces the one
    // before.
    if (startsWith(lines[i], d.prefix) && (d.last || !found)) found = i;
  }
  ASSERT_TRUE(found) << "no line begins with \"" << d.prefix << "\" in\n" << judge.reportText();
  auto at = lines.begin() + static_cast<std::ptrdiff_t>(*found);
  if (d.becomes == nullptr) {
    lines.erase(at);
  } else {
    std::string text = d.becomes;
    // Replaced once, and before the text is split into lines, so the old line can be kept with
    // something added to it.
    if (auto place = text.find("{}"); place != std::string::npos) text.replace(place, 2, *at);
    std::vector<std::string> added;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) added.push_back(line);
    // getline returns nothing for an empty text and no last item after a final newline. The empty
    // line is added by hand, so that replacing a line with "" blanks it instead of removing it.
    if (text.empty() || text.back() == '\n') added.push_back("");
    // erase invalidates the old iterator and returns the place where the line stood, which is
    // where the new lines go.
    at = lines.erase(at);
    lines.insert(at, added.begin(), added.end());
  }
  const auto& problems = judge.problems();
  std::string all;
  for (const auto& p : problems) all += p + "\n";
  // Needs a branch of its own: searching for an empty text succeeds in whatever was found, whereas
  // these rows require that there is no problem at all.
  if (std::string(d.complaint).empty()) {
    EXPECT_EQ(all, "") << judge.reportText();
  } else {
    EXPECT_NE(all.find(d.complaint), std::string::npos) << "problems found:\n" << all << judge.reportText();
  }
}

std::string doctoredName(const testing::TestParamInfo<Doctored>& info) {
  std::string name = info.param.id;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  // Several rows alter the report of the same case, so the index is what makes the names unique.
  return name + "_" + std::to_string(info.index);
}

// A removed line has a null pointer for its new text, and streaming that would be undefined.
void PrintTo(const Doctored& d, std::ostream* os) {
  *os << d.id << ": " << d.prefix << " -> " << (d.becomes ? d.becomes : "(removed)");
}

INSTANTIATE_TEST_SUITE_P(Reference, ReferenceJudgeOnDoctoredReports, testing::ValuesIn(kDoctored),
                         doctoredName);

}  // namespace
}  // namespace morvanta
