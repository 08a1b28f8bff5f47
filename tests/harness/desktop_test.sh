#!/usr/bin/env bash
# The harness against a slow desktop process: the display of a fresh prefix is frozen for 15 s while the
# test program starts, as a loaded machine once held up Wine's desktop process past the 10 s a program gives
# it, after which no window could be made in that prefix. The test program must still make its windows.
#   desktop_test.sh HARNESS_DIR BIN_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wine-lib.sh"
harness=$(realpath -m "${1:?harness state folder}")
bin=$(realpath -m "${2:?folder of the test programs}")
freeze=15
# A state folder of its own beside the harness's: the same template, a display of its own to freeze.
state=$(mktemp -d "$harness/desktop_test.XXXXXX")
cleanup() {
  [ -f "$state/xvfb.pid" ] && kill -CONT "$(cat "$state/xvfb.pid")" 2>/dev/null
  stop_xvfb "$state"
  rm -rf "$state"
}
trap cleanup EXIT
ln -s "$harness/template" "$state/template"
mkdir -p "$state/runs"
start_xvfb "$state" || exit 1
xvfb=$(cat "$state/xvfb.pid")
kill -STOP "$xvfb"
(sleep "$freeze"; kill -CONT "$xvfb") &
start=$(date +%s)
HARNESS_DIR=$state ORVO_OWN_DISPLAY=0 "$here/wine-run.sh" "$bin/vcl_Forms_test.exe" \
  --gtest_filter=FormsTest.FormIsAHiddenBorderlessPopupOfItsOwnClass
rc=$?
took=$(($(date +%s) - start))
wait
echo "the test program ended with $rc after $took s (display frozen for the first $freeze s)"
[ $rc -eq 0 ] || exit $rc
# A run that did not wait for the display did not test anything.
[ "$took" -ge "$freeze" ] || { echo "FAILED: the run did not meet the frozen display"; exit 1; }
