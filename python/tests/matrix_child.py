"""Matrices made from --led-* flags and keyword options on the emulated
board, one after the other in this one process; prints one JSON line per
case for test_matrix.py.

Usage: matrix_child.py CASES_JSON. Each case is {"argv": [...] or null,
"options": {...}}; the line printed holds the argv left, the size, the
options in effect, or the error's type and message."""

import dataclasses
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import brizelpanel  # noqa: E402


def run(case):
    argv = case["argv"]
    try:
        with brizelpanel.Matrix(argv, **case["options"]) as matrix:
            return {"argv": argv, "size": [matrix.width, matrix.height],
                    "options": dataclasses.asdict(matrix.options)}
    except (brizelpanel.MatrixError, ValueError) as error:
        return {"argv": argv, "error": type(error).__name__,
                "message": str(error),
                "both": isinstance(error, brizelpanel.MatrixError)
                and isinstance(error, ValueError)}


for case in json.loads(sys.argv[1]):
    print(json.dumps(run(case)), flush=True)
