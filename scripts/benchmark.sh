#!/usr/bin/env bash
# Prints, for the shipped program (real pauses) on the demo package, each figure beside its target:
#  1. the size of the shipped Setup.exe of both targets (size.setup_exe_kb.i686, size.setup_exe_kb.x64);
#  2. launch to visible window, beside its floor: the start-up's fixed pauses (4 x 200 ms after each
#     installer start, 100 ms between the driver installers) plus the installers' own run times and the
#     helper-service probe's own time, each measured alone in the same warm prefix; and beside the null
#     setup program (tools/bench/NullSetup.cpp), which starts the same installers with the same pauses and
#     probe and then shows an empty window of the main window's size (startup.ratio_to_null);
#  3. the skin's build time (its images loaded, its controls made) and the process's memory with the window
#     shown, from the program's own traces (tools/bench/StartupMonitor.cpp): memory.peak_mb, memory.private_mb;
#     and the skin's build time at 192 dpi (200 %, LogPixels in the prefix), skin.build_ms.192dpi; and the
#     same memory figures of the null setup program with the two parts the main window cannot go without, the
#     list view and a background of the window's size (memory.floor_peak_mb, memory.floor_private_mb);
#  4. a silent install's wall time, beside its floor: the start-up floor plus, per application, the fixed
#     pauses (stopping the compatibility service: 4 x 500 ms + 500 ms when it is missing, as under Wine;
#     3000 ms before looking for helper processes) and the application setup's own run time.
#  5. staging the package before use: a package with one 200 MB application staged and checked, over a plain
#     copy of the same files by the system's copy function (stage.ratio_to_copy).
# Every time is a median of runs, and every ratio compares two programs run alternately, each in a fresh
# copy of the same warmed prefix, so that a busy machine slows both sides alike. Figures only: nothing here
# passes or fails. The figures of one part alone: benchmark.sh size|startup|memory|silent|stage.
#
# With the argument "glow" it measures the glow filter instead (tests/bench/GlowBenchmark.cpp): one line each
# glow.speedup.r2, glow.speedup.r4, glow.speedup.r8 (literal time over fast time) and glow.identical.
# With the argument "signature" it signs the demo package with a certificate made for the purpose (openssl,
# osslsigncode) and prints what its checks cost (tools/bench/SignatureBench.cpp): signature.tree_files and
# signature.tree_ms (the uninstaller copy's whole check), signature.large_file_mb, signature.large_file_ms and
# signature.mb_per_s (one large signed file: 64 MB of data behind a small program).
# With the argument "paint" it prints one line, paint.window_ms: the median time to repaint a window of the
# main window's size with its seven skinned buttons, ten glow labels and progress bar over the skin's
# background, from invalidating everything until every paint message is handled (tools/bench/PaintBench.cpp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/wine-lib.sh"

# The builds measured: the shipped i686 build first (its figures carry the suffix ".i686"), then the
# x86_64 twin (no suffix); the x86_64 one alone where this machine cannot run 32-bit code.
builds=(x86:.i686 x64:)
[ "$ORVO_RUNS_32BIT" = 1 ] || builds=(x64:)

# One benchmark program of build $2 in a prefix of its own on a display of its own; prints what the program
# prints on stdout.
bench_program() {  # name, build folder name (x86, x64), targets to build...
  local name=$1 build=$2 run=$root/bench-run/$1-$2
  bash "$root/scripts/install-deps.sh" >/dev/null
  ORVO_DEMO_ONLY=1 bash "$root/scripts/build.sh" >/dev/null
  cmake --build "$root/build/$build" -j "${ORVO_JOBS:-$(nproc)}" --target "${@:3}" >/dev/null
  mkdir -p "$run"
  export XDG_DATA_HOME=$run/xdg XDG_CONFIG_HOME=$run/xdgcfg
  [ -f "$run/pfx/system.reg" ] || make_prefix "$run/pfx" >/dev/null
  start_xvfb "$run"; DISPLAY=$(cat "$run/display"); export DISPLAY
  WINEPREFIX=$run/pfx "$W" "$root/build/$build/bin/$3.exe" 2>/dev/null | tr -d '\r'
  WINEPREFIX=$run/pfx "$WINESERVER" -k 2>/dev/null || true
  stop_xvfb "$run"
}

# A signed copy of the demo package and one large signed file, then the checks over them.
bench_signature() {
  local run=$root/bench-run/signature f
  bash "$root/scripts/install-deps.sh" >/dev/null
  ORVO_DEMO_ONLY=1 bash "$root/scripts/build.sh" >/dev/null
  cmake --build "$root/build/x64" -j "${ORVO_JOBS:-$(nproc)}" --target SignatureBench >/dev/null
  rm -rf "$run/pkg" "$run/keys"; mkdir -p "$run/keys"
  python3 "$root/scripts/make_package.py" --bin "$root/build/x64/bin" --out "$run/pkg" >/dev/null
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout "$run/keys/key.pem" -out "$run/keys/cert.pem" \
    -subj "/CN=Vintral Benchmark Signing" 2>/dev/null
  python3 -c 'import os, sys; open(sys.argv[2], "wb").write(open(sys.argv[1], "rb").read() + os.urandom(64 << 20))' \
    "$root/build/x64/bin/AppSetupSub.exe" "$run/large.exe"
  while IFS= read -r -d '' f; do
    osslsigncode sign -certs "$run/keys/cert.pem" -key "$run/keys/key.pem" -in "$f" -out "$f.signed" >/dev/null
    mv -f "$f.signed" "$f"
  done < <(find "$run/pkg" "$run/large.exe" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
  python3 "$root/scripts/package_list.py" "$run/pkg" --sign "$run/keys/cert.pem" "$run/keys/key.pem" >/dev/null
  export XDG_DATA_HOME=$run/xdg XDG_CONFIG_HOME=$run/xdgcfg
  [ -f "$run/pfx/system.reg" ] || make_prefix "$run/pfx" >/dev/null
  trap "WINEPREFIX='$run/pfx' '$WINESERVER' -k 2>/dev/null" EXIT
  WINEPREFIX=$run/pfx "$W" "$root/build/x64/bin/SignatureBench.exe" \
    "$(python3 "$root/scripts/package_signer.py" thumbprint "$run/keys/cert.pem")" \
    "Z:${run//\//\\}\\pkg\\" "Z:${run//\//\\}\\large.exe" 2>/dev/null | tr -d '\r'
}

case "${1:-}" in
glow) bench_program glow x64 GlowBenchmark; exit 0 ;;
signature) bench_signature; exit 0 ;;
# PaintBench loads the skin images from ImageResource beside it.
paint)
  for b in "${builds[@]}"; do
    bench_program paint "${b%%:*}" PaintBench orvo_skin | sed -n "s/^paint\.window_ms /paint.window_ms${b#*:} /p"
  done
  exit 0 ;;
esac

run=$root/bench-run
runs=${ORVO_BENCH_RUNS:-9}
part=${1:-all}
want() { [ "$part" = all ] || [ "$part" = "$1" ]; }

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" >/dev/null

# The shipped program's size, both targets (the 32-bit one is what ships).
if want size; then
  for target in i686:x86 x64:x64; do
    bytes=$(stat -c %s "$root/build/${target#*:}/bin/Setup.exe")
    case ${target%:*} in i686) goal=" (target: 800 at most)" ;; *) goal= ;; esac
    printf 'size.setup_exe_kb.%s %d%s\n' "${target%:*}" $(( (bytes + 1023) / 1024 )) "$goal"
  done
fi
[ "$part" = size ] && exit 0

# Everything below measures one build: bin, its programs' folder, and sfx, the suffix of its figures.
measure() {
bin=$1 sfx=$2
run=$root/bench-run/build$sfx
mkdir -p "$run"
export XDG_DATA_HOME=$run/xdg XDG_CONFIG_HOME=$run/xdgcfg
make_prefix "$run/template" >/dev/null
rm -rf "$run/pkg"
python3 "$root/scripts/make_package.py" --bin "$bin" --out "$run/pkg" >/dev/null
cp "$bin/ComProbe.exe" "$run/pkg/DrvResource/KPRT/"
# The null program lives in the package folder as Setup.exe does, and takes the main window's size: the
# skin's background image's.
cp "$bin/NullSetup.exe" "$run/pkg/"
window_size=$(python3 -c 'import struct, sys; print(*struct.unpack(">II", open(sys.argv[1], "rb").read(24)[16:24]))' \
  "$run/pkg/ImageResource/setup_back.png")
start_xvfb "$run"; DISPLAY=$(cat "$run/display"); export DISPLAY
trap 'WINEPREFIX=$run/pfx "$WINESERVER" -k 2>/dev/null; stop_xvfb "$run"' EXIT
echo "== the ${sfx:+shipped }$( [ -n "$sfx" ] && echo i686 || echo x86_64) build ($bin)"

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
median_real() { sort -g | awk 'NF {a[++n]=$1} END {if (n) print a[int((n+1)/2)]; else print "none"}'; }
fresh_prefix() {
  [ -d "$run/pfx" ] && { WINEPREFIX=$run/pfx "$WINESERVER" -k 2>/dev/null || true; rm -rf "$run/pfx"; }
  cp -a "$run/template" "$run/pfx"
  export WINEPREFIX=$run/pfx
  # Start the prefix's services and its desktop process: their start-up is Wine's, not the program's.
  "$W" "$bin/ComProbe.exe" /window >/dev/null 2>&1
}
timed() {  # wall time in ms of one program run
  local t0; t0=$(now); "$W" "$@" >/dev/null 2>&1 || true; ms "$t0" "$(now)"
}
wait_window() {  # window name, start time: ms until the window is viewable, or 60000
  local t0=$2
  for _ in $(seq 1 6000); do
    if xwininfo -name "$1" 2>/dev/null | grep -q IsViewable; then ms "$t0" "$(now)"; return; fi
    sleep 0.01
  done
  echo 60000
}
startup_ms() {  # window name, program and arguments: in a fresh prefix, launch to visible window
  local t0 shown
  fresh_prefix
  t0=$(now)
  "$W" "${@:2}" >/dev/null 2>&1 &
  shown=$(wait_window "$1" "$t0")
  "$WINESERVER" -k 2>/dev/null || true; wait 2>/dev/null || true
  echo "$shown"
}

pkg=$run/pkg
# Start-up's fixed pauses: 200 ms after each of its four installers, 100 ms between the driver installers.
startup_pauses=$((4 * 200 + 100))
# The installers and the probe alone, in the order start-up runs them (the probe after kpIns registered).
child_ms() {
  local sh v2 v3 kp probe
  fresh_prefix
  sh=$(timed "$pkg/SetupHelper.exe" "$(winepath -w "$pkg/" 2>/dev/null || echo "Z:$pkg/")")
  v2=$(timed "$pkg/DrvResource/VNIO2/InstDrv.exe" -i)
  v3=$(timed "$pkg/DrvResource/VNIO3/InstDrv.exe" -i)
  kp=$(timed "$pkg/DrvResource/KPRT/kpIns.exe")
  probe=$(timed "$pkg/DrvResource/KPRT/ComProbe.exe")
  "$WINESERVER" -k 2>/dev/null || true
  echo $((sh + v2 + v3 + kp + probe))
}

if want startup; then
  # Each round runs the three in turn, starting with a different one each round.
  children=(); startups=(); nulls=()
  for i in $(seq 1 "$runs"); do
    for k in 0 1 2; do
      case $(( (i + k) % 3 )) in
      0) children+=("$(child_ms)") ;;
      1) startups+=("$(startup_ms "Orvo Suite 3 Setup" "$pkg/Setup.exe")") ;;
      2) nulls+=("$(startup_ms "Null Setup" "$pkg/NullSetup.exe" $window_size)") ;;
      esac
    done
  done
  child=$(printf '%s\n' "${children[@]}" | median)
  startup=$(printf '%s\n' "${startups[@]}" | median)
  null=$(printf '%s\n' "${nulls[@]}" | median)
  startup_floor=$((startup_pauses + child))
  awk -v s="$startup" -v f="$startup_floor" -v c="$child" -v n="$null" -v x="$sfx" 'BEGIN {
    printf "launch to visible window: %d ms (median of runs)\n", s
    printf "  floor: %d ms = 900 ms fixed pauses + %d ms installers and service probe on their own\n", f, c
    printf "  ratio to floor: %.3f (target: 1.10 at most)\n", s / f
    printf "  null setup program, launch to visible window: %d ms (median of runs)\n", n
    printf "startup.ratio_to_null%s %.3f (target: 1.05 at most)\n", x, s / n }'
fi

# The skin's share of the start-up and the memory of the shown window, from the program's own traces
# (tools/bench/StartupMonitor.cpp), each a median of runs in a fresh prefix.
if want memory; then
  cp "$bin/StartupMonitor.exe" "$run/"
  skins=(); peaks=(); privates=(); skins192=(); floor_peaks=(); floor_privates=()
  for _ in $(seq 1 "$runs"); do
    fresh_prefix
    figures=$("$W" "$run/StartupMonitor.exe" "$pkg/Setup.exe" 2>/dev/null | tr -d '\r' || true)
    skins+=("$(awk '$1 == "skin.build_ms" {print $2}' <<<"$figures")")
    peaks+=("$(awk '$1 == "memory.peak_mb" {print $2}' <<<"$figures")")
    privates+=("$(awk '$1 == "memory.private_mb" {print $2}' <<<"$figures")")
    "$WINESERVER" -k 2>/dev/null || true
    # The same at 200 %: the DPI in the prefix, read by every program started after it.
    fresh_prefix
    "$W" 'C:\windows\system32\reg.exe' add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f \
      >/dev/null 2>&1
    figures=$("$W" "$run/StartupMonitor.exe" "$pkg/Setup.exe" 2>/dev/null | tr -d '\r' || true)
    skins192+=("$(awk '$1 == "skin.build_ms" {print $2}' <<<"$figures")")
    "$WINESERVER" -k 2>/dev/null || true
    # The floor: the null program with the list view and the background the main window cannot go without.
    fresh_prefix
    # shellcheck disable=SC2086 # the window size is two arguments
    figures=$("$W" "$run/StartupMonitor.exe" /window NullSetupWindow "$pkg/NullSetup.exe" $window_size floor \
      2>/dev/null | tr -d '\r' || true)
    floor_peaks+=("$(awk '$1 == "memory.peak_mb" {print $2}' <<<"$figures")")
    floor_privates+=("$(awk '$1 == "memory.private_mb" {print $2}' <<<"$figures")")
    "$WINESERVER" -k 2>/dev/null || true
  done
  printf 'skin build (images loaded, controls made): %s ms (median of runs)\n' \
    "$(printf '%s\n' "${skins[@]}" | median_real)"
  printf 'skin.build_ms.192dpi%s %s (the same at 200 %%, the 200 %% images; median of runs)\n' "$sfx" \
    "$(printf '%s\n' "${skins192[@]}" | median_real)"
  printf 'memory.peak_mb%s %s (peak working set with the window shown, median of runs; target: 28 at most)\n' "$sfx" \
    "$(printf '%s\n' "${peaks[@]}" | median_real)"
  printf 'memory.private_mb%s %s (private memory with the window shown, median of runs; target: 8 at most)\n' "$sfx" \
    "$(printf '%s\n' "${privates[@]}" | median_real)"
  printf 'memory.floor_peak_mb%s %s (the null setup program with the list view and a background of the window'"'"'s size, median of runs)\n' "$sfx" \
    "$(printf '%s\n' "${floor_peaks[@]}" | median_real)"
  printf 'memory.floor_private_mb%s %s (its private memory, median of runs)\n' "$sfx" \
    "$(printf '%s\n' "${floor_privates[@]}" | median_real)"
fi

# Silent install of every application of the demo package: three runs, each beside a measure of the
# start-up's installers and probe and one of the application setup's process start, in turn (starting with
# a different one each round), so that the floor is measured under the same load as the run.
if want silent; then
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
  children=(); starts=(); silents=()
  for i in 1 2 3; do
    for k in 0 1 2; do
      case $(( (i + k) % 3 )) in
      0) children+=("$(child_ms)") ;;
      1) fresh_prefix; starts+=("$(timed "$pkg/Keystone/AppSetup/Setup.exe" /nothing)") ;;
      2) fresh_prefix; silents+=("$(timed "$pkg/Setup.exe" -s -a)") ;;
      esac
    done
  done
  start_cost=$(printf '%s\n' "${starts[@]}" | median)
  silent=$(printf '%s\n' "${silents[@]}" | median)
  per_app_pauses=$((2500 + 3000))
  silent_floor=$((startup_pauses + $(printf '%s\n' "${children[@]}" | median) + runs_total * (per_app_pauses + start_cost) + app_own))
  awk -v s="$silent" -v f="$silent_floor" -v n="$runs_total" -v o="$app_own" -v p="$start_cost" -v x="$sfx" 'BEGIN {
    printf "silent install (-s -a, %d setup runs: Keystone + %d listed, one hidden by its library): %d ms (median of 3)\n", n, n - 1, s
    printf "  floor: %d ms = start-up floor + %d x (5500 ms fixed pauses + %d ms process start) + %d ms setups own run time\n", f, n, p, o
    printf "  overhead beyond the floor: %d ms\n", s - f
    printf "silent.overhead_ms_per_app%s %.1f (target: under 50)\n", x, (s - f) / n }'
fi

# Staging before use (tools/bench/StageBench.cpp): a package with one 200 MB application staged and checked
# as a run stages it, over a plain copy of the same files by CopyFileW, each into a new folder beside the
# data folder, medians of rounds that alternate the two.
if want stage; then
  fresh_prefix
  "$W" "$bin/StageBench.exe" "$runs" 2>/dev/null | tr -d '\r' | awk -v x="$sfx" '
    $1 == "stage.stage_ms" { printf "staged and checked: %d ms (median of runs)\n", $2 }
    $1 == "stage.copy_ms" { printf "  plain copy by CopyFileW: %d ms (median of runs)\n", $2 }
    $1 == "stage.ratio_to_copy" { printf "stage.ratio_to_copy%s %s (target: 1.10 at most)\n", x, $2 }'
  "$WINESERVER" -k 2>/dev/null || true
fi
WINEPREFIX=$run/pfx "$WINESERVER" -k 2>/dev/null || true
stop_xvfb "$run"
trap - EXIT
}

for b in "${builds[@]}"; do measure "$root/build/${b%%:*}/bin" "${b#*:}"; done
