#!/usr/bin/env bash
# Test harness around ctest: "setup DIR" makes the template Wine prefix and starts Xvfb, "cleanup DIR"
# stops what setup started. The demo uses "prefix DIR", "xvfb DIR" and "stop-xvfb DIR". wine-run.sh runs
# each test program in its own copy of the template.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
cmd=${1:?setup or cleanup}
dir=$(realpath -m "${2:?state folder}")

free_display() {
  local n
  for n in $(seq 90 190); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then echo "$n"; return 0; fi
  done
  return 1
}

stop_xvfb() {
  if [ -f "$dir/xvfb.pid" ]; then
    kill "$(cat "$dir/xvfb.pid")" 2>/dev/null
    rm -f "$dir/xvfb.pid"
  fi
}

make_prefix() {  # $1: prefix folder (made anew)
  rm -rf "$1"
  local start
  start=$(date +%s%N)
  WINEPREFIX=$1 "$W" wineboot -i >/dev/null 2>&1
  WINEPREFIX=$1 "$WINESERVER" -w
  cp /usr/share/wine/fonts/* "$1/drive_c/windows/Fonts/"
  local reg='C:\windows\system32\reg.exe'
  WINEPREFIX=$1 "$W" "$reg" add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null
  # Without a window manager Wine waits about 2 s on every hide or destroy of a managed window.
  WINEPREFIX=$1 "$W" "$reg" add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
  WINEPREFIX=$1 "$WINESERVER" -w
  [ -f "$1/system.reg" ] || { echo "wineboot did not create the prefix $1" >&2; return 1; }
  echo "Wine prefix ready in $(( ($(date +%s%N) - start) / 1000000 )) ms: $1"
}

start_xvfb() {
  local n
  n=$(free_display) || { echo "no free X display" >&2; return 1; }
  setsid Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 < /dev/null &
  echo $! >"$dir/xvfb.pid"
  echo ":$n" >"$dir/display"
  for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && return 0; sleep 0.05; done
  echo "Xvfb did not start on :$n" >&2
  return 1
}

case "$cmd" in
setup)
  stop_xvfb
  rm -rf "$dir/runs"
  mkdir -p "$dir/runs" "$dir/xdg" "$dir/xdgcfg"
  export XDG_DATA_HOME=$dir/xdg XDG_CONFIG_HOME=$dir/xdgcfg
  start_xvfb || exit 1
  export DISPLAY=$(cat "$dir/display")
  make_prefix "$dir/template" || exit 1
  ;;
prefix)  # only a prefix, for the demo
  mkdir -p "$dir/xdg" "$dir/xdgcfg"
  export XDG_DATA_HOME=$dir/xdg XDG_CONFIG_HOME=$dir/xdgcfg
  make_prefix "$dir/pfx" || exit 1
  ;;
xvfb)    # only Xvfb, for the demo without a display; prints the display name
  start_xvfb >/dev/null || exit 1
  cat "$dir/display"
  ;;
stop-xvfb)
  stop_xvfb
  ;;
cleanup)
  stop_xvfb
  [ -d "$dir/template" ] && WINEPREFIX="$dir/template" "$WINESERVER" -k 2>/dev/null
  rm -rf "$dir/runs"
  ;;
*)
  echo "usage: harness.sh setup|cleanup|prefix|xvfb|stop-xvfb DIR" >&2; exit 2 ;;
esac
