"""The drawings of the package's picture tests, each run in a process of its
own on the emulated 128 x 64 panel.

Usage: drawings.py NAME [ARGUMENT...]. Draws, prints "drawn", holds the
picture until standard input ends, then leaves the matrix's block and
prints "closed <Matrix.closed>".
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import brizelpanel  # noqa: E402

RED, GREEN, BLUE, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255,) * 3


def pixels(matrix):
    matrix.set_pixel(0, 0, RED)
    matrix.set_pixel(127, 63, GREEN)
    matrix.set_pixel(64, 32, BLUE)
    matrix.set_pixel(-1, 5, WHITE)  # Outside: left out.
    matrix.set_pixel(128, 5, WHITE)


def fill(matrix):
    matrix.fill((255, 0, 255))


def fill_then_clear(matrix):
    matrix.fill(WHITE)
    matrix.clear()
    matrix.set_pixel(3, 4, GREEN)


def block(matrix):
    matrix.set_pixels(126, 20, 3, 2, bytes(RED + GREEN + BLUE + WHITE + BLUE
                                           + GREEN))


def image_bytes(matrix, bgr):
    # 3 x 2 pixels at (-1, 62): only the right two columns are on the panel.
    image = bytearray(RED + GREEN + BLUE + WHITE + (255, 255, 0) + (0, 255, 255))
    matrix.set_image(memoryview(image), -1, 62, width=3, height=2,
                     bgr=bgr == "bgr")


def lines(matrix):
    matrix.draw_line(0, 10, 127, 10, RED)
    matrix.draw_line(5, 0, 5, 63, GREEN)
    matrix.draw_line(20, 20, 30, 30, BLUE)


def circle(matrix):
    matrix.draw_circle(64, 32, 10, WHITE)


def text(matrix, font_path, vertical, background):
    font = brizelpanel.Font(font_path)
    draw = matrix.draw_vertical_text if vertical == "vertical" else matrix.draw_text
    back = BLUE if background == "background" else None
    advance = draw(font, 10, 20, (255, 255, 0), "AB", kerning=1, background=back)
    print("advance", advance, flush=True)


def outline(matrix, font_path):
    font = brizelpanel.Font(font_path)
    with font.outline() as ring:
        print("outline", ring.height, ring.baseline, font.height,
              font.baseline, flush=True)
        matrix.draw_text(ring, 10, 20, RED, "A")


def swap(matrix):
    offscreen = matrix.create_offscreen_canvas()
    shown = matrix.canvas
    offscreen.fill(GREEN)
    shown.fill(RED)
    previous = matrix.swap_on_vsync(offscreen)
    print("swap", previous is shown, matrix.canvas is offscreen,
          offscreen.width, offscreen.height, flush=True)


def brightness(matrix):
    matrix.brightness = 50  # Drawing from here on is dimmer.
    matrix.fill(WHITE)
    print("brightness", matrix.brightness, flush=True)


def numpy_image(matrix, path, x, y, layout):
    import numpy
    width, height = 128, 64
    data = numpy.fromfile(path, dtype=numpy.uint8).reshape(height, width, 3)
    if layout == "mirrored":
        # The same pixels, held back to front: a view, not contiguous.
        data = numpy.ascontiguousarray(data[:, ::-1])[:, ::-1]
    matrix.set_image(data, int(x), int(y))


def pillow_image(matrix, path, x, y):
    from PIL import Image
    with Image.open(path) as image:
        image.load()
        matrix.set_image(image, int(x), int(y))


def main():
    name, arguments = sys.argv[1], sys.argv[2:]
    with brizelpanel.Matrix(rows=64, cols=128, drop_privileges=False) as matrix:
        globals()[name](matrix, *arguments)
        print("drawn", flush=True)
        sys.stdin.read()
    print("closed", matrix.closed, flush=True)


if __name__ == "__main__":
    main()
