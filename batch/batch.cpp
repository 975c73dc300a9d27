// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch.hpp"

#include <algorithm>
#include <functional>
#include <istream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "calc/calculations/calculations.hpp"
#include "calc/forms/form_defaults.hpp"
#include "calc/forms/form_fields.hpp"
#include "calc/calculations/session.hpp"

namespace morvanta {
namespace {

using nlohmann::json;

// Turns each input line into one run of a window's calculation. runBatch reads the lines,
// parseRequest looks the window up in kWindows, fills a form through fillForm and returns a
// closure, and a single Session runs that closure. Refusals travel as Rejected from the parsing
// functions to runBatch, which reports them and goes on with the next line. kWindows also supplies
// the names in the messages and the window list of batchUsage.
struct Window {
  std::string_view name;
  std::string_view what;
  std::optional<ToolKind> tool;  // none: the main window
  // Null only in the row without a tool. parseRequest tests tool alone and then calls through this
  // pointer, so a row that has a tool needs a function here.
  void (*toolCalculation)(Session&, const ToolForm&);
};

const Window kWindows[] = {
    {"solve", "the main window: one to four equations", std::nullopt, nullptr},
    {"diff", "the differentiation window", ToolKind::Differentiation, &Calculation},
    {"integrate", "the integration window", ToolKind::Integration, &Calculation_Inte},
    {"series", "the series window", ToolKind::Series, &CalculationS},
};

// Why a line is not a request. The message is the reason, without the line number.
class Rejected : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text in JSON quotes, so that blanks and control characters show.
std::string jsonQuoted(std::string_view s) {
  // The replace handler matters for texts that are not valid UTF-8: the default one would throw
  // while a message is being built. An indent of -1 keeps the result on one line.
  return json(std::string(s)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string windowNames() {
  std::string names;
  for (const Window& w : kWindows) {
    names += (names.empty() ? "" : ", ") + jsonQuoted(w.name);
  }
  return names;
}

// Puts the given texts into a form that starts from the window's defaults.
template <class Form>
Form fillForm(Form form, std::span<const FormField<Form>> fields, const json& given, std::string_view window) {
  // The JSON object keeps its keys sorted, so of several bad fields the first in key order is
  // reported, not the first written. When a name is repeated, parsing has kept its last text.
  for (const auto& [name, text] : given.items()) {
    auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.name == name; });
    if (field == fields.end()) {
      throw Rejected("the " + std::string(window) + " window has no field " + jsonQuoted(name));
    }
    if (!text.is_string()) {
      throw Rejected("the text of " + jsonQuoted(name) + " is not a string");
    }
    // The table entry holds a pointer to member that picks the string to overwrite. An empty text
    // replaces the default too; only leaving the field out keeps it.
    form.*(field->text) = text.template get<std::string>();
  }
  return form;
}

// Turns one line into the calculation its window's button would run.
std::function<void(Session&)> parseRequest(const std::string& line) {
  json request;
  try {
    request = json::parse(line);
  } catch (const json::parse_error& e) {
    // The parser's message after its own "[json.exception...] parse error at ...: " prefix.
    const std::string what = e.what();
    const auto detail = what.find(": ");
    throw Rejected("not valid JSON at byte " + std::to_string(e.byte) +
                   (detail == std::string::npos ? "" : ": " + what.substr(detail + 2)));
  }
  if (!request.is_object()) {
    throw Rejected("not a JSON object");
  }
  // Runs before the required keys are looked at, so a misspelt "field" is named as unexpected
  // instead of "fields" being called missing.
  for (const auto& [key, value] : request.items()) {
    if (key != "window" && key != "fields") {
      throw Rejected("unexpected key " + jsonQuoted(key) + "; a line has only \"window\" and \"fields\"");
    }
  }
  // contains comes first because at throws the library's own exception for a missing key, which
  // runBatch does not catch.
  if (!request.contains("window") || !request.at("window").is_string()) {
    throw Rejected("\"window\" must be one of " + windowNames());
  }
  const std::string name = request.at("window").get<std::string>();
  const Window* window =
      std::find_if(std::begin(kWindows), std::end(kWindows), [&](const Window& w) { return w.name == name; });
  if (window == std::end(kWindows)) {
    throw Rejected("unknown window " + jsonQuoted(name) + "; expected one of " + windowNames());
  }
  if (!request.contains("fields") || !request.at("fields").is_object()) {
    throw Rejected("\"fields\" must be an object of field names and texts");
  }
  const json& given = request.at("fields");

  // The main window has its own form type, which the table's function pointer cannot take, so its
  // calculation is called by name.
  if (!window->tool) {
    MainForm form = fillForm(MainForm::defaults(), mainFields(), given, name);
    return [form](Session& s) { Calculation1(s, form); };
  }
  ToolForm form = fillForm(ToolForm::defaults(*window->tool), toolFields(*window->tool), given, name);
  // Form and pointer are captured by value, since the closure runs after this function's locals
  // are gone.
  return [form, calculation = window->toolCalculation](Session& s) { calculation(s, form); };
}

bool isBlank(const std::string& line) {
  // True for an empty line as well. Accepting '\r' makes the empty lines of a CRLF file count as
  // blank.
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

template <class Form>
void describeFields(std::ostream& out, std::span<const FormField<Form>> fields, const Form& defaults) {
  for (const auto& f : fields) {
    // Pads names to 11 columns: "EditBox1" has 8 characters and gets 3 blanks. A name must not
    // exceed 11 characters, because the subtraction is unsigned and would wrap.
    out << "    " << f.name << std::string(11 - f.name.size(), ' ') << f.role << " (" << f.label() << "), default "
        << jsonQuoted(defaults.*(f.text)) << '\n';
  }
}

}  // namespace

int runBatch(std::istream& in, std::ostream& report, std::ostream& failures) {
  Session session(report, failures);
  int status = kBatchCompleted;
  std::string line;
  // The count advances in the loop header, so blank and rejected lines are counted too and a
  // reported number matches the line's place in the input.
  for (long number = 1; std::getline(in, line); ++number) {
    if (isBlank(line)) continue;
    std::function<void(Session&)> calculation;
    try {
      calculation = parseRequest(line);
    } catch (const Rejected& e) {
      failures << "morvanta-batch: line " << number << " skipped: " << e.what() << std::endl;
      status = kBatchRejected;
      continue;
    }
    if (!session.run(calculation) && status == kBatchCompleted) {
      status = kBatchCalcFailed;
    }
  }
  return status;
}

std::string batchUsage() {
  std::ostringstream out;
  out << "Usage: morvanta-batch [--help] < REQUESTS\n"
         "\n"
         "Runs the calculations of Morvanta's windows without windows. Standard input\n"
         "holds JSON Lines, one request per line:\n"
         "\n"
         "  {\"window\": W, \"fields\": {NAME: TEXT, ...}}\n"
         "\n"
         "Each request fills the window's fields, starting from their default texts,\n"
         "and runs its calculation once, as pressing the window's button would. The\n"
         "report goes to standard output, failure reports to standard error. All\n"
         "requests share one symbol table: a name declared by one request is known to\n"
         "the requests after it. Empty lines are skipped. A line that is not such a\n"
         "request (not JSON, an unknown window or field, a text that is not a string,\n"
         "a key other than \"window\" and \"fields\") is reported on standard error with\n"
         "its line number and skipped.\n"
         "\n"
         "Windows and their fields:\n";
  for (const Window& w : kWindows) {
    out << "\n  " << w.name << ": " << w.what << "\n";
    if (w.tool) {
      // These are the same field tables and defaults that parseRequest uses, so the help lists the
      // names it accepts.
      describeFields(out, toolFields(*w.tool), ToolForm::defaults(*w.tool));
    } else {
      describeFields(out, mainFields(), MainForm::defaults());
    }
  }
  out << "\n"
         "Example:\n"
         "  echo '{\"window\":\"diff\",\"fields\":{\"EditBox1\":\"sin(x)**2\"}}' | morvanta-batch\n"
         "\n"
         "Exit status: 0 when every line ran and every calculation completed, 1 when a\n"
         "calculation failed, 2 when a line was rejected or an argument was not\n"
         "understood (2 outranks 1).\n";
  return out.str();
}

int batchMain(std::span<const std::string_view> args, std::istream& in, std::ostream& report,
              std::ostream& failures) {
  if (args.empty()) {
    return runBatch(in, report, failures);
  }
  if (args.size() == 1 && args[0] == "--help") {
    report << batchUsage() << std::flush;
    return kBatchCompleted;
  }
  // A lone --help has already returned, so a leading --help here means at least two arguments and
  // args[1] exists. Both "--help x" and "x --help" report "x".
  const std::string_view unexpected = args[0] == "--help" ? args[1] : args[0];
  failures << "morvanta-batch: unexpected argument " << jsonQuoted(unexpected) << "\n\n"
           << batchUsage() << std::flush;
  return kBatchRejected;
}

}  // namespace morvanta
