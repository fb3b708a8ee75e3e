#!/usr/bin/env python3
"""The resource check's reading of the manifest: the program's own manifest
passes, and each way of breaking one of its promises is reported.

usage: check_manifest_test.py MANIFEST ARCH
"""
import sys
import unittest

import check_resources

MANIFEST, ARCH = None, None

# (what is broken, text replaced, its replacement, the problem reported)
BREAKAGES = [
    ("no per-monitor awareness", "PerMonitorV2</dpiAwareness>", "System</dpiAwareness>", "dpiAwareness is 'System'"),
    ("awareness of the first version only", "PerMonitorV2</dpiAwareness>", "PerMonitor, PerMonitorV2</dpiAwareness>",
     "dpiAwareness is 'PerMonitor, PerMonitorV2'"),
    ("dpiAware without per-monitor", "true/pm</dpiAware>", "true</dpiAware>", "dpiAware is 'true'"),
    ("dpiAware in the wrong namespace", "SMI/2005/WindowsSettings", "SMI/2016/WindowsSettings",
     "dpiAware is None"),
    ("Windows 10 not named", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "{00000000-0000-0000-0000-000000000000}",
     "does not name Windows 10"),
    ("Windows 8.1 not named", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{00000000-0000-0000-0000-000000000000}",
     "does not name Windows 8.1"),
    ("common controls 5", 'version="6.0.0.0" processorArchitecture', 'version="5.82.0.0" processorArchitecture',
     "common controls 6.0.0.0"),
    ("elevation", 'level="asInvoker"', 'level="requireAdministrator"', "asInvoker"),
    ("not XML", "</assembly>", "", "not XML"),
]


class CheckManifestTest(unittest.TestCase):
    def test_the_programs_manifest_passes(self):
        self.assertEqual(check_resources.check_manifest(MANIFEST, ARCH), [])

    def test_each_breakage_is_reported(self):
        for what, old, new, reported in BREAKAGES:
            with self.subTest(what):
                self.assertIn(old, MANIFEST)
                problems = check_resources.check_manifest(MANIFEST.replace(old, new, 1), ARCH)
                self.assertTrue(any(reported in problem for problem in problems), problems)


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as file:
        MANIFEST = file.read()
    ARCH = sys.argv[2]
    unittest.main(argv=sys.argv[:1])
