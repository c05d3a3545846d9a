# Sourced by with-wine.sh and wine-exec.sh: readies $WINEPREFIX once.
# Wine's visual theme draws every control from bitmaps and asks for the
# display's layout at each stroke, which doubles the cost of each window the
# tests make; our prefixes use the classic look instead.
prepare_wine_prefix() {
  [ -e "$WINEPREFIX/.classic-look" ] && return 0
  wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' \
    /v ThemeActive /t REG_SZ /d 0 /f >/dev/null 2>&1 &&
    touch "$WINEPREFIX/.classic-look"
}
