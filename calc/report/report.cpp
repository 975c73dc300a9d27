// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/report/report.hpp"

#include <ostream>

#include "calc/engine/engine.hpp"

namespace morvanta {
namespace {

// Turns values into text and writes the report line by line. ValueText picks the form by the type
// held and calls itself for the members of tuples, lists and mappings, which joined sets between
// brackets. ReportLine builds its line from such texts, as fillTemplate does for a template; line
// does the writing and flushes.
template <class Items, class F>
std::string joined(const Items& items, const char* open, const char* close, F&& text) {
  std::string s = open;
  bool first = true;
  for (const auto& item : items) {
    if (!first) s += ", ";
    s += text(item);
    first = false;
  }
  return s + close;
}

}  // namespace

std::string ValueText(const EngineValue& v) {
  if (v.isInteger()) return v.integer().get_str();
  if (v.isFloat()) return floatText(v.real());
  if (v.isExpr()) return engine::print(v.expr());
  if (v.isTuple()) {
    const auto& items = v.tuple().items;
    // The trailing comma keeps a one-item tuple apart from its item: (5,) against 5.
    if (items.size() == 1) return std::string("(").append(ValueText(items.front())).append(",)");
    return joined(items, "(", ")", [](const EngineValue& x) { return ValueText(x); });
  }
  if (v.isList()) return joined(v.list().items, "[", "]", [](const EngineValue& x) { return ValueText(x); });
  // Reached by elimination: a further alternative in the variant would end here and make mapping()
  // throw.
  return joined(v.mapping().entries, "{", "}",
                [](const auto& kv) { return ValueText(kv.first) + ": " + ValueText(kv.second); });
}

std::string fillTemplate(const std::string& templ, const std::vector<EngineValue>& items) {
  std::string out;
  for (std::size_t i = 0; i < templ.size(); ++i) {
    if (templ[i] == '{' && i + 2 < templ.size() && templ[i + 2] == '}' && templ[i + 1] >= '0' &&
        templ[i + 1] <= '9') {
      std::size_t n = templ[i + 1] - '0';
      // A place without an item stays as typed: "{0}+{1}" with the single item 7 gives "7+{1}".
      if (n < items.size()) {
        out += ValueText(items[n]);
        // Steps over the digit, and the loop over the brace. Inserted text is not scanned again,
        // so braces from a mapping are not taken for places.
        i += 2;
        continue;
      }
    }
    out += templ[i];
  }
  return out;
}

void Report::ReportLine(const std::vector<ReportItem>& items) {
  std::string s;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) s += ' ';
    if (const auto* t = std::get_if<std::string>(&items[i]))
      s += *t;
    else
      s += ValueText(std::get<EngineValue>(items[i]));
  }
  line(s);
}

void Report::line(const std::string& text) { out_ << text << '\n' << std::flush; }

void Report::banner(const std::string& title) {
  const std::string hashes(15, '#');
  line(hashes + " " + title + " " + hashes);
}

void Report::closingBlock() {
  line("");
  line("Calculation Completed");
  line("");
}

}  // namespace morvanta
