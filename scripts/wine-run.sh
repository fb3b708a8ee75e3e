#!/usr/bin/env bash
# Runs a 32-bit Windows program under Wine in a prefix of its own, quietly.
# WINEPREFIX may be set by the caller. A new prefix is a 64-bit one unless
# WINEARCH=win32: there Wine's own services (the desktop among them) run
# natively, and only the program itself under emulation. On a kernel that runs no 32-bit code,
# run it from scripts/windows-test.sh, which lends it qemu-i386.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build-win32/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompts in a new prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

loader=/usr/lib/wine/wine
if ! "$loader" --version >/dev/null 2>&1; then
  echo "wine-run: cannot start 32-bit Wine ($loader): install wine32:i386 (scripts/install-deps.sh test)," \
       "and on a kernel without 32-bit code run from scripts/windows-test.sh, which registers qemu-i386" >&2
  exit 126
fi
# A new prefix takes a while; parallel tests wait for the first to make it.
# It is made aside and moved into place whole, so that a run cut short
# leaves no half-made prefix for the next one to trust.
make_prefix() {
  local target=$WINEPREFIX
  export WINEPREFIX=$target.new
  rm -rf "$WINEPREFIX"
  "$loader" wineboot --init >/dev/null 2>&1 || true
  "$loader" regedit /S "$here/scripts/wine-fonts.reg" >/dev/null 2>&1 || echo "wine-run: could not set the test fonts" >&2
  /usr/lib/wine/wineserver --wait 2>/dev/null || true
  export WINEPREFIX=$target
  [[ -f $WINEPREFIX.new/system.reg ]] && mv "$WINEPREFIX.new" "$WINEPREFIX"
}
if [[ ! -d $WINEPREFIX ]]; then
  exec 9>"$WINEPREFIX.lock"
  flock 9
  [[ -d $WINEPREFIX ]] || make_prefix
  exec 9>&-
  if [[ ! -d $WINEPREFIX ]]; then
    echo "wine-run: could not make the Wine prefix $WINEPREFIX" >&2
    exit 1
  fi
fi
# Wine's services outlive the program. Started here, away from the caller's
# output, they cannot hold its pipe open after the program ends; the server
# stays a while for the next program, which then starts sooner.
setsid /usr/lib/wine/wineserver -p20 </dev/null >/dev/null 2>&1 || true
"$loader" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
exec "$loader" "$@"
