#!/usr/bin/env python3
"""Scrolls a text from right to left across the panel until Ctrl-C (or for
--seconds), drawn off-screen and swapped in at each vertical sync.

    RGB_MATRIX_EMULATOR=terminal python3 examples/scroll-text.py "Air: BON"

--led-* flags change the panel settings (the station's are the default)."""

import argparse
import signal
import sys
import time

from _station import open_matrix


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("text")
    parser.add_argument("--speed", type=float, default=30,
                        help="pixels per second (default 30)")
    parser.add_argument("--seconds", type=float, default=None,
                        help="end after this long (default: at Ctrl-C)")
    matrix, options, [large] = open_matrix(parser, ("9x18B",))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    with matrix:
        y = (matrix.height - large.height) // 2 + large.baseline
        canvas = matrix.create_offscreen_canvas()
        start = time.monotonic()
        width = None
        try:
            while options.seconds is None or \
                    time.monotonic() - start < options.seconds:
                offset = int((time.monotonic() - start) * options.speed)
                if width:
                    offset %= matrix.width + width
                canvas.clear()
                width = canvas.draw_text(large, matrix.width - offset, y,
                                         (0, 255, 0), options.text)
                canvas = matrix.swap_on_vsync(canvas)
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
