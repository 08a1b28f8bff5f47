#!/usr/bin/env bash
# The demo: builds the program, assembles the demo package in demo-run/pkg and starts Setup.exe from it
# under Wine: the shipped 32-bit build, with 32-bit substitutes, in a 64-bit prefix as on a 64-bit Windows
# (the x86_64 build on a machine that cannot run 32-bit code). With a DISPLAY the window stays until you close it; without one the demo runs on Xvfb,
# saves demo-run/screenshot.png once the window is up, and closes it.
#
#   bash scripts/demo.sh                 install window (fresh Wine prefix in demo-run/pfx)
#   bash scripts/demo.sh -s              silent install of the rows the window would check; -s -a: all rows
#   bash scripts/demo.sh --keep -u       uninstall window, started from the data-folder copy as the
#                                        uninstall entry does (--keep reuses the prefix of the last run)
#   bash scripts/demo.sh --restart       simulated Windows restart of the kept prefix (clears the marker)
#   ORVO_DEMO_LANGID=0419 bash scripts/demo.sh      the window in another language (written to version.ini)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/wine-lib.sh"
run=$root/demo-run
keep=0; restart=0; args=()
for a in "$@"; do
  case "$a" in
    --keep) keep=1 ;;
    --restart) restart=1; keep=1 ;;
    *) args+=("$a") ;;
  esac
done

bash "$root/scripts/install-deps.sh"
ORVO_DEMO_ONLY=1 bash "$root/scripts/build.sh"

mkdir -p "$run"
export XDG_DATA_HOME=$run/xdg XDG_CONFIG_HOME=$run/xdgcfg WINEPREFIX=$run/pfx
if [ $keep = 0 ] || [ ! -f "$run/pfx/system.reg" ]; then
  [ -f "$run/pfx/system.reg" ] && "$WINESERVER" -k 2>/dev/null || true
  make_prefix "$run/pfx"
fi

if [ $restart = 1 ]; then
  "$W64" wineboot -r >/dev/null 2>&1; "$WINESERVER" -w
  echo "Simulated restart of $WINEPREFIX done: pending file operations carried out."
  exit 0
fi

python3 "$root/scripts/make_package.py" --bin "$root/build/$SHIPPED_BUILD/bin" --out "$run/pkg" ${ORVO_DEMO_LANGID:+--langid "$ORVO_DEMO_LANGID"}

# "-u" runs, as the uninstall entry and shortcut do, the copy in the common data folder.
exe="$run/pkg/Setup.exe"
for a in "${args[@]}"; do
  if [ "${a,,}" = "-u" ]; then exe="$WINEPREFIX/drive_c/ProgramData/VINTRAL/Orvo Suite III/Setup.exe"; fi
done
[ -f "$exe" ] || { echo "No $exe: run an install first (bash scripts/demo.sh -s), then --keep -u" >&2; exit 1; }

xvfb_started=0
if [ -z "${DISPLAY:-}" ]; then
  start_xvfb "$run"; DISPLAY=$(cat "$run/display"); export DISPLAY; xvfb_started=1
  echo "No DISPLAY: running on Xvfb $DISPLAY"
fi
cleanup() {
  [ $xvfb_started = 1 ] && stop_xvfb "$run"
  return 0
}
trap cleanup EXIT

echo "Starting $exe ${args[*]:-}"
"$W" "$exe" "${args[@]}" &
pid=$!
silent=0
for a in "${args[@]}"; do [ "${a,,}" = "-s" ] && silent=1; done
if [ $silent = 1 ]; then
  wait $pid || true
  echo "Silent run finished. Look at: $WINEPREFIX/drive_c/ProgramData/VINTRAL/Orvo Suite III/ (install.log,"
  if [ "$ORVO_RUNS_32BIT" = 1 ]; then folder="Program Files (x86)"; view=32; else folder="Program Files"; view=64; fi
  echo "the uninstaller copy), the install folder under drive_c/$folder/VINTRAL/, and the registry (the"
  echo "$view-bit view, as the program sees it):"
  echo "  WINEPREFIX=$WINEPREFIX $W64 reg query 'HKLM\\SOFTWARE\\VINTRAL\\ORVO-SUITE_II' /s /reg:$view"
  # Linux sees only the low byte of the exit code; the log's last line names the whole one.
  log=""
  for f in "$WINEPREFIX"/drive_c/users/*/Temp/"Orvo Suite III Setup_"*.log; do
    if [ -f "$f" ] && { [ -z "$log" ] || [ "$f" -nt "$log" ]; }; then log=$f; fi
  done
  if [ -n "$log" ]; then
    echo "Run log: $log"
    echo "  $(tail -n 1 "$log" | cut -c25- | tr -d '\r')"
  fi
elif [ $xvfb_started = 1 ]; then
  # Wait for the window to be mapped, then give it a moment to paint.
  for _ in $(seq 1 600); do
    xwininfo -name 'Orvo Suite 3 Setup' 2>/dev/null | grep -q IsViewable && break
    sleep 0.1
  done
  sleep 1.5
  import -window root "$run/screenshot.png"
  echo "Screenshot: $run/screenshot.png"
  kill $pid 2>/dev/null || true
  "$WINESERVER" -k 2>/dev/null || true
else
  wait $pid || true
fi
