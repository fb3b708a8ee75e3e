#!/usr/bin/env python3
"""The pair statistics of the benchmarks: the order of the pairs, the bootstrap interval and the verdicts."""
import unittest

# Python puts the script's own folder first on the path, where intervals.py is.
from intervals import alternating_pairs, median_interval, pair_summary, verdict


class MedianIntervalTest(unittest.TestCase):
    def test_a_constant_sample_has_an_interval_of_no_width(self):
        self.assertEqual(median_interval([1.25] * 40), (1.25, 1.25, 1.25))

    def test_the_interval_holds_the_median_and_is_narrower_than_the_sample(self):
        sample = [1 + (number * 37 % 101) / 1000 for number in range(101)]  # 1.000 to 1.100, shuffled
        median, low, high = median_interval(sample)
        self.assertAlmostEqual(median, 1.05)
        self.assertLess(low, median)
        self.assertGreater(high, median)
        self.assertGreater(low, 1.02)
        self.assertLess(high, 1.08)

    def test_the_same_sample_gives_the_same_interval(self):
        sample = [0.9, 1.3, 1.0, 1.1, 0.95, 1.2, 1.05]
        self.assertEqual(median_interval(sample), median_interval(list(sample)))

    def test_an_empty_sample_is_refused(self):
        with self.assertRaises(ValueError):
            median_interval([])


class PairsTest(unittest.TestCase):
    def test_one_untimed_start_each_then_the_order_swaps_every_pair(self):
        calls = []

        def start(name):
            def run():
                calls.append(name)
                return (len(calls),)
            return run

        pairs = alternating_pairs(start("a"), start("b"), 3)
        self.assertEqual(calls, ["a", "b", "a", "b", "b", "a", "a", "b"])
        self.assertEqual(pairs, [((3,), (4,)), ((6,), (5,)), ((7,), (8,))])

    def test_the_ratio_is_taken_in_each_pair_so_a_load_on_both_cancels(self):
        # Each pair runs at its own speed; within a pair, the first takes 10 % longer.
        pairs = [((1.1 * slow, 7), (slow, 7)) for slow in (1, 3, 1, 9, 2, 1, 5)]
        summary = pair_summary(pairs, 0)
        self.assertAlmostEqual(summary["ratio"], 1.1)
        self.assertAlmostEqual(summary["low"], 1.1)
        self.assertAlmostEqual(summary["high"], 1.1)
        self.assertAlmostEqual(summary["first"], 2.2)
        self.assertEqual(summary["second"], 2)
        self.assertEqual(summary["n"], 7)
        self.assertEqual(pair_summary(pairs, 1)["ratio"], 1)

    def test_the_figure_is_the_median_of_the_ratios_not_the_ratio_of_the_medians(self):
        summary = pair_summary([((2,), (1,)), ((2,), (4,)), ((6,), (3,))], 0)
        self.assertEqual(summary["ratio"], 2)
        self.assertEqual((summary["first"], summary["second"]), (2, 3))


class VerdictTest(unittest.TestCase):
    def test_the_goal_is_held_to_the_interval(self):
        cases = [
            (0.98, 1.04, "met"),
            (0.98, 1.05, "met"),
            (1.01, 1.07, "unclear"),
            (1.05, 1.07, "unclear"),
            (1.051, 1.07, "MISSED"),
        ]
        for low, high, expected in cases:
            with self.subTest(low=low, high=high):
                self.assertEqual(verdict({"low": low, "high": high}, 1.05), expected)


if __name__ == "__main__":
    unittest.main()
