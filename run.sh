#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Morvanta (Release, into build/) and starts it.
# Without a display it runs the default form of every window through
# morvanta-batch instead, so the report can still be seen.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/packages.sh

# Build messages go to stderr, so that stdout carries only the program's report.
# The tests and benchmarks are left out, since their packages come with
# test.sh (which switches them on again in the same build tree).
build_release() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVANTA_BUILD_TESTS=OFF -DMORVANTA_BUILD_BENCH=OFF >/dev/null
  cmake --build build -j2 --target morvanta morvanta-batch >&2
}

run_default_forms() {
  build/bin/morvanta-batch <<'JSONL'
{"window":"solve","fields":{}}
{"window":"diff","fields":{}}
{"window":"integrate","fields":{}}
{"window":"series","fields":{}}
JSONL
}

main() {
  install_missing_packages "${MORVANTA_PACKAGES[@]}"
  build_release
  if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY unset); running the default forms through morvanta-batch instead." >&2
    run_default_forms
  else
    exec build/bin/morvanta
  fi
}

main "$@"
