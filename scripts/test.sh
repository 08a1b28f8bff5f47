#!/usr/bin/env bash
# The test command: installs what it needs, checks that every source file of ours is formatted as
# .clang-format says, builds both targets, checks the shipped program's format, runs every test under Wine
# against the shipped 32-bit build (where this machine runs 32-bit code) and against its x86_64 twin (ctest
# prints a summary for each, and one line counts both), then the host build of the pixel arithmetic under
# the sanitizers, then clang-tidy. A format fault and a clang-tidy finding fail the command but do not stop
# the tests.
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
. "$root/scripts/wine-lib.sh"
# "P passed, F failed" from a ctest output's summary line (nothing ran: "0 passed, 1 failed").
summary_of() {
  sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\2 \1/p' "$1" | tail -n 1 \
    | { read -r total failed && echo "$((total - failed)) passed, $failed failed" || echo "0 passed, 1 failed"; }
}
rc=0
builds=(x86 x64)
if [ "$ORVO_RUNS_32BIT" != 1 ]; then
  builds=(x64)
  echo "tests: this machine does not run 32-bit code; the shipped 32-bit build is compiled and linked only"
fi
counts=()
for b in "${builds[@]}"; do
  arch=i686; [ "$b" = x64 ] && arch=x86_64
  echo "tests: the $arch build (build/$b)"
  ctest --test-dir "$root/build/$b" --output-on-failure -j "${ORVO_TEST_JOBS:-2}" "$@" | tee "$root/build/$b/ctest.out" \
    || rc=$?
  counts+=("$arch $(summary_of "$root/build/$b/ctest.out")")
done
# The pixel arithmetic once more, built for this machine with AddressSanitizer and UndefinedBehaviorSanitizer
# (the "native" preset). A folder configured from tests/native itself, as before, is made anew.
native=$root/build/native
grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$native/CMakeCache.txt" 2>/dev/null || rm -rf "$native"
[ -f "$native/build.ninja" ] || cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORVO_NATIVE_TESTS=ON >/dev/null
cmake --build "$native" -j "${ORVO_JOBS:-$(nproc)}"
ctest --test-dir "$native" --output-on-failure | tee "$native/ctest.out" || rc=$?
counts+=("native $(summary_of "$native/ctest.out")")

# Debian's clang-tidy (14) with the checks of .clang-tidy over the program's and the substitutes' .cpp files
# (and the headers they include) in the x86_64 build's compile commands. The tests are left out: the analyzer
# costs about six times as much on a file of test macros, and the whole pass would not fit CI's time. The
# benchmark programs are left out too: they are built without a C runtime, with flags clang does not know. Clang is told the MinGW target and the cross compiler's
# C++ headers (the posix thread model's). Findings are listed and fail the command, as a format fault does,
# without stopping the tests; ORVO_TIDY_FAILS=0 only lists them, ORVO_TIDY=0 leaves the pass out.
# A clean pass records in build/x64/clang-tidy.stamp a key for each file (scripts/tidy_keys.py: its compile
# commands, the contents of everything it reads, the tool and its configuration); the next pass skips the
# files whose key is recorded, as their findings cannot have changed. A fresh build folder (CI's clean
# clone) has no record and runs every file; ORVO_TIDY_ALL=1 does too.
tidy_rc=0
if [ "${ORVO_TIDY:-1}" = 1 ]; then
  tidy_start=$(date +%s)
  mapfile -t tidy_includes < <(echo | x86_64-w64-mingw32-g++-posix -x c++ -E -v - 2>&1 \
    | sed -n '/^#include <...> search starts here:/,/^End of search list./s/^ \(\/.*\/c++.*\)/--extra-arg=-isystem\1/p')
  mapfile -t tidy_files < <(sed -n 's/^  "file": "\(.*\)",\{0,1\}$/\1/p' "$root/build/x64/compile_commands.json" \
    | grep -E "^$root/(app|src|tools)/.*\.cpp$" | grep -v "^$root/tools/bench/" | sort -u)
  tidy_args=(-p "$root/build/x64" --quiet --header-filter="^$root/(app|src|tests|tools|build/x64/layers)/"
    --extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++ "${tidy_includes[@]}"
    --extra-arg=-Wno-unknown-warning-option)
  tidy_log=$root/build/x64/clang-tidy.log
  tidy_stamp=$root/build/x64/clang-tidy.stamp
  tidy_salt="$(clang-tidy --version 2>&1) $(cat "$root/.clang-tidy") ${tidy_args[*]}"
  mapfile -t tidy_keys < <(printf '%s\n' "${tidy_files[@]}" \
    | python3 "$root/scripts/tidy_keys.py" "$root/build/x64" "$tidy_salt")
  # Without a key for every file (the helper failed) every file is checked and nothing is recorded.
  [ ${#tidy_keys[@]} -eq ${#tidy_files[@]} ] || tidy_keys=()
  if [ "${ORVO_TIDY_ALL:-0}" = 1 ] || [ ! -f "$tidy_stamp" ] || [ ${#tidy_keys[@]} -eq 0 ]; then
    tidy_run=("${tidy_files[@]}")
  else
    mapfile -t tidy_run < <(printf '%s\n' "${tidy_keys[@]}" | grep -vxFf "$tidy_stamp" | cut -d' ' -f2-)
  fi
  tidy_exit=0
  : >"$tidy_log"
  if [ ${#tidy_run[@]} -gt 0 ]; then
    printf '%s\0' "${tidy_run[@]}" | xargs -0 -n 4 -P "${ORVO_JOBS:-$(nproc)}" clang-tidy "${tidy_args[@]}" \
      >"$tidy_log" 2>&1 || tidy_exit=$?
  fi
  # One line per finding, a header's finding once, under its own path (not the build's link to its layer).
  mapfile -t tidy_findings < <(grep -E '^/[^:]+:[0-9]+:[0-9]+: (warning|error):' "$tidy_log" \
    | while IFS= read -r line; do echo "$(realpath "${line%%:*}"):${line#*:}"; done | sort -u)
  tidy_summary="${#tidy_files[@]} files, ${#tidy_run[@]} checked ($(( ${#tidy_files[@]} - ${#tidy_run[@]} )) unchanged since the last clean pass)"
  if [ ${#tidy_findings[@]} -eq 0 ] && [ $tidy_exit -eq 0 ]; then
    if [ ${#tidy_keys[@]} -gt 0 ]; then printf '%s\n' "${tidy_keys[@]}" | grep -v '^unknown ' >"$tidy_stamp" || true; fi
    echo "clang-tidy: $tidy_summary, no findings ($(( $(date +%s) - tidy_start )) s)"
  else
    # A tool that fails without a finding (missing, crashed) fails the pass too: nothing was checked.
    if [ ${#tidy_findings[@]} -gt 0 ]; then printf '  %s\n' "${tidy_findings[@]}" >&2
    else echo "  clang-tidy exited with $tidy_exit" >&2; fi
    echo "clang-tidy: ${#tidy_findings[@]} findings above; $tidy_summary (details in $tidy_log," \
      "$(( $(date +%s) - tidy_start )) s)" >&2
    if [ "${ORVO_TIDY_FAILS:-1}" = 1 ]; then tidy_rc=1; fi
  fi
fi
echo "test command took $(( $(date +%s) - start )) s"
# One line per build (the Wine tests of the i686 and the x86_64 build, the host tests), then all added up.
printf '%s\n' "${counts[@]}" | awk '{print $1 ": " $2 " passed, " $4 " failed"; p += $2; f += $4}
  END {printf "total: %d passed, %d failed\n", p, f}'
[ $rc -ne 0 ] && exit $rc
[ $format_rc -ne 0 ] && exit $format_rc
exit $tidy_rc
