#!/usr/bin/env bash
# Mock-ups of the skinned windows, to judge the skin images before (or beside) the real controls:
# renders the skin, then composes the images with ImageMagick at the window's control coordinates,
# with sample texts in the program's font (Liberation Sans, 15 px cell, not anti-aliased, as under Wine)
# and colours, in English, German and Russian (texts from package/LangFiles).
#
#   bash scripts/skin_preview.sh [out]      default out: skin-preview/ (ignored by git)
#
# Writes, for <lang> en, de, ru: window_<lang>.png (install window), uninstall_<lang>.png, run_<lang>.png
# (a run at 45 %, every control disabled) and popup_<lang>.png (the completion popup and the restart
# question, each centred over the window); and buttons.png: every button image in its four states, with
# every action-button caption of the three languages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/skin-preview}
mkdir -p "$out"
img=$out/ImageResource
python3 "$root/scripts/make_skin.py" "$img" >/dev/null

FONT=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
[ -f "$FONT" ] || { echo "skin_preview: $FONT missing (package fonts-liberation)" >&2; exit 1; }
PT=13.43          # a 15 px cell of Liberation Sans (ascent + descent = 1.117 em)
ASCENT=12         # the cell's ascent: a label whose cell starts at y has its baseline at y + 12
LIST_PT=11        # the list view keeps the form's small font
GREY='#DEDEDE' VALUE='#3BFFDC' WHITE='#FFFFFF' DISABLED='#303030' PRESSED='#908F8F'
version=$(sed -n 's/^version=//p' "$root/package/version.ini" | tr -d '\r')
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

esc() {  # ImageMagick expands % and \ in texts
  local t=${1//\\/\\\\}
  printf '%s' "${t//%/%%}"
}
# tr_text <lang> <key>: the translation of key, as the program looks it up
tr_text() {
  iconv -f UTF-16 -t UTF-8 "$root/package/LangFiles/$1/$1.ini" | tr -d '\r' \
    | awk -v k="$2" 'index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }'
}
text_width() { convert -font "$FONT" -pointsize $PT +antialias label:"$(esc "$1")" -format '%w' info:; }

# The drawing helpers append to ops; draw runs them all in one convert call.
ops=()
draw() {  # base image, result
  convert "$1" -font "$FONT" +antialias "${ops[@]}" "$2"
  ops=()
}
place() {  # image x y
  ops+=("$1" -gravity NorthWest -geometry "+$2+$3" -composite)
}
label() {  # x y colour text: a one-line label whose cell starts at y
  ops+=(+gravity -pointsize $PT -fill "$3" -annotate "+$1+$(($2 + ASCENT))" "$(esc "$4")")
}
wrapped() {  # x y width height colour text: a word-wrapped label cut at its bottom edge
  ops+=(\( -size "$3x" -background none -pointsize $PT -fill "$5" caption:"$(esc "$6")"
        -crop "$3x$4+0+0" +repage \) -gravity NorthWest -geometry "+$1+$2" -composite)
}
# button <image> x y state caption: a state image with its caption centred as the program draws it
# (state n, d, o, un; a pressed caption moves by 1,1). The close and minimise buttons have no un image:
# their disabled look is the normal one.
button() {
  local colour=$GREY dx=0 dy=-1 src=$1
  case $4 in o) colour=$WHITE ;; d) colour=$PRESSED dx=1 dy=0 ;; un) colour=$DISABLED ;; esac
  [ -f "$src" ] || src=${src/_un.png/_n.png}
  if [ -n "$5" ]; then
    ops+=(\( "$src" -gravity center -pointsize $PT -fill "$colour" -annotate "+$dx+$dy" "$(esc "$5")" \)
          -gravity NorthWest -geometry "+$2+$3" -composite)
  else
    place "$src" "$2" "$3"
  fi
}
progress() {  # percent: the bar at 20,509 (fill from 1,1, 350 px at most) and the percentage at 382,513
  place "$img/progress_bar/progress_bg01.png" 20 509
  local len=$((($1 * 350 + 50) / 100))
  if [ "$len" -gt 0 ]; then
    [ "$len" -lt 20 ] && len=20  # both caps always show
    place "$img/progress_bar/bar_left.png" 21 510
    [ "$len" -gt 20 ] && ops+=(\( "$img/progress_bar/bar_medium.png" -sample "$((len - 20))x20!" \)
                               -gravity NorthWest -geometry +31+510 -composite)
    place "$img/progress_bar/bar_right.png" $((21 + len - 10)) 510
  fi
  label 382 513 "$VALUE" "$1%"
}
list_box() {  # lang: a stand-in for the list view at 22,92 (707 x 306) with a few rows
  local lang=$1 col xs=(22 262 362 442 582)
  local cols=("Application" "State" "Size" "Package Version" "Installed Version")
  ops+=(-fill white -draw "rectangle 22,92 728,397" -fill '#F0F0F0' -draw "rectangle 22,92 728,114"
        -fill '#D5D5D5' -draw "line 22,114 728,114" -pointsize $LIST_PT +gravity)
  for col in 0 1 2 3 4; do
    ops+=(-fill '#D5D5D5' -draw "line ${xs[col]},94 ${xs[col]},112"
          -fill black -annotate "+$((xs[col] + 6))+107" "$(esc "$(tr_text "$lang" "${cols[col]}")")")
  done
  local none inst row=0 name size ver state ry
  none=$(tr_text "$lang" none) inst=$(tr_text "$lang" Installed)
  while IFS='|' read -r name size ver state; do
    ry=$((118 + row * 20))
    ops+=(-fill white -stroke '#7A7A7A' -draw "rectangle 28,$((ry + 3)) 40,$((ry + 15))" -stroke none)
    [ "$row" -lt 3 ] && ops+=(-fill none -stroke black -draw "polyline 31,$((ry + 9)) 33,$((ry + 12)) 38,$((ry + 5))"
                              -stroke none)
    ops+=(-fill black -annotate "+46+$((ry + 13))" "$name"
          -annotate "+$((xs[1] + 6))+$((ry + 13))" "$([ "$state" = 1 ] && echo "$inst" || echo "$none")"
          -annotate "+$((xs[2] + 6))+$((ry + 13))" "$size" -annotate "+$((xs[3] + 6))+$((ry + 13))" "$ver")
    [ "$state" = 1 ] && ops+=(-annotate "+$((xs[4] + 6))+$((ry + 13))" "$ver")
    row=$((row + 1))
  done <<'ROWS'
Orvo Fan Tuner|9 MB|1.8.0|0
Orvo Hardware Monitor|12.5 MB|2.4.1|0
Orvo Smart Boost|22 MB|3.1.0|1
Orvo Cloud Backup|31 MB|1.2.3|0
ROWS
}

# window <lang> <result> <mode>: mode install, uninstall, or run (a run at 45 %, every control disabled)
window() {
  local lang=$1 mode=$3 state=n desc=InstallDescription start=Install req vx
  [ "$mode" = run ] && state=un
  [ "$mode" = uninstall ] && desc=UninstallDescription start=Uninstall
  place "$img/progress_bar/PG_bar02.png" 338 419
  list_box "$lang"
  label 100 20 "$GREY" "Ver. $version"
  label 27 41 "$GREY" "$(tr_text "$lang" 'Select the application:')"
  wrapped 27 61 700 31 "$GREY" "$(tr_text "$lang" "$desc")"
  label 339 403 "$GREY" "$(tr_text "$lang" 'Destination folder:')"
  label 346 421 "$VALUE" 'C:\Program Files (x86)\VINTRAL\Orvo Suite III'
  req=$(tr_text "$lang" 'Requirement space:')
  vx=$((339 + $(text_width "$req") + 100))
  label 339 449 "$GREY" "$req"
  label 339 470 "$GREY" "$(tr_text "$lang" 'Available space:')"
  label $vx 449 "$VALUE" "81MB"
  label $vx 470 "$VALUE" "41251MB"
  button "$img/x/small_$state.png" 677 4 $state ""
  button "$img/x/x_$state.png" 709 4 $state ""
  button "$img/button/$state.png" 42 402 $state "$(tr_text "$lang" 'Clear All')"
  button "$img/button/$state.png" 174 402 $state "$(tr_text "$lang" 'Select All')"
  button "$img/browse_button/$state.png" 659 414 $state ""
  button "$img/button/$state.png" 473 506 $state "$(tr_text "$lang" $start)"
  button "$img/button/$state.png" 605 506 $state "$(tr_text "$lang" Leave)"
  if [ "$mode" = run ]; then
    label 42 452 "$GREY" "$(tr_text "$lang" Installing) Orvo Hardware Monitor"
    progress 45
  else
    progress 0
  fi
  draw "$img/setup_back.png" "$2"
}

# popup <lang> <result> <style>: style 0 the completion message (one button at 245,156), style 1 the
# restart question (YES hovered at 113,156, NO at 245,156)
popup() {
  local lang=$1
  button "$img/x/x_n.png" 351 4 n ""
  if [ "$3" = 0 ]; then
    label 13 10 "$VALUE" "$(tr_text "$lang" MissionComplete)"
    wrapped 22 45 360 120 "$GREY" "$(tr_text "$lang" InstallFinish)"
    button "$img/button/n.png" 245 156 n "$(tr_text "$lang" OK)"
  else
    label 13 10 "$VALUE" "$(tr_text "$lang" RebootTitle)"
    wrapped 22 45 360 120 "$GREY" "$(tr_text "$lang" RebootTips1)"$'\n'"$(tr_text "$lang" RebootTips2)"
    button "$img/button/o.png" 113 156 o "$(tr_text "$lang" YES)"
    button "$img/button/n.png" 245 156 n "$(tr_text "$lang" NO)"
  fi
  draw "$img/popup/popup_01.png" "$2"
}

for pair in English:en German:de Russian:ru; do
  lang=${pair%:*} short=${pair#*:}
  window "$lang" "$out/window_$short.png" install
  window "$lang" "$out/uninstall_$short.png" uninstall
  window "$lang" "$out/run_$short.png" run
  popup "$lang" "$tmp/p0.png" 0
  popup "$lang" "$tmp/p1.png" 1
  # Both windows are centred on the screen, so the popup sits at the window's centre.
  convert \( "$out/run_$short.png" "$tmp/p0.png" -geometry +179+175 -composite \) \
    \( "$out/run_$short.png" "$tmp/p1.png" -geometry +179+175 -composite \) \
    -background '#505050' -splice 8x0 +append -chop 8x0 "$out/popup_$short.png"
done

# buttons.png: columns n, d, o, un; one row per caption, then the browse, minimise and close buttons. The
# left half has the body colour (Clear All, Select All), the right half the command bar's (Install, Leave).
rows=()
for lang in English German Russian; do
  for key in 'Clear All' 'Select All' Install Uninstall Leave OK Cancel YES NO; do rows+=("$lang|$key"); done
done
height=$((22 + ${#rows[@]} * 36 + 40))
x=0
for st in n d o un; do
  label $((14 + x * 150)) 3 "$GREY" "$st.png"
  x=$((x + 1))
done
y=22
for r in "${rows[@]}"; do
  x=0
  for st in n d o un; do
    button "$img/button/$st.png" $((10 + x * 150)) $y $st "$(tr_text "${r%%|*}" "${r#*|}")"
    x=$((x + 1))
  done
  y=$((y + 36))
done
x=0
for st in n d o un; do
  button "$img/browse_button/$st.png" $((10 + x * 150)) $y $st ""
  button "$img/x/small_$st.png" $((86 + x * 150)) $((y + 4)) $st ""
  button "$img/x/x_$st.png" $((116 + x * 150)) $((y + 4)) $st ""
  x=$((x + 1))
done
convert -size 610x$height xc:'#1a1d21' -fill '#131518' -draw "rectangle 305,0 610,$height" "$tmp/sheet.png"
draw "$tmp/sheet.png" "$out/buttons.png"
echo "skin previews in $out"
