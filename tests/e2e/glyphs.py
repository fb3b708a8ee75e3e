"""Whether a line of text on the screen ends in a missing-glyph box.

A character that no font of the system draws is shown as the font's
missing glyph: an empty rectangle, as tall as a capital and about as wide.
The line is cut from the screen in grey levels; its ink (pixels darker than
the background, the commonest level) falls into glyphs, runs of columns
that hold ink; lines across or down the whole cut are a frame, not text.
The text's last glyph is the last one before a gap wider than the line is
high, so that a size grip further right plays no part.
"""
import collections
import subprocess

INK_CONTRAST = 40  # ink is this many grey levels darker than the background; a box's thin sides may be pale
FRAME_ROW = 0.5  # a row this full of ink is a frame's line
FRAME_COLUMN = 0.8  # and so is a column
EDGE_INK = 0.75  # a box's four sides are this full of ink at least
INSIDE_INK = 0.2  # and the inside this empty
MIN_BOX_WIDTH = 4  # a narrower mark (a bar, an exclamation mark) is no box
MIN_BOX_HEIGHT = 6


def parse_pgm(data):
    """Rows of grey levels from a binary PGM with 8-bit samples."""
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    assert magic == b"P5" and maxval < 256, f"not an 8-bit binary PGM: {magic!r}, {maxval}"
    pixels = data[at + 1:at + 1 + width * height]
    return [list(pixels[row * width:(row + 1) * width]) for row in range(height)]


def screen_rows(env, x, y, width, height):
    """The screen's rectangle in grey levels, 0 black."""
    pgm = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                          "-colorspace", "Gray", "-depth", "8", "pgm:-"],
                         env=env, capture_output=True, check=True, timeout=20).stdout
    return parse_pgm(pgm)


def ink_of_text(rows):
    """Which pixels are the text's ink: darker than the background, and not on a frame's line."""
    if not rows:
        return []
    background = collections.Counter(level for row in rows for level in row).most_common(1)[0][0]
    ink = [[level <= background - INK_CONTRAST for level in row] for row in rows]
    frame_rows = {index for index, row in enumerate(ink) if sum(row) > FRAME_ROW * len(row)}
    frame_columns = {column for column in range(len(ink[0]))
                     if sum(row[column] for row in ink) > FRAME_COLUMN * len(ink)}
    return [[cell and index not in frame_rows and column not in frame_columns for column, cell in enumerate(row)]
            for index, row in enumerate(ink)]


def last_glyph(rows):
    """The ink of the text's last glyph, as rows of booleans cut to its bounding box; None without ink."""
    ink = ink_of_text(rows)
    inked_columns = [any(row[column] for row in ink) for column in range(len(ink[0]))] if ink else []
    glyphs = []  # (first, last) column of each run of inked columns
    for column, inked in enumerate(inked_columns):
        if not inked:
            continue
        if glyphs and glyphs[-1][1] == column - 1:
            glyphs[-1] = (glyphs[-1][0], column)
        else:
            glyphs.append((column, column))
    if not glyphs:
        return None
    end = 0
    while end + 1 < len(glyphs) and glyphs[end + 1][0] - glyphs[end][1] <= len(rows):
        end += 1
    first, last = glyphs[end]
    inked_rows = [index for index, row in enumerate(ink) if any(row[first:last + 1])]
    return [row[first:last + 1] for row in ink[inked_rows[0]:inked_rows[-1] + 1]]


def is_box(glyph):
    """Whether the glyph is an empty rectangle: ink along its four sides, little inside."""
    if glyph is None:
        return False
    height, width = len(glyph), len(glyph[0])
    if width < MIN_BOX_WIDTH or height < MIN_BOX_HEIGHT:
        return False

    def share(cells):
        cells = list(cells)
        return sum(cells) / len(cells) if cells else 0.0
    sides = (glyph[0], glyph[-1], [row[0] for row in glyph], [row[-1] for row in glyph])
    inside = [cell for row in glyph[2:-2] for cell in row[2:-2]]
    return all(share(side) >= EDGE_INK for side in sides) and share(inside) <= INSIDE_INK


def render(glyph):
    """The glyph drawn in characters, for a failure message."""
    return "\n".join("".join("#" if cell else "." for cell in row) for row in glyph or [])


def is_exclamation_mark(glyph):
    """Whether the glyph is a bar over a dot: narrow, with empty rows between a taller part and a shorter one."""
    if glyph is None or len(glyph[0]) * 2 > len(glyph):
        return False
    inked = [any(row) for row in glyph]
    parts = []  # heights of the runs of inked rows
    for row, has_ink in enumerate(inked):
        if has_ink and (row == 0 or not inked[row - 1]):
            parts.append(0)
        if has_ink:
            parts[-1] += 1
    return len(parts) == 2 and parts[0] > parts[1]
