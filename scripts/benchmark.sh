#!/usr/bin/env bash
# Prints, for the shipped program (real pauses) on the demo package:
#  1. launch to visible window, beside its floor: the start-up's fixed pauses (4 x 200 ms after each
#     installer start, 100 ms between the driver installers) plus the installers' own run times and the
#     helper-service probe's own time, each measured alone in the same warm prefix;
#  2. the skin's build time (its images loaded, its controls made) and the process's memory with the window
#     shown, from the program's own traces (tools/bench/StartupMonitor.cpp);
#  3. a silent install's wall time, beside its floor: the start-up floor plus, per application, the fixed
#     pauses (stopping the compatibility service: 4 x 500 ms + 500 ms when it is missing, as under Wine;
#     3000 ms before looking for helper processes) and the application setup's own run time.
# Figures only: nothing here passes or fails.
#
# With the argument "glow" it measures the glow filter instead (tests/bench/GlowBenchmark.cpp): one line each
# glow.speedup.r2, glow.speedup.r4, glow.speedup.r8 (literal time over fast time) and glow.identical.
# With the argument "paint" it prints one line, paint.window_ms: the median time to repaint a window of the
# main window's size with its seven skinned buttons, ten glow labels and progress bar over the skin's
# background, from invalidating everything until every paint message is handled (tools/bench/PaintBench.cpp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/wine-lib.sh"

# One benchmark program of the x64 build in a prefix of its own on a display of its own; prints what the
# program prints on stdout.
bench_program() {  # name, targets to build...
  local name=$1 run=$root/bench-run/$1
  bash "$root/scripts/install-deps.sh" >/dev/null
  [ -f "$root/build/x64/build.ninja" ] || cmake -S "$root" -B "$root/build/x64" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" -DORVO_BUILD_TESTS=ON >/dev/null
  cmake --build "$root/build/x64" -j "${ORVO_JOBS:-$(nproc)}" --target "${@:2}" >/dev/null
  mkdir -p "$run"
  export XDG_DATA_HOME=$run/xdg XDG_CONFIG_HOME=$run/xdgcfg
  [ -f "$run/pfx/system.reg" ] || make_prefix "$run/pfx" >/dev/null
  start_xvfb "$run"; DISPLAY=$(cat "$run/display"); export DISPLAY
  trap "WINEPREFIX='$run/pfx' '$WINESERVER' -k 2>/dev/null; stop_xvfb '$run'" EXIT
  WINEPREFIX=$run/pfx "$W" "$root/build/x64/bin/$2.exe" 2>/dev/null | tr -d '\r'
}

case "${1:-}" in
glow) bench_program glow GlowBenchmark; exit 0 ;;
# PaintBench loads the skin images from ImageResource beside it.
paint) bench_program paint PaintBench orvo_skin | grep '^paint\.window_ms '; exit 0 ;;
esac

run=$root/bench-run
runs=${ORVO_BENCH_RUNS:-5}

bash "$root/scripts/install-deps.sh"
ORVO_DEMO_ONLY=1 bash "$root/scripts/build.sh" >/dev/null
mkdir -p "$run"
export XDG_DATA_HOME=$run/xdg XDG_CONFIG_HOME=$run/xdgcfg
make_prefix "$run/template" >/dev/null
python3 "$root/scripts/make_package.py" --bin "$root/build/x64/bin" --out "$run/pkg" >/dev/null
cp "$root/build/x64/bin/ComProbe.exe" "$run/pkg/DrvResource/KPRT/"
start_xvfb "$run"; DISPLAY=$(cat "$run/display"); export DISPLAY
trap 'WINEPREFIX=$run/pfx "$WINESERVER" -k 2>/dev/null; stop_xvfb "$run"' EXIT

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
fresh_prefix() {
  [ -d "$run/pfx" ] && { WINEPREFIX=$run/pfx "$WINESERVER" -k 2>/dev/null || true; rm -rf "$run/pfx"; }
  cp -a "$run/template" "$run/pfx"
  export WINEPREFIX=$run/pfx
  # Start the prefix's services and its desktop process: their start-up is Wine's, not the program's.
  "$W" "$root/build/x64/bin/ComProbe.exe" /window >/dev/null 2>&1
}
timed() {  # wall time in ms of one program run
  local t0; t0=$(now); "$W" "$@" >/dev/null 2>&1 || true; ms "$t0" "$(now)"
}
wait_window() {  # ms until the main window is viewable, or 60000
  local t0=$1
  for _ in $(seq 1 6000); do
    if xwininfo -name "Orvo Suite 3 Setup" 2>/dev/null | grep -q IsViewable; then ms "$t0" "$(now)"; return; fi
    sleep 0.01
  done
  echo 60000
}

pkg=$run/pkg
fresh_prefix
# The installers and the probe alone, in the order start-up runs them (the probe after kpIns registered).
child_ms() {
  local sh v2 v3 kp probe
  sh=$(timed "$pkg/SetupHelper.exe" "$(winepath -w "$pkg/" 2>/dev/null || echo "Z:$pkg/")")
  v2=$(timed "$pkg/DrvResource/VNIO2/InstDrv.exe" -i)
  v3=$(timed "$pkg/DrvResource/VNIO3/InstDrv.exe" -i)
  kp=$(timed "$pkg/DrvResource/KPRT/kpIns.exe")
  probe=$(timed "$pkg/DrvResource/KPRT/ComProbe.exe")
  echo $((sh + v2 + v3 + kp + probe))
  sleep 1  # let the service program end, as it does between two starts of the setup program
}
children=(); startups=()
for _ in $(seq 1 "$runs"); do
  children+=("$(child_ms)")
  fresh_prefix
  t0=$(now)
  "$W" "$pkg/Setup.exe" >/dev/null 2>&1 &
  startups+=("$(wait_window "$t0")")
  "$WINESERVER" -k 2>/dev/null || true; wait 2>/dev/null || true
  fresh_prefix
done
child=$(printf '%s\n' "${children[@]}" | median)
startup=$(printf '%s\n' "${startups[@]}" | median)
startup_floor=$((4 * 200 + 100 + child))
awk -v s="$startup" -v f="$startup_floor" -v c="$child" 'BEGIN {
  printf "launch to visible window: %d ms (median of runs)\n", s
  printf "  floor: %d ms = 900 ms fixed pauses + %d ms installers and service probe on their own\n", f, c
  printf "  ratio to floor: %.3f (target: 1.15 at most)\n", s / f }'

# The skin's share of the start-up and the memory of the shown window, from the program's own traces
# (tools/bench/StartupMonitor.cpp), each a median of runs in a fresh prefix.
cp "$root/build/x64/bin/StartupMonitor.exe" "$run/"
skins=(); peaks=(); privates=()
for _ in $(seq 1 "$runs"); do
  fresh_prefix
  figures=$("$W" "$run/StartupMonitor.exe" "$pkg/Setup.exe" 2>/dev/null | tr -d '\r' || true)
  skins+=("$(awk '$1 == "skin.build_ms" {print $2}' <<<"$figures")")
  peaks+=("$(awk '$1 == "memory.peak_mb" {print $2}' <<<"$figures")")
  privates+=("$(awk '$1 == "memory.private_mb" {print $2}' <<<"$figures")")
  "$WINESERVER" -k 2>/dev/null || true
done
median_real() { sort -g | awk 'NF {a[++n]=$1} END {if (n) print a[int((n+1)/2)]; else print "none"}'; }
printf 'skin build (images loaded, controls made): %s ms (median of runs)\n' "$(printf '%s\n' "${skins[@]}" | median_real)"
printf 'memory with the window shown: peak working set %s MB, private %s MB (median of runs)\n' \
  "$(printf '%s\n' "${peaks[@]}" | median_real)" "$(printf '%s\n' "${privates[@]}" | median_real)"
fresh_prefix

# Silent install of every application of the demo package.
apps=$(grep -l '^Name=' "$pkg"/*/AppSetup/AppSetup.ini | wc -l)
listed=$((apps - 1))   # the Keystone is installed but never listed
hidden=$(grep -l '^IsSupported=' "$pkg"/*/AppSetup/AppSetup.ini | wc -l)
runs_total=$((apps - hidden))
app_own=0
for ini in "$pkg"/*/AppSetup/AppSetup.ini; do
  grep -q '^IsSupported=' "$ini" && continue
  r=$(sed -n 's/^RunMs=//p' "$ini" | tr -d '\r'); l=$(sed -n 's/^LingerMs=//p' "$ini" | tr -d '\r')
  app_own=$((app_own + ${r:-0} + ${l:-0}))
done
start_cost=$(for _ in 1 2 3; do timed "$pkg/Keystone/AppSetup/Setup.exe" /nothing; done | median)
fresh_prefix
t0=$(now)
"$W" "$pkg/Setup.exe" -s -a >/dev/null 2>&1 || true
silent=$(ms "$t0" "$(now)")
per_app_pauses=$((2500 + 3000))
silent_floor=$((startup_floor + runs_total * (per_app_pauses + start_cost) + app_own))
awk -v s="$silent" -v f="$silent_floor" -v n="$runs_total" -v o="$app_own" -v p="$start_cost" -v l="$listed" 'BEGIN {
  printf "silent install (-s -a, %d setup runs: Keystone + %d listed, one hidden by its library): %d ms\n", n, n - 1, s
  printf "  floor: %d ms = start-up floor + %d x (5500 ms fixed pauses + %d ms process start) + %d ms setups own run time\n", f, n, p, o
  printf "  overhead beyond the floor: %d ms, %.1f ms per application (target: under 50)\n", s - f, (s - f) / n }'
