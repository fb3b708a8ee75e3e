"""Ratios of two programs' figures, measured in alternating pairs, with an interval.

A busy machine slows both programs of a pair alike far more often than it
slows one, so each pair gives one ratio, and the figure is the median of
those ratios with its 95 % percentile-bootstrap interval.

    pairs = alternating_pairs(ours, floor, count)    # each call returns a tuple of figures
    summary = pair_summary(pairs, index)              # one figure of the tuples
"""
import random
import statistics
import sys

RESAMPLES = 10_000
CONFIDENCE = 0.95
SEED = 20261217


def alternating_pairs(first, second, count, progress=None):
    """Calls each of first() and second() once untimed (caches), then count pairs of them, the order
    swapped each pair so that neither always follows the other. Returns [(first's, second's)]."""
    first()
    second()
    pairs = []
    for number in range(count):
        if number % 2 == 0:
            a = first()
            b = second()
        else:
            b = second()
            a = first()
        pairs.append((a, b))
        if progress:
            print(f"  {progress} pair {number + 1}/{count}", file=sys.stderr, end="\r", flush=True)
    if progress:
        print(file=sys.stderr)
    return pairs


def median_interval(sample, resamples=RESAMPLES, confidence=CONFIDENCE, seed=SEED):
    """(median, low, high): the sample's median and the percentile-bootstrap interval of the median."""
    if not sample:
        raise ValueError("an interval needs at least one value")
    draw = random.Random(seed)
    medians = sorted(statistics.median(draw.choices(sample, k=len(sample))) for _ in range(resamples))
    tail = (1 - confidence) / 2
    low = medians[round(tail * (resamples - 1))]
    high = medians[round((1 - tail) * (resamples - 1))]
    return statistics.median(sample), low, high


def pair_summary(pairs, index):
    """The figure at index of each side's tuples: the median per-pair ratio first/second with its
    interval, each side's median and the number of pairs."""
    ratios = [a[index] / b[index] for a, b in pairs]
    ratio, low, high = median_interval(ratios)
    return {
        "ratio": ratio,
        "low": low,
        "high": high,
        "first": statistics.median(a[index] for a, _ in pairs),
        "second": statistics.median(b[index] for _, b in pairs),
        "n": len(pairs),
    }


def verdict(summary, goal):
    """"met" when the whole interval is at or below the goal, "MISSED" when it is all above, else
    "unclear"."""
    if summary["high"] <= goal:
        return "met"
    if summary["low"] > goal:
        return "MISSED"
    return "unclear"
