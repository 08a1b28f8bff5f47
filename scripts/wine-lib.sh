# Sourced by the test harness, the demo and the benchmark: how this project runs Windows programs under
# wine64 and gives them a display. Safe under "set -euo pipefail".
W=/usr/lib/wine/wine64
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
  WINEPREFIX=$prefix "$W" wineboot -i >/dev/null 2>&1 || true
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
