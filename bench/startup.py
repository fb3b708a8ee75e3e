#!/usr/bin/env python3
"""Start-up, exit and peak RSS of the tool against its floor, its main window written in FLTK.

Under one private X server with a window manager, window_probe starts each
program and watches it from outside: seconds from exec until its main window
is viewable, then, after a settle time, seconds from the close request until
the process has exited, and its peak resident set. The tool and the floor
run in alternating pairs; the floor paired with itself, the same way, is the
control that shows the noise. Prints tab-separated rows for report.py.

    startup.py --tarvelle BIN --floor BIN --icon PNG --probe BIN [--pairs N] [--control-pairs N]
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xsession import XSession  # noqa: E402
from intervals import alternating_pairs, pair_summary  # noqa: E402

TITLE = "Tarvelle v0.3 For HS8/ROM"
# Seconds each program stays up after its window is viewable, so that it has
# drawn it before it is closed.
SETTLE = 0.3
# (id, what, index in the probe's figures, scale to the unit, unit)
FIGURES = [
    ("startup", "start-up to main window viewable", 0, 1e3, "ms"),
    ("exit", "exit, close request to process gone", 1, 1e3, "ms"),
    ("rss", "peak RSS", 2, 1 / 1024, "MiB"),
]


def measure(probe, env, command):
    """(seconds to viewable, seconds from close to exit, peak RSS in KiB) of one start."""
    result = subprocess.run([probe, "--title", TITLE, "--settle", str(SETTLE), "--", *command], env=env,
                            capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise RuntimeError(f"{command[0]}: {result.stderr.strip()}")
    up, gone, rss = result.stdout.split()
    return float(up), float(gone), int(rss)


def print_rows(pairs, suffix, label):
    for row_id, what, index, scale, unit in FIGURES:
        summary = pair_summary(pairs, index)
        print(f"{row_id}{suffix}\t{what}{label}\t{summary['first'] * scale:.6g}\t{summary['second'] * scale:.6g}\t"
              f"{unit}\t{summary['ratio']:.6g}\t{summary['low']:.6g}\t{summary['high']:.6g}\t{summary['n']}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarvelle", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--pairs", type=int, default=100, help="pairs of the tool and the floor")
    parser.add_argument("--control-pairs", type=int, default=100, help="pairs of the floor and itself")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="tarvelle-startup.") as work, XSession() as session:
        home = os.path.join(work, "home")
        os.mkdir(home)
        ours_env = dict(session.env, TESTENGINE_HOME=home)

        def ours():
            return measure(args.probe, ours_env, [args.tarvelle])

        def floor():
            return measure(args.probe, session.env, [args.floor, args.icon])

        pairs = alternating_pairs(ours, floor, args.pairs, progress="tool and floor:")
        control = alternating_pairs(floor, floor, args.control_pairs, progress="floor and floor:")

    print_rows(pairs, "", "")
    print_rows(control, ".control", " (control: floor/floor)")


if __name__ == "__main__":
    main()
