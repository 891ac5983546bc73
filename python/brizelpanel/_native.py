"""Loading libmatrix-c.so, the prototypes of its C functions, and what it
says on standard error.

The library is looked for, in this order: the file named by the environment
variable BRIZELPANEL_LIBRARY; libmatrix-c.so.1 beside this package (where
`pip install` builds it); the installed library, by its name, through the
system's dynamic loader.
"""

import contextlib
import ctypes
import faulthandler
import os
import sys
import tempfile
import threading
from typing import Iterator, List, Optional

LIBRARY_VARIABLE = "BRIZELPANEL_LIBRARY"
LIBRARY_NAME = "libmatrix-c.so.1"


class RGBLedMatrixOptions(ctypes.Structure):
    _fields_ = [
        ("hardware_mapping", ctypes.c_char_p),
        ("rows", ctypes.c_int),
        ("cols", ctypes.c_int),
        ("chain_length", ctypes.c_int),
        ("parallel", ctypes.c_int),
        ("pwm_bits", ctypes.c_int),
        ("pwm_lsb_nanoseconds", ctypes.c_int),
        ("pwm_dither_bits", ctypes.c_int),
        ("brightness", ctypes.c_int),
        ("scan_mode", ctypes.c_int),
        ("row_address_type", ctypes.c_int),
        ("multiplexing", ctypes.c_int),
        ("disable_hardware_pulsing", ctypes.c_bool),
        ("show_refresh_rate", ctypes.c_bool),
        ("inverse_colors", ctypes.c_bool),
        ("led_rgb_sequence", ctypes.c_char_p),
        ("pixel_mapper_config", ctypes.c_char_p),
        ("panel_type", ctypes.c_char_p),
        ("limit_refresh_rate_hz", ctypes.c_int),
    ]


class RGBLedRuntimeOptions(ctypes.Structure):
    _fields_ = [
        ("gpio_slowdown", ctypes.c_int),
        ("daemon", ctypes.c_int),
        ("drop_privileges", ctypes.c_int),
        ("do_gpio_init", ctypes.c_bool),
        ("drop_priv_user", ctypes.c_char_p),
        ("drop_priv_group", ctypes.c_char_p),
    ]


_vp = ctypes.c_void_p
_int = ctypes.c_int
_u8 = ctypes.c_uint8
_str = ctypes.c_char_p
_INT_P = ctypes.POINTER(ctypes.c_int)

# name: (result type, argument types)
_PROTOTYPES = {
    "led_matrix_create_from_options": (
        _vp, [ctypes.POINTER(RGBLedMatrixOptions), _INT_P,
              ctypes.POINTER(ctypes.POINTER(ctypes.c_char_p))]),
    "led_matrix_create_from_options_and_rt_options": (
        _vp, [ctypes.POINTER(RGBLedMatrixOptions),
              ctypes.POINTER(RGBLedRuntimeOptions)]),
    "led_matrix_print_flags": (None, [_vp]),
    "led_matrix_delete": (None, [_vp]),
    "led_matrix_get_canvas": (_vp, [_vp]),
    "led_matrix_create_offscreen_canvas": (_vp, [_vp]),
    "led_matrix_swap_on_vsync": (_vp, [_vp, _vp]),
    "led_matrix_set_brightness": (None, [_vp, _u8]),
    "led_matrix_publish_live_picture": (_int, [_vp, _str, _int]),
    "led_matrix_get_brightness": (_u8, [_vp]),
    "led_canvas_get_size": (None, [_vp, _INT_P, _INT_P]),
    "led_canvas_set_pixel": (None, [_vp, _int, _int, _u8, _u8, _u8]),
    "led_canvas_set_pixels": (None, [_vp, _int, _int, _int, _int, _vp]),
    "led_canvas_clear": (None, [_vp]),
    "led_canvas_fill": (None, [_vp, _u8, _u8, _u8]),
    "load_font": (_vp, [_str]),
    "baseline_font": (_int, [_vp]),
    "height_font": (_int, [_vp]),
    "create_outline_font": (_vp, [_vp]),
    "delete_font": (None, [_vp]),
    "set_image": (None, [_vp, _int, _int, _vp, ctypes.c_size_t, _int, _int,
                         ctypes.c_char]),
    "draw_text": (_int, [_vp, _vp, _int, _int, _u8, _u8, _u8, _str, _int]),
    "vertical_draw_text": (_int, [_vp, _vp, _int, _int, _u8, _u8, _u8, _str,
                                  _int]),
    "draw_text_with_background": (
        _int, [_vp, _vp, _int, _int, _u8, _u8, _u8, _u8, _u8, _u8, _str,
               _int]),
    "vertical_draw_text_with_background": (
        _int, [_vp, _vp, _int, _int, _u8, _u8, _u8, _u8, _u8, _u8, _str,
               _int]),
    "draw_circle": (None, [_vp, _int, _int, _int, _u8, _u8, _u8]),
    "draw_line": (None, [_vp, _int, _int, _int, _int, _u8, _u8, _u8]),
    "led_matrix_hardware_mapping_name": (_str, [_int]),
    "led_matrix_parse_flags": (
        ctypes.c_bool, [ctypes.POINTER(RGBLedMatrixOptions),
                        ctypes.POINTER(RGBLedRuntimeOptions), _int,
                        ctypes.POINTER(ctypes.c_char_p)]),
    "led_matrix_check_options": (
        ctypes.c_bool, [ctypes.POINTER(RGBLedMatrixOptions),
                        ctypes.POINTER(RGBLedRuntimeOptions)]),
}

_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None


def candidates() -> list:
    """The places the library is looked for, in order."""
    places = []
    chosen = os.environ.get(LIBRARY_VARIABLE)
    if chosen:
        places.append(chosen)
    places.append(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                               LIBRARY_NAME))
    places.append(LIBRARY_NAME)
    return places


def library() -> ctypes.CDLL:
    """The loaded C library, loaded on first use.

    Raises OSError naming every place tried when it cannot be loaded.
    """
    global _library
    with _lock:
        if _library is not None:
            return _library
        chosen = os.environ.get(LIBRARY_VARIABLE)
        tried = []
        for place in candidates():
            # A path that is not there is skipped; a library by name is left
            # to the dynamic loader.
            if os.sep in place and not os.path.exists(place):
                if place == chosen:
                    raise OSError(f"{LIBRARY_VARIABLE}={chosen}: no such file")
                tried.append(f"{place}: no such file")
                continue
            try:
                lib = ctypes.CDLL(place)
            except OSError as error:
                if place == chosen:
                    raise
                tried.append(str(error))
                continue
            for name, (result, arguments) in _PROTOTYPES.items():
                function = getattr(lib, name)
                function.restype = result
                function.argtypes = arguments
            _library = lib
            return lib
        raise OSError(
            "the LED matrix library libmatrix-c.so could not be loaded; set "
            f"{LIBRARY_VARIABLE} to its path (a build makes it in "
            "build/<preset>/matrix/). Tried: " + "; ".join(tried))


# Only one call at a time may hold standard error.
_output_lock = threading.Lock()


@contextlib.contextmanager
def library_output() -> Iterator[List[str]]:
    """Collects what the library writes to standard error meanwhile; the
    list yielded holds the text once the block has ended.

    The library reports refusals on standard error and returns NULL or
    false; the text becomes the exception's message.
    """
    collected: List[str] = []
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.flush()
        except (AttributeError, ValueError, OSError):
            pass
    with _output_lock:
        try:
            saved = os.dup(2)
        except OSError:  # No standard error to read from: nothing to collect.
            yield collected
            collected.append("")
            return
        # Should the library end the process meanwhile (a fatal assertion),
        # the interpreter says so where standard error was, not in the file.
        watch = not faulthandler.is_enabled()
        with tempfile.TemporaryFile() as capture:
            if watch:
                faulthandler.enable(file=saved, all_threads=False)
            os.dup2(capture.fileno(), 2)
            try:
                yield collected
            finally:
                os.dup2(saved, 2)
                if watch:
                    faulthandler.disable()
                os.close(saved)
                capture.seek(0)
                collected.append(capture.read().decode("utf-8", "replace"))


def pass_on(text: str) -> None:
    """Writes library warnings of a call that succeeded to standard error."""
    if text and sys.stderr is not None:
        sys.stderr.write(text)
        sys.stderr.flush()
