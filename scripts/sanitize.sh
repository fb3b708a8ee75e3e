#!/usr/bin/env bash
# Builds everything but the windows in build-asan with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test registered with ctest.
# Fails when a test fails or when any process (a test, or a child it
# started) wrote a sanitizer report.
#   scripts/sanitize.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-asan
jobs="${JOBS:-$(nproc)}"
scripts/install-deps.sh check

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELLE_SANITIZE=ON -DTARVELLE_GUI=OFF >/dev/null
cmake --build "$build" -j "$jobs"

# Reports go to files, one per process, so that a child whose exit status
# nobody checks cannot hide one.
reports="$PWD/$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0"

status=0
(cd "$build" && ctest --output-on-failure -j "$jobs") || status=1
if [ -n "$(ls -A "$reports")" ]; then
  echo "sanitize.sh: sanitizer reports:" >&2
  for report in "$reports"/*; do
    echo "== $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit "$status"
