#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
# Run by run.sh and test.sh; pass "test" for the test-only extras.
set -euo pipefail

quorbit_packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libgl-dev libcanberra-dev libxcb1-dev
  libcomedi-dev zlib1g-dev libdeflate-dev libfast-float-dev libfmt-dev libserialport-dev
  libgsl-dev libsqlite3-dev libpq-dev libssl-dev
)
if [[ "${1:-}" == test ]]; then
  # clang with its sanitizer and libFuzzer runtimes for the checked build;
  # the locale sources for the decimal-comma test; pdftoppm to look at
  # printed pages; the PostgreSQL server the catalog's tests start.
  quorbit_packages+=(clang libclang-rt-dev locales poppler-utils postgresql)
fi

missing=()
for p in "${quorbit_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
