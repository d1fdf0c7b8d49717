#!/usr/bin/env bash
# Builds the engine and runs every test: the Linux build, the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$root/scripts/install-deps.sh"

run_suite() {   # run_suite BUILD_DIR CMAKE_ARGS...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -DBRENVALOR_TESTS=ON "$@" >/dev/null  # tests on, whatever an earlier configure cached
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

echo "== Linux build =="
run_suite "$root/build/release" -DCMAKE_BUILD_TYPE=Release
echo "== Linux build with AddressSanitizer and UndefinedBehaviorSanitizer =="
run_suite "$root/build/sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENVALOR_SANITIZE=ON
echo "== Windows build under Wine =="
bash "$root/scripts/test-windows.sh" "$root/build/windows"
