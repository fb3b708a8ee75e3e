#!/usr/bin/env python3
"""The reading of a status line's pixels: which last glyph is a missing-glyph box, which an exclamation mark."""
import unittest

import glyphs


def line(*pictures, height=16):
    """Grey rows of a status bar that shows the pictures ('#' ink) side by side, 3 columns apart,
    bottom-aligned, then nothing."""
    rows = [[255] for _ in range(height)]
    for picture in pictures:
        picture = picture.strip("\n").split("\n")
        width = max(len(row) for row in picture)
        top = height - 1 - len(picture)
        for index, row in enumerate(rows):
            inside = 0 <= index - top < len(picture)
            cells = picture[index - top].ljust(width) if inside else " " * width
            row.extend(0 if cell == "#" else 255 for cell in cells)
            row.extend([255] * 3)
    return [row + [255] * 40 for row in rows]  # the rest of the status bar


def framed(rows):
    """The line in a frame of dark lines, one pixel off its edges."""
    width = len(rows[0]) + 2
    return [[90] * width] + [[90] + row + [90] for row in rows] + [[90] * width]


def pale(rows):
    """The ink drawn light grey on the white line, as a box's thin sides are."""
    return [[180 if level < 255 else 255 for level in row] for row in rows]


def with_grip(rows):
    """The line with a size grip further right than the line is high."""
    return [row + [255] * len(rows) + grip_row for row, grip_row in zip(rows, line(GRIP))]


BOX = "\n".join(["#######"] + ["#     #"] * 10 + ["#######"])
MARK = "\n".join(["##"] * 8 + ["  "] * 2 + ["##"] * 2)
LETTER_D = "\n".join(["    ##"] * 4 + ["######", "##  ##", "##  ##", "##  ##", "##  ##", "######"])
LETTER_I = "\n".join(["##"] * 10)
INVERTED_MARK = "\n".join(["##"] * 2 + ["  "] * 2 + ["##"] * 8)
GRIP = "\n".join(["# # #"] * 3)


class LastGlyph(unittest.TestCase):
    CASES = [
        # what the line shows, is it a box, is it an exclamation mark
        ("d then a box", line(LETTER_D, BOX), True, False),
        ("d then the mark", line(LETTER_D, MARK), False, True),
        ("d then the mark, a size grip far right", with_grip(line(LETTER_D, MARK)), False, True),
        ("d then a box, a size grip far right", with_grip(line(LETTER_D, BOX)), True, False),
        ("the grip near the mark is its last glyph", line(LETTER_D, MARK, GRIP), False, False),
        ("d then the mark, framed", framed(line(LETTER_D, MARK)), False, True),
        ("d then a pale box, framed", framed(pale(line(LETTER_D, BOX))), True, False),
        ("the mark read as ¡I", line(LETTER_D, INVERTED_MARK, LETTER_I), False, False),
        ("an inverted mark", line(LETTER_D, INVERTED_MARK), False, False),
        ("a letter, solid", line(LETTER_D), False, False),
    ]

    def test_reads_the_last_glyph(self):
        for what, rows, box, mark in self.CASES:
            with self.subTest(what):
                glyph = glyphs.last_glyph(rows)
                self.assertEqual(glyphs.is_box(glyph), box, glyphs.render(glyph))
                self.assertEqual(glyphs.is_exclamation_mark(glyph), mark, glyphs.render(glyph))

    def test_a_blank_line_has_no_glyph(self):
        self.assertIsNone(glyphs.last_glyph(line()))
        self.assertFalse(glyphs.is_box(None))
        self.assertFalse(glyphs.is_exclamation_mark(None))

    def test_reads_a_binary_pgm(self):
        self.assertEqual(glyphs.parse_pgm(b"P5\n# made here\n3 2\n255\n\x00\x80\xff\x01\x02\x03"),
                         [[0, 128, 255], [1, 2, 3]])


if __name__ == "__main__":
    unittest.main()
