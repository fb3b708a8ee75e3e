#!/usr/bin/env python3
"""Start-up, exit and peak RSS of tarvelle.exe against its Win32 floors, under Wine.

Under one private X server with a window manager, in a Wine prefix of the
bench's own whose server is started once and kept (so that no run pays for
the prefix's services), window_probe starts each program and watches it
from outside: seconds from exec until its main window is viewable, seconds
from the close request until the process has exited, and the peak resident
set from wait4. Each round runs, in alternating order, a pair of the tool
and the floor bound to TESTENGINE.DLL, a pair of the tool and the plain
floor, and the control: the floor bound to the DLL paired with itself.
Appends tab-separated rows for bench/report.py to ROWS.

    wine_bench.py --bin BUILD_WIN32/bin --prefix DIR --probe BIN --rows ROWS [--pairs N]
                  [--series NAME,...]

--series runs only the named series (engine, plain, control; all by
default): a quicker look at one figure while working on it.
"""
import argparse
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.join(here, "..", "..")
from window_figures import FIGURES, measure, rows
from wine import Wine
from xsession import XSession

WINE = "/usr/lib/wine/wine"
WINESERVER = "/usr/lib/wine/wineserver"
WINE_RUN = Wine(os.path.join(root, "scripts", "wine-run.sh"))
# Under emulation a window takes longer to be drawn once it is viewable.
SETTLE = 0.5
TIMEOUT = 60
# For the server and the prefix's services, which outlive the call: kept off
# this script's output, they cannot hold it open.
QUIET = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
# The peak RSS is the emulated Wine process's, a row of its own.
WINE_FIGURES = FIGURES[:2] + [("rss.wine", "peak RSS of the emulated Wine process", 2, 1 / 1024, "MiB")]
# (name for --series, row id suffix, label) of each series; the first is
# held to the goals.
SERIES = [
    ("engine", "", " (Wine; floor bound to TESTENGINE.DLL)"),
    ("plain", ".plain", " (Wine; plain floor)"),
    ("control", ".control", " (Wine; control: floor/floor)"),
]


def start_kept_server(env):
    """Ends whatever server the prefix has, makes the prefix if it is missing, and starts a server that stays
    until it is asked to end, with the prefix's services up."""
    WINE_RUN.stop(env)
    subprocess.run([WINE_RUN.wine_run, "cmd.exe", "/c", "exit"], env=env, check=True, **QUIET, timeout=900)
    WINE_RUN.stop(env)
    subprocess.run([WINESERVER, "-p"], env=env, check=True, **QUIET)
    subprocess.run([WINE, "cmd.exe", "/c", "exit"], env=env, check=True, **QUIET, timeout=300)


def rounds(starts, count):
    """One untimed start of each program, then count rounds; in each, every series gives one pair, in an order
    that is turned about every other round. Returns each series' [(first's, second's)]."""
    for first, second in starts:
        first()
        second()
    pairs = [[] for _ in starts]
    for number in range(count):
        order = range(len(starts)) if number % 2 == 0 else reversed(range(len(starts)))
        for series in order:
            first, second = starts[series]
            if number % 2 == 0:
                a, b = first(), second()
            else:
                b, a = second(), first()
            pairs[series].append((a, b))
        print(f"  round {number + 1}/{count}", file=sys.stderr, end="\r", flush=True)
    print(file=sys.stderr)
    return pairs


def series_names(text):
    names = text.split(",")
    known = [name for name, _, _ in SERIES]
    unknown = [name for name in names if name not in known]
    if unknown or not names:
        raise argparse.ArgumentTypeError(f"unknown series {', '.join(unknown)}; known: {', '.join(known)}")
    return [name for name in known if name in names]


def write_rows(out, pairs, suffix, label):
    for row in rows(pairs, suffix, label, WINE_FIGURES):
        out.write(row + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the Windows build's bin folder")
    parser.add_argument("--prefix", required=True, help="the bench's Wine prefix, made if missing")
    parser.add_argument("--probe", required=True)
    parser.add_argument("--rows", required=True, help="the file the rows are appended to")
    parser.add_argument("--pairs", type=int, default=100, help="rounds, each one pair of every series")
    parser.add_argument("--series", type=series_names, default=[name for name, _, _ in SERIES],
                        help="comma-separated series to run: engine, plain, control (all by default)")
    args = parser.parse_args()
    tarvelle, floor_engine, floor = (os.path.join(args.bin, name) for name in (
        "tarvelle.exe", "main_window_floor_engine.exe", "main_window_floor.exe"))

    with tempfile.TemporaryDirectory(prefix="tarvelle-wine-bench.") as work, XSession() as session:
        env = dict(session.env, WINEPREFIX=os.path.abspath(args.prefix), WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d", TESTENGINE_HOME=work)
        start_kept_server(env)
        try:
            def run(program):
                return lambda: measure(args.probe, env, [WINE, program], SETTLE, TIMEOUT, name=program)
            programs = {"engine": (tarvelle, floor_engine), "plain": (tarvelle, floor),
                        "control": (floor_engine, floor_engine)}
            starts = [(run(programs[name][0]), run(programs[name][1])) for name in args.series]
            results = rounds(starts, args.pairs)
        finally:
            WINE_RUN.stop(env)
    labels = {name: (suffix, label) for name, suffix, label in SERIES}
    with open(args.rows, "a") as out:
        for name, series in zip(args.series, results):
            write_rows(out, series, *labels[name])


if __name__ == "__main__":
    main()
