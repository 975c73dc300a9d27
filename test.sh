#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Morvanta (Release, into build/) and runs
# every test through CTest; then builds the calc library, the batch program
# and their tests with AddressSanitizer and UndefinedBehaviorSanitizer (into
# build-asan/) and runs them; then fuzzes the notation reader and the printer
# for a minute (build-fuzz/). Exits non-zero on any failure or finding. Each
# step is a function so that further builds and runs can be added to main().
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/packages.sh

install_packages() {
  install_missing_packages "${MORVANTA_PACKAGES[@]}" "${MORVANTA_TEST_PACKAGES[@]}"
}

# build_tree DIR [CMAKE_OPTION...]: configures DIR (or reuses it) and builds everything in it.
build_tree() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$dir" -j2
}

# run_ctest DIR: runs every test of a built tree, with output on failure.
run_ctest() {
  ctest --test-dir "$1" --output-on-failure
}

# The sanitizers stop at their first finding. Memory kept on purpose until
# exit (Giac's global tables, our standard streams) is not reported as a leak
# (tests/reliability/lsan.supp); any other leak is a finding.
sanitizer_environment() {
  export ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/reliability/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1
}

# The calc library, morvanta-batch and their tests, without windows or
# benchmarks. The reliability tests run the sanitized program too.
# One serial rerun of the tests that failed in a run of directory $1, by
# name: ctest numbers the tests of a run with -E among those it selected, so
# its --rerun-failed, which goes by those numbers, would run other tests.
rerun_failed() {
  local dir=$1 line name pattern=""
  while IFS= read -r line; do
    name=${line#*:}
    name=${name%%  #*}
    name=$(sed 's/[][\\.*^$+?(){}|]/\\&/g' <<<"$name")
    pattern+="${pattern:+|}$name"
  done <"$dir/Testing/Temporary/LastTestsFailed.log"
  [[ -n $pattern ]] || return 1
  ctest --test-dir "$dir" --output-on-failure -R "^($pattern)( |\$)"
}

sanitizer_tests() {
  local dir=build-asan
  sanitizer_environment
  build_tree "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANTA_SANITIZE=ON \
    -DMORVANTA_BUILD_GUI=OFF -DMORVANTA_BUILD_BENCH=OFF
  # Some calculations give the engine a time budget, which the sanitizers'
  # slowdown on a busy machine can exhaust: failures get one serial rerun.
  # The antiderivative searches (the rule tables, and definite integrals
  # taken from an antiderivative) must succeed within
  # their budget, which the slowdown exhausts for some integrands every time,
  # and the searches that find nothing must end within a bound of processor
  # time that the slowdown passes:
  # they run for memory errors only (a finding aborts the process; a missed antiderivative only
  # fails its row, exit status 1).
  local searches='Integrals/Antiderivative.*:Integrals/Unevaluated.*:*/RuleFamily.*:Definite/IntegralFromAnAntiderivative.*'
  # The judge's table of branch-sensitive integrands is searches too.
  local judgedSearches='Table/BranchIntegrals.*'
  # The engine's own integration of x**3/(a + b*(c + d*x)**4), which the two
  # tests of the settings an operation or a calculation leaves behind need,
  # trips the alignment check inside the engine's values (a finding inside
  # the engine's library, uninterrupted and at once): those tests run in the
  # other builds only. So does the test of answers
  # beside busy threads: under the sanitizers' slowdown its searches reach
  # the wall-clock guard, which only a machine far too busy reaches otherwise.
  # So do the tests of memory left behind: the address sanitizer keeps freed
  # blocks in quarantine and answers for the allocator's figures itself.
  ctest --test-dir "$dir" --output-on-failure -j2 \
    -E '^(Integrals/Antiderivative|Integrals/Unevaluated|[A-Za-z]+/RuleFamily|Definite/IntegralFromAnAntiderivative|Table/BranchIntegrals)\.|^CalculationEnd\.LeavesTheEngineSettingsAsTheyWere$|^EngineOperation\.LeavesTheEngineSettingsAsItFoundThem$|^IntegralDeterminism\.|^reliability\.(MemoryGrowth|Values/LambertWNumeric)\.' ||
    rerun_failed "$dir"
  local status=0
  "$dir/bin/calc_tests" --gtest_filter="$searches" --gtest_brief=1 || status=$?
  if ((status > 1)); then
    echo "sanitizer finding in the antiderivative searches (exit status $status)" >&2
    return 1
  fi
  status=0
  "$dir/bin/judge_tests" --gtest_filter="$judgedSearches" --gtest_brief=1 || status=$?
  if ((status > 1)); then
    echo "sanitizer finding in the judge's searches (exit status $status)" >&2
    return 1
  fi
}

# libFuzzer over the reader and the printer's round trip, from the seed
# corpus, for a fixed number of inputs with a fixed random seed, so that the
# step takes a bounded time (the time cap only guards a machine far slower
# than ours); the inputs tried still differ between builds, since they follow
# the coverage. A crash, hang or sanitizer finding stops it, leaves the input
# in build-fuzz/findings/ and fails the run; round-trip mismatches are
# reported on standard error.
fuzz_reader() {
  local dir=build-fuzz
  sanitizer_environment
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16 \
    -DMORVANTA_BUILD_FUZZ=ON -DMORVANTA_BUILD_GUI=OFF -DMORVANTA_BUILD_TESTS=OFF -DMORVANTA_BUILD_BENCH=OFF
  cmake --build "$dir" -j2 --target reader_fuzzer
  rm -rf "$dir/corpus"
  mkdir -p "$dir/corpus" "$dir/findings"
  # New inputs go to the first folder; the checked-in seeds stay as they are.
  ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer "$dir/bin/reader_fuzzer" \
    -seed=1 -runs=150000 -max_total_time=900 -timeout=25 -rss_limit_mb=4096 -max_len=512 \
    -dict=fuzz/notation.dict -artifact_prefix="$dir/findings/" -print_final_stats=1 \
    "$dir/corpus" fuzz/corpus
}

# The share of the indefinite-integral suite that the integration window
# solves, by chapter (see README, Performance). A measurement, not a test: it
# depends on the machine's speed, so it never fails the run. Each chapter
# runs in its own process, so that a rare crash of the engine after an
# interrupted search costs one chapter's figure (it is said, and the chapter
# is run once more), not the whole table.
measure_integration() {
  echo "== integration suite (measurement) =="
  local chapters=(rational algebraic exponential logarithm trig inverse-trig hyperbolic inverse-hyperbolic special)
  local solved=0 count=0 chapter out line attempt
  for chapter in "${chapters[@]}"; do
    line=""
    for attempt in 1 2; do
      if out=$(build/bin/morvanta-integral-suite --chapter "$chapter"); then
        line=$(sed -n 's|^total *\([0-9]*\)/ *\([0-9]*\).*|\1/\2|p' <<<"$out")
        break
      fi
      echo "  $chapter: the suite process ended abnormally (attempt $attempt)"
    done
    if [[ $line =~ ^([0-9]+)/([0-9]+) ]]; then
      solved=$((solved + BASH_REMATCH[1]))
      count=$((count + BASH_REMATCH[2]))
      printf '  %-20s %s\n' "$chapter" "$line"
    else
      echo "  $chapter: no figure"
    fi
  done
  if ((count > 0)); then
    awk -v s="$solved" -v n="$count" 'BEGIN { printf "  total                %d/%d %.1f%%\n", s, n, 100 * s / n }'
  fi
}

main() {
  install_packages
  build_tree build -DMORVANTA_BUILD_TESTS=ON -DMORVANTA_BUILD_BENCH=ON
  run_ctest build
  measure_integration
  sanitizer_tests
  fuzz_reader
}

main "$@"
