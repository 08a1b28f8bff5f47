#!/usr/bin/env bash
# Screenshots of the real windows of the shipped 32-bit build, as a user sees them, in English, German and Russian: the install
# window, a run in progress, the completion popup, the restart question, the uninstall window, and an
# install run whose applications failed (two setup programs missing from the package) with its popup. Each
# language runs the demo package (with the quick clock, so the run takes seconds) in a Wine prefix of
# its own on an Xvfb of its own; Russian runs under LC_ALL=ru_RU.UTF-8, which gives Wine the code page
# 1251 of a Russian system. The program is driven by the pointer (xdotool), as a person would.
#
#   bash scripts/screenshots.sh [--docs] [out]      default out: screenshots/ (ignored by git)
#
# Writes <out>/{install,run,complete,restart,uninstall,focus,failed}_{en,de,ru}.png, each the main window's
# rectangle (a popup lies inside it); focus is the uninstall window after one Tab, with the focus mark, and
# failed a run in which two setup programs are missing. Then, in English at 150 % and 200 % (144 and 192 dpi
# in the prefix, on a screen large enough), install_{150,200}_en.png and complete_{150,200}_en.png. With
# --docs the English install window also goes to docs/install-window.png, the picture the README shows.
# In each language and in the two high-contrast schemes Windows ships (black, white), the plain face:
# hc_{install,focus,hover,complete,restart}_{black,white}_{en,de,ru}.png (focus after one Tab, hover with
# the pointer on Install), each checked by scripts/contrast_check.py (every colour the scheme's, every
# edge between two colours at 7:1 or more); a failed check fails the script at its end. The scheme is set
# where Windows keeps it (the registry's HighContrast "Flags" and Colors), which the quick build reads:
# Wine's SystemParametersInfo reports high contrast off whatever is stored.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/wine-lib.sh"
docs=0
[ "${1:-}" = --docs ] && { docs=1; shift; }
out=$(realpath -m "${1:-$root/screenshots}")
run=$root/screenshots-run
mkdir -p "$out" "$run"

bash "$root/scripts/install-deps.sh" >/dev/null
ORVO_DEMO_ONLY=1 bash "$root/scripts/build.sh" >/dev/null
# The shipped build's programs, with the quick clock (its tests' build of the program).
cmake --build "$root/build/$SHIPPED_BUILD" -j "${ORVO_JOBS:-$(nproc)}" --target SetupQuick >/dev/null
export XDG_DATA_HOME=$run/xdg XDG_CONFIG_HOME=$run/xdgcfg
[ -f "$run/template/system.reg" ] || make_prefix "$run/template" >/dev/null

MAIN='Orvo Suite 3 Setup'
POPUP='MsgDlg'

viewable() { xwininfo -name "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
wait_until() {  # seconds, command...: polls the command every 0.1 s
  local tries=$(($1 * 10))
  shift
  for _ in $(seq 1 "$tries"); do "$@" && return 0; sleep 0.1; done
  echo "screenshots: timed out waiting for: $*" >&2
  return 1
}
origin() {  # window name -> "x y" of its top-left corner on the screen
  xwininfo -name "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}
click() {  # window name, client x, client y: a left click there, then the pointer out of the way
  local x y
  read -r x y < <(origin "$1")
  xdotool mousemove $((x + $2)) $((y + $3)) click 1
  xdotool mousemove 1 1
}
shot() {  # file [percent]: the main window's rectangle of the screen, without time stamps in the file
  local x y p=${2:-100}
  read -r x y < <(origin "$MAIN")
  import -window root -crop "$(scaled 751 "$p")x$(scaled 550 "$p")+$x+$y" +repage -strip "$1"
}
scaled() {  # length, percent: the length at that scale, rounded as the program rounds it
  echo $((($1 * $2 * 2 + 100) / 200))
}

# one language: code, language id for version.ini (empty: the system's), LC_ALL (empty: unchanged)
language() {
  local lang=$1 langid=$2 locale=$3 pfx=$run/pfx-$1 pkg=$run/pkg-$1 pid
  local failpfx=$run/pfx-failed-$1 failpkg=$run/pkg-failed-$1
  for p in "$pfx" "$failpfx"; do
    [ -d "$p" ] && { WINEPREFIX=$p "$WINESERVER" -k 2>/dev/null || true; rm -rf "$p"; }
    cp -a "$run/template" "$p"
  done
  python3 "$root/scripts/make_package.py" --bin "$root/build/$SHIPPED_BUILD/bin" --out "$pkg" --quick \
    ${langid:+--langid "$langid"} >/dev/null
  python3 "$root/scripts/make_package.py" --bin "$root/build/$SHIPPED_BUILD/bin" --out "$failpkg" --quick \
    ${langid:+--langid "$langid"} >/dev/null
  rm "$failpkg/FanTuner/AppSetup/Setup.exe" "$failpkg/CloudBackup/AppSetup/Setup.exe"
  (
    export WINEPREFIX=$pfx
    # Only Wine needs the locale: bash itself has no such locale built and would say so.
    [ -n "$locale" ] && { export LC_ALL=$locale; } 2>/dev/null
    start_xvfb "$run"
    DISPLAY=$(cat "$run/display")
    export DISPLAY
    # Either prefix's server may have ended by itself already.
    trap 'WINEPREFIX=$pfx "$WINESERVER" -k 2>/dev/null || true; WINEPREFIX=$failpfx "$WINESERVER" -k 2>/dev/null || true
          stop_xvfb "$run"' EXIT
    xdotool mousemove 1 1

    "$W" "$pkg/Setup.exe" >/dev/null 2>&1 &
    pid=$!
    wait_until 60 viewable "$MAIN"
    sleep 1
    shot "$out/install_$lang.png"

    click "$MAIN" $((473 + 62)) $((506 + 15))  # Install
    sleep 1.6
    shot "$out/run_$lang.png"

    wait_until 60 viewable "$POPUP"
    sleep 0.5
    shot "$out/complete_$lang.png"
    click "$POPUP" $((245 + 62)) $((156 + 15))  # OK
    # The same popup comes back at once with the question: no hidden state to wait for.
    sleep 1.5
    wait_until 10 viewable "$POPUP"
    shot "$out/restart_$lang.png"
    click "$POPUP" $((245 + 62)) $((156 + 15))  # NO
    wait $pid || true

    # A simulated restart of Windows lifts the program's refusal to start before one.
    "$W64" wineboot -r >/dev/null 2>&1
    "$WINESERVER" -w
    "$W" "$pfx/drive_c/ProgramData/VINTRAL/Orvo Suite III/Setup.exe" -u >/dev/null 2>&1 &
    pid=$!
    wait_until 60 viewable "$MAIN"
    sleep 1
    shot "$out/uninstall_$lang.png"
    # The keyboard: Tab from the list to Clear All, whose focus mark shows from then on.
    xdotool key Tab
    sleep 0.5
    shot "$out/focus_$lang.png"
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true

    # The failed run: the rows of the applications whose setup programs are missing, and the popup that
    # names them.
    export WINEPREFIX=$failpfx
    "$W" "$failpkg/Setup.exe" >/dev/null 2>&1 &
    pid=$!
    wait_until 60 viewable "$MAIN"
    sleep 1
    click "$MAIN" $((473 + 62)) $((506 + 15))  # Install
    wait_until 60 viewable "$POPUP"
    sleep 0.5
    shot "$out/failed_$lang.png"
    click "$POPUP" $((245 + 62)) $((156 + 15))  # OK
    sleep 1.5
    wait_until 10 viewable "$POPUP"
    click "$POPUP" $((245 + 62)) $((156 + 15))  # NO
    wait $pid || true
  )
  echo "screenshots: $lang done"
}

# The plain face of one language in one high-contrast scheme: code, LC_ALL (empty: unchanged), scheme
# (black or white), set with its colours as Windows sets them (the colours of the system's own tooltip
# and frames too). Uses the language's package.
contrast() {
  local lang=$1 locale=$2 scheme=$3 pfx=$run/pfx-hc-$3-$1 pkg=$run/pkg-$1 pid colours
  local reg='C:\windows\system32\reg.exe'
  [ -d "$pfx" ] && { WINEPREFIX=$pfx "$WINESERVER" -k 2>/dev/null || true; rm -rf "$pfx"; }
  cp -a "$run/template" "$pfx"
  if [ "$scheme" = black ]; then
    colours="Window=0 0 0;WindowText=255 255 255;ButtonFace=0 0 0;ButtonText=255 255 255;Hilight=26 235 255"
    colours+=";HilightText=0 0 0;GrayText=63 242 63;InfoWindow=0 0 0;InfoText=255 255 255;WindowFrame=255 255 255"
  else
    colours="Window=255 255 255;WindowText=0 0 0;ButtonFace=255 255 255;ButtonText=0 0 0;Hilight=55 0 110"
    colours+=";HilightText=255 255 255;GrayText=96 0 0;InfoWindow=255 255 255;InfoText=0 0 0;WindowFrame=0 0 0"
  fi
  (
    export WINEPREFIX=$pfx
    "$W" "$reg" add 'HKCU\Control Panel\Accessibility\HighContrast' /v Flags /d 127 /f >/dev/null
    IFS=';' read -ra pairs <<<"$colours"
    for pair in "${pairs[@]}"; do
      "$W" "$reg" add 'HKCU\Control Panel\Colors' /v "${pair%%=*}" /d "${pair#*=}" /f >/dev/null
    done
    # The colours are read when the prefix's server starts, as Windows reads them at sign-in.
    "$WINESERVER" -w
    start_xvfb "$run"
    DISPLAY=$(cat "$run/display")
    export DISPLAY
    trap 'WINEPREFIX=$pfx "$WINESERVER" -k 2>/dev/null || true; stop_xvfb "$run"' EXIT
    xdotool mousemove 1 1
    check() {  # shot: its contrast, the list's check boxes left out (system symbols, not text)
      python3 "$root/scripts/contrast_check.py" "$1" "$scheme" --skip 22,92,20,306 || echo failed >"$run/contrast-failed"
    }
    local x y
    # The locale for Wine alone (as in language() above: bash has no such locale built).
    env ${locale:+LC_ALL=$locale} "$W" "$pkg/Setup.exe" >/dev/null 2>&1 &
    pid=$!
    wait_until 60 viewable "$MAIN"
    sleep 1
    shot "$out/hc_install_${scheme}_$lang.png"
    check "$out/hc_install_${scheme}_$lang.png"
    xdotool key Tab  # from the list to Clear All
    sleep 0.5
    shot "$out/hc_focus_${scheme}_$lang.png"
    check "$out/hc_focus_${scheme}_$lang.png"
    read -r x y < <(origin "$MAIN")
    xdotool mousemove $((x + 473 + 62)) $((y + 506 + 15))  # over Install
    sleep 0.5
    shot "$out/hc_hover_${scheme}_$lang.png"
    check "$out/hc_hover_${scheme}_$lang.png"
    click "$MAIN" $((473 + 62)) $((506 + 15))  # Install
    wait_until 60 viewable "$POPUP"
    sleep 0.5
    shot "$out/hc_complete_${scheme}_$lang.png"
    check "$out/hc_complete_${scheme}_$lang.png"
    click "$POPUP" $((245 + 62)) $((156 + 15))  # OK
    sleep 1.5
    wait_until 10 viewable "$POPUP"
    shot "$out/hc_restart_${scheme}_$lang.png"
    check "$out/hc_restart_${scheme}_$lang.png"
    click "$POPUP" $((245 + 62)) $((156 + 15))  # NO
    wait $pid || true
  )
  echo "screenshots: high contrast $scheme $lang done"
}

# The install window and the completion popup at a larger scale: the DPI in the prefix, as the display
# settings set it.
scale() {
  local p=$1 pfx=$run/pfx-scale-$1 pkg=$run/pkg-en pid
  [ -d "$pfx" ] && { WINEPREFIX=$pfx "$WINESERVER" -k 2>/dev/null || true; rm -rf "$pfx"; }
  cp -a "$run/template" "$pfx"
  (
    export WINEPREFIX=$pfx
    "$W" 'C:\windows\system32\reg.exe' add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
      /d $((96 * p / 100)) /f >/dev/null
    start_xvfb "$run" 2048x1536x24
    DISPLAY=$(cat "$run/display")
    export DISPLAY
    trap 'WINEPREFIX=$pfx "$WINESERVER" -k 2>/dev/null || true; stop_xvfb "$run"' EXIT
    xdotool mousemove 1 1
    "$W" "$pkg/Setup.exe" >/dev/null 2>&1 &
    pid=$!
    wait_until 60 viewable "$MAIN"
    sleep 1
    shot "$out/install_${p}_en.png" "$p"
    click "$MAIN" "$(scaled $((473 + 62)) "$p")" "$(scaled $((506 + 15)) "$p")"  # Install
    wait_until 60 viewable "$POPUP"
    sleep 0.5
    shot "$out/complete_${p}_en.png" "$p"
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
  )
  echo "screenshots: $p % done"
}

language en "" ""
language de 0407 ""
language ru 0419 ru_RU.UTF-8
rm -f "$run/contrast-failed"
for scheme in black white; do
  contrast en "" $scheme
  contrast de "" $scheme
  contrast ru ru_RU.UTF-8 $scheme
done
scale 150
scale 200
if [ $docs = 1 ]; then
  mkdir -p "$root/docs"
  cp "$out/install_en.png" "$root/docs/install-window.png"
  echo "docs/install-window.png updated"
fi
echo "Screenshots in $out"
# Each prefix holds a whole Windows (over 1 GB); ORVO_KEEP_PREFIX=1 keeps them for a look.
if [ "${ORVO_KEEP_PREFIX:-0}" != 1 ]; then
  for p in "$run"/pfx-*; do
    [ -d "$p" ] && { WINEPREFIX=$p "$WINESERVER" -k 2>/dev/null || true; rm -rf "$p"; }
  done
fi
if [ -f "$run/contrast-failed" ]; then
  echo "screenshots: a high-contrast shot failed its contrast check (see above)" >&2
  exit 1
fi
