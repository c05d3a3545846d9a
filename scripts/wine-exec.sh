#!/usr/bin/env bash
# Runs one Windows program under Wine: the emulator ctest puts in front of
# each test program. scripts/with-wine.sh sets up the display and prefix;
# run alone, this starts both itself.
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
  exec "$here/with-wine.sh" "$here/wine-exec.sh" "$@"
fi
. "$here/wine-prefix.sh"
prepare_wine_prefix || true
exec wine "$@"
