#!/usr/bin/env bash
# Runs a Windows program under Wine on a private X display with a window
# manager: with-display.sh PROGRAM [ARGUMENTS...]. WINEPREFIX names a prefix
# for these runs alone: its Wine processes are ended before the display
# goes, so that none holds on to a display that is gone.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
exec python3 "$root/tests/support/python/xsession.py" -- bash -c \
  '"$@"; status=$?; "$1" --stop; exit $status' _ "$root/scripts/wine-run.sh" "$@"
