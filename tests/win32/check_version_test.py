#!/usr/bin/env python3
"""The resource check's reading of the version resource: the library's own
passes, and each way of breaking one of its strings, or its file type, is
reported. A string is broken in place, at its last place, by the same number
of characters, so that the block's lengths still hold.

usage: check_version_test.py TESTENGINE.DLL
"""
import sys
import unittest

import check_resources
from pe import Pe

RESOURCE, NAME = None, "TESTENGINE.DLL"

# (what is broken, text replaced, its replacement, the problem reported)
BREAKAGES = [
    ("no copyright", "LegalCopyright", "LegalCopyleft\0", "LegalCopyright is None"),
    ("another copyright", "Copyright 20", "Copyright 19", "LegalCopyright is 'Copyright 19"),
    ("another file name", "TESTENGINE.DLL", "TESTENGINE.EXE", "OriginalFilename is 'TESTENGINE.EXE'"),
    ("another internal name", "\0TESTENGINE\0", "\0TESTENGINX\0", "InternalName is 'TESTENGINX'"),
    ("another product", "Tarvelle\0", "Tarvellx\0", "ProductName is 'Tarvellx'"),
    ("no description", "FileDescription", "FileDescriptioX", "no FileDescription"),
]


def utf16(text):
    return text.encode("utf-16-le")


class CheckVersionTest(unittest.TestCase):
    def test_the_librarys_version_resource_passes(self):
        self.assertEqual(check_resources.check_version(RESOURCE, None, NAME, True), [])

    def test_each_breakage_is_reported(self):
        for what, old, new, reported in BREAKAGES:
            with self.subTest(what):
                self.assertIn(utf16(old), RESOURCE)
                at = RESOURCE.rindex(utf16(old))
                broken = RESOURCE[:at] + utf16(new) + RESOURCE[at + len(utf16(old)):]
                problems = check_resources.check_version(broken, None, NAME, True)
                self.assertTrue(any(reported in problem for problem in problems), problems)

    def test_a_programs_file_type_on_a_library_is_reported(self):
        problems = check_resources.check_version(RESOURCE, None, NAME, False)
        self.assertIn("the file type is 2, not 1", problems)


if __name__ == "__main__":
    RESOURCE = Pe.read(sys.argv[1]).resources().get((check_resources.RT_VERSION, 1))
    unittest.main(argv=sys.argv[:1])
