#!/usr/bin/env bash
# Builds the Linux program and starts it in the current directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DBRENVALOR_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target Brenvalor -j"$(nproc)" >/dev/null
exec "$root/build/release/Brenvalor"
