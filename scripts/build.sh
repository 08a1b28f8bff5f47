#!/usr/bin/env bash
# Builds everything for both targets: build/x86 (the shipped 32-bit Setup.exe, the substitutes built 32-bit
# as the real ones are, and, where this machine runs 32-bit code, the tests) and build/x64 (the same for
# x86_64, always with the tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/wine-lib.sh"
jobs=${ORVO_JOBS:-$(nproc)}
configure() {  # build dir, toolchain, tests ON/OFF
  local cached=
  [ -f "$1/CMakeCache.txt" ] && cached=$(sed -n 's/^ORVO_BUILD_TESTS:BOOL=//p' "$1/CMakeCache.txt")
  if [ ! -f "$1/build.ninja" ] || [ "$cached" != "$3" ]; then
    cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$2" \
      -DORVO_BUILD_TESTS="$3" >/dev/null
  fi
}
x86_tests=OFF
[ "$ORVO_RUNS_32BIT" = 1 ] && x86_tests=ON
configure "$root/build/x64" mingw-x86_64.cmake ON
configure "$root/build/x86" mingw-i686.cmake $x86_tests
if [ "${ORVO_DEMO_ONLY:-0}" = 1 ]; then
  # The demo needs only the runnable programs of the shipped build (and of x86_64 where 32-bit code cannot run).
  cmake --build "$root/build/$SHIPPED_BUILD" -j "$jobs" --target Setup orvo_tools
  exit 0
fi
cmake --build "$root/build/x86" -j "$jobs"
cmake --build "$root/build/x64" -j "$jobs"
