#!/usr/bin/env bash
# make-docs.sh: regenerates what the user guides take from the built
# plug-ins of dist/: the generated blocks of docs/guide.md and
# docs/guide.ja.md (records and shortcut registrations, through docgen),
# the pictures in docs/images/ (the workbench under its own X display, one
# screenshot cut per window) and the chart of the last `make bench` (run
# now when there is none).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export SCREEN_WIDTH=2600 SCREEN_HEIGHT=2000

# The marked-frame benchmark's table as bars: GB/s of each case and method,
# warm above and cold below, the filter in red, its ratio under each case.
draw_bench_chart() {
  local csv="$root/build/marked-frame-bench.csv"
  if [ ! -s "$csv" ]; then
    echo "no benchmark table yet: running the marked-frame benchmark (about a minute)"
    FILTER_PLUGIN_DIR="Z:$root/dist" "$root/scripts/with-wine.sh" \
      wine build/bin/marked-frame-bench.exe --csv "Z:$csv" >/dev/null || true
  fi
  [ -s "$csv" ] || { echo "the benchmark wrote no table" >&2; exit 1; }
  local cpu
  cpu=$(sed -n '1s/^# CPU: //p' "$csv" | tr -d "'\"")
  gnuplot -e "csv='$csv'; out='docs/images/marked-frame-bench.png'; cpu='$cpu'" - <<'EOF'
set terminal pngcairo size 1500,1000 font "sans,11"
set output out
set datafile separator ","
set datafile missing "NaN"
set key autotitle columnhead outside right top vertical
set style data histograms
set style histogram clustered gap 2
set style fill solid 0.85 border rgb "#404040"
set boxwidth 0.9
set grid ytics
set ylabel "GB/s (median)"
set yrange [0:*]
set xtics nomirror rotate by -25 left
set linetype 1 lc rgb "#d62728"
set linetype 2 lc rgb "#c7c7c7"
set linetype 3 lc rgb "#a0a0a0"
set linetype 4 lc rgb "#9ecae1"
set linetype 5 lc rgb "#4292c6"
set linetype 6 lc rgb "#a1d99b"
set linetype 7 lc rgb "#41ab5d"
# Columns: case, state, bytes, then GB/s of the filter and the six
# references; the ratio to the floor is column 28. Rows take turns warm, cold.
titles = "'filter (blacken / nuvrin)' 'rep stosb' 'rep stosd' 'SSE2' 'AVX2' 'SSE2 NT' 'AVX2 NT'"
label(c) = sprintf("%s\nratio %.2f", strcol(1), column(28))
set multiplot layout 2,1 title "Marked frame: the filter against the fastest stores of the same bytes\n".cpu font ",12"
set title "warm: the area just written"
plot for [i=4:10] csv every 2::0 using i:xtic(label(0)) title word(titles, i - 3) lt i - 3
set title "cold: frames taken in turn from a pool 4 times the last-level cache"
plot for [i=4:10] csv every 2::1 using i:xtic(label(0)) title word(titles, i - 3) lt i - 3
unset multiplot
EOF
  echo "chart: docs/images/marked-frame-bench.png from $csv ($(date -r "$csv" '+%F %R'))"
}

if [ "${1:-}" != "--inner" ]; then
  # Only the pictures need these; the build and the tests do not.
  . "$root/scripts/packages.sh"
  need=()
  fc-list :lang=ja 2>/dev/null | grep -q . || need+=(fonts-ipafont-gothic)
  command -v import >/dev/null || need+=(imagemagick)
  command -v gnuplot >/dev/null || need+=(gnuplot-nox)
  install_packages --no-install-recommends -- "${need[@]}"
  draw_bench_chart
  # A prefix of its own, so the font settings below stay out of the tests'
  # prefix, and a screen large enough for every window side by side.
  export WINEPREFIX="$root/build/docs-wineprefix" WITH_WINE_INNER=1
  exec xvfb-run -a -s "-screen 0 ${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24 -nolisten tcp" \
    "$root/scripts/with-wine.sh" "$0" --inner
fi

# Wine draws the Japanese labels with the system's Japanese font, and the
# captions itself: there is no window manager on this display.
font=$(fc-list :lang=ja family | head -n1 | cut -d, -f1)
cat > "$WINEPREFIX/fonts.reg" <<EOF
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]
"MS UI Gothic"="$font"
"MS Gothic"="$font"
"MS PGothic"="$font"
"MS Shell Dlg"="$font"
"MS Sans Serif"="$font"
"Tahoma"="$font"
"System"="$font"

[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]
"Decorated"="N"
"Managed"="N"
EOF
wine regedit "$WINEPREFIX/fonts.reg" >/dev/null 2>&1
wineserver -w 2>/dev/null || true
wineserver -p >/dev/null 2>&1 || true

wine build/bin/docgen.exe docs/guide.md docs/guide.ja.md

mkdir -p docs/images
layout="$root/build/workbench-layout.txt"
rm -f "$layout" "$layout.done"
wine build/bin/workbench.exe --sample --layout "$layout" 2>"$root/build/workbench.log" &
bench=$!
for _ in $(seq 1 300); do
  [ -s "$layout" ] && break
  if ! kill -0 "$bench" 2>/dev/null; then echo "the workbench ended early" >&2; exit 1; fi
  sleep 0.1
done
[ -s "$layout" ] || { echo "the workbench wrote no layout" >&2; exit 1; }
sleep 1

# One shot of the screen, cut per window; the whole workbench is the box
# around all of them.
right=0 bottom=0
while read -r name x y w h; do
  if [ $((x + w)) -gt "$SCREEN_WIDTH" ] || [ $((y + h)) -gt "$SCREEN_HEIGHT" ]; then
    echo "warning: $name does not fit on the screen; its picture is cut" >&2
  fi
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "docs/images/$name.png"
  [ $((x + w)) -gt $right ] && right=$((x + w))
  [ $((y + h)) -gt $bottom ] && bottom=$((y + h))
done < "$layout"
import -window root -crop "${right}x${bottom}+0+0" +repage docs/images/workbench-all.png
touch "$layout.done"
wait "$bench" || true
echo "pictures: $(wc -l < "$layout") windows into docs/images/"

# The worked cases the guide names (docgen wrote them in): the workbench
# before and after one press each, side by side, cut to the part of the
# screen that shows it.
wait_for() {  # FILE PID
  for _ in $(seq 1 300); do
    [ -e "$1" ] && return 0
    kill -0 "$2" 2>/dev/null || { echo "the workbench ended early" >&2; return 1; }
    sleep 0.1
  done
  echo "the workbench wrote no $1" >&2
  return 1
}
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
cases=$(grep -o 'images/case-[a-z]*\.png' docs/guide.md | sed 's|images/case-||; s|\.png||')
for name in $cases; do
  layout="$root/build/case-layout.txt"
  rm -f "$layout" "$layout.next" "$layout.pressed" "$layout.done"
  wine build/bin/workbench.exe --case "$name" --layout "$layout" 2>>"$root/build/workbench.log" &
  bench=$!
  wait_for "$layout" "$bench"
  [ -s "$layout" ] || sleep 0.2
  shot=$(awk '$1 == "shot" { print $4 "x" $5 "+" $2 "+" $3 }' "$layout")
  [ -n "$shot" ] || { echo "case $name: no shot in the layout" >&2; exit 1; }
  sleep 0.5
  import -window root -crop "$shot" +repage "$shots/before.png"
  touch "$layout.next"
  wait_for "$layout.pressed" "$bench"
  sleep 0.5
  import -window root -crop "$shot" +repage "$shots/after.png"
  touch "$layout.done"
  wait "$bench" || true
  convert "$shots/before.png" \( "$shots/after.png" -background white -splice 16x0 \) +append \
    -colors 64 "PNG8:docs/images/case-$name.png"
done
echo "cases: $(echo $cases | wc -w) pictures into docs/images/"
