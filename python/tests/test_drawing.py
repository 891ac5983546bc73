"""Every drawing function of the package, checked on the emulated panel's
picture (one child process per drawing)."""

import math

import pytest

from bdf import text_pixels
from conftest import FONT

numpy = pytest.importorskip("numpy")
pytest.importorskip("PIL.Image")

W, H = 128, 64
RED, GREEN, BLUE, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255,) * 3


def lit_pixels(picture):
    """{(x, y): (r, g, b)} of every pixel that is not black."""
    ys, xs = numpy.nonzero(picture.any(axis=2))
    return {(int(x), int(y)): tuple(int(v) for v in picture[y, x])
            for x, y in zip(xs, ys)}


CASES = [
    ("pixels", (), {(0, 0): RED, (127, 63): GREEN, (64, 32): BLUE}),
    ("fill_then_clear", (), {(3, 4): GREEN}),
    ("block", (), {(126, 20): RED, (127, 20): GREEN, (126, 21): WHITE,
                   (127, 21): BLUE}),
    # Image column 0 is at x -1, off the panel.
    ("image_bytes", ("rgb",), {(0, 62): GREEN, (1, 62): BLUE,
                               (0, 63): (255, 255, 0), (1, 63): (0, 255, 255)}),
    ("image_bytes", ("bgr",), {(0, 62): GREEN, (1, 62): RED,
                               (0, 63): (0, 255, 255), (1, 63): (255, 255, 0)}),
    ("lines", (), {**{(x, 10): RED for x in range(W)},
                   **{(5, y): GREEN for y in range(H)},
                   **{(20 + i, 20 + i): BLUE for i in range(11)}}),
]


# The board column: a Pi 1-4 board and the Pi 5 (its RP1 window).
@pytest.mark.parametrize("board", ["pi3", "pi5"])
@pytest.mark.parametrize("name,arguments,expected", CASES,
                         ids=[f"{c[0]}-{'-'.join(c[1])}" for c in CASES])
def test_pixels_on_the_panel(draw, name, arguments, expected, board):
    picture, _ = draw(name, *arguments, board=board)
    assert picture.shape == (H, W, 3)
    lit = lit_pixels(picture)
    if name == "lines":
        # Where two lines cross, the later one's colour shows.
        expected = dict(expected)
        expected[(5, 10)] = GREEN
    assert lit == expected


def test_fill_lights_every_pixel(draw):
    picture, _ = draw("fill")
    assert (picture == (255, 0, 255)).all()


def test_circle(draw):
    picture, _ = draw("circle")
    lit = lit_pixels(picture)
    # The four ends of the axes, nothing near the centre, and every pixel
    # within half a pixel of the radius, symmetric about both axes.
    for point in [(74, 32), (54, 32), (64, 42), (64, 22)]:
        assert lit.get(point) == WHITE
    for (x, y), color in lit.items():
        assert color == WHITE
        assert abs(math.hypot(x - 64, y - 32) - 10) < 0.75, (x, y)
        assert (128 - x, y) in lit and (x, 64 - y) in lit
    assert len(lit) > 40  # A whole ring, not the four ends.


@pytest.mark.parametrize("vertical", ["horizontal", "vertical"])
@pytest.mark.parametrize("background", ["plain", "background"])
def test_text(draw, vertical, background):
    picture, said = draw("text", FONT, vertical, background)
    glyph, boxes = text_pixels(FONT, 10, 20, "AB", kerning=1,
                               vertical=vertical == "vertical")
    expected = {p: (255, 255, 0) for p in glyph}
    if background == "background":
        expected = {**{p: BLUE for p in boxes}, **expected}
    assert lit_pixels(picture) == expected
    # 6 pixels a glyph across, 9 down, and the kerning after each.
    assert said == [f"advance {14 if vertical == 'horizontal' else 20}"]


def test_outline_font(draw):
    picture, said = draw("outline", FONT)
    assert said == ["outline 11 8 9 7"]
    glyph, _ = text_pixels(FONT, 10, 20, "A")
    # A ring one pixel wide around the glyph: every pixel next to the glyph
    # (diagonals too), none of the glyph's own.
    ring = {(x + dx, y + dy) for x, y in glyph for dx in (-1, 0, 1)
            for dy in (-1, 0, 1)} - glyph
    # Outline glyphs are drawn one column further right.
    ring = {(x + 1, y) for x, y in ring}
    assert lit_pixels(picture) == {p: RED for p in ring}


def test_swap_on_vsync_shows_the_offscreen_frame(draw):
    picture, said = draw("swap")
    assert said == ["swap True True 128 64"]
    assert (picture == GREEN).all()


def test_brightness_dims_the_panel(draw):
    picture, said = draw("brightness")
    assert said == ["brightness 50"]
    assert ((picture > 0) & (picture < 255)).all()
    assert len(numpy.unique(picture.reshape(-1, 3), axis=0)) == 1
