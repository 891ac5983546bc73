#!/usr/bin/env python3
"""Shows the station's four values, PM10, PM2.5, PM1 and CO2, one in each
quarter of the panel, until Ctrl-C (or for --seconds).

    RGB_MATRIX_EMULATOR=terminal python3 examples/station-values.py 12 8.5 4 950

--led-* flags change the panel settings (the station's are the default)."""

import argparse
import signal
import sys
import time

from _station import open_matrix

LABELS = [("PM10", "\u00b5g/m\u00b3"), ("PM2.5", "\u00b5g/m\u00b3"),
          ("PM1", "\u00b5g/m\u00b3"), ("CO\u2082", "ppm")]
LABEL, VALUE, UNIT = (255, 255, 0), (255, 255, 255), (0, 255, 255)


def show(matrix, values, small, large):
    canvas = matrix.create_offscreen_canvas()
    half_w, half_h = matrix.width // 2, matrix.height // 2
    for i, ((label, unit), value) in enumerate(zip(LABELS, values)):
        x, y = (i % 2) * half_w + 2, (i // 2) * half_h
        canvas.draw_text(small, x, y + small.baseline + 1, LABEL, label)
        baseline = y + small.height + large.baseline
        advance = canvas.draw_text(large, x, baseline, VALUE, value)
        canvas.draw_text(small, x + advance + 2, baseline, UNIT, unit)
    canvas.draw_line(half_w - 1, 0, half_w - 1, matrix.height - 1, (0, 0, 255))
    canvas.draw_line(0, half_h - 1, matrix.width - 1, half_h - 1, (0, 0, 255))
    matrix.swap_on_vsync(canvas)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for name in ("pm10", "pm2_5", "pm1", "co2"):
        parser.add_argument(name, metavar=name.upper().replace("_", "."))
    parser.add_argument("--seconds", type=float, default=None,
                        help="end after this long (default: at Ctrl-C)")
    matrix, options, [small, large] = open_matrix(parser, ("6x9", "9x18B"))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    with matrix:
        show(matrix, [options.pm10, options.pm2_5, options.pm1, options.co2],
             small, large)
        try:
            if options.seconds is None:
                signal.pause()
            else:
                time.sleep(options.seconds)
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
