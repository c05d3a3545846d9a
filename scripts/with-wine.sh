#!/usr/bin/env bash
# with-wine.sh COMMAND...: runs COMMAND with one Xvfb display and a Wine
# prefix inside the build tree, in the Japanese locale (code page 932).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win32
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
mkdir -p "$WINEPREFIX"

inner() {
  wineboot -i >/dev/null 2>&1 || true
  wineserver -p >/dev/null 2>&1 || true
  status=0
  "$@" || status=$?
  wineserver -k >/dev/null 2>&1 || true
  return $status
}

if [ "${WITH_WINE_INNER:-}" = 1 ]; then
  inner "$@"
else
  # One X server for the whole run; this script again, inside it. The
  # screen holds the workbench with every window side by side: under Wine a
  # window moved off the screen costs two seconds. The suite's filter-check
  # runs side by side hold more than the default 256 connections.
  export WITH_WINE_INNER=1
  exec xvfb-run -a -s "-screen 0 2600x2000x24 -nolisten tcp -maxclients 1024" "$0" "$@"
fi
