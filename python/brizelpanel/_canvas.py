"""Drawing on a frame, and the frames of a matrix (Canvas)."""

import ctypes
import sys
from typing import TYPE_CHECKING, Optional, Tuple, Union

from ._lifetime import NotCopied
from ._values import Color, boolean, color, integer, text

if TYPE_CHECKING:  # pragma: no cover
    from ._font import Font
    from ._matrix import Matrix

BufferLike = Union[bytes, bytearray, memoryview]


def _image_pointer(image, width: Optional[int], height: Optional[int],
                   default_size: Tuple[int, int]):
    """(pointer-able object, size in bytes, width, height[, kept object]) of
    an image: a Pillow image, a NumPy array of shape (height, width, 3) and
    dtype uint8, or a bytes-like buffer of width x height x 3 bytes."""
    pil = sys.modules.get("PIL.Image")
    if pil is not None and isinstance(image, pil.Image):
        if width is not None or height is not None:
            raise ValueError("width and height come from the Pillow image")
        if image.mode != "RGB":
            image = image.convert("RGB")
        w, h = image.size
        data = image.tobytes()
        return data, len(data), w, h
    numpy = sys.modules.get("numpy")
    if numpy is not None and isinstance(image, numpy.ndarray):
        if width is not None or height is not None:
            raise ValueError("width and height come from the array's shape")
        if image.dtype != numpy.uint8:
            raise TypeError(f"the array's dtype must be uint8, not {image.dtype}")
        if image.ndim != 3 or image.shape[2] != 3:
            raise ValueError("the array must have the shape (height, width, 3),"
                             f" not {image.shape}")
        h, w = int(image.shape[0]), int(image.shape[1])
        if not image.flags.c_contiguous:
            image = numpy.ascontiguousarray(image)
        return image.ctypes.data, image.nbytes, w, h, image
    if isinstance(image, (bytes, bytearray, memoryview)):
        w = default_size[0] if width is None else integer(width, "width", 0)
        h = default_size[1] if height is None else integer(height, "height", 0)
        view = memoryview(image)
        if not view.c_contiguous:
            raise ValueError("the buffer must be contiguous")
        size = view.nbytes
        if size != w * h * 3:
            raise ValueError(f"the buffer holds {size} bytes; a {w} x {h} "
                             f"image needs {w * h * 3}")
        if isinstance(image, bytes):
            return image, size, w, h
        if view.readonly:
            data = view.tobytes()
            return data, size, w, h
        array = (ctypes.c_char * size).from_buffer(view.cast("B"))
        return ctypes.addressof(array), size, w, h, array
    raise TypeError("image must be bytes, bytearray, memoryview, a NumPy "
                    "array or a Pillow image, not " + type(image).__name__)


class Drawing:
    """The drawing functions, on the frame that _frame() names while the
    matrix's handle is borrowed (`with self._owner._handle:`)."""

    def _frame(self) -> int:  # pragma: no cover - implemented by each class
        raise NotImplementedError

    def _matrix_handle(self):  # pragma: no cover - implemented by each class
        raise NotImplementedError

    @property
    def width(self) -> int:
        """Width in pixels."""
        return self._size()[0]

    @property
    def height(self) -> int:
        """Height in pixels."""
        return self._size()[1]

    def _size(self) -> Tuple[int, int]:
        w, h = ctypes.c_int(-1), ctypes.c_int(-1)
        with self._matrix_handle():
            self._lib.led_canvas_get_size(self._frame(), ctypes.byref(w),
                                          ctypes.byref(h))
        return w.value, h.value

    def set_pixel(self, x: int, y: int, color: Color) -> None:
        """Sets one pixel; a pixel outside the frame is ignored."""
        x, y = integer(x, "x"), integer(y, "y")
        r, g, b = _color(color)
        with self._matrix_handle():
            self._lib.led_canvas_set_pixel(self._frame(), x, y, r, g, b)

    def fill(self, color: Color) -> None:
        """Fills the whole frame with one colour."""
        r, g, b = _color(color)
        with self._matrix_handle():
            self._lib.led_canvas_fill(self._frame(), r, g, b)

    def clear(self) -> None:
        """Makes the whole frame black."""
        with self._matrix_handle():
            self._lib.led_canvas_clear(self._frame())

    def set_pixels(self, x: int, y: int, width: int, height: int,
                   data: BufferLike) -> None:
        """Sets a block of width x height pixels at (x, y) from row-major
        RGB bytes (exactly width x height x 3 of them)."""
        x, y = integer(x, "x"), integer(y, "y")
        width, height = integer(width, "width", 0), integer(height, "height", 0)
        if not isinstance(data, (bytes, bytearray, memoryview)):
            raise TypeError("data must be bytes, bytearray or memoryview, "
                            f"not {type(data).__name__}")
        pointer, _, _, _, *keep = _image_pointer(data, width, height, (0, 0))
        with self._matrix_handle():
            self._lib.led_canvas_set_pixels(self._frame(), x, y, width,
                                            height, pointer)
        del keep

    def set_image(self, image, x: int = 0, y: int = 0, *,
                  width: Optional[int] = None, height: Optional[int] = None,
                  bgr: bool = False) -> None:
        """Draws a whole image at (x, y) in one call of the library.

        image: a Pillow image (any mode; converted to RGB), a NumPy array
        of shape (height, width, 3) and dtype uint8, or bytes, bytearray or
        memoryview holding exactly width x height x 3 bytes, row by row
        (width and height default to the frame's). bgr: the bytes are in
        blue, green, red order. Pixels outside the frame are left out.
        """
        x, y = integer(x, "x"), integer(y, "y")
        bgr = boolean(bgr, "bgr")
        default_size = self._size() if width is None or height is None \
            else (0, 0)
        pointer, size, w, h, *keep = _image_pointer(image, width, height,
                                                    default_size)
        with self._matrix_handle():
            self._lib.set_image(self._frame(), x, y, pointer, size, w, h,
                                b"\x01" if bgr else b"\x00")
        del keep

    def draw_text(self, font: "Font", x: int, y: int, color: Color,
                  text: str, *, kerning: int = 0,
                  background: Optional[Color] = None) -> int:
        """Draws text with its baseline at y, starting at x; returns the
        advance in pixels. kerning: extra pixels after each glyph (may be
        negative). background: fills each glyph's box around the glyph."""
        return self._text(font, x, y, color, text, kerning, background,
                          vertical=False)

    def draw_vertical_text(self, font: "Font", x: int, y: int, color: Color,
                           text: str, *, kerning: int = 0,
                           background: Optional[Color] = None) -> int:
        """Draws text downwards, one glyph under the other, the first with
        its baseline at y; returns the advance in pixels."""
        return self._text(font, x, y, color, text, kerning, background,
                          vertical=True)

    def _text(self, font, x, y, colour, words, kerning, background, vertical):
        from ._font import Font
        if not isinstance(font, Font):
            raise TypeError(f"font must be a Font, not {type(font).__name__}")
        x, y = integer(x, "x"), integer(y, "y")
        r, g, b = _color(colour)
        encoded = text(words, "text")
        kerning = integer(kerning, "kerning")
        lib = self._lib
        if background is not None:
            br, bg, bb = _color(background, "background")
        with self._matrix_handle(), font._handle as handle:
            frame = self._frame()
            if background is None:
                draw = lib.vertical_draw_text if vertical else lib.draw_text
                return draw(frame, handle, x, y, r, g, b, encoded, kerning)
            draw = (lib.vertical_draw_text_with_background if vertical
                    else lib.draw_text_with_background)
            return draw(frame, handle, x, y, r, g, b, br, bg, bb, encoded,
                        kerning)

    def draw_line(self, x0: int, y0: int, x1: int, y1: int,
                  color: Color) -> None:
        """Draws a straight line from (x0, y0) to (x1, y1), both ends
        included."""
        x0, y0 = integer(x0, "x0"), integer(y0, "y0")
        x1, y1 = integer(x1, "x1"), integer(y1, "y1")
        r, g, b = _color(color)
        with self._matrix_handle():
            self._lib.draw_line(self._frame(), x0, y0, x1, y1, r, g, b)

    def draw_circle(self, x: int, y: int, radius: int, color: Color) -> None:
        """Draws the outline of a circle around (x, y)."""
        x, y = integer(x, "x"), integer(y, "y")
        radius = integer(radius, "radius", 0)
        r, g, b = _color(color)
        with self._matrix_handle():
            self._lib.draw_circle(self._frame(), x, y, radius, r, g, b)


_color = color  # The drawing functions' parameter is named color.


class Canvas(Drawing, NotCopied):
    """One frame of a matrix: the one shown or an off-screen one.

    Made by the matrix (Matrix.canvas, Matrix.create_offscreen_canvas) and
    freed with it; using it after the matrix is closed raises MatrixError.
    Canvases cannot be copied or pickled (TypeError).
    """

    def __init__(self, matrix: "Matrix", address: int):
        self._matrix = matrix
        self._lib = matrix._lib
        self._address = address

    def _frame(self) -> int:
        return self._address

    def _matrix_handle(self):
        return self._matrix._handle

    def __repr__(self) -> str:
        return f"<brizelpanel.Canvas {self._address:#x}>"
