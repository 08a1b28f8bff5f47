#!/usr/bin/env bash
# The test command: installs what it needs, builds both targets, checks the shipped program's format,
# runs every test under wine64 (ctest prints its summary), then the host build of the pixel arithmetic
# under the sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
start=$(date +%s)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
file "$root/build/x86/bin/Setup.exe" | grep -q 'PE32 executable (GUI) Intel 80386' \
  || { echo "build/x86/bin/Setup.exe is not a 32-bit GUI program" >&2; exit 1; }
file "$root/build/x64/bin/Setup.exe" | grep -q 'PE32+ executable (GUI) x86-64' \
  || { echo "build/x64/bin/Setup.exe is not a 64-bit GUI program" >&2; exit 1; }
echo "Setup.exe: PE32 (build/x86/bin) and PE32+ (build/x64/bin) built"
cd "$root/build/x64"
rc=0
ctest --output-on-failure -j "${ORVO_TEST_JOBS:-2}" "$@" || rc=$?
# The pixel arithmetic once more, built for this machine with AddressSanitizer and UndefinedBehaviorSanitizer.
native=$root/build/native
[ -f "$native/build.ninja" ] || cmake -S "$root/tests/native" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$native" -j "${ORVO_JOBS:-$(nproc)}"
ctest --test-dir "$native" --output-on-failure || rc=$?
echo "test command took $(( $(date +%s) - start )) s"
exit $rc
