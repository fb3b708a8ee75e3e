#!/usr/bin/env bash
# scripts/wine-run.sh --stop ends the Wine server of a prefix, which outlives
# the programs it served, and makes no prefix where there is none. Needs only
# the native wineserver (wine64, which make test installs): no program runs.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
server=/usr/lib/wine/wineserver
[ -x "$server" ] || { echo "skipped: no $server" >&2; exit 77; }
work=$(mktemp -d)
trap 'WINEPREFIX=$work/prefix "$server" -k 2>/dev/null || true; rm -rf "$work"' EXIT
failed=0
# Whether a server runs for the prefix: --wait returns at once when none does.
running() {
  local status=0
  WINEPREFIX=$1 timeout 2 "$server" --wait || status=$?
  [ "$status" -eq 124 ]
}

mkdir "$work/prefix"
WINEPREFIX=$work/prefix "$server" -p
running "$work/prefix" || { echo "FAIL: the server did not start" >&2; exit 1; }
if WINEPREFIX=$work/prefix "$repo/scripts/wine-run.sh" --stop && ! running "$work/prefix"; then
  echo "ok: the prefix's server is ended"
else
  echo "FAIL: the prefix's server still runs" >&2
  failed=1
fi

status=0
WINEPREFIX=$work/none "$repo/scripts/wine-run.sh" --stop || status=$?
if [ "$status" -eq 0 ] && [ ! -e "$work/none" ]; then
  echo "ok: no prefix, nothing made"
else
  echo "FAIL: without a prefix, exit $status and $(ls -d "$work/none" 2>/dev/null || echo 'no prefix made')" >&2
  failed=1
fi
exit "$failed"
