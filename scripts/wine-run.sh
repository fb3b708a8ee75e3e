#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own, quietly: a 64-bit
# program under wine64, a 32-bit one under wine (which needs a kernel that
# runs 32-bit user code). WINEPREFIX may be set by the caller.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build-win64/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompts in a new prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# The machine field of the PE header: 4c01 is i386, 6486 is x86-64.
pe_machine() {
  local header
  header=$(od -An -tu4 -j 60 -N4 "$1" | tr -d ' ')
  od -An -tx1 -j $((header + 4)) -N2 "$1" | tr -d ' \n'
}

loader=/usr/lib/wine/wine64
if [[ $(pe_machine "$1") == 4c01 ]]; then
  loader=/usr/lib/wine/wine
  if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo "wine-run: $1 is a 32-bit program and this kernel cannot run 32-bit code;" \
         "the test suites run from the 64-bit build (cmake/mingw-x86_64.cmake)" >&2
    exit 126
  fi
fi
# A new prefix takes a few seconds; parallel tests wait for the first to make it.
mkdir -p "$WINEPREFIX"
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  exec 9>"$WINEPREFIX/.init-lock"
  flock 9
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    "$loader" wineboot --init >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver --wait || true
  fi
  exec 9>&-
fi
# Wine's services outlive the program. Started here, away from the caller's
# output, they cannot hold its pipe open after the program ends; the server
# stays a while for the next program, which then starts in a fraction of a second.
setsid /usr/lib/wine/wineserver -p20 </dev/null >/dev/null 2>&1 || true
"$loader" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
exec "$loader" "$@"
