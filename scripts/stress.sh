#!/usr/bin/env bash
# Runs the whole-program tests (the ctest tests that start SetupQuick.exe or Setup.exe) N times on each
# built target while two busy loops keep the same cores loaded, as a busy CI machine would, and counts the
# test runs: the last line is "N passed, M failed"; the exit status is non-zero when any run failed.
#
#   bash scripts/stress.sh [-n N] [-c CORES] [-R REGEX] [N]
#
#   N      iterations per build (default 10)
#   CORES  the two cores (taskset's list, e.g. "6,7") this script, its tests and its busy loops are pinned
#          to; also ORVO_STRESS_CORES; default the machine's last two, so other work here keeps the rest
#   REGEX  which ctest tests to run (default: the whole-program tests of app/ and app/window/); also
#          ORVO_STRESS_REGEX
#
# Each iteration is one ctest run in build/x86 and one in build/x64 (ORVO_STRESS_BUILDS names other folders
# of build/; a build folder whose ctest holds no such test is skipped with one line saying so); ctest's harness fixture makes the Wine prefix and the
# display of each run, and ORVO_TEST_JOBS (default 2) tests run at once. Do not run other tests in the same
# build folder meanwhile: they share its harness folder. The ctest output of every iteration is kept in
# build/stress/, and a failed run is named as it happens.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

count=10
cores=${ORVO_STRESS_CORES:-}
regex=${ORVO_STRESS_REGEX:-'^app/(window/)?[A-Z][A-Za-z]*_test$'}
# The two programs of those folders that test a part in-process, without starting the setup program.
exclude='^app/window/(ErrorBoxes|PopupMsg)_test$'
usage() { echo "usage: stress.sh [-n N] [-c CORES] [-R REGEX] [N]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
  -n) [ $# -ge 2 ] || usage; count=$2; shift 2 ;;
  -c) [ $# -ge 2 ] || usage; cores=$2; shift 2 ;;
  -R) [ $# -ge 2 ] || usage; regex=$2; exclude='^$'; shift 2 ;;
  -h | --help) sed -n '2,20s/^# \{0,1\}//p' "$0"; exit 0 ;;
  [0-9]*) count=$1; shift ;;
  *) usage ;;
  esac
done
[[ "$count" =~ ^[1-9][0-9]*$ ]] || { echo "stress.sh: N must be a positive number, not '$count'" >&2; exit 2; }
if [ -z "$cores" ]; then
  last=$(($(nproc --all) - 1))
  cores=$((last > 0 ? last - 1 : 0)),$last
fi

# Everything started from here on inherits the two cores: the ctest runs, Wine, the tests, the busy loops.
taskset -cp "$cores" $$ >/dev/null || { echo "stress.sh: cannot pin to cores $cores" >&2; exit 2; }
busy=()
stop_busy() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy=()
}
trap stop_busy EXIT
trap 'exit 130' INT TERM
for _ in 1 2; do
  bash -c 'while :; do :; done' &
  busy+=($!)
done

builds=()
for build in ${ORVO_STRESS_BUILDS:-x86 x64}; do
  dir=$root/build/$build
  n=0
  if [ -f "$dir/CTestTestfile.cmake" ]; then
    n=$(cd "$dir" && ctest -N -R "$regex" -E "$exclude" 2>/dev/null | grep -Ec '^ +Test +#[0-9]+: ' || true)
    # The harness fixture that -R pulls in is no whole-program test.
    n=$((n - $(cd "$dir" && ctest -N -R "$regex" -E "$exclude" 2>/dev/null | grep -Ec 'Test +#[0-9]+: harness_' || true)))
  fi
  if [ "$n" -le 0 ]; then
    echo "build/$build: no whole-program tests in its ctest, skipped"
  else
    echo "build/$build: $n whole-program tests"
    builds+=("$build")
  fi
done
[ ${#builds[@]} -gt 0 ] || { echo "stress.sh: no build folder holds the tests: run scripts/build.sh first" >&2; exit 2; }

logs=$root/build/stress
mkdir -p "$logs"
echo "cores $cores: two busy loops, $count iterations, ${ORVO_TEST_JOBS:-2} tests at a time"
passed=0
failed=0
for i in $(seq 1 "$count"); do
  for build in "${builds[@]}"; do
    log=$logs/$build.$i.log
    start=$(date +%s)
    (cd "$root/build/$build" && ctest -j "${ORVO_TEST_JOBS:-2}" -R "$regex" -E "$exclude" --output-on-failure) \
      >"$log" 2>&1 || true
    # One line per test run: "  3/14 Test  #9: app/InstallRun_test .....   Passed   44.71 sec"; a test that
    # never ran (its fixture failed) counts as failed too.
    ok=$(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$log" | grep -v ': harness_' | grep -c ' Passed ' || true)
    bad=$(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$log" | grep -v ': harness_' | grep -vc ' Passed ' || true)
    names=$(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$log" | grep -v ': harness_' | grep -v ' Passed ' \
      | sed -E 's/^.*Test +#[0-9]+: ([^ ]+) .*$/\1/' | tr '\n' ' ' || true)
    if [ $((ok + bad)) -eq 0 ]; then
      bad=1
      names="(no test ran: see the log)"
    fi
    passed=$((passed + ok))
    failed=$((failed + bad))
    echo "iteration $i/$count build/$build: $ok passed, $bad failed in $(($(date +%s) - start)) s${names:+: $names}"
    [ "$bad" -eq 0 ] || echo "  log: $log"
  done
done
stop_busy
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
