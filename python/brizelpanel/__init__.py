"""brizelpanel: the Brizel station's LED panel from Python.

A thin layer over the LED matrix library's C interface (libmatrix-c.so),
loaded with ctypes. It runs the real panel on a Raspberry Pi and the emulated
board and panel anywhere when RGB_MATRIX_EMULATOR is set (for example
RGB_MATRIX_EMULATOR=terminal).

    import brizelpanel

    with brizelpanel.Matrix(rows=64, cols=128, argv=sys.argv) as matrix:
        font = brizelpanel.Font("6x9.bdf")
        matrix.fill((0, 0, 40))
        matrix.draw_text(font, 2, font.baseline + 1, (255, 255, 0), "PM2.5 12")

Classes: Matrix (the panel; a context manager), Canvas (one frame: the one
shown or an off-screen one), Font (a BDF font). Colours are (r, g, b) tuples
of ints 0..255. Every wrong argument raises TypeError or ValueError before
anything reaches the library; what the library refuses raises MatrixError
with the library's own message.

The library is looked for in the file named by BRIZELPANEL_LIBRARY, then
beside this package, then as libmatrix-c.so.1 through the system's dynamic
loader (the installed library).
"""

import atexit
import contextlib
import ctypes
import dataclasses
import os
import stat
import sys
import tempfile
import weakref
from typing import Iterator, List, Optional, Sequence, Tuple, Union

from . import _native

__all__ = ["Matrix", "Canvas", "Font", "Options", "MatrixError",
           "flags_help", "Color", "HARDWARE_MAPPINGS"]

Color = Tuple[int, int, int]
"""A colour: (red, green, blue), each an int 0..255."""

_INT_MIN, _INT_MAX = -(2 ** 31), 2 ** 31 - 1


class MatrixError(RuntimeError):
    """The library refused something; the message is the library's own."""


# ---------------------------------------------------------------- arguments

def _int(value, name: str, minimum: int = _INT_MIN,
         maximum: int = _INT_MAX) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    if not minimum <= value <= maximum:
        raise ValueError(f"{name} must be in {minimum}..{maximum}, not {value}")
    return value


def _bool(value, name: str) -> bool:
    if not isinstance(value, bool):
        raise TypeError(f"{name} must be a bool, not {type(value).__name__}")
    return value


def _text(value, name: str) -> bytes:
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    if "\0" in value:
        raise ValueError(f"{name} must not contain NUL characters")
    return value.encode("utf-8")


def _color(value, name: str = "color") -> Color:
    if isinstance(value, (str, bytes)) or not isinstance(value, Sequence):
        raise TypeError(f"{name} must be an (r, g, b) tuple, not "
                        f"{type(value).__name__}")
    if len(value) != 3:
        raise ValueError(f"{name} must have 3 channels, not {len(value)}")
    return (_int(value[0], f"{name} red", 0, 255),
            _int(value[1], f"{name} green", 0, 255),
            _int(value[2], f"{name} blue", 0, 255))


# ----------------------------------------------------------- library output

@contextlib.contextmanager
def _library_output() -> Iterator[List[str]]:
    """Collects what the library writes to standard error meanwhile.

    The library reports refusals on standard error and returns NULL; the
    text becomes the exception's message.
    """
    collected: List[str] = []
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.flush()
        except (AttributeError, ValueError, OSError):
            pass
    try:
        saved = os.dup(2)
    except OSError:  # No standard error to read from: nothing to collect.
        yield collected
        collected.append("")
        return
    with tempfile.TemporaryFile() as capture:
        os.dup2(capture.fileno(), 2)
        try:
            yield collected
        finally:
            os.dup2(saved, 2)
            os.close(saved)
            capture.seek(0)
            collected.append(capture.read().decode("utf-8", "replace"))


def _pass_on(text: str) -> None:
    """Writes library warnings of a call that succeeded to standard error."""
    if text and sys.stderr is not None:
        sys.stderr.write(text)
        sys.stderr.flush()


def flags_help() -> str:
    """The help text of the --led-* flags (without the daemon and
    privilege-dropping ones), as led_matrix_print_flags prints it."""
    lib = _native.library()
    libc = ctypes.CDLL(None)
    libc.fdopen.restype = ctypes.c_void_p
    libc.fdopen.argtypes = [ctypes.c_int, ctypes.c_char_p]
    libc.fclose.argtypes = [ctypes.c_void_p]
    with tempfile.TemporaryFile() as out:
        stream = libc.fdopen(os.dup(out.fileno()), b"w")
        if not stream:
            raise OSError(ctypes.get_errno(), "fdopen failed")
        lib.led_matrix_print_flags(stream)
        libc.fclose(stream)
        out.seek(0)
        return out.read().decode("utf-8", "replace")


# ----------------------------------------------------------------- options

@dataclasses.dataclass
class Options:
    """The matrix options with the library's defaults (the fields of the C
    record RGBLedMatrixOptions). Matrix.options holds the values in effect,
    --led-* flags included."""
    hardware_mapping: str = "regular"
    rows: int = 32
    cols: int = 32
    chain_length: int = 1
    parallel: int = 1
    pwm_bits: int = 11
    pwm_lsb_nanoseconds: int = 130
    pwm_dither_bits: int = 0
    brightness: int = 100
    scan_mode: int = 0
    row_address_type: int = 0
    multiplexing: int = 0
    disable_hardware_pulsing: bool = False
    show_refresh_rate: bool = False
    inverse_colors: bool = False
    led_rgb_sequence: str = "RGB"
    pixel_mapper_config: str = ""
    panel_type: str = ""
    limit_refresh_rate_hz: int = 0


# In the C record 0 keeps the default: for these, 0 would silently become
# the default, so it is refused.
_POSITIVE_FIELDS = {"rows", "cols", "chain_length", "parallel", "pwm_bits",
                    "pwm_lsb_nanoseconds", "brightness"}
_BOOL_FIELDS = {"disable_hardware_pulsing", "show_refresh_rate",
                "inverse_colors"}
_STRING_FIELDS = {"hardware_mapping", "led_rgb_sequence",
                  "pixel_mapper_config", "panel_type"}


def _options_record(options: Options, keep: list) -> _native.RGBLedMatrixOptions:
    record = _native.RGBLedMatrixOptions()
    for field in dataclasses.fields(Options):
        name = field.name
        value = getattr(options, name)
        if name in _STRING_FIELDS:
            encoded = _text(value, name)
            keep.append(encoded)  # The library keeps the pointer.
            setattr(record, name, encoded or None)
        elif name in _BOOL_FIELDS:
            setattr(record, name, _bool(value, name))
        else:
            minimum = 1 if name in _POSITIVE_FIELDS else _INT_MIN
            setattr(record, name, _int(value, name, minimum))
    return record


def _options_from_record(record: _native.RGBLedMatrixOptions) -> Options:
    values = {}
    for field in dataclasses.fields(Options):
        value = getattr(record, field.name)
        if field.name in _STRING_FIELDS:
            value = (value or b"").decode("utf-8", "replace")
        values[field.name] = value
    return Options(**values)


# The library stops the process (abort) on a mapping it does not have and on
# an LED sequence that lacks a colour: those are refused here first.
HARDWARE_MAPPINGS = ("regular", "brizel_pinout", "adafruit-hat2",
                     "adafruit-hat-pwm", "regular-pi1", "classic",
                     "classic-pi1")
"""The names of the GPIO mappings the library has (any letter case)."""


def _check_fatal_choices(mapping: str, sequence: str, origin: str) -> None:
    if mapping.lower() not in HARDWARE_MAPPINGS:
        raise ValueError(f"{origin}: there is no hardware mapping named "
                         f"{mapping!r}; available: "
                         + ", ".join(HARDWARE_MAPPINGS))
    for colour in "RGB":
        if colour not in sequence and colour.lower() not in sequence:
            raise ValueError(f"{origin}: LED sequence {sequence!r} does not "
                             f"contain any {colour!r}")


def _last_flag_value(arguments: List[str], name: str) -> Optional[str]:
    """The value of the last --led-NAME=V or --led-NAME V before "--"."""
    flag = "--led-" + name
    value = None
    for i, argument in enumerate(arguments):
        if argument == "--":
            break
        if argument.startswith(flag + "="):
            value = argument[len(flag) + 1:]
        elif argument == flag and i + 1 < len(arguments):
            value = arguments[i + 1]
    return value


def _runtime_flags(gpio_slowdown: Optional[int], daemon: bool,
                   drop_privileges: bool, drop_priv_user: Optional[str],
                   drop_priv_group: Optional[str]) -> List[bytes]:
    # The C interface takes --led-* flags and the matrix record together, so
    # the process settings travel as the flags that stand for them.
    flags = []
    if gpio_slowdown is not None:
        flags.append(b"--led-slowdown-gpio=%d" % _int(gpio_slowdown,
                                                      "gpio_slowdown", 0))
    flags.append(b"--led-daemon" if _bool(daemon, "daemon")
                 else b"--led-no-daemon")
    flags.append(b"--led-drop-privs" if _bool(drop_privileges,
                                              "drop_privileges")
                 else b"--led-no-drop-privs")
    if drop_priv_user is not None:
        flags.append(b"--led-drop-priv-user=" + _text(drop_priv_user,
                                                      "drop_priv_user"))
    if drop_priv_group is not None:
        flags.append(b"--led-drop-priv-group=" + _text(drop_priv_group,
                                                       "drop_priv_group"))
    return flags


# ---------------------------------------------------------------- drawing

BufferLike = Union[bytes, bytearray, memoryview]


def _image_pointer(image, width: Optional[int], height: Optional[int],
                   default_size: Tuple[int, int]):
    """(pointer-able object, size in bytes, width, height) of an image: a
    Pillow image, a NumPy array of shape (height, width, 3) and dtype uint8,
    or a bytes-like buffer of width x height x 3 bytes."""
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
        w = default_size[0] if width is None else _int(width, "width", 0)
        h = default_size[1] if height is None else _int(height, "height", 0)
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


class _Drawing:
    """The drawing functions, on the frame that _frame() names."""

    def _frame(self) -> int:  # pragma: no cover - implemented below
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
        self._lib.led_canvas_get_size(self._frame(), ctypes.byref(w),
                                              ctypes.byref(h))
        return w.value, h.value

    def set_pixel(self, x: int, y: int, color: Color) -> None:
        """Sets one pixel; a pixel outside the frame is ignored."""
        x, y = _int(x, "x"), _int(y, "y")
        r, g, b = _color(color)
        self._lib.led_canvas_set_pixel(self._frame(), x, y, r, g, b)

    def fill(self, color: Color) -> None:
        """Fills the whole frame with one colour."""
        r, g, b = _color(color)
        self._lib.led_canvas_fill(self._frame(), r, g, b)

    def clear(self) -> None:
        """Makes the whole frame black."""
        self._lib.led_canvas_clear(self._frame())

    def set_pixels(self, x: int, y: int, width: int, height: int,
                   data: BufferLike) -> None:
        """Sets a block of width x height pixels at (x, y) from row-major
        RGB bytes (exactly width x height x 3 of them)."""
        x, y = _int(x, "x"), _int(y, "y")
        width, height = _int(width, "width", 0), _int(height, "height", 0)
        if not isinstance(data, (bytes, bytearray, memoryview)):
            raise TypeError("data must be bytes, bytearray or memoryview, "
                            f"not {type(data).__name__}")
        pointer, _, _, _, *keep = _image_pointer(data, width, height, (0, 0))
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
        x, y = _int(x, "x"), _int(y, "y")
        bgr = _bool(bgr, "bgr")
        frame = self._frame()
        pointer, size, w, h, *keep = _image_pointer(image, width, height,
                                                    self._size())
        self._lib.set_image(frame, x, y, pointer, size, w, h,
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

    def _text(self, font, x, y, color, text, kerning, background, vertical):
        if not isinstance(font, Font):
            raise TypeError(f"font must be a Font, not {type(font).__name__}")
        x, y = _int(x, "x"), _int(y, "y")
        r, g, b = _color(color)
        encoded = _text(text, "text")
        kerning = _int(kerning, "kerning")
        lib = self._lib
        frame, handle = self._frame(), font._open_handle()
        if background is None:
            draw = lib.vertical_draw_text if vertical else lib.draw_text
            return draw(frame, handle, x, y, r, g, b, encoded, kerning)
        br, bg, bb = _color(background, "background")
        draw = (lib.vertical_draw_text_with_background if vertical
                else lib.draw_text_with_background)
        return draw(frame, handle, x, y, r, g, b, br, bg, bb, encoded, kerning)

    def draw_line(self, x0: int, y0: int, x1: int, y1: int,
                  color: Color) -> None:
        """Draws a straight line from (x0, y0) to (x1, y1), both ends
        included."""
        x0, y0 = _int(x0, "x0"), _int(y0, "y0")
        x1, y1 = _int(x1, "x1"), _int(y1, "y1")
        r, g, b = _color(color)
        self._lib.draw_line(self._frame(), x0, y0, x1, y1, r, g, b)

    def draw_circle(self, x: int, y: int, radius: int, color: Color) -> None:
        """Draws the outline of a circle around (x, y)."""
        x, y = _int(x, "x"), _int(y, "y")
        radius = _int(radius, "radius", 0)
        r, g, b = _color(color)
        self._lib.draw_circle(self._frame(), x, y, radius, r, g, b)


class Canvas(_Drawing):
    """One frame of a matrix: the one shown or an off-screen one.

    Made by the matrix (Matrix.canvas, Matrix.create_offscreen_canvas) and
    freed with it; using it after the matrix is closed raises MatrixError.
    """

    def __init__(self, matrix: "Matrix", handle: int):
        self._matrix = matrix
        self._lib = matrix._lib
        self._handle = handle

    def _frame(self) -> int:
        self._matrix._open_handle()
        return self._handle

    def __repr__(self) -> str:
        return f"<brizelpanel.Canvas {self._handle:#x}>"


class _Closing:
    """A context manager whose end, and the garbage collector, call close()."""

    def close(self) -> None:  # pragma: no cover - implemented below
        raise NotImplementedError

    def __enter__(self):
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass


class Font(_Closing):
    """A BDF font, loaded from a file.

    Raises OSError when the file cannot be opened, MatrixError when it is
    not a regular file or not a BDF font the library can read (a font
    without glyphs loads and draws nothing). A context manager; close()
    frees it.
    """

    def __init__(self, path: Union[str, "os.PathLike[str]"]):
        path = os.fspath(path)
        if not isinstance(path, str):
            raise TypeError("path must be a str or path-like")
        encoded = _text(path, "path")
        # OSError with the reason, as Python says it; never blocks on a FIFO.
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
        try:
            if not stat.S_ISREG(os.fstat(fd).st_mode):
                raise MatrixError(f"{path}: not a regular file")
        finally:
            os.close(fd)
        # Kept: the font is freed by the library that made it.
        self._lib = lib = _native.library()
        self._handle: Optional[int] = None
        with _library_output() as output:
            handle = lib.load_font(encoded)
        if lib.height_font(handle) < 0:
            lib.delete_font(handle)
            raise MatrixError(f"{path}: no font the library can read"
                              + (": " + output[0].strip() if output[0] else ""))
        _pass_on(output[0])
        self._handle = handle
        self.path = path

    @classmethod
    def _wrap(cls, lib, handle: int, path: str) -> "Font":
        font = cls.__new__(cls)
        font._lib = lib
        font._handle = handle
        font.path = path
        return font

    def _open_handle(self) -> int:
        if self._handle is None:
            raise MatrixError("the font is closed")
        return self._handle

    @property
    def height(self) -> int:
        """The height of a line of text in pixels."""
        return self._lib.height_font(self._open_handle())

    @property
    def baseline(self) -> int:
        """Pixels from the top of a line to its baseline."""
        return self._lib.baseline_font(self._open_handle())

    def outline(self) -> "Font":
        """A new font whose glyphs are a one-pixel ring around these."""
        handle = self._lib.create_outline_font(self._open_handle())
        return Font._wrap(self._lib, handle, self.path)

    def close(self) -> None:
        """Frees the font; closing twice is harmless."""
        if self._handle is not None:
            self._lib.delete_font(self._handle)
            self._handle = None


_open_matrices: "weakref.WeakSet[Matrix]" = weakref.WeakSet()


@atexit.register
def _close_all() -> None:
    # Before the C library's own exit handlers: each panel ends dark.
    for matrix in list(_open_matrices):
        matrix.close()


class Matrix(_Drawing, _Closing):
    """The LED panel. Drawing on it draws on the frame shown (canvas).

    The keyword arguments are the matrix options, with the library's
    defaults (see Options), and the process settings:
      gpio_slowdown: extra repetitions of each GPIO write (None: the
        board's default);
      daemon: run on in the background;
      drop_privileges: drop root to drop_priv_user / drop_priv_group
        (the library's default user "daemon") once the panel runs.
    argv: a list of command-line arguments, for example sys.argv. Its
      --led-* flags override the keyword arguments, and the flags used are
      removed from the list (argv[0] stays). Bad flags and --led-help raise
      MatrixError with the flags' help.

    Raises MatrixError with the library's message when the matrix cannot be
    made. matrix.options holds the options in effect (an Options). A
    context manager: leaving the block clears the panel and frees the
    matrix, as close() does.
    """

    def __init__(self, argv: Optional[List[str]] = None, *,
                 hardware_mapping: str = "regular", rows: int = 32,
                 cols: int = 32, chain_length: int = 1, parallel: int = 1,
                 pwm_bits: int = 11, pwm_lsb_nanoseconds: int = 130,
                 pwm_dither_bits: int = 0, brightness: int = 100,
                 scan_mode: int = 0, row_address_type: int = 0,
                 multiplexing: int = 0, disable_hardware_pulsing: bool = False,
                 show_refresh_rate: bool = False, inverse_colors: bool = False,
                 led_rgb_sequence: str = "RGB", pixel_mapper_config: str = "",
                 panel_type: str = "", limit_refresh_rate_hz: int = 0,
                 gpio_slowdown: Optional[int] = None, daemon: bool = False,
                 drop_privileges: bool = True,
                 drop_priv_user: Optional[str] = None,
                 drop_priv_group: Optional[str] = None):
        self._handle: Optional[int] = None
        self._lib = None
        if argv is not None and (not isinstance(argv, list) or not all(
                isinstance(a, str) for a in argv)):
            raise TypeError("argv must be a list of str")
        options = Options(
            hardware_mapping, rows, cols, chain_length, parallel, pwm_bits,
            pwm_lsb_nanoseconds, pwm_dither_bits, brightness, scan_mode,
            row_address_type, multiplexing, disable_hardware_pulsing,
            show_refresh_rate, inverse_colors, led_rgb_sequence,
            pixel_mapper_config, panel_type, limit_refresh_rate_hz)
        _check_fatal_choices(_text(hardware_mapping, "hardware_mapping")
                             .decode(), _text(led_rgb_sequence,
                                              "led_rgb_sequence").decode(),
                             "options")
        if argv:
            _check_fatal_choices(
                _last_flag_value(argv[1:], "gpio-mapping") or hardware_mapping,
                _last_flag_value(argv[1:], "rgb-sequence") or led_rgb_sequence,
                "--led-* flags")
        self._keep: list = []  # Strings the library points into.
        record = _options_record(options, self._keep)
        flags = _runtime_flags(gpio_slowdown, daemon, drop_privileges,
                               drop_priv_user, drop_priv_group)
        program = argv[0] if argv else (sys.argv[0] if sys.argv else "python")
        # Command lines may hold bytes that are not UTF-8 (surrogate escapes).
        given = [_text(a, "argv item") if a.isascii() else
                 a.encode("utf-8", "surrogateescape")
                 for a in (argv[1:] if argv else [])]
        if any(b"\0" in a for a in given):
            raise ValueError("argv items must not contain NUL characters")
        arguments = [program.encode("utf-8", "surrogateescape")] + flags + given
        self._keep.extend(arguments)
        array = (ctypes.c_char_p * (len(arguments) + 1))(*arguments, None)
        argc = ctypes.c_int(len(arguments))
        argv_pointer = ctypes.cast(array, ctypes.POINTER(ctypes.c_char_p))
        lib = _native.library()
        with _library_output() as output:
            handle = lib.led_matrix_create_from_options(
                ctypes.byref(record), ctypes.byref(argc),
                ctypes.byref(argv_pointer))
        if not handle:
            message = output[0].strip() or "the matrix could not be created"
            raise MatrixError(message)
        _pass_on(output[0])
        if argv is not None:
            left = [argv_pointer[i] for i in range(argc.value)]
            # Ours come first and are always used: what is left is the
            # caller's.
            argv[1:] = [a.decode("utf-8", "surrogateescape") for a in left[1:]]
        self._lib = lib  # The frames are freed by the library that made them.
        self._handle = handle
        self.options = _options_from_record(record)
        self._canvases = {}
        self._shown = self._canvas(lib.led_matrix_get_canvas(handle))
        _open_matrices.add(self)

    def _open_handle(self) -> int:
        if self._handle is None:
            raise MatrixError("the matrix is closed")
        return self._handle

    def _canvas(self, handle: int) -> Canvas:
        canvas = self._canvases.get(handle)
        if canvas is None:
            canvas = self._canvases[handle] = Canvas(self, handle)
        return canvas

    def _frame(self) -> int:
        self._open_handle()
        return self._shown._handle

    @property
    def canvas(self) -> Canvas:
        """The frame on display."""
        self._open_handle()
        return self._shown

    def create_offscreen_canvas(self) -> Canvas:
        """A new frame to draw on while another is shown; freed with the
        matrix."""
        return self._canvas(
            self._lib.led_matrix_create_offscreen_canvas(
                self._open_handle()))

    def swap_on_vsync(self, canvas: Canvas) -> Canvas:
        """Shows canvas from the next vertical sync on and returns the frame
        shown before, free for the next picture."""
        if not isinstance(canvas, Canvas):
            raise TypeError(f"canvas must be a Canvas, not "
                            f"{type(canvas).__name__}")
        if canvas._matrix is not self:
            raise ValueError("the canvas belongs to another matrix")
        handle = self._open_handle()
        previous = self._lib.led_matrix_swap_on_vsync(handle,
                                                              canvas._handle)
        self._shown = canvas
        return self._canvas(previous)

    @property
    def brightness(self) -> int:
        """Brightness in percent, 1..100, of what is drawn from then on."""
        return self._lib.led_matrix_get_brightness(self._open_handle())

    @brightness.setter
    def brightness(self, value: int) -> None:
        value = _int(value, "brightness", 1, 100)
        self._lib.led_matrix_set_brightness(self._open_handle(), value)

    @property
    def closed(self) -> bool:
        """True once close() ran."""
        return self._handle is None

    def close(self) -> None:
        """Clears the panel, stops its refresh and frees the matrix with
        all its frames. Closing twice is harmless."""
        handle, self._handle = self._handle, None
        if handle is None:
            return
        _open_matrices.discard(self)
        lib = self._lib
        lib.led_canvas_clear(self._shown._handle)
        lib.led_matrix_delete(handle)
        self._canvases.clear()

    def __repr__(self) -> str:
        state = "closed" if self._handle is None else (
            f"{self.width} x {self.height}")
        return f"<brizelpanel.Matrix {state}>"
