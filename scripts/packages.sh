# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash disable=SC2034
# The Debian 12 packages that Morvanta needs, and the function that installs
# whichever of them are missing. Sourced by run.sh and test.sh, so the lists
# live in this one place.

# Building and running the programs: run.sh installs these.
MORVANTA_PACKAGES=(
  cmake g++ make pkg-config
  libgiac-dev libmpfr-dev libgmp-dev libflint-arb-dev
  qt6-base-dev fonts-ipaexfont-gothic
  nlohmann-json3-dev
)

# The tests, the benchmarks and the fuzzer: test.sh installs these as well.
MORVANTA_TEST_PACKAGES=(
  googletest libgtest-dev libbenchmark-dev
  # The fuzzer: clang 16 with libFuzzer (clang 14 rejects lambdas that
  # capture structured bindings), and llvm-symbolizer for readable reports.
  clang-16 libclang-rt-16-dev llvm-16
)

# Installs the named packages that dpkg does not report as installed. Prints
# nothing and touches nothing when all of them are there; otherwise refreshes
# the package lists once and installs only the missing ones, through sudo when
# not root. apt-get's own output goes to standard error, so that standard
# output carries only the program's report.
install_missing_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null)" != ii* ]]; then
      missing+=("$pkg")
    fi
  done
  if ((${#missing[@]} == 0)); then
    return 0
  fi

  local as_root=()
  if ((EUID != 0)); then
    if ! command -v sudo >/dev/null; then
      {
        echo "These packages are missing: ${missing[*]}"
        echo "sudo is not installed, so they cannot be installed from this account. As root, run:"
        echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}"
        echo "and then this script again."
      } >&2
      return 1
    fi
    as_root=(sudo)
  fi
  echo "Installing missing packages: ${missing[*]}" >&2
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}
