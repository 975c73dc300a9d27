#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Morvanta (Release, into build/) and runs
# every test through CTest. Exits non-zero on any failure. Each step is a
# function so that further builds and runs can be added to main().
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/packages.sh

install_packages() {
  install_missing_packages "${MORVANTA_PACKAGES[@]}"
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

main() {
  install_packages
  build_tree build
  run_ctest build
}

main "$@"
