#!/usr/bin/env bash
# Runs a build tree's tests: each test once, but for those that drive a real
# X display, which may run twice (a loaded machine can lose one X input).
# Runs both sets whatever the first gave; fails if either failed.
#   scripts/ctest.sh BUILD [CTEST_ARG...]
set -uo pipefail
build=$1
shift
cd "$build" || exit 2
status=0
ctest --output-on-failure -j "${JOBS:-$(nproc)}" -LE x_display "$@" || status=1
ctest --output-on-failure -j "${JOBS:-$(nproc)}" -L x_display --repeat until-pass:2 --no-tests=ignore "$@" || status=1
exit "$status"
