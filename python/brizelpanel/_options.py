"""The matrix options, the --led-* flags and their help, the GPIO mappings,
and the station's panel settings; the library parses and checks them."""

import ctypes
import dataclasses
import os
import sys
import tempfile
import types
from typing import List, Optional, Tuple

from . import _native
from ._errors import OptionError
from ._values import INT_MIN, boolean, integer, text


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


STATION = types.MappingProxyType(dict(
    hardware_mapping="brizel_pinout", rows=64, cols=128, row_address_type=3,
    panel_type="FM6126A", pwm_bits=1, gpio_slowdown=4))
"""The station's panel, as keyword arguments of Matrix: 64 x 128, FM6126A
chips, ABC shift-register row addressing, one PWM bit, GPIO slowdown 4
(Matrix(sys.argv, **brizelpanel.STATION); --led-* flags override them)."""

# In the C record 0 keeps the default: for these, 0 would silently become
# the default, so it is refused.
_POSITIVE_FIELDS = {"rows", "cols", "chain_length", "parallel", "pwm_bits",
                    "pwm_lsb_nanoseconds", "brightness"}
_BOOL_FIELDS = {"disable_hardware_pulsing", "show_refresh_rate",
                "inverse_colors"}
_STRING_FIELDS = {"hardware_mapping", "led_rgb_sequence",
                  "pixel_mapper_config", "panel_type"}


def options_record(options: Options,
                   keep: list) -> _native.RGBLedMatrixOptions:
    """The C record of the options; the strings it points to go to keep."""
    record = _native.RGBLedMatrixOptions()
    for field in dataclasses.fields(Options):
        name = field.name
        value = getattr(options, name)
        if name in _STRING_FIELDS:
            encoded = text(value, name, OptionError)
            keep.append(encoded)  # The library keeps the pointer.
            setattr(record, name, encoded or None)
        elif name in _BOOL_FIELDS:
            setattr(record, name, boolean(value, name))
        else:
            minimum = 1 if name in _POSITIVE_FIELDS else INT_MIN
            setattr(record, name, integer(value, name, minimum,
                                          error=OptionError))
    return record


def options_from_record(record: _native.RGBLedMatrixOptions) -> Options:
    values = {}
    for field in dataclasses.fields(Options):
        value = getattr(record, field.name)
        if field.name in _STRING_FIELDS:
            value = (value or b"").decode("utf-8", "replace")
        values[field.name] = value
    return Options(**values)


def runtime_flags(gpio_slowdown: Optional[int], daemon: bool,
                  drop_privileges: bool, drop_priv_user: Optional[str],
                  drop_priv_group: Optional[str]) -> List[bytes]:
    """The process settings as the --led-* flags that stand for them: the C
    interface takes flags and the matrix record together."""
    flags = []
    if gpio_slowdown is not None:
        flags.append(b"--led-slowdown-gpio=%d" % integer(
            gpio_slowdown, "gpio_slowdown", 0, error=OptionError))
    flags.append(b"--led-daemon" if boolean(daemon, "daemon")
                 else b"--led-no-daemon")
    flags.append(b"--led-drop-privs" if boolean(drop_privileges,
                                                "drop_privileges")
                 else b"--led-no-drop-privs")
    for name, value in (("user", drop_priv_user), ("group", drop_priv_group)):
        if value is not None:
            flags.append(b"--led-drop-priv-%s=%s" % (
                name.encode(), text(value, f"drop_priv_{name}", OptionError)))
    return flags


def live_picture_flags(path: Optional[str], interval_ms: int) -> List[bytes]:
    """The live picture's keywords as the --led-* flags that stand for
    them, for the library to take with the rest."""
    if path is None:
        return []
    name = text(path, "live_picture", OptionError)
    interval = integer(interval_ms, "live_picture_interval_ms", 100, 3600000,
                       error=OptionError)
    return [b"--led-live-picture=" + name,
            b"--led-live-picture-interval=%d" % interval]


def check(lib, record: _native.RGBLedMatrixOptions, argc: int,
          argv) -> None:
    """Raises OptionError with the library's message for what making a
    matrix from the record and these arguments would refuse, stop the
    process for (it would end the interpreter without a word) or only warn
    of; the record and argv are left as they were."""
    checked = _native.RGBLedMatrixOptions.from_buffer_copy(record)
    runtime = _native.RGBLedRuntimeOptions()
    with _native.library_output() as output:
        usable = (lib.led_matrix_parse_flags(ctypes.byref(checked),
                                             ctypes.byref(runtime), argc, argv)
                  and lib.led_matrix_check_options(ctypes.byref(checked),
                                                   ctypes.byref(runtime)))
    if not usable:
        raise OptionError(output[0].strip() or "the options are refused")


def hardware_mappings() -> Tuple[str, ...]:
    """The names of the GPIO mappings the library has, from its table."""
    lib = _native.library()
    names = []
    while True:
        name = lib.led_matrix_hardware_mapping_name(len(names))
        if name is None:
            return tuple(names)
        names.append(name.decode())


def flags_help() -> str:
    """The help text of the --led-* flags (without the daemon and
    privilege-dropping ones), as led_matrix_print_flags prints it."""
    lib = _native.library()
    libc = ctypes.CDLL(None, use_errno=True)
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


def program_name(argv: Optional[List[str]]) -> str:
    return argv[0] if argv else (sys.argv[0] if sys.argv else "python")
