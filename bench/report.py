#!/usr/bin/env python3
"""Prints the benchmark rows as one table, with the goals.

    report.py ROWS LOAD_BEFORE

ROWS holds tab-separated rows (id, figure, ours, floor or empty, unit) from
engine_bench, and from startup.py with four more: the median per-pair ratio,
its 95 % interval and the number of pairs. A goal on such a ratio is met when
the interval's upper end is within it, missed when its lower end is above it,
and unclear in between. LOAD_BEFORE is /proc/loadavg as the run began.
"""
import os
import sys

from intervals import verdict

# id: (what is held to the goal, the most it may be)
GOALS = {
    "startup": ("ratio", 1.05),
    "exit": ("ratio", 1.05),
    "rss": ("ratio", 1.05),
    "merge.65536.65536": ("ratio", 4.0),
    "readinfo.65536": ("ours", 2.0),
}


def cpu_model():
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "unknown"


def load():
    with open("/proc/loadavg") as loadavg:
        return " ".join(loadavg.read().split()[:3])


def goal_cells(row_id, ours, ratio, interval):
    if row_id not in GOALS:
        return "", ""
    what, limit = GOALS[row_id]
    if what == "ratio" and interval:
        return f"{what} <= {limit:g}", verdict({"low": interval[0], "high": interval[1]}, limit)
    value = ratio if what == "ratio" else ours
    return f"{what} <= {limit:g}", "met" if value <= limit else "MISSED"


def main():
    rows_file, load_before = sys.argv[1], sys.argv[2]
    table = [("figure", "ours", "floor", "ratio", "95 % interval", "n", "goal", "")]
    with open(rows_file) as rows:
        for line in rows:
            row_id, figure, ours, floor, unit, *paired = line.rstrip("\n").split("\t")
            ours_value = float(ours)
            interval = None
            if paired:
                ratio, low, high, count = float(paired[0]), float(paired[1]), float(paired[2]), paired[3]
                interval = (low, high)
            else:
                ratio = ours_value / float(floor) if floor else None
            table.append((
                figure,
                f"{ours_value:.4g} {unit}",
                f"{float(floor):.4g} {unit}" if floor else "",
                f"{ratio:.3f}" if interval else f"{ratio:.2f}" if ratio is not None else "",
                f"{interval[0]:.3f}-{interval[1]:.3f}" if interval else "",
                count if interval else "",
                *goal_cells(row_id, ours_value, ratio, interval),
            ))
    widths = [max(len(row[column]) for row in table) for column in range(len(table[0]))]
    print(f"machine: {os.cpu_count()} CPUs, {cpu_model()}; load average {load_before} before, {load()} after")
    for number, row in enumerate(table):
        cells = [row[0].ljust(widths[0])] + [cell.rjust(width) for cell, width in zip(row[1:], widths[1:])]
        print("  ".join(cells).rstrip())
        if number == 0:
            print("  ".join("-" * width for width in widths))


if __name__ == "__main__":
    main()
