#!/usr/bin/env python3
"""A Python application on the installed package: draws a line of text with
the station's 6x9 font (path in argv[1]) on a blue panel, holds it for
argv[2] seconds (the picture is looked at meanwhile), and ends cleanly."""
import sys
import time

import brizelpanel

font = brizelpanel.Font(sys.argv[1])
with brizelpanel.Matrix(rows=32, cols=64, drop_privileges=False) as matrix:
    matrix.fill((0, 0, 255))
    matrix.draw_text(font, 1, font.baseline, (255, 255, 0), "BON")
    time.sleep(float(sys.argv[2]))
    size = (matrix.width, matrix.height)
print("python application: %dx%d" % size)
sys.exit(0 if size == (64, 32) else 1)
