"""What the examples share: the matrix with the station's panel settings
(brizelpanel.STATION) and the station's fonts."""

import os
import sys

# This source tree's package, where none is installed.
sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import brizelpanel  # noqa: E402


def font(name):
    """The station font NAME (6x9 or 9x18B): under the station root
    (BRIZEL_STATION_ROOT, default /var/www/brizel_station), else in the
    fonts a build of this source tree made (build/release/matrix/fonts)."""
    root = os.environ.get("BRIZEL_STATION_ROOT") or "/var/www/brizel_station"
    here = os.path.dirname(os.path.abspath(__file__))
    for folder in (os.path.join(root, "matrix", "fonts"),
                   os.path.join(here, "..", "..", "build", "release",
                                "matrix", "fonts")):
        path = os.path.join(folder, name + ".bdf")
        if os.path.exists(path):
            return brizelpanel.Font(path)
    raise SystemExit(f"no font {name}.bdf under {root}/matrix/fonts or the "
                     "build tree: set BRIZEL_STATION_ROOT")


def open_matrix(parser, font_names):
    """(matrix, options, fonts): the matrix, made with the station's settings
    (brizelpanel.STATION) and the --led-* flags of the command line, which
    override them; the rest of the command line
    parsed by parser; the fonts named. Prints the help of both and exits for
    -h or --help."""
    if {"-h", "--help"} & set(sys.argv[1:]):
        parser.print_help()
        print("\npanel settings (--led-*):\n" + brizelpanel.flags_help())
        sys.exit(0)
    # Before the matrix: it drops root to the user "daemon" once it runs.
    fonts = [font(name) for name in font_names]
    argv = list(sys.argv)
    try:
        # Takes the --led-* flags out of argv.
        matrix = brizelpanel.Matrix(argv, **brizelpanel.STATION)
    except brizelpanel.MatrixError as error:
        sys.exit(str(error))
    return matrix, parser.parse_args(argv[1:]), fonts
