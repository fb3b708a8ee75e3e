#!/usr/bin/env python3
"""Rewrites zips so that the same files always give the same bytes: entries
in name order, each stamped with SOURCE_DATE_EPOCH (at least 1980, where the
zip format's clock starts), directories 755, programs and libraries 755,
other files 644, whatever the build's clock, umask and file system gave.
  scripts/normalize_zip.py ZIP...     (SOURCE_DATE_EPOCH must be set)"""
import os
import stat
import sys
import time
import zipfile

ZIP_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC
EXECUTABLE_SUFFIXES = (".exe", ".dll")


def entry_mode(name):
    if name.endswith("/"):
        return stat.S_IFDIR | 0o755
    if name.lower().endswith(EXECUTABLE_SUFFIXES):
        return stat.S_IFREG | 0o755
    return stat.S_IFREG | 0o644


def normalized(source, date_time):
    entries = sorted(source.infolist(), key=lambda entry: entry.filename)
    for entry in entries:
        info = zipfile.ZipInfo(entry.filename, date_time)
        info.create_system = 3  # Unix, so that the mode below is read
        info.external_attr = entry_mode(entry.filename) << 16
        if entry.is_dir():
            info.external_attr |= 0x10  # the MS-DOS directory flag
            yield info, b""
        else:
            info.compress_type = zipfile.ZIP_DEFLATED
            yield info, source.read(entry)


def normalize(path, epoch):
    date_time = time.gmtime(max(epoch, ZIP_EPOCH))[:6]
    with zipfile.ZipFile(path) as source:
        rewritten = path + ".normalized"
        with zipfile.ZipFile(rewritten, "w") as target:
            for info, data in normalized(source, date_time):
                target.writestr(info, data, compresslevel=9)
    os.replace(rewritten, path)


def main():
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if not epoch or not epoch.isdigit():
        sys.exit("normalize_zip.py: SOURCE_DATE_EPOCH must be a number of seconds")
    for path in sys.argv[1:]:
        normalize(path, int(epoch))


if __name__ == "__main__":
    main()
