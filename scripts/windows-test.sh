#!/usr/bin/env bash
# Runs the tests of the 32-bit Windows build tree under Wine, lent qemu-i386
# where the kernel runs no 32-bit code (scripts/with-i386.sh). Wine's
# services of each test prefix are ended afterwards, so that none outlives
# the run.
#   scripts/windows-test.sh BUILD [CTEST_ARG...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1

stop_wine() {
  scripts/wine-run.sh --stop "$build"/wine*/
}

# A prefix made with other settings than today's is made anew.
drop_stale_prefixes() {
  local prefix
  for prefix in "$build"/wine*/; do
    [ -f "$prefix/system.reg" ] || continue
    cmp -s scripts/wine-prefix.reg "$prefix/tarvelle-settings.reg" && continue
    scripts/wine-run.sh --stop "$prefix"
    rm -rf "$prefix"
  done
}

drop_stale_prefixes
trap stop_wine EXIT
scripts/with-i386.sh scripts/ctest.sh "$@"
