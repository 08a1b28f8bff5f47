#!/usr/bin/env bash
# The test command: installs what it needs, checks that every source file of ours is formatted as
# .clang-format says, builds both targets, checks the shipped program's format, runs every test under
# wine64 (ctest prints its summary), then the host build of the pixel arithmetic under the sanitizers.
# A format fault fails the command but does not stop the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
start=$(date +%s)
bash "$root/scripts/install-deps.sh"

# Debian's clang-format (14) over every .h and .cpp of ours; the build folders are left out.
format_rc=0
mapfile -d '' sources < <(find "$root/app" "$root/src" "$root/tests" "$root/tools" -type f \
  \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
if out=$(clang-format --dry-run --Werror "${sources[@]}" 2>&1); then
  echo "format: ${#sources[@]} files as .clang-format says"
else
  printf '%s\n' "$out" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error:.*/  not formatted: \1/p' | sort -u >&2
  echo "format: run clang-format -i on the files above" >&2
  format_rc=1
fi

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
[ $rc -ne 0 ] && exit $rc
exit $format_rc
