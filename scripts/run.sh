#!/usr/bin/env bash
# Builds the Linux program and starts it in the current directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/program  # the program alone; scripts/test-all.sh builds with the tests elsewhere
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRENVALOR_TESTS=OFF >/dev/null
cmake --build "$build" --target Brenvalor -j"$(nproc)" >/dev/null
exec "$build/Brenvalor"
