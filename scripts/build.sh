#!/usr/bin/env bash
# Builds everything for both targets: build/x86 (the shipped 32-bit Setup.exe and substitutes, compile and
# link only) and build/x64 (the same plus the tests; this is what runs under wine64).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${ORVO_JOBS:-$(nproc)}
configure() {  # build dir, toolchain, extra args
  if [ ! -f "$1/build.ninja" ]; then
    cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$2" "${@:3}" >/dev/null
  fi
}
configure "$root/build/x64" mingw-x86_64.cmake -DORVO_BUILD_TESTS=ON
configure "$root/build/x86" mingw-i686.cmake
if [ "${ORVO_DEMO_ONLY:-0}" = 1 ]; then
  # The demo needs only the runnable programs.
  cmake --build "$root/build/x64" -j "$jobs" --target Setup orvo_tools
  exit 0
fi
cmake --build "$root/build/x64" -j "$jobs"
cmake --build "$root/build/x86" -j "$jobs"
