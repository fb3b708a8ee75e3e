#!/usr/bin/env python3
"""scripts/normalize_zip.py: two zips of the same files, packed in another
order, at other times and with other modes, come out the same bytes, in name
order, stamped with SOURCE_DATE_EPOCH and with fixed modes."""
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "normalize_zip.py")
FILES = {"README.txt": b"read me\r\n", "tarvelle.exe": b"MZ" + bytes(300), "examples/": b"",
         "examples/headset.psr": b"&0108 = 6154\n"}
EPOCH = 1765000000  # 2025-12-06 05:46:40 UTC


def pack(path, names, date_time, mode, compression):
    with zipfile.ZipFile(path, "w", compression) as archive:
        for name in names:
            info = zipfile.ZipInfo(name, date_time)
            info.external_attr = mode << 16
            archive.writestr(info, FILES[name])


def normalize(path, epoch):
    subprocess.run([sys.executable, SCRIPT, path], check=True,
                   env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch)))
    with open(path, "rb") as packed:
        return packed.read()


class NormalizeZip(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.first = os.path.join(self.folder.name, "first.zip")
        self.second = os.path.join(self.folder.name, "second.zip")
        pack(self.first, list(FILES), (2026, 12, 17, 6, 30, 2), 0o100664, zipfile.ZIP_STORED)
        pack(self.second, sorted(FILES, reverse=True), (2027, 1, 3, 23, 59, 58), 0o100600,
             zipfile.ZIP_DEFLATED)

    def tearDown(self):
        self.folder.cleanup()

    def test_the_same_files_give_the_same_bytes(self):
        self.assertEqual(normalize(self.first, EPOCH), normalize(self.second, EPOCH))

    def test_entries_keep_their_contents_in_name_order(self):
        normalize(self.second, EPOCH)
        with zipfile.ZipFile(self.second) as archive:
            self.assertEqual(archive.namelist(), sorted(FILES))
            for name, data in FILES.items():
                self.assertEqual(archive.read(name), data, name)

    def test_entries_carry_the_epoch_and_fixed_modes(self):
        cases = [  # (epoch, date and time in the zip)
            (EPOCH, (2025, 12, 6, 5, 46, 40)),
            (0, (1980, 1, 1, 0, 0, 0)),  # the zip format's clock starts in 1980
        ]
        modes = {"README.txt": 0o100644, "tarvelle.exe": 0o100755, "examples/": 0o40755,
                 "examples/headset.psr": 0o100644}
        for epoch, date_time in cases:
            with self.subTest(epoch=epoch):
                normalize(self.first, epoch)
                with zipfile.ZipFile(self.first) as archive:
                    for info in archive.infolist():
                        self.assertEqual(info.date_time, date_time, info.filename)
                        self.assertEqual(info.external_attr >> 16, modes[info.filename], info.filename)

    def test_refuses_to_run_without_the_epoch(self):
        environment = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}
        result = subprocess.run([sys.executable, SCRIPT, self.first], env=environment,
                                capture_output=True, text=True)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("SOURCE_DATE_EPOCH", result.stderr)


if __name__ == "__main__":
    unittest.main()
