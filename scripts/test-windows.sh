#!/usr/bin/env bash
# Cross-builds the Windows program (Brenvalor.exe) with mingw-w64 and runs its unit
# tests and protocol tests under Wine, headless, in a Wine prefix of its own.
# Usage: test-windows.sh [BUILD_DIR]   (default build/windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/windows}")  # Wine needs an absolute prefix path
jobs=$(nproc)
bash "$root/scripts/install-deps.sh" windows

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBRENVALOR_TESTS=ON >/dev/null
cmake --build "$build" -j"$jobs"

# Wine without a display, without its .NET and HTML installers and without messages.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# The server and Wine's background processes inherit the standard streams of the
# first Wine command: keep them all on /dev/null, or a test that reads a pipe to its
# end waits for them.
mkdir -p "$WINEPREFIX"
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
wineserver -p </dev/null >/dev/null 2>&1 || true
wine wineboot -i </dev/null >/dev/null 2>&1 || true

# The first program run on a new prefix now and then fails at once: warm up, with retries.
warmed=0
for attempt in 1 2 3 4 5; do
  output=$(printf 'quit\n' | wine "$build/Brenvalor.exe" 2>/dev/null) || output=
  if [ -n "$output" ]; then
    warmed=1
    break
  fi
  echo "Wine warm-up attempt $attempt failed; retrying"
  sleep 1
done
if [ "$warmed" != 1 ]; then
  echo "Wine does not run Brenvalor.exe" >&2
  exit 1
fi

ctest --test-dir "$build" --output-on-failure --timeout 1200 -j"$jobs"
