#!/usr/bin/env bash
# Test harness around ctest: "setup DIR" makes the template Wine prefix and starts Xvfb, "cleanup DIR"
# stops what setup started. wine-run.sh runs each test program in its own copy of the template.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
cmd=${1:?setup or cleanup}
dir=${2:?state folder}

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

case "$cmd" in
setup)
  stop_xvfb
  mkdir -p "$dir"
  rm -rf "$dir/runs" "$dir/template"
  mkdir -p "$dir/runs" "$dir/xdg" "$dir/xdgcfg"
  export XDG_DATA_HOME=$dir/xdg XDG_CONFIG_HOME=$dir/xdgcfg
  n=$(free_display) || { echo "no free X display" >&2; exit 1; }
  setsid Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 < /dev/null &
  echo $! >"$dir/xvfb.pid"
  echo ":$n" >"$dir/display"
  for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  export DISPLAY=":$n" WINEPREFIX="$dir/template"
  start=$(date +%s.%N)
  "$W" wineboot -i >/dev/null 2>&1
  "$WINESERVER" -w
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  reg='C:\windows\system32\reg.exe'
  "$W" "$reg" add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null
  # Without a window manager Wine waits about 2 s on every hide or destroy of a managed window.
  "$W" "$reg" add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
  "$WINESERVER" -w
  printf 'template prefix ready in %.1f s, Xvfb on :%s\n' "$(echo "$(date +%s.%N) - $start" | bc 2>/dev/null || echo 0)" "$n"
  [ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot did not create the prefix" >&2; exit 1; }
  ;;
cleanup)
  stop_xvfb
  [ -d "$dir/template" ] && WINEPREFIX="$dir/template" "$WINESERVER" -k 2>/dev/null
  rm -rf "$dir/runs"
  ;;
*)
  echo "usage: harness.sh setup|cleanup DIR" >&2; exit 2 ;;
esac
