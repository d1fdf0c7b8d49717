#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when they are missing.
# Usage: install-deps.sh [windows]
set -euo pipefail
packages=(cmake g++ make googletest python3 fairymax)
if [ "${1:-}" = windows ]; then
  packages+=(g++-mingw-w64-x86-64-posix wine wine64)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
