#!/usr/bin/env bash
# Runs a build tree's tests: each test once, but for those that drive a real
# X display, which may run twice (a loaded machine can lose one X input).
# Runs both sets whatever the first gave; fails if either failed.
#   scripts/ctest.sh BUILD [CTEST_ARG...]
set -uo pipefail
build=$1
shift
cd "$build" || exit 2
# A home and XDG folders of the run's own, empty at its start: nothing of the
# user's (a window manager's settings, the file chooser's preferences, a font
# cache, a Wine prefix, a plugged-in headset) reaches a test.
home=$PWD/test-home
rm -rf "$home" && mkdir -p "$home" || exit 2
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_DATA_HOME=$home/.local/share \
  XDG_STATE_HOME=$home/.local/state
unset XDG_RUNTIME_DIR
status=0
ctest --output-on-failure -j "${JOBS:-$(nproc)}" -LE x_display "$@" || status=1
ctest --output-on-failure -j "${JOBS:-$(nproc)}" -L x_display --repeat until-pass:2 --no-tests=ignore "$@" || status=1
exit "$status"
