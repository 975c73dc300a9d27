// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's table of names with a value or an assumption, and the
// settings in its context, put back as they were after every engine
// operation taken inside a snapshot; these, the engine's tables of roots
// and its algebraic extensions put back as they were set up where every
// calculation starts.

#include <optional>

#include "calc/engine/giac.hpp"

namespace morvanta::engine::detail {

// The settings of the engine's context that its operations may change.
// Pointers (the log stream, threads, the debugger), the parser's state and
// the output formats are left out: nothing of ours changes them and the
// engine's operations don't either.
#define MORVANTA_ENGINE_MODES(X)                                                                              \
  X(_xcas_mode_) X(_calc_mode_) X(_decimal_digits_) X(_expand_re_im_) X(_do_lnabs_) X(_eval_abs_)             \
  X(_eval_equaltosto_) X(_integer_mode_) X(_complex_mode_) X(_escape_real_) X(_complex_variables_)            \
  X(_increasing_power_) X(_approx_mode_) X(_variables_are_files_) X(_local_eval_) X(_withsqrt_)              \
  X(_all_trig_sol_) X(_ntl_on_) X(_rpn_mode_) X(_try_parse_i_) X(_atan_tan_no_floor_) X(_keep_acosh_asinh_) \
  X(_keep_algext_) X(_auto_assume_) X(_parse_e_) X(_convert_rootof_) X(_python_compat_) X(_angle_mode_)     \
  X(_series_flags_) X(_step_infolevel_) X(_epsilon_) X(_proba_epsilon_) X(_prog_eval_level_val)            \
  X(_eval_level) X(_max_sum_sqrt_) X(_max_sum_add_) X(_series_variable_name_) X(_series_default_order_)    \
  X(_autosimplify_)
// Counters and state that the engine's operations advance as they go.
#define MORVANTA_ENGINE_COUNTERS(X) X(_bounded_function_no_) X(_rand_seed)

struct EngineSettings::Values {
#define MORVANTA_MEMBER(field) decltype(giac::global::field) field;
  MORVANTA_ENGINE_MODES(MORVANTA_MEMBER)
  MORVANTA_ENGINE_COUNTERS(MORVANTA_MEMBER)
#undef MORVANTA_MEMBER
};

EngineSettings::EngineSettings() {
  const giac::global& g = *ctx()->globalptr;
  auto v = std::make_shared<Values>();
#define MORVANTA_TAKE(field) v->field = g.field;
  MORVANTA_ENGINE_MODES(MORVANTA_TAKE)
  MORVANTA_ENGINE_COUNTERS(MORVANTA_TAKE)
#undef MORVANTA_TAKE
  values_ = std::move(v);
}

void EngineSettings::restore(bool withCounters) const {
  giac::global& g = *ctx()->globalptr;
#define MORVANTA_PUT(field) g.field = values_->field;
  MORVANTA_ENGINE_MODES(MORVANTA_PUT)
  if (withCounters) {
    MORVANTA_ENGINE_COUNTERS(MORVANTA_PUT)
  }
#undef MORVANTA_PUT
}

NameTableSnapshot::NameTableSnapshot() {
  const giac::sym_tab& table = *ctx()->tabptr;
  entries_.reserve(table.size());
  for (const auto& [name, value] : table) entries_.emplace_back(name, value);
}

NameTableSnapshot::~NameTableSnapshot() { settings_.restore(false); }

void NameTableSnapshot::restore() const {
  settings_.restore(false);
  giac::sym_tab& table = *ctx()->tabptr;
  // The table's keys are the name strings of the engine's symbols, held by
  // pointer. An entry left behind by a stopped operation may name a symbol
  // of the engine's own that has since been freed: entries are told apart by
  // their pointers only, and the stale ones are removed without comparing
  // their names, so that no freed name is ever read.
  auto taken = [&](const char* name) -> const giac::gen* {
    for (const auto& [n, v] : entries_)
      if (n == name) return &v;
    return nullptr;
  };
  for (auto it = table.begin(); it != table.end();) {
    if (const giac::gen* before = taken(it->first)) {
      it->second = *before;
      ++it;
    } else {
      it = table.erase(it);
    }
  }
  // Every key now in the table was in it before; entries the operation
  // removed go back in.
  if (table.size() != entries_.size())
    for (const auto& [name, value] : entries_) {
      bool present = false;
      for (const auto& [n, v] : table) present = present || n == name;
      if (!present) table.emplace(name, value);
    }
}

namespace {

// The engine's own tables outside its context that its operations fill as
// they go and that later operations read: the exact forms it chose for the
// roots of polynomials (rootof), their numerical values, and the conjugates
// of algebraic numbers. A form chosen by one calculation decides how a later
// one writes the same root (a rational antiderivative came with powers of
// sqrt(-8) after some integrals and without them after others), and the
// tables grow with every calculation (1,500 entries after one integral).
struct EngineTables {
  giac::rootmap rootForms, rootValues, conjugates;

  EngineTables()
      : rootForms(giac::symbolic_rootof_list()), rootValues(giac::proot_list()), conjugates(giac::galoisconj_list()) {}
  void restore() const {
    giac::symbolic_rootof_list() = rootForms;
    giac::proot_list() = rootValues;
    giac::galoisconj_list() = conjugates;
  }
};

struct StartingState {
  NameTableSnapshot names;
  EngineSettings settings;
  EngineTables tables;
  giac::vecteur extensions;  // the algebraic extensions the engine knows
};
// Never destroyed: its snapshot would put the table back while the engine's
// own statics are going away at exit.
StartingState* startingState = nullptr;

}  // namespace

void restoreStartingState() {
  giac::context* c = ctx();
  releaseConvertedInteger();
  if (!startingState) {
    // The first calculation: nothing has run in the engine before it.
    startingState = new StartingState;
    if (c->rootofs) startingState->extensions = *c->rootofs;
    return;
  }
  startingState->names.restore();
  startingState->settings.restore(true);
  startingState->tables.restore();
  if (c->rootofs) *c->rootofs = startingState->extensions;
}

}  // namespace morvanta::engine::detail
