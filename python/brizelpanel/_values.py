"""Checks of the values handed to the library: each returns the value as the
library takes it, or raises TypeError or ValueError (or the exception type
given) with the argument's name."""

import numbers
import sys
from collections.abc import Sequence
from typing import Tuple, Type

Color = Tuple[int, int, int]
"""A colour: (red, green, blue), each an int 0..255."""

INT_MIN, INT_MAX = -(2 ** 31), 2 ** 31 - 1


def integer(value, name: str, minimum: int = INT_MIN, maximum: int = INT_MAX,
            error: Type[Exception] = ValueError) -> int:
    """An int (NumPy's integer scalars too; bool is not one)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    value = int(value)
    if not minimum <= value <= maximum:
        raise error(f"{name} must be in {minimum}..{maximum}, not {value}")
    return value


def boolean(value, name: str) -> bool:
    if not isinstance(value, bool):
        raise TypeError(f"{name} must be a bool, not {type(value).__name__}")
    return value


def text(value, name: str, error: Type[Exception] = ValueError) -> bytes:
    """A str without NUL characters, as UTF-8."""
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    if "\0" in value:
        raise error(f"{name} must not contain NUL characters")
    return value.encode("utf-8")


def _is_array(value) -> bool:
    numpy = sys.modules.get("numpy")
    return numpy is not None and isinstance(value, numpy.ndarray)


def color(value, name: str = "color") -> Color:
    """(r, g, b) from a tuple, list or other sequence, or a NumPy array of
    3 integers."""
    if isinstance(value, (str, bytes)) or not (
            isinstance(value, Sequence) or _is_array(value)):
        raise TypeError(f"{name} must be an (r, g, b) tuple, not "
                        f"{type(value).__name__}")
    if _is_array(value) and value.ndim != 1:
        raise ValueError(f"{name} must have 3 channels, not the shape "
                         f"{value.shape}")
    if len(value) != 3:
        raise ValueError(f"{name} must have 3 channels, not {len(value)}")
    return (integer(value[0], f"{name} red", 0, 255),
            integer(value[1], f"{name} green", 0, 255),
            integer(value[2], f"{name} blue", 0, 255))
