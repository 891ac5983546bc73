"""BDF fonts (Font)."""

import os
import stat
from typing import Union

from . import _native
from ._errors import MatrixError
from ._lifetime import Closing, Handle
from ._values import text


class Font(Closing):
    """A BDF font, loaded from a file.

    Raises OSError when the file cannot be opened, MatrixError when it is
    not a regular file or not a BDF font the library can read (a font
    without glyphs loads and draws nothing). A context manager; close()
    frees it once the calls drawing with it in other threads have ended,
    and a closed font raises MatrixError. Fonts cannot be copied or pickled
    (TypeError).
    """

    _handle = Handle(None, "font")  # Until loaded: closed.

    def __init__(self, path: Union[str, "os.PathLike[str]"]):
        path = os.fspath(path)
        if not isinstance(path, str):
            raise TypeError("path must be a str or path-like")
        encoded = text(path, "path")
        # OSError with the reason, as Python says it; never blocks on a FIFO.
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
        try:
            if not stat.S_ISREG(os.fstat(fd).st_mode):
                raise MatrixError(f"{path}: not a regular file")
        finally:
            os.close(fd)
        # Kept: the font is freed by the library that made it.
        self._lib = lib = _native.library()
        with _native.library_output() as output:
            address = lib.load_font(encoded)
        if lib.height_font(address) < 0:
            lib.delete_font(address)
            raise MatrixError(f"{path}: no font the library can read"
                              + (": " + output[0].strip() if output[0] else ""))
        _native.pass_on(output[0])
        self._handle = Handle(address, "font")
        self.path = path

    @classmethod
    def _wrap(cls, lib, address: int, path: str) -> "Font":
        font = cls.__new__(cls)
        font._lib = lib
        font._handle = Handle(address, "font")
        font.path = path
        return font

    @property
    def height(self) -> int:
        """The height of a line of text in pixels."""
        with self._handle as address:
            return self._lib.height_font(address)

    @property
    def baseline(self) -> int:
        """Pixels from the top of a line to its baseline."""
        with self._handle as address:
            return self._lib.baseline_font(address)

    @property
    def closed(self) -> bool:
        """True once close() ran."""
        return self._handle.closed

    def outline(self) -> "Font":
        """A new font whose glyphs are a one-pixel ring around these."""
        with self._handle as address:
            ring = self._lib.create_outline_font(address)
        return Font._wrap(self._lib, ring, self.path)

    def close(self) -> None:
        """Frees the font once the calls drawing with it in other threads
        have ended; closing twice is harmless."""
        self._handle.close(lambda address: self._lib.delete_font(address))

    def __repr__(self) -> str:
        state = " closed" if self.closed else ""
        return f"<brizelpanel.Font {getattr(self, 'path', '?')!r}{state}>"
