"""One start of a program as window_probe sees it, and the rows report.py reads of a series of pairs of starts:
shared by the Linux and the Wine benches."""
import subprocess

from intervals import pair_summary

TITLE = "Tarvelle v0.3 For HS8/ROM"
# (id, what, index in the probe's figures, scale to the unit, unit)
FIGURES = [
    ("startup", "start-up to main window viewable", 0, 1e3, "ms"),
    ("exit", "exit, close request to process gone", 1, 1e3, "ms"),
    ("rss", "peak RSS", 2, 1 / 1024, "MiB"),
]


def measure(probe, env, command, settle, timeout=None, name=None):
    """(seconds to viewable, seconds from close to exit, peak RSS in KiB) of one start. Without a timeout, the
    probe's own applies."""
    limit = [] if timeout is None else ["--timeout", str(timeout)]
    result = subprocess.run([probe, "--title", TITLE, "--settle", str(settle), *limit, "--", *command], env=env,
                            capture_output=True, text=True, timeout=60 if timeout is None else 3 * timeout)
    if result.returncode != 0:
        raise RuntimeError(f"{name or command[0]}: {result.stderr.strip()}")
    up, gone, rss = result.stdout.split()
    return float(up), float(gone), int(rss)


def rows(pairs, suffix, label, figures=FIGURES):
    """report.py's tab-separated rows of one series, a line each."""
    for row_id, what, index, scale, unit in figures:
        summary = pair_summary(pairs, index)
        yield (f"{row_id}{suffix}\t{what}{label}\t{summary['first'] * scale:.6g}\t{summary['second'] * scale:.6g}\t"
               f"{unit}\t{summary['ratio']:.6g}\t{summary['low']:.6g}\t{summary['high']:.6g}\t{summary['n']}")
