#!/usr/bin/env bash
# Runs a 32-bit Windows program under Wine in a prefix of its own, quietly;
# with --stop, ends a prefix's Wine processes.
# WINEPREFIX may be set by the caller, and WINE_LOGPIXELS the display scale,
# in dots per inch, that a new prefix is made with (Wine's own is 96). A new prefix is a 64-bit one, where
# Wine's own services (the desktop among them) run natively and only the
# program under emulation, unless WINEARCH=win32 asks for a 32-bit one. On a
# kernel that runs no 32-bit code, run it under scripts/with-i386.sh, which
# lends it qemu-i386.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build-win32/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompts in a new prefix. No debugger either: Wine
# starts winedbg on a crash, which under emulation never ends, and a crashed
# program should simply end with its fault code.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}

loader=/usr/lib/wine/wine
settings=$here/scripts/wine-prefix.reg
# A new prefix takes a while; parallel tests wait for the first to make it.
# It is made aside and moved into place whole, so that a run cut short
# leaves no half-made prefix for the next one to trust. Every step is
# bounded, and a stuck one costs one more try: under emulation a Wine
# process now and then never ends. The lock's descriptor is closed for
# Wine's processes, which outlive this script: one left behind would
# otherwise hold the lock, and every later run would wait.
stop_server() {
  WINEPREFIX=$1 /usr/lib/wine/wineserver -k 2>/dev/null 9>&- || true
  WINEPREFIX=$1 timeout 30 /usr/lib/wine/wineserver --wait 2>/dev/null 9>&- || true
}
# wine-run.sh --stop [PREFIX...]: ends the Wine processes of each prefix (of
# WINEPREFIX when none is named), which outlive the programs they served.
if [[ ${1:-} == --stop ]]; then
  shift
  (($#)) || set -- "$WINEPREFIX"
  for prefix in "$@"; do
    [[ -d $prefix ]] && stop_server "$prefix"
  done
  exit 0
fi
# Ending a server needs only the native wineserver; running a program needs
# 32-bit Wine.
if ! "$loader" --version >/dev/null 2>&1; then
  echo "wine-run: cannot start 32-bit Wine ($loader): install wine32:i386 (scripts/install-deps.sh test)," \
       "and on a kernel without 32-bit code run it under scripts/with-i386.sh, which lends it qemu-i386" >&2
  exit 126
fi
# The scale as the desktop gives it to programs and as fonts are sized.
logpixels_settings() {
  local value
  value=$(printf 'dword:%08x' "$WINE_LOGPIXELS")
  printf 'Windows Registry Editor Version 5.00\n\n'
  printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=%s\n\n' "$value"
  printf '[HKEY_CURRENT_CONFIG\\Software\\Fonts]\n"LogPixels"=%s\n' "$value"
}
# The scale a prefix was made with.
prefix_dpi() {
  sed -n 's/^"LogPixels"=dword:\([0-9a-f]*\)$/\1/p' "$1/tarvelle-dpi.reg" 2>/dev/null | head -n 1 |
    { read -r hex && echo $((16#$hex)) || echo 96; }
}
try_prefix() {
  local new=$1.new
  rm -rf "$new"
  if ! WINEPREFIX=$new timeout 180 "$loader" wineboot --init >/dev/null 2>&1 9>&-; then
    stop_server "$new"
    return 1
  fi
  if ! WINEPREFIX=$new timeout 60 "$loader" regedit /S "$settings" >/dev/null 2>&1 9>&-; then
    stop_server "$new"
    return 1
  fi
  if [[ -n ${WINE_LOGPIXELS:-} ]]; then
    logpixels_settings >"$new/tarvelle-dpi.reg"
    if ! WINEPREFIX=$new timeout 60 "$loader" regedit /S "$new/tarvelle-dpi.reg" >/dev/null 2>&1 9>&-; then
      stop_server "$new"
      return 1
    fi
  fi
  # The server writes the registry out when it ends, asked or not.
  WINEPREFIX=$new timeout 60 /usr/lib/wine/wineserver --wait 2>/dev/null 9>&- || stop_server "$new"
  # What the prefix was made with, for scripts/windows-test.sh to compare.
  cp "$settings" "$new/tarvelle-settings.reg"
  [[ -f $new/system.reg ]] && mv "$new" "$1"
}
if [[ ! -d $WINEPREFIX ]]; then
  exec 9>"$WINEPREFIX.lock"
  if ! flock -w 600 9; then
    echo "wine-run: another run has been making $WINEPREFIX for 10 minutes; is one stuck?" >&2
    exit 1
  fi
  [[ -d $WINEPREFIX ]] || try_prefix "$WINEPREFIX" || try_prefix "$WINEPREFIX" || true
  exec 9>&-
  if [[ ! -d $WINEPREFIX ]]; then
    echo "wine-run: could not make the Wine prefix $WINEPREFIX" >&2
    exit 1
  fi
fi
if [[ -n ${WINE_LOGPIXELS:-} && $(prefix_dpi "$WINEPREFIX") != "$WINE_LOGPIXELS" ]]; then
  echo "wine-run: $WINEPREFIX was made for $(prefix_dpi "$WINEPREFIX") dpi, not $WINE_LOGPIXELS; remove it" >&2
  exit 1
fi
# Wine's services outlive the program. Started here, away from the caller's
# output, they cannot hold its pipe open after the program ends; the server
# stays a while for the next program, which then starts sooner.
setsid /usr/lib/wine/wineserver -p20 </dev/null >/dev/null 2>&1 || true
timeout 120 "$loader" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
exec "$loader" "$@"
