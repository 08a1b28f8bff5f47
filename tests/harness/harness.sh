#!/usr/bin/env bash
# Test harness around ctest: "setup DIR" makes the template Wine prefix and starts Xvfb, "cleanup DIR"
# stops what setup started. wine-run.sh runs each test program in its own copy of the template. The Wine
# and Xvfb helpers are the project's own (scripts/wine-lib.sh), shared with the demo and the benchmark.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wine-lib.sh"
cmd=${1:?setup or cleanup}
dir=$(realpath -m "${2:?state folder}")

case "$cmd" in
setup)
  stop_xvfb "$dir"
  rm -rf "$dir/runs"
  mkdir -p "$dir/runs" "$dir/xdg" "$dir/xdgcfg"
  export XDG_DATA_HOME=$dir/xdg XDG_CONFIG_HOME=$dir/xdgcfg
  start_xvfb "$dir" || exit 1
  DISPLAY=$(cat "$dir/display")
  export DISPLAY
  make_prefix "$dir/template" || exit 1
  ;;
cleanup)
  stop_xvfb "$dir"
  [ -d "$dir/template" ] && WINEPREFIX="$dir/template" "$WINESERVER" -k 2>/dev/null
  rm -rf "$dir/runs"
  ;;
*)
  echo "usage: harness.sh setup|cleanup DIR" >&2; exit 2 ;;
esac
