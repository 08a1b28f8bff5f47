# Sourced by the test harness, the demo and the benchmark: how this project runs Windows programs under
# Wine and gives them a display. Safe under "set -euo pipefail".
# W runs any Windows program: Wine's 32-bit loader where it is installed (it hands 64-bit programs to
# wine64), as a 64-bit Windows runs both kinds; wine64 alone where this machine cannot run 32-bit code.
# W64 makes the prefixes: a 64-bit Windows, with its 32-bit part (SysWOW64, Program Files (x86), the
# WOW6432Node registry view) wherever the 32-bit loader is there.
W64=/usr/lib/wine/wine64
if [ -x /usr/lib/wine/wine ]; then W=/usr/lib/wine/wine; ORVO_RUNS_32BIT=1; else W=$W64; ORVO_RUNS_32BIT=0; fi
# The build folder whose programs the demo, the screenshots and the benchmark run: the shipped one.
SHIPPED_BUILD=x86
[ "$ORVO_RUNS_32BIT" = 1 ] || SHIPPED_BUILD=x64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
# No Mono/Gecko prompts, no host menu entries from shortcuts, no crash dialog that hangs a run.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"

# Starts Xvfb for the state folder $1 on a display number it picks itself (-displayfd: no race with
# another Xvfb starting at the same moment): its pid goes to $1/xvfb.pid, its name (":N") to $1/display.
# $2, if given, is the screen (default 1024x768x24; a window at 200 % needs a larger one).
# Returns once the display accepts connections. Started from a subshell, so that it is no child of the
# caller: a plain "wait" of the caller does not wait for it.
start_xvfb() {
  local dir=$1 screen=${2:-1024x768x24} n=
  rm -f "$dir/display" "$dir/display.n"
  (
    setsid Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display.n" >"$dir/xvfb.log" 2>&1 \
      </dev/null &
    echo $! >"$dir/xvfb.pid"
  )
  for _ in $(seq 1 200); do
    n=$(tr -d '[:space:]' <"$dir/display.n" 2>/dev/null || true)
    if [ -n "$n" ] && [ -e "/tmp/.X11-unix/X$n" ]; then
      echo ":$n" >"$dir/display"
      return 0
    fi
    sleep 0.05
  done
  echo "Xvfb did not start (see $dir/xvfb.log)" >&2
  return 1
}

# Ends the Xvfb that start_xvfb started for the state folder $1, if any.
stop_xvfb() {
  local dir=$1
  if [ -f "$dir/xvfb.pid" ]; then
    kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
    rm -f "$dir/xvfb.pid"
  fi
}

# Makes a fresh Wine prefix in $1 with Wine's fonts, a metric-compatible Arial and no waits on unmanaged
# windows. Uses XDG_DATA_HOME and XDG_CONFIG_HOME as set by the caller.
make_prefix() {
  local prefix=$1 start reg='C:\windows\system32\reg.exe'
  rm -rf "$prefix"
  start=$(date +%s%N)
  WINEPREFIX=$prefix "$W64" wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX=$prefix "$WINESERVER" -w || true
  cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
  WINEPREFIX=$prefix "$W" "$reg" add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f \
    >/dev/null || true
  # Without a window manager Wine waits about 2 s on every hide or destroy of a managed window.
  WINEPREFIX=$prefix "$W" "$reg" add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null || true
  WINEPREFIX=$prefix "$WINESERVER" -w || true
  [ -f "$prefix/system.reg" ] || { echo "wineboot did not create the prefix $prefix" >&2; return 1; }
  echo "Wine prefix ready in $(( ($(date +%s%N) - start) / 1000000 )) ms: $prefix"
}
