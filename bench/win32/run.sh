#!/usr/bin/env bash
# make bench-windows: the Windows program's start-up, exit and peak RSS
# against its Win32 floors under Wine, as one table (some minutes).
#
#   bench/win32/run.sh WIN32_BUILD LINUX_BUILD [--pairs N]
#
# WIN32_BUILD holds the programs and the floors; LINUX_BUILD the probe that
# watches their windows on the X display.
set -euo pipefail
cd "$(dirname "$0")/../.."
win32_build=$1
linux_build=$2
shift 2

for program in "$win32_build"/bin/{tarvelle,main_window_floor,main_window_floor_engine}.exe \
               "$linux_build/bin/window_probe"; do
  if [ ! -x "$program" ]; then
    echo "bench/win32/run.sh: $program is missing; build both trees first" >&2
    exit 1
  fi
done

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "start-up, exit, peak RSS under Wine: the tool and its Win32 floors, in rounds of pairs" >&2
PYTHONPATH=tests/support/python:bench scripts/with-i386.sh python3 bench/win32/wine_bench.py --bin "$win32_build/bin" --prefix "$win32_build/wine-bench" \
  --probe "$linux_build/bin/window_probe" --rows "$rows" "$@"
python3 bench/report.py "$rows" "$load_before"
