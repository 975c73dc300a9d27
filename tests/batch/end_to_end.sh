#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the built morvanta-batch on real standard streams. Usage: end_to_end.sh PATH/TO/morvanta-batch
set -uo pipefail
batch=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

fail() {
  echo "FAIL: $*"
  failed=1
}

# The default differentiation form: standard output holds the report and nothing else.
echo '{"window":"diff","fields":{}}' | "$batch" >"$work/out" 2>"$work/err"
status=$?
[[ $status -eq 0 ]] || fail "exit status $status, expected 0"
[[ -z "$(tail -c1 "$work/out")" ]] || fail "the report does not end with a newline"
mapfile -t lines <"$work/out"
if [[ ${#lines[@]} -ne 7 ]]; then
  fail "${#lines[@]} lines on stdout, expected 7"
else
  [[ "${lines[0]}" == "############### DIFFERENTIAL SOLUTION ###############" ]] || fail "line 1 is not the banner"
  [[ -z "${lines[1]}" ]] || fail "line 2 is not empty"
  [[ "${lines[2]}" == "f(x) = "?* ]] || fail "line 3 does not start with 'f(x) = '"
  [[ "${lines[3]}" == "f'(x) = "?* ]] || fail "line 4 does not start with \"f'(x) = \""
  [[ -z "${lines[4]}" && "${lines[5]}" == "Calculation Completed" && -z "${lines[6]}" ]] ||
    fail "the closing block is missing"
fi

# --help goes to the real standard output too.
"$batch" --help </dev/null >"$work/help" 2>"$work/err"
status=$?
[[ $status -eq 0 ]] || fail "--help: exit status $status, expected 0"
[[ "$(head -n1 "$work/help")" == Usage:* ]] || fail "--help: stdout does not start with the usage"

if ((failed)); then
  echo "--- stdout of the diff run:"
  cat "$work/out"
  echo "--- stderr of the last run:"
  cat "$work/err"
  exit 1
fi
