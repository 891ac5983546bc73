"""The LED panel (Matrix)."""

import atexit
import ctypes
import weakref
from typing import Dict, List, Optional

from . import _native, _options
from ._canvas import Canvas, Drawing
from ._errors import MatrixError, OptionError
from ._lifetime import Closing, Handle
from ._values import integer, text


class Matrix(Drawing, Closing):
    """The LED panel. Drawing on it draws on the frame shown (canvas).

    The keyword arguments are the matrix options, with the library's
    defaults (see Options; brizelpanel.STATION holds the station's), and
    the process settings:
      gpio_slowdown: extra repetitions of each GPIO write (None: the
        board's default);
      daemon: run on in the background;
      drop_privileges: drop root to drop_priv_user / drop_priv_group
        (the library's default user and group "daemon") once the panel
        runs.
      live_picture: a .png path kept a picture of what the panel shows,
        with a status file beside it (.json), for a web page (None: off;
        see publish_live_picture); live_picture_interval_ms: at most one
        new picture per interval, 100..3600000 (default 1000).
    argv: a list of command-line arguments, for example sys.argv. Its
      --led-* flags override the keyword arguments, and the flags used are
      removed from the list (argv[0] stays).

    Root: run as root, the process is the user "daemon" from the end of
    Matrix() on, for the rest of its life: files that only root may open
    (or the user's own, private files) then raise PermissionError. Open
    them before Matrix(), or keep root with drop_privileges=False (or the
    flag --led-no-drop-privs), or drop to a user of your own with
    drop_priv_user and drop_priv_group.

    Raises OptionError (a MatrixError and a ValueError) with the library's
    message for an option or flag that cannot work, --led-help included: a
    value out of range, a flag that does not parse, a GPIO mapping, panel
    type or pixel mapper that the library has not got, more parallel chains
    than the mapping has. Raises MatrixError with the library's message
    when the matrix cannot be made otherwise (no access to the GPIO,
    another matrix live on the board). matrix.options holds the options in
    effect (an Options).

    A context manager: leaving the block clears the panel and frees the
    matrix, as close() does. close() waits for calls in flight in other
    threads; a closed matrix and its canvases raise MatrixError. A matrix
    cannot be copied or pickled (TypeError).
    """

    _handle = Handle(None, "matrix")  # Until made: closed.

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
                 drop_priv_group: Optional[str] = None,
                 live_picture: Optional[str] = None,
                 live_picture_interval_ms: int = 1000):
        if argv is not None and (not isinstance(argv, list) or not all(
                isinstance(a, str) for a in argv)):
            raise TypeError("argv must be a list of str")
        options = _options.Options(
            hardware_mapping, rows, cols, chain_length, parallel, pwm_bits,
            pwm_lsb_nanoseconds, pwm_dither_bits, brightness, scan_mode,
            row_address_type, multiplexing, disable_hardware_pulsing,
            show_refresh_rate, inverse_colors, led_rgb_sequence,
            pixel_mapper_config, panel_type, limit_refresh_rate_hz)
        self._keep: list = []  # Strings the library points into.
        record = _options.options_record(options, self._keep)
        flags = _options.runtime_flags(gpio_slowdown, daemon, drop_privileges,
                                       drop_priv_user, drop_priv_group)
        flags += _options.live_picture_flags(live_picture,
                                             live_picture_interval_ms)
        program = _options.program_name(argv)
        # Command lines may hold bytes that are not UTF-8 (surrogate escapes).
        given = [text(a, "argv item", OptionError) if a.isascii() else
                 a.encode("utf-8", "surrogateescape")
                 for a in (argv[1:] if argv else [])]
        if any(b"\0" in a for a in given):
            raise OptionError("argv items must not contain NUL characters")
        arguments = [program.encode("utf-8", "surrogateescape")] + flags + given
        self._keep.extend(arguments)
        array = (ctypes.c_char_p * (len(arguments) + 1))(*arguments, None)
        argc = ctypes.c_int(len(arguments))
        argv_pointer = ctypes.cast(array, ctypes.POINTER(ctypes.c_char_p))
        lib = _native.library()
        # What the library would stop the process for is refused here.
        _options.check(lib, record, len(arguments), argv_pointer)
        with _native.library_output() as output:
            address = lib.led_matrix_create_from_options(
                ctypes.byref(record), ctypes.byref(argc),
                ctypes.byref(argv_pointer))
        if not address:
            raise MatrixError(output[0].strip()
                              or "the matrix could not be created")
        _native.pass_on(output[0])
        if argv is not None:
            left = [argv_pointer[i] for i in range(argc.value)]
            # Ours come first and are always used: what is left is the
            # caller's.
            argv[1:] = [a.decode("utf-8", "surrogateescape") for a in left[1:]]
        self._lib = lib  # The frames are freed by the library that made them.
        self._handle = Handle(address, "matrix")
        self.options = _options.options_from_record(record)
        self._canvases: Dict[int, Canvas] = {}
        self._shown = self._canvas(lib.led_matrix_get_canvas(address))
        _open_matrices.add(self)

    def _canvas(self, address: int) -> Canvas:
        canvas = self._canvases.get(address)
        if canvas is None:
            canvas = self._canvases[address] = Canvas(self, address)
        return canvas

    def _frame(self) -> int:
        return self._shown._address

    def _matrix_handle(self) -> Handle:
        return self._handle

    @property
    def canvas(self) -> Canvas:
        """The frame on display."""
        with self._handle:
            return self._shown

    def create_offscreen_canvas(self) -> Canvas:
        """A new frame to draw on while another is shown; freed with the
        matrix."""
        with self._handle as address:
            return self._canvas(
                self._lib.led_matrix_create_offscreen_canvas(address))

    def swap_on_vsync(self, canvas: Canvas) -> Canvas:
        """Shows canvas from the next vertical sync on and returns the frame
        shown before, free for the next picture."""
        if not isinstance(canvas, Canvas):
            raise TypeError(f"canvas must be a Canvas, not "
                            f"{type(canvas).__name__}")
        if canvas._matrix is not self:
            raise ValueError("the canvas belongs to another matrix")
        with self._handle as address:
            previous = self._lib.led_matrix_swap_on_vsync(address,
                                                          canvas._address)
            self._shown = canvas
            return self._canvas(previous)

    @property
    def brightness(self) -> int:
        """Brightness in percent, 1..100, of what is drawn from then on."""
        with self._handle as address:
            return self._lib.led_matrix_get_brightness(address)

    @brightness.setter
    def brightness(self, value: int) -> None:
        value = integer(value, "brightness", 1, 100)
        with self._handle as address:
            self._lib.led_matrix_set_brightness(address, value)

    def publish_live_picture(self, path: Optional[str],
                             interval_ms: int = 1000) -> None:
        """Keeps path (a .png file) a picture of what the panel shows, and
        a status file beside it (.json) for a web page: computed from the
        frame on display, rewritten at most every interval_ms (100 to
        3600000) and only when the frame changed, by a thread of the lowest
        priority. A link or another user's file there is not replaced.
        None stops it; the status then says stopped, as it does when the
        matrix is closed. Raises MatrixError with the library's message
        when it can't start (a folder that does not exist, a name that does
        not end in .png)."""
        interval_ms = integer(interval_ms, "interval_ms", 100, 3600000)
        name = None if path is None else text(path, "path")
        with self._handle as address:
            with _native.library_output() as output:
                failed = self._lib.led_matrix_publish_live_picture(
                    address, name, interval_ms) != 0
            if failed:
                raise MatrixError(output[0].strip()
                                  or "the live picture could not start")
            _native.pass_on(output[0])

    @property
    def closed(self) -> bool:
        """True once close() ran."""
        return self._handle.closed

    def close(self) -> None:
        """Clears the panel, stops its refresh and frees the matrix with
        all its frames, once the calls in flight in other threads have
        ended. Closing twice is harmless."""
        self._handle.close(self._delete)

    def _delete(self, address: int) -> None:
        _open_matrices.discard(self)
        self._lib.led_canvas_clear(self._shown._address)
        self._lib.led_matrix_delete(address)
        self._canvases.clear()

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"{self.width} x {self.height}"
        return f"<brizelpanel.Matrix {state}>"


_open_matrices: "weakref.WeakSet[Matrix]" = weakref.WeakSet()


@atexit.register
def _close_all() -> None:
    # Before the C library's own exit handlers: each panel ends dark.
    for matrix in list(_open_matrices):
        matrix.close()
