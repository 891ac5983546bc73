"""Reads the glyph bitmaps of a BDF font, for expected pictures of text."""


def glyphs(path):
    """{codepoint: (device_width, bbx_width, bbx_height, x_off, y_off,
    rows of bits, left first)} and the font's (ascent, descent)."""
    result, ascent, descent = {}, 0, 0
    with open(path, encoding="latin-1") as f:
        lines = iter(f.read().splitlines())
    for line in lines:
        words = line.split()
        if not words:
            continue
        if words[0] == "FONT_ASCENT":
            ascent = int(words[1])
        elif words[0] == "FONT_DESCENT":
            descent = int(words[1])
        elif words[0] == "STARTCHAR":
            code = dwidth = None
            for line in lines:
                words = line.split()
                if words[0] == "ENCODING":
                    code = int(words[1])
                elif words[0] == "DWIDTH":
                    dwidth = int(words[1])
                elif words[0] == "BBX":
                    w, h, xo, yo = map(int, words[1:5])
                elif words[0] == "BITMAP":
                    rows = []
                    for _ in range(h):
                        value = int(next(lines), 16)
                        rows.append(value)
                    break
            width_bits = ((w + 7) // 8) * 8
            result[code] = (dwidth, w, h, xo, yo,
                            [[(row >> (width_bits - 1 - x)) & 1 for x in range(w)]
                             for row in rows])
    return result, (ascent, descent)


def text_pixels(path, x, y, text, kerning=0, vertical=False):
    """The set of (x, y) a text lights, drawn with its baseline at y, and the
    glyph boxes it covers: (lit, boxes)."""
    font, (ascent, descent) = glyphs(path)
    lit, boxes = set(), set()
    pen = x if not vertical else y
    for char in text:
        dwidth, w, h, xo, yo, rows = font[ord(char)]
        gx, gy = (pen, y) if not vertical else (x, pen)
        # The glyph's top row: the baseline less its height above it.
        top = gy - h - yo
        for row in range(h):
            for column in range(dwidth):
                bit = rows[row][column] if column < w else 0
                boxes.add((gx + column, top + row))
                if bit:
                    lit.add((gx + column, top + row))
        pen += (dwidth if not vertical else ascent + descent) + kerning
    return lit, boxes
