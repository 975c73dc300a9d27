// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's table of names with a value or an assumption, and the
// settings its operations change for their own steps, put back as they were
// after an engine operation that was stopped part-way and at the end of
// every calculation.

#include "calc/engine_giac.hpp"

namespace morvanta::engine::detail {

NameTableSnapshot::NameTableSnapshot() {
  const giac::sym_tab& table = *ctx()->tabptr;
  entries_.reserve(table.size());
  for (const auto& [name, value] : table) entries_.emplace_back(name, value);
  logarithmOfAbs_ = giac::do_lnabs(ctx());
  complexMode_ = giac::complex_mode(ctx());
}

void NameTableSnapshot::restore() const {
  // Two settings that the engine's integration changes for its own steps:
  // some of its ways end without setting complex mode back (after
  // x**3/(a + b*(c + d*x)**4), 1/x integrated to log(x), not log(Abs(x))).
  giac::do_lnabs(logarithmOfAbs_, ctx());
  giac::complex_mode(complexMode_, ctx());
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

}  // namespace morvanta::engine::detail
