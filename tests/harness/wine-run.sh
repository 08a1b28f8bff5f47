#!/usr/bin/env bash
# ctest's emulator: runs one Windows test program (32- or 64-bit) under Wine in a fresh copy of the template prefix,
# under a time limit, and ends that prefix's wineserver afterwards. Set ORVO_KEEP_PREFIX=1 to keep it.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wine-lib.sh"
: "${HARNESS_DIR:?HARNESS_DIR must name the harness state folder}"
exe=${1:?program}; shift
[ -f "$HARNESS_DIR/template/system.reg" ] || { echo "no template prefix: run the harness setup first" >&2; exit 1; }
# A real copy of everything Wine or a test may write (wineserver rewrites system.reg in place); only the
# built-in libraries of system32 and syswow64, which nothing rewrites, are hard links. Saves a second per test program.
copy_prefix() {
  local from=$1 to=$2 f
  mkdir -p "$to/drive_c/windows"
  for f in "$from"/* "$from"/.[!.]*; do
    [ -e "$f" ] && [ "${f##*/}" != drive_c ] && cp -a "$f" "$to/"
  done
  for f in "$from"/drive_c/*; do
    [ "${f##*/}" != windows ] && cp -a "$f" "$to/drive_c/"
  done
  for f in "$from"/drive_c/windows/*; do
    if [ "${f##*/}" = system32 ] || [ "${f##*/}" = syswow64 ]; then cp -al "$f" "$to/drive_c/windows/"; else cp -a "$f" "$to/drive_c/windows/"; fi
  done
}
run=$(mktemp -d "$HARNESS_DIR/runs/$(basename "$exe" .exe).XXXXXX")
copy_prefix "$HARNESS_DIR/template" "$run/pfx"
export WINEPREFIX=$run/pfx XDG_DATA_HOME=$run/xdg XDG_CONFIG_HOME=$run/xdgcfg
export DISPLAY=$(cat "$HARNESS_DIR/display")
# A test that moves the real pointer gets a display of its own: on the shared one, another test's window
# under the pointer would take its clicks.
if [ "${ORVO_OWN_DISPLAY:-0}" = 1 ]; then
  start_xvfb "$run" || exit 1
  DISPLAY=$(cat "$run/display")
fi
export ORVO_TEST_PREFIX=$run/pfx
# The prefix's desktop comes up before the test program and stays up until the prefix ends. A program that
# finds none starts Wine's desktop process and gives it 10 s: past that, Wine makes a desktop without a
# display driver, and no window can be made in the prefix until it ends (every test of one program failed
# at once so on a loaded machine). DesktopHolder.exe waits for the desktop process as long as it takes.
hold_desktop() {
  local holder ready=$run/desktop.ready wait=${ORVO_DESKTOP_WAIT:-120} polls=0
  holder=$(dirname "$exe")/DesktopHolder.exe
  [ -f "$holder" ] || { echo "no $holder: build the test programs first" >&2; return 1; }
  "$W" "$holder" "Z:${ready//\//\\}" "$wait" >"$run/desktop.log" 2>&1 &
  holder_pid=$!
  while [ ! -e "$ready" ]; do
    polls=$((polls + 1))
    [ $polls -le $(((wait + 30) * 20)) ] || { echo "the prefix's desktop did not come up in $((wait + 30)) s" >&2; return 1; }
    if ! kill -0 "$holder_pid" 2>/dev/null; then
      echo "the prefix's desktop did not come up: $(grep -v ':fixme:' "$run/desktop.log" | tail -3)" >&2
      return 1
    fi
    sleep 0.05
  done
}
holder_pid=
if hold_desktop; then
  timeout -k 10 "${ORVO_TEST_TIMEOUT:-900}" "$W" "$exe" "$@"
  rc=$?
else
  rc=1
fi
"$WINESERVER" -k 2>/dev/null
[ -n "$holder_pid" ] && wait "$holder_pid" 2>/dev/null
stop_xvfb "$run"
if [ "${ORVO_KEEP_PREFIX:-0}" = 1 ]; then echo "prefix kept: $run/pfx"; else rm -rf "$run"; fi
[ $rc -eq 124 ] && echo "TIMEOUT: $exe did not finish in time" >&2
exit $rc
