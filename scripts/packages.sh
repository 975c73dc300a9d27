# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash disable=SC2034
# The Debian 12 packages that building, running and testing Morvanta need, and
# the function that installs whichever of them are missing. Sourced by run.sh
# and test.sh, so the list lives in this one place.

MORVANTA_PACKAGES=(
  cmake g++ make pkg-config
  libgiac-dev libmpfr-dev libgmp-dev
  qt6-base-dev fonts-ipaexfont-gothic
  nlohmann-json3-dev
  googletest libgtest-dev libbenchmark-dev
  # The fuzzer: clang 16 with libFuzzer (clang 14 rejects lambdas that
  # capture structured bindings), and llvm-symbolizer for readable reports.
  clang-16 libclang-rt-16-dev llvm-16
)

# Installs the named packages that dpkg does not report as installed. Prints
# nothing and touches nothing when all of them are there; otherwise refreshes
# the package lists once and installs only the missing ones, through sudo when
# not root.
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
    as_root=(sudo)
  fi
  echo "Installing missing packages: ${missing[*]}" >&2
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
