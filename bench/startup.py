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
import tempfile

from intervals import alternating_pairs
from window_figures import measure, rows
from xsession import XSession

# Seconds each program stays up after its window is viewable, so that it has
# drawn it before it is closed.
SETTLE = 0.3


def print_rows(pairs, suffix, label):
    for row in rows(pairs, suffix, label):
        print(row)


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
            return measure(args.probe, ours_env, [args.tarvelle], SETTLE)

        def floor():
            return measure(args.probe, session.env, [args.floor, args.icon], SETTLE)

        pairs = alternating_pairs(ours, floor, args.pairs, progress="tool and floor:")
        control = alternating_pairs(floor, floor, args.control_pairs, progress="floor and floor:")

    print_rows(pairs, "", "")
    print_rows(control, ".control", " (control: floor/floor)")


if __name__ == "__main__":
    main()
