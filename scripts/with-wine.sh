#!/usr/bin/env bash
# with-wine.sh COMMAND...: runs COMMAND with an Xvfb display of its own and a
# Wine prefix inside the build tree, in the Japanese locale (code page 932).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win32
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
mkdir -p "$WINEPREFIX"
. "$root/scripts/wine-prefix.sh"

inner() {
  wineboot -i >/dev/null 2>&1 || true
  wineserver -p >/dev/null 2>&1 || true
  prepare_wine_prefix || true
  status=0
  "$@" || status=$?
  wineserver -k >/dev/null 2>&1 || true
  return $status
}

if [ "${WITH_WINE_INNER:-}" = 1 ]; then
  inner "$@"
  exit
fi

# One X server for the whole run. The screen holds the workbench with every
# window side by side: under Wine a window moved off the screen costs two
# seconds. The suite's filter-check runs side by side hold more than the
# default 256 connections. The server picks a free display itself, so that
# runs started at the same moment never race for one.
export WITH_WINE_INNER=1
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 2600x2000x24 -nolisten tcp -maxclients 1024 \
  3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 200); do
  [ -s "$display_file" ] && break
  kill -0 $xvfb 2>/dev/null || { echo "with-wine.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
[ -s "$display_file" ] || { echo "with-wine.sh: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"
status=0
inner "$@" || status=$?
exit $status
