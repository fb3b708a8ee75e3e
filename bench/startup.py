#!/usr/bin/env python3
"""Start-up of the tool against its floor, its main window written in FLTK.

Under one private X server with a window manager, the two programs take
turns, RUNS times each: startup_probe times each from exec to its main window
mapped (for the tool, the first automation state that shows Form1 visible)
and then reads its peak resident set. Prints tab-separated rows for
report.py.

    startup.py --tarvelle BIN --floor BIN --icon PNG --probe BIN [--runs N]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

from xsession import XSession

# Seconds each program stays up after it is mapped, so that it draws its
# window before its peak resident set is read.
SETTLE = 0.3


def measure(probe, env, state_file, form, command):
    """(seconds to mapped, peak RSS in KiB) of one start."""
    result = subprocess.run([probe, state_file, form, str(SETTLE), "--", *command], env=env,
                            capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise RuntimeError(f"{command[0]}: {result.stderr.strip()}")
    seconds, rss = result.stdout.split()
    return float(seconds), int(rss)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarvelle", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="tarvelle-startup.") as work, XSession() as session:
        home = os.path.join(work, "home")
        os.mkdir(home)
        ours_file = os.path.join(work, "state.json")
        floor_file = os.path.join(work, "mapped")
        ours_env = dict(session.env, TESTENGINE_HOME=home, VCL_STATE_FILE=ours_file)
        starts = {
            "ours": lambda: measure(args.probe, ours_env, ours_file, "Form1", [args.tarvelle]),
            "floor": lambda: measure(args.probe, session.env, floor_file, "-", [args.floor, floor_file, args.icon]),
        }
        # One untimed start each fills the page cache and the font caches.
        for start in starts.values():
            start()
        names = list(starts)
        runs = {name: [] for name in names}
        for number in range(args.runs):
            # Each round starts with the next one, so none always follows another.
            for name in names[number % len(names):] + names[:number % len(names)]:
                runs[name].append(starts[name]())
            print(f"  start-up run {number + 1}/{args.runs}", file=sys.stderr, end="\r", flush=True)
        print(file=sys.stderr)

    def median(name, index):
        return statistics.median(run[index] for run in runs[name])

    print(f"startup\tstart-up to main window mapped (median of {args.runs})\t"
          f"{median('ours', 0) * 1e3:.6g}\t{median('floor', 0) * 1e3:.6g}\tms")
    print(f"rss\tpeak RSS (median of {args.runs})\t{median('ours', 1) / 1024:.6g}\t{median('floor', 1) / 1024:.6g}\tMiB")


if __name__ == "__main__":
    main()
