#!/usr/bin/env bash
# make bench: runs every benchmark against an already built tree and prints
# one table of figures, floors and goals.
#
#   bench/run.sh [BUILD [STARTUP_OPTION...]]   BUILD defaults to build; the options
#   (--pairs N, --control-pairs N) go to bench/startup.py
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift $(( $# > 0 ))
bin="$build/bin"

for program in tarvelle engine_bench layout_bench window_probe main_window_floor; do
  if [ ! -x "$bin/$program" ]; then
    echo "bench/run.sh: $bin/$program is missing; build with bench/ in the project first" >&2
    exit 1
  fi
done

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

echo "device library: merges, reads, the reader (about a minute)" >&2
"$bin/engine_bench" >>"$rows"
echo "layout reader: layouts of many objects" >&2
"$bin/layout_bench" >>"$rows"
echo "start-up, exit, peak RSS: the tool and its main window written in FLTK, in pairs (some minutes)" >&2
python3 bench/startup.py --tarvelle "$bin/tarvelle" --floor "$bin/main_window_floor" --icon ui/icon/tarvelle.png \
  --probe "$bin/window_probe" "$@" >>"$rows"

python3 bench/report.py "$rows" "$load_before"
