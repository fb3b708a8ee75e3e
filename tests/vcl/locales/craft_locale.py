#!/usr/bin/env python3
"""Makes a compiled locale whose decimal symbol has several characters.

    craft_locale.py OUTDIR CHARSET SYMBOL

localedef takes a one-character decimal point only, so the locale is compiled
with the symbol's first character and its LC_NUMERIC file is then rewritten
with the whole symbol, in CHARSET. Point LOCPATH at OUTDIR and ask for the
locale "xx_XX.CHARSET".
"""
import pathlib
import struct
import subprocess
import sys
import tempfile

SOURCE = """comment_char %
escape_char /
LC_CTYPE
copy "POSIX"
END LC_CTYPE
LC_NUMERIC
decimal_point "<U{first:04X}>"
thousands_sep ""
grouping -1
END LC_NUMERIC
"""


def compile_locale(target: pathlib.Path, charset: str, first: str) -> None:
    with tempfile.TemporaryDirectory() as scratch:
        source = pathlib.Path(scratch) / "source"
        source.write_text(SOURCE.format(first=ord(first)))
        # -c: the categories it is not given are copied or left empty; it
        # warns about them and exits 1, so the file it wrote is the test.
        subprocess.run(["localedef", "-c", "-i", str(source), "-f", charset, str(target)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    if not (target / "LC_NUMERIC").is_file():
        sys.exit(f"craft_locale.py: localedef made no {target}/LC_NUMERIC")


def with_decimal_point(numeric: bytes, decimal_point: bytes) -> bytes:
    """The LC_NUMERIC file with its first item, the decimal point, replaced.

    The file is a magic number, a count, one offset per item, then the items;
    items that started on a 4-byte boundary (the numbers) stay on one.
    """
    magic, count = struct.unpack_from("<II", numeric, 0)
    offsets = list(struct.unpack_from(f"<{count}I", numeric, 8)) + [len(numeric)]
    items = [numeric[offsets[i]:offsets[i + 1]] for i in range(count)]
    items[0] = decimal_point + b"\0"
    body = bytearray()
    start = 8 + 4 * count
    new_offsets = []
    for old_offset, item in zip(offsets, items):
        if old_offset % 4 == 0:
            body += b"\0" * (-(start + len(body)) % 4)
        new_offsets.append(start + len(body))
        body += item
    return struct.pack(f"<II{count}I", magic, count, *new_offsets) + bytes(body)


def main() -> None:
    outdir, charset, symbol = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
    outdir.mkdir(parents=True, exist_ok=True)
    target = outdir / f"xx_XX.{charset}"
    compile_locale(target, charset, symbol[0])
    numeric = target / "LC_NUMERIC"
    numeric.write_bytes(with_decimal_point(numeric.read_bytes(), symbol.encode(charset)))


if __name__ == "__main__":
    main()
