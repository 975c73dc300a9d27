// SPDX-License-Identifier: GPL-3.0-or-later
// Measures how many indefinite integrals of a suite the integration window
// solves. Each problem goes the way of an integration with an empty range:
// the integrand is read in the notation, engine::integral finds the
// antiderivative and ValueText writes it. The written answer is then read
// back and graded against the problem's known antiderivative: solved when
// the two differ by a constant in x, wrong when they do not, undecided when
// too few points have values of ours to tell
// (engine::constantDifferenceVerdict: our own numerical values of the two
// expressions where x and every constant are positive reals, reals of both
// signs and complex, at points of its own seed). The grade shares nothing
// with the check that accepted the answer in the search: not the integrand,
// not the points, not the seed. Prints the share by chapter, the rules that
// solved them, the reasons of the misses and the times; it does not judge
// the share.
//
//   morvanta-integral-suite [--sample N] [--seed S] [--chapter NAME] [--id ID[,ID...]]
//                           [--verbose] [--answers] [--limit SECONDS] [--repeat N] [--orders]
//                           [--lengths] [--grade-seed S] [SUITE.jsonl]
//
// --seed draws the --sample; --grade-seed draws the grading points.
//
// --lengths also prints, for every solved problem with a known
// antiderivative, the length of the written answer against the known one's,
// and the median and 90th percentile of their ratio.
//
// --repeat N runs the chosen problems N times over in the one process and
// counts each run: the engine keeps its state from one problem to the next,
// so a problem interrupted by its budget must leave nothing behind that
// upsets the ones after it. Answers of a later round that differ from the
// first round's are listed on standard error and counted (a problem near the
// edge of its budget may differ without any fault).
//
// --orders runs the chosen problems twice in the one process, first in the
// suite's order and then in the reverse order, and exits with 1 when some
// answer of the second round is not byte for byte the first round's: a
// calculation must not depend on the ones that ran before it.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "calc/engine/engine.hpp"
#include "calc/report/failure.hpp"
#include "calc/engine/integration/integral.hpp"
#include "calc/reading/reader.hpp"
#include "calc/report/report.hpp"
#include "calc/calculations/session.hpp"
#include "calc/reading/symbols.hpp"

#ifndef MORVANTA_INTEGRAL_SUITE
#define MORVANTA_INTEGRAL_SUITE "indefinite.jsonl"
#endif

namespace {

using namespace morvanta;
using Clock = std::chrono::steady_clock;

// The seed of the grading points by default: not the search's.
constexpr unsigned kGradeSeed = 31071998;

struct Problem {
  std::string id, chapter, integrand, antiderivative, constants;
};

// The value of a string field of a flat JSON object on one line.
std::optional<std::string> jsonString(const std::string& line, const std::string& key) {
  std::string k = "\"" + key + "\"";
  std::size_t p = line.find(k);
  if (p == std::string::npos) return std::nullopt;
  p = line.find(':', p + k.size());
  if (p == std::string::npos) return std::nullopt;
  p = line.find('"', p);
  if (p == std::string::npos) return std::nullopt;
  std::string out;
  for (++p; p < line.size() && line[p] != '"'; ++p) {
    if (line[p] != '\\' || p + 1 >= line.size()) {
      out += line[p];
      continue;
    }
    char c = line[++p];
    switch (c) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        unsigned cp = std::stoul(line.substr(p + 1, 4), nullptr, 16);
        p += 4;
        if (cp < 0x80) {
          out += char(cp);
        } else if (cp < 0x800) {
          out += char(0xC0 | (cp >> 6));
          out += char(0x80 | (cp & 0x3F));
        } else {
          out += char(0xE0 | (cp >> 12));
          out += char(0x80 | ((cp >> 6) & 0x3F));
          out += char(0x80 | (cp & 0x3F));
        }
        break;
      }
      default:
        out += c;
        break;
    }
  }
  return out;
}

std::vector<Problem> loadSuite(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<Problem> suite;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Problem p;
    p.id = jsonString(line, "id").value_or("");
    p.integrand = jsonString(line, "integrand").value_or("");
    p.antiderivative = jsonString(line, "antiderivative").value_or("");
    p.constants = jsonString(line, "constants").value_or("");
    auto dash = p.id.rfind('-');
    p.chapter = dash == std::string::npos ? p.id : p.id.substr(0, dash);
    suite.push_back(p);
  }
  return suite;
}

enum class Outcome {
  Solved,
  ReaderMiss,
  Failed,
  Interrupted,
  Unevaluated,
  WorkSpent,
  NoReadBack,
  Wrong,
  Undecided
};

const char* outcomeName(Outcome o) {
  switch (o) {
    case Outcome::Solved:
      return "solved";
    case Outcome::ReaderMiss:
      return "reader miss";
    case Outcome::Failed:
      return "engine failure";
    case Outcome::Interrupted:
      return "interrupted";
    case Outcome::Unevaluated:
      return "unevaluated";
    case Outcome::WorkSpent:
      return "unevaluated, budget spent";
    case Outcome::NoReadBack:
      return "printing does not read back";
    case Outcome::Wrong:
      return "differs from the known one";
    case Outcome::Undecided:
      return "undecided against the known";
  }
  return "?";
}

struct Result {
  Outcome outcome = Outcome::Solved;
  double seconds = 0;
  std::string printed, detail;
  std::string rule;  // the rule of the search that found the antiderivative
};

// Ends the run when one problem takes far longer than the integration's own
// time budget allows: an engine call that cannot be interrupted would
// otherwise hang a CI job.
class Watchdog {
 public:
  Watchdog(double limit, std::ostream& failures)
      : limit_(limit), failures_(failures), thread_([this] { loop(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void arm(const std::string& id) {
    std::lock_guard<std::mutex> lock(m_);
    id_ = id;
    deadline_ =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit_));
    armed_ = true;
    cv_.notify_all();
  }
  void disarm() {
    std::lock_guard<std::mutex> lock(m_);
    armed_ = false;
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(m_);
    while (!stop_) {
      if (!armed_) {
        cv_.wait(lock);
        continue;
      }
      if (cv_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ && Clock::now() >= deadline_) {
        failures_ << id_ << ": no answer after " << limit_ << " s, stopping the run\n" << std::flush;
        std::_Exit(3);
      }
    }
  }
  double limit_;
  std::ostream& failures_;
  std::string id_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false, armed_ = false;
  Clock::time_point deadline_;
  std::thread thread_;
};

std::vector<std::string> names(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream ss(list);
  std::string n;
  while (std::getline(ss, n, ','))
    if (!n.empty()) out.push_back(n);
  return out;
}

Result solve(const Problem& p, Watchdog& watchdog, unsigned gradeSeed) {
  Result r;
  SymbolTable table;
  std::vector<std::string> symbols = names(p.constants);
  symbols.push_back("x");
  std::string declared;
  for (const auto& s : symbols) declared += (declared.empty() ? "" : ",") + s;
  DeclareSymbols(table, declared);
  Environment env = Environment::symbolic(table);
  Expr x = *table.find("x");

  EngineValue fx = 0;
  try {
    fx = ReadExpression(p.integrand, env);
  } catch (const Failure& f) {
    r.outcome = Outcome::ReaderMiss;
    r.detail = f.what();
    return r;
  }

  // What the window does with an empty range: integrate, then write the value.
  engine::InterruptScope interrupts;
  watchdog.arm(p.id);
  auto start = Clock::now();
  bool workSpent = false;
  try {
    engine::RuleAnswer answer = engine::integralByRule(toExpr(fx), x);
    r.rule = answer.rule;
    workSpent = answer.budgetSpent;
    r.printed = ValueText(EngineValue(answer.value));
  } catch (const Interrupted&) {
    r.outcome = Outcome::Interrupted;
  } catch (const Failure& f) {
    r.outcome = Outcome::Failed;
    r.detail = f.kind() + ": " + f.what();
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (r.outcome != Outcome::Solved) {
    watchdog.disarm();
    return r;
  }
  if (r.printed.find("integrate(") != std::string::npos) {
    watchdog.disarm();
    r.outcome = workSpent ? Outcome::WorkSpent : Outcome::Unevaluated;
    return r;
  }

  // The grade: the written antiderivative read back, against the known one.
  EngineValue F = 0, known = 0;
  try {
    F = ReadExpression(r.printed, env);
  } catch (const Failure& f) {
    r.outcome = Outcome::NoReadBack;
    r.detail = f.what();
  }
  if (r.outcome == Outcome::Solved) {
    try {
      known = ReadExpression(p.antiderivative, env);
    } catch (const Failure& f) {
      r.outcome = Outcome::Undecided;
      r.detail = "the known antiderivative does not read: " + f.kind() + ": " + f.what();
    }
  }
  if (r.outcome == Outcome::Solved) {
    try {
      switch (engine::constantDifferenceVerdict(toExpr(F), toExpr(known), x, gradeSeed)) {
        case engine::DifferenceVerdict::Constant:
          break;
        case engine::DifferenceVerdict::Differs:
          r.outcome = Outcome::Wrong;
          r.detail = "it minus the known antiderivative is not constant in x";
          break;
        case engine::DifferenceVerdict::Undecided:
          r.outcome = Outcome::Undecided;
          r.detail = "too few points with values of ours to tell";
          break;
      }
    } catch (const Interrupted&) {
      r.outcome = Outcome::Interrupted;
      r.detail = "while grading";
    } catch (const Failure& f) {
      r.outcome = Outcome::Undecided;
      r.detail = f.kind() + ": " + f.what();
    }
  }
  watchdog.disarm();
  return r;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One solved problem's written answer and known antiderivative, in characters.
struct AnswerLength {
  std::string id;
  std::size_t printed, known;
};

// Each problem's lengths and their ratio, then the ratio's median, its 90th
// percentile and how many answers are more than three times the known length.
void printLengths(std::ostream& out, const std::vector<AnswerLength>& lengths) {
  std::vector<double> ratios;
  out << "\nanswer length / known antiderivative length\n";
  for (const auto& l : lengths) {
    double r = double(l.printed) / double(l.known);
    ratios.push_back(r);
    out << "  " << std::left << std::setw(24) << l.id << std::right << std::setw(6) << l.printed << std::setw(6)
        << l.known << std::setw(8) << std::fixed << std::setprecision(2) << r << "\n";
  }
  if (ratios.empty()) return;
  std::sort(ratios.begin(), ratios.end());
  std::size_t p90 = std::min(ratios.size() - 1, std::size_t(std::ceil(0.9 * double(ratios.size()))) - 1);
  auto over3 = std::count_if(ratios.begin(), ratios.end(), [](double r) { return r > 3; });
  out << "length ratio over " << ratios.size() << " answers: median " << std::setprecision(3) << median(ratios)
      << ", 90th percentile " << ratios[p90] << ", largest " << ratios.back() << ", over 3: " << over3 << "\n";
}

int usage(std::ostream& err) {
  err << "usage: morvanta-integral-suite [--sample N] [--seed S] [--chapter NAME] [--id ID[,ID...]] "
         "[--verbose]\n"
         "                               [--answers] (--verbose with the answers of the solved ones too)\n"
         "                               [--limit SECONDS] [--repeat N] [--orders] [--lengths]\n"
         "                               [--grade-seed S] [SUITE.jsonl]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = MORVANTA_INTEGRAL_SUITE, chapter, only;
  std::size_t sample = 0, repeat = 1;
  unsigned long seed = 20261214;
  unsigned gradeSeed = kGradeSeed;
  bool verbose = false, answers = false, orders = false, lengths = false;
  // Beyond the search's wall-clock guard (30 s), which a very busy machine
  // reaches: only an engine call that ignores every stop runs past it.
  double limit = 45;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    try {
      if (a == "--sample")
        sample = std::stoul(value());
      else if (a == "--seed")
        seed = std::stoul(value());
      else if (a == "--grade-seed")
        gradeSeed = unsigned(std::stoul(value()));
      else if (a == "--chapter")
        chapter = value();
      else if (a == "--id")
        only = value();
      else if (a == "--repeat")
        repeat = std::max<std::size_t>(1, std::stoul(value()));
      else if (a == "--orders")
        orders = true;
      else if (a == "--limit")
        limit = std::stod(value());
      else if (a == "--verbose" || a == "-v")
        verbose = true;
      else if (a == "--answers")
        verbose = answers = true;
      else if (a == "--lengths")
        lengths = true;
      else if (a == "--help" || a == "-h")
        return usage(std::cout);
      else if (!a.empty() && a[0] == '-')
        return usage(std::cerr);
      else
        path = a;
    } catch (const std::exception&) {
      return usage(std::cerr);
    }
  }

  std::vector<Problem> suite;
  try {
    suite = loadSuite(path);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
  // --id takes one id or a comma-separated list of them.
  std::vector<std::string> ids = names(only);
  std::vector<Problem> chosen;
  for (const auto& p : suite)
    if ((chapter.empty() || p.chapter == chapter) &&
        (ids.empty() || std::find(ids.begin(), ids.end(), p.id) != ids.end()))
      chosen.push_back(p);
  if (sample > 0 && sample < chosen.size()) {
    std::vector<std::size_t> order(chosen.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937_64 pick(seed);
    std::shuffle(order.begin(), order.end(), pick);
    order.resize(sample);
    std::sort(order.begin(), order.end());
    std::vector<Problem> s;
    for (auto i : order) s.push_back(chosen[i]);
    chosen = s;
  }

  // The engine writes to the standard streams now and then: keep it off ours.
  StandardStreams streams = isolateStandardStreams();
  std::ostream& out = streams.report;

  Watchdog watchdog(limit, streams.failures);
  std::vector<std::string> chapters;
  std::map<std::string, std::pair<int, int>> byChapter;  // solved, total
  std::map<std::string, int> byOutcome;
  std::map<std::string, std::map<std::string, int>> byRule;  // rule -> chapter -> solved
  std::vector<double> times;
  double slowest = 0;
  std::string slowestId;
  // Each problem's outcome and answer in the first round, to compare the
  // later rounds with.
  std::map<std::string, std::pair<Outcome, std::string>> firstRound;
  int differing = 0;
  if (orders) repeat = 2;
  std::vector<AnswerLength> answerLengths;
  for (std::size_t round = 0; round < repeat; ++round)
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      const Problem& p = chosen[orders && round == 1 ? chosen.size() - 1 - i : i];
      Result r = solve(p, watchdog, gradeSeed);
      auto [first, isFirst] = firstRound.try_emplace(p.id, r.outcome, r.printed);
      if (!isFirst && (first->second.first != r.outcome || first->second.second != r.printed)) {
        ++differing;
        streams.failures << p.id << ": round " << round + 1 << " gave " << outcomeName(r.outcome) << " "
                         << r.printed.substr(0, 200) << ", round 1 " << outcomeName(first->second.first)
                         << " " << first->second.second.substr(0, 200) << "\n"
                         << std::flush;
      }
      if (!byChapter.count(p.chapter)) chapters.push_back(p.chapter);
      auto& c = byChapter[p.chapter];
      ++c.second;
      if (r.outcome == Outcome::Solved) {
        ++c.first;
        ++byRule[r.rule][p.chapter];
        if (round == 0 && !p.antiderivative.empty())
          answerLengths.push_back({p.id, r.printed.size(), p.antiderivative.size()});
      }
      ++byOutcome[outcomeName(r.outcome)];
      if (r.outcome != Outcome::ReaderMiss) {
        times.push_back(r.seconds);
        if (r.seconds > slowest) {
          slowest = r.seconds;
          slowestId = p.id;
        }
      }
      if (verbose) {
        out << std::left << std::setw(24) << p.id << std::setw(30) << outcomeName(r.outcome) << std::right
            << std::fixed << std::setprecision(4) << r.seconds << " s";
        if (!r.rule.empty()) out << "  " << r.rule;
        if (r.outcome != Outcome::Solved) {
          out << "\n    f = " << p.integrand;
          if (!r.printed.empty()) out << "\n    F = " << r.printed.substr(0, 400);
          if (!r.detail.empty()) out << "\n    " << r.detail;
        } else if (answers) {
          out << "\n    F = " << r.printed;
        }
        out << "\n" << std::flush;
      }
    }

  int solved = 0, total = 0;
  out << "\nchapter               solved   share\n";
  for (const auto& name : chapters) {
    auto [s, t] = byChapter[name];
    solved += s;
    total += t;
    out << std::left << std::setw(20) << name << std::right << std::setw(5) << s << "/" << std::setw(3) << t
        << std::setw(7) << std::fixed << std::setprecision(1) << 100.0 * s / t << "%\n";
  }
  out << std::left << std::setw(20) << "total" << std::right << std::setw(5) << solved << "/" << std::setw(3)
      << total << std::setw(7) << std::fixed << std::setprecision(1) << (total ? 100.0 * solved / total : 0)
      << "%\n\n";
  // Which rule of the search found the answers counted as solved.
  out << std::left << std::setw(34) << "solved by rule";
  for (const auto& name : chapters)
    out << std::right << std::setw(std::max<int>(int(name.size()), 4) + 1) << name;
  out << std::right << std::setw(6) << "all"
      << "\n";
  for (const auto& [rule, counts] : byRule) {
    int all = 0;
    out << "  " << std::left << std::setw(32) << rule;
    for (const auto& name : chapters) {
      auto it = counts.find(name);
      int n = it == counts.end() ? 0 : it->second;
      all += n;
      out << std::right << std::setw(std::max<int>(int(name.size()), 4) + 1) << n;
    }
    out << std::right << std::setw(6) << all << "\n";
  }
  out << "\n";
  for (const auto& [name, n] : byOutcome) out << std::left << std::setw(32) << name << n << "\n";
  out << "\ntime per problem: median " << std::setprecision(4) << median(times) << " s, max " << slowest
      << " s (" << slowestId << ")\n";
  out << "graded against the known antiderivatives: " << byOutcome[outcomeName(Outcome::Solved)] << " solved, "
      << byOutcome[outcomeName(Outcome::Wrong)] << " differ, " << byOutcome[outcomeName(Outcome::Undecided)]
      << " undecided\n";
  if (lengths) printLengths(out, answerLengths);
  if (repeat > 1)
    out << "rounds: " << repeat << (orders ? " (forward, then reversed)" : "")
        << ", answers that differ from the first round's: " << differing << "\n";
  out << std::flush;
  return orders && differing > 0 ? 1 : 0;
}
