"""brizelpanel: the Brizel station's LED panel from Python.

A thin layer over the LED matrix library's C interface (libmatrix-c.so),
loaded with ctypes. It runs the real panel on a Raspberry Pi and the emulated
board and panel anywhere when RGB_MATRIX_EMULATOR is set (for example
RGB_MATRIX_EMULATOR=terminal).

    import sys
    import brizelpanel

    font = brizelpanel.Font("6x9.bdf")
    with brizelpanel.Matrix(sys.argv, **brizelpanel.STATION) as matrix:
        matrix.fill((0, 0, 40))
        matrix.draw_text(font, 2, font.baseline + 1, (255, 255, 0), "PM2.5 12")

Classes: Matrix (the panel; a context manager), Canvas (one frame: the one
shown or an off-screen one), Font (a BDF font), Options (the matrix
options). STATION: the station's panel settings, as keyword arguments of
Matrix. HARDWARE_MAPPINGS: the names of the GPIO mappings the library has
(read from the library on first use).

Colours are (r, g, b) tuples, lists or NumPy arrays of ints 0..255; ints
may be NumPy integers. Every wrong argument raises TypeError or ValueError
before anything reaches the library; an option or --led-* flag that cannot
work raises OptionError (a MatrixError and a ValueError), with the library's
own message where the library checked it; what else the library refuses
raises MatrixError with its message. A closed Matrix or Font (and the
canvases of a closed Matrix) raise MatrixError; none of them can be copied
or pickled (TypeError).

Run as root, Matrix() drops root to the user "daemon" once the panel runs
(see Matrix): open root's files first, or pass drop_privileges=False.

The library is looked for in the file named by BRIZELPANEL_LIBRARY, then
beside this package (where `pip install` builds it), then as
libmatrix-c.so.1 through the system's dynamic loader (the installed
library).
"""

from ._canvas import Canvas
from ._errors import MatrixError, OptionError
from ._font import Font
from ._matrix import Matrix
from ._options import STATION, Options, flags_help
from ._values import Color

__all__ = ["Matrix", "Canvas", "Font", "Options", "MatrixError",
           "OptionError", "flags_help", "Color", "HARDWARE_MAPPINGS",
           "STATION", "__version__"]

__version__ = "1.0.0"


def __getattr__(name: str):
    # HARDWARE_MAPPINGS comes from the library's table, loaded on first use:
    # the package imports (and help() reads it) without the library.
    if name == "HARDWARE_MAPPINGS":
        from ._options import hardware_mappings
        value = globals()["HARDWARE_MAPPINGS"] = hardware_mappings()
        return value
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
