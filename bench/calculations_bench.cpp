// SPDX-License-Identifier: GPL-3.0-or-later
// The time of one button press: each calculation of the default forms run
// through a warm session, as the windows run it, with the report written to
// memory.
//
//   morvanta-bench [--benchmark_filter=REGEX] [--benchmark_repetitions=N]

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "calc/calculations/calculations.hpp"
#include "calc/forms/form_defaults.hpp"
#include "calc/calculations/session.hpp"

namespace morvanta {
namespace {

template <class Form>
void runCalculation(benchmark::State& state, void (*calculation)(Session&, const Form&), const Form& form) {
  std::ostringstream report, failures;
  Session session(report, failures);
  for (auto _ : state) {
    report.str("");
    failures.str("");
    if (!session.run([&](Session& s) { calculation(s, form); })) {
      state.SkipWithError(failures.str().c_str());
      break;
    }
    benchmark::DoNotOptimize(report.str().size());
  }
}

void Differentiation(benchmark::State& state) {
  runCalculation(state, Calculation, ToolForm::defaults(ToolKind::Differentiation));
}
BENCHMARK(Differentiation)->Unit(benchmark::kMicrosecond);

void Integration(benchmark::State& state) {
  runCalculation(state, Calculation_Inte, ToolForm::defaults(ToolKind::Integration));
}
BENCHMARK(Integration)->Unit(benchmark::kMicrosecond);

void Series(benchmark::State& state) {
  runCalculation(state, CalculationS, ToolForm::defaults(ToolKind::Series));
}
BENCHMARK(Series)->Unit(benchmark::kMicrosecond);

// Both phases of the default system: symbolic, then after the substitution.
void SolveDefaultSystem(benchmark::State& state) {
  runCalculation(state, Calculation1, MainForm::defaults());
}
BENCHMARK(SolveDefaultSystem)->Unit(benchmark::kMillisecond);

void SolveQuadratic(benchmark::State& state) {
  MainForm form = MainForm::defaults();
  form.EditBox11 = "x**2-5*x+6";
  form.EditBox12 = "0";
  form.EditBox21 = "";
  form.EditBox22 = "";
  form.EditBox4 = "x";
  runCalculation(state, Calculation1, form);
}
BENCHMARK(SolveQuadratic)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvanta

BENCHMARK_MAIN();
