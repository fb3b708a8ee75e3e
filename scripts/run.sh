#!/usr/bin/env bash
# make run: plug in a simulated headset if none is, then open the window on
# the display, or walk the demo road on a private one when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bin="$build/bin"

"$bin/testengine-sim" plug

if [ -n "${DISPLAY:-}" ]; then
  exec "$bin/tarvelle"
fi
echo "No display: walking the demo road on a private X server."
PYTHONPATH=tests/support/python python3 tests/e2e/demo.py --tarvelle "$bin/tarvelle" --examples examples \
  --shots "$build/demo"
