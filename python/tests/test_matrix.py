"""The matrix: options and --led-* flags, errors with the library's
message, the context manager, fonts, the flags' help, the exported library
and help() as a reference."""

import dataclasses
import json
import os
import pydoc
import re
import subprocess
import sys

import pytest

import brizelpanel
from conftest import (FONT, HEADER, HERE, LIBRARY, SOURCE, python_panel,
                      read_picture)


def run_matrices(cases):
    """Runs the cases of matrix_child.py on the emulated board."""
    for case in cases:
        case.setdefault("options", {})
        case["options"].setdefault("drop_privileges", False)
    result = subprocess.run(
        [sys.executable, os.path.join(HERE, "matrix_child.py"),
         json.dumps(cases)],
        env=dict(os.environ, RGB_MATRIX_EMULATOR="1"), capture_output=True,
        text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    return [json.loads(line) for line in result.stdout.splitlines()]


# argv given, argv left, rows in effect: the flags used leave the list, the
# rest keep their order; after "--" nothing is a flag.
FLAG_CASES = [
    (["prog", "--led-rows=16", "keep"], ["prog", "keep"], 16),
    (["prog", "first", "--led-rows", "16"], ["prog", "first"], 16),
    (["prog", "--", "--led-rows=16", "x"], ["prog", "--", "--led-rows=16", "x"],
     64),
    (["prog", "--led-cols=64", "--led-no-drop-privs", "a", "--led-chain=2"],
     ["prog", "a"], 64),
    ([], [], 64),
    # Bytes that are not UTF-8 come back as they were given.
    (["prog", "caf\udce9", "--led-rows=32"], ["prog", "caf\udce9"], 32),
]


def test_flags_taken_from_a_list():
    results = run_matrices([{"argv": argv, "options": {"rows": 64}}
                            for argv, _, _ in FLAG_CASES])
    for (argv, left, rows), result in zip(FLAG_CASES, results):
        assert result["argv"] == left, argv
        assert result["options"]["rows"] == rows, argv
    # --led-cols=64 --led-chain=2: 128 wide.
    assert results[3]["size"] == [128, 64]
    assert results[0]["size"] == [32, 16]


def test_keyword_options_and_defaults():
    defaults, chosen, flagged = run_matrices([
        {"argv": None},
        {"argv": None, "options": {"rows": 64, "cols": 64, "chain_length": 2,
                                   "pwm_bits": 1, "led_rgb_sequence": "RBG",
                                   "inverse_colors": True, "brightness": 80}},
        # Flags win over keyword options.
        {"argv": ["p", "--led-brightness=30", "--led-pwm-bits=3"],
         "options": {"brightness": 80, "pwm_bits": 1}},
    ])
    assert defaults["size"] == [32, 32]
    assert defaults["options"] == dataclasses.asdict(brizelpanel.Options())
    assert chosen["size"] == [128, 64]
    assert {k: chosen["options"][k] for k in (
        "rows", "cols", "chain_length", "pwm_bits", "led_rgb_sequence",
        "inverse_colors", "brightness")} == {
        "rows": 64, "cols": 64, "chain_length": 2, "pwm_bits": 1,
        "led_rgb_sequence": "RBG", "inverse_colors": True, "brightness": 80}
    assert (flagged["options"]["brightness"], flagged["options"]["pwm_bits"]) \
        == (30, 3)


def test_library_defaults_match_the_options_record():
    # A zeroed C record takes the library's own defaults and gets them
    # written back.
    code = f"""
import ctypes, sys
sys.path.insert(0, {os.path.dirname(HERE)!r})
from brizelpanel import _native
lib = _native.library()
record = _native.RGBLedMatrixOptions()
m = lib.led_matrix_create_from_options(ctypes.byref(record), None, None)
lib.led_matrix_delete(m)
print(repr({{n: getattr(record, n) for n, _ in record._fields_}}))
"""
    result = subprocess.run(
        [sys.executable, "-c", code], capture_output=True, text=True,
        env=dict(os.environ, RGB_MATRIX_EMULATOR="1"), timeout=60)
    assert result.returncode == 0, result.stderr
    library = eval(result.stdout)
    ours = dataclasses.asdict(brizelpanel.Options())
    for name, value in library.items():
        if isinstance(value, bytes) or value is None:
            value = (value or b"").decode()
        assert ours[name] == value, name


# Every matrix option other than its default, all of them accepted
# together: a 2 x 2 arrangement of 64 x 16 panels turned a quarter.
OTHER_OPTIONS = dict(
    hardware_mapping="classic", rows=16, cols=64, chain_length=2, parallel=2,
    pwm_bits=7, pwm_lsb_nanoseconds=200, pwm_dither_bits=1, brightness=60,
    scan_mode=1, row_address_type=2, multiplexing=1,
    disable_hardware_pulsing=True, show_refresh_rate=True,
    inverse_colors=True, led_rgb_sequence="BGR",
    pixel_mapper_config="Rotate:90", panel_type="FM6126A",
    limit_refresh_rate_hz=50)
OTHER_RUNTIME = dict(gpio_slowdown=3, daemon=-1, drop_privileges=-1,
                     drop_priv_user="nobody", drop_priv_group="nogroup")


def test_every_option_other_than_its_default_is_taken_and_read_back(
        tmp_path):
    # Through Matrix, and through both C records as the package declares
    # them. In a child of its own, whose standard output takes the refresh
    # rate.
    result = tmp_path / "result.json"
    code = f"""
import ctypes, dataclasses, json, sys
sys.path.insert(0, {os.path.dirname(HERE)!r})
import brizelpanel
from brizelpanel import _native
out = {{}}
with brizelpanel.Matrix(drop_privileges=False, **{OTHER_OPTIONS!r}) as m:
    out["options"] = dataclasses.asdict(m.options)
    out["size"] = [m.width, m.height]
def encoded(values):
    return {{k: v.encode() if isinstance(v, str) else v
            for k, v in values.items()}}
def decoded(record):
    return {{n: v.decode() if isinstance(v, bytes) else v
            for n, v in ((n, getattr(record, n)) for n, _ in record._fields_)}}
lib = _native.library()
record = _native.RGBLedMatrixOptions(**encoded({OTHER_OPTIONS!r}))
runtime = _native.RGBLedRuntimeOptions(**encoded({OTHER_RUNTIME!r}))
handle = lib.led_matrix_create_from_options_and_rt_options(
    ctypes.byref(record), ctypes.byref(runtime))
out["made"] = bool(handle)
out["record"], out["runtime"] = decoded(record), decoded(runtime)
lib.led_matrix_delete(handle)
with open({str(result)!r}, "w") as f:
    json.dump(out, f)
"""
    done = subprocess.run(
        [sys.executable, "-c", code], capture_output=True, text=True,
        env=dict(os.environ, RGB_MATRIX_EMULATOR="1"), timeout=60)
    assert done.returncode == 0, done.stderr
    with open(result) as f:
        out = json.load(f)
    assert out["options"] == OTHER_OPTIONS
    assert out["size"] == [32, 128]
    assert out["made"]
    assert out["record"] == OTHER_OPTIONS
    assert out["runtime"] == dict(OTHER_RUNTIME, do_gpio_init=True)


MAPPINGS = ("Available: 'regular', 'brizel_pinout', 'adafruit-hat2', "
            "'adafruit-hat-pwm', 'regular-pi1', 'classic', 'classic-pi1'")


# Every option error is an OptionError (a MatrixError and a ValueError)
# with the library's message; the choices the library would stop the
# process for, or only warn of, are refused before it makes the matrix.
@pytest.mark.parametrize("case,message", [
    ({"argv": ["p", "--led-rows=16x"]}, "Couldn't parse parameter "
     "--led-rows=16x (Expected decimal number but 'x' looks funny)"),
    ({"argv": ["p", "--led-rows=abc"]}, "Couldn't parse parameter "
     "--led-rows=abc (Expected decimal number but 'abc' looks funny)"),
    ({"argv": ["p", "--led-help"]},
     '--led-gpio-mapping=<name> : Name of GPIO mapping used. Default "regular"'
     "\n\t--led-rows=<rows>         : Panel rows."),
    ({"argv": None, "options": {"rows": 63}},
     "Invalid number or rows per panel (--led-rows). Should be in range of "
     "[8..64] and divisible by 2."),
    ({"argv": None, "options": {"brightness": 100, "pwm_bits": 12}},
     "Invalid range of pwm-bits (1..11 allowed)."),
    ({"argv": ["p", "--led-gpio-mapping=nowhere"]},
     "There is no hardware mapping named 'nowhere'.\n" + MAPPINGS),
    ({"argv": ["p", "--led-gpio-mapping", "nowhere"]},
     "There is no hardware mapping named 'nowhere'.\n" + MAPPINGS),
    ({"argv": None, "options": {"hardware_mapping": "adafruit-hat"}},
     "There is no hardware mapping named 'adafruit-hat'.\n" + MAPPINGS),
    ({"argv": None, "options": {"hardware_mapping": "brizel_pinout",
                                "parallel": 2}},
     "The brizel_pinout GPIO mapping only supports 1 parallel chain, but 2 "
     "was requested."),
    ({"argv": ["p", "--led-parallel=2"],
      "options": {"hardware_mapping": "adafruit-hat2"}},
     "The adafruit-hat2 GPIO mapping only supports 1 parallel chain, but 2 "
     "was requested."),
    ({"argv": None, "options": {"led_rgb_sequence": "RGX"}},
     "led-sequence needs to contain all of letters 'R', 'G' and 'B'"),
    ({"argv": ["p", "--led-rgb-sequence=GGB"]},
     "led-sequence needs to contain all of letters 'R', 'G' and 'B'"),
    ({"argv": None, "options": {"panel_type": "FM6128"}},
     "Unknown panel type 'FM6128'; typo ?"),
    ({"argv": ["p", "--led-pixel-mapper=Rotate:90;Spin"]},
     "Spin: no such mapper"),
    ({"argv": ["p", "--led-slowdown-gpio=6"]},
     "--led-slowdown-gpio=6 is outside usable range"),
])
def test_a_matrix_that_cannot_be_made_raises_the_library_message(case,
                                                                 message):
    [result] = run_matrices([case])
    assert result.get("error") == "OptionError", result
    assert result["both"]
    assert result["message"].startswith(message), result
    if case["argv"]:
        assert result["argv"] == case["argv"]  # Left as it was.


def test_leaving_the_block_leaves_the_panel_dark(panel):
    p = python_panel(panel, "fill")
    assert (p.picture() == (255, 0, 255)).all()
    assert p.end().split() == ["closed", "True"]
    # The picture written as the process ended.
    assert not read_picture(p.picture_path).any()


def test_closed_matrix_and_its_canvases_refuse_work():
    code = f"""
import sys
sys.path.insert(0, {os.path.dirname(HERE)!r})
import brizelpanel
with brizelpanel.Matrix(drop_privileges=False) as m:
    canvas = m.create_offscreen_canvas()
for call in (lambda: canvas.fill((1, 2, 3)), lambda: m.canvas,
             lambda: m.brightness, lambda: m.set_pixel(0, 0, (1, 2, 3))):
    try:
        call()
        print("no error")
    except brizelpanel.MatrixError as error:
        print(error)
"""
    result = subprocess.run([sys.executable, "-c", code], capture_output=True,
                            text=True, env=dict(os.environ,
                                                RGB_MATRIX_EMULATOR="1"),
                            timeout=60)
    assert result.stdout.splitlines() == ["the matrix is closed"] * 4, \
        result.stderr


def test_fonts():
    with brizelpanel.Font(FONT) as font:
        assert (font.height, font.baseline) == (9, 7)
        with font.outline() as ring:
            assert (ring.height, ring.baseline) == (11, 8)
    with pytest.raises(brizelpanel.MatrixError, match="closed"):
        font.height


def test_font_errors(tmp_path):
    with pytest.raises(FileNotFoundError):
        brizelpanel.Font(tmp_path / "missing.bdf")
    junk = tmp_path / "junk.bdf"
    junk.write_text("not a font\n")
    with pytest.raises(brizelpanel.MatrixError, match="junk.bdf"):
        brizelpanel.Font(junk)
    # A FIFO with no writer would block a plain open.
    fifo = tmp_path / "fifo.bdf"
    os.mkfifo(fifo)
    with pytest.raises(brizelpanel.MatrixError, match="not a regular file"):
        brizelpanel.Font(fifo)


def test_flags_help_leaves_out_daemon_and_privileges():
    text = brizelpanel.flags_help()
    assert "\t--led-rows=<rows>         : Panel rows." in text
    assert "--led-slowdown-gpio" in text
    assert "daemon" not in text and "drop-priv" not in text


def header_functions():
    with open(HEADER) as f:
        text = f.read()
    return set(re.findall(r"^[a-z][\w \*]*?\**\b(\w+)\(", text, re.M))


def test_the_library_exports_the_c_interface_only():
    out = subprocess.run(["nm", "-D", "--defined-only", LIBRARY],
                         capture_output=True, text=True, check=True).stdout
    exported = {line.split()[2].split("@")[0] for line in out.splitlines()
                if line.split()[1] in "TtWDBRV" and len(line.split()) == 3}
    exported.discard("MATRIX_C_1")
    functions = header_functions()
    assert "led_matrix_create" in functions and "draw_line" in functions
    assert exported == functions


def test_every_c_function_has_a_prototype():
    from brizelpanel import _native
    assert set(_native._PROTOTYPES) <= header_functions()


def test_help_is_a_reference_without_the_library():
    code = ("import pydoc, brizelpanel; print(pydoc.render_doc(brizelpanel,"
            " renderer=pydoc.plaintext))")
    env = dict(os.environ, BRIZELPANEL_LIBRARY="/nonexistent/libmatrix-c.so.1",
               PYTHONPATH=os.path.dirname(HERE))
    text = subprocess.run([sys.executable, "-c", code], env=env, check=True,
                          capture_output=True, text=True).stdout
    for name in ["swap_on_vsync", "create_offscreen_canvas", "set_image",
                 "draw_vertical_text", "draw_circle", "outline", "brightness",
                 "MatrixError", "BRIZELPANEL_LIBRARY"]:
        assert name in text
    for cls in (brizelpanel.Matrix, brizelpanel.Canvas, brizelpanel.Font):
        for name, member in vars(cls).items():
            if not name.startswith("_") and callable(member):
                assert member.__doc__, f"{cls.__name__}.{name}"


def test_a_missing_library_names_the_variable():
    code = "import brizelpanel; brizelpanel.Matrix()"
    env = dict(os.environ, BRIZELPANEL_LIBRARY="/nonexistent/libmatrix-c.so.1",
               PYTHONPATH=os.path.dirname(HERE))
    result = subprocess.run([sys.executable, "-c", code], env=env,
                            capture_output=True, text=True)
    assert result.returncode != 0
    assert "BRIZELPANEL_LIBRARY=/nonexistent/libmatrix-c.so.1" in result.stderr


def test_station_preset_makes_the_station_panel():
    # The dashboards' panel: 64 x 128, FM6126A, ABC shift-register rows,
    # one PWM bit, the station's pin mapping, GPIO slowdown 4.
    assert dict(brizelpanel.STATION) == {
        "hardware_mapping": "brizel_pinout", "rows": 64, "cols": 128,
        "row_address_type": 3, "panel_type": "FM6126A", "pwm_bits": 1,
        "gpio_slowdown": 4}
    with pytest.raises(TypeError):
        brizelpanel.STATION["rows"] = 32
    # The same settings as the station's programs make their matrix with
    # (station/station-options.cc), where they differ from the defaults.
    with open(os.path.join(SOURCE, "station", "station-options.cc")) as f:
        source = f.read()
    station = {}
    for name, value in re.findall(r"^\s*(?:options|runtime)\.(\w+) = "
                                  r'("[^"]*"|-?\d+|true|false);', source,
                                  re.M):
        station[name] = json.loads(value)
    defaults = dataclasses.asdict(brizelpanel.Options())
    # The process settings but the slowdown are the package's own.
    del station["daemon"], station["drop_privileges"]
    assert {n: v for n, v in station.items()
            if n not in defaults or defaults[n] != v} \
        == dict(brizelpanel.STATION)
    [result] = run_matrices([{"argv": ["p", "--led-rows=32"],
                              "options": dict(brizelpanel.STATION)}])
    assert result["size"] == [128, 32]  # The flags override the preset.
    assert result["options"]["panel_type"] == "FM6126A"


def test_version_typing_and_mapping_names():
    import tomllib
    with open(os.path.join(os.path.dirname(HERE), "pyproject.toml"),
              "rb") as f:
        assert brizelpanel.__version__ == tomllib.load(f)["project"]["version"]
    assert os.path.exists(os.path.join(os.path.dirname(brizelpanel.__file__),
                                       "py.typed"))
    assert brizelpanel.HARDWARE_MAPPINGS == (
        "regular", "brizel_pinout", "adafruit-hat2", "adafruit-hat-pwm",
        "regular-pi1", "classic", "classic-pi1")


def test_matrix_documents_the_privilege_drop():
    doc = " ".join(brizelpanel.Matrix.__doc__.split())
    for words in ('the user "daemon"', "PermissionError",
                  "drop_privileges=False", "--led-no-drop-privs"):
        assert words in doc


def test_a_second_live_matrix_is_refused_with_the_library_message():
    code = f"""
import sys
sys.path.insert(0, {os.path.dirname(HERE)!r})
import brizelpanel
first = brizelpanel.Matrix(drop_privileges=False)
try:
    brizelpanel.Matrix(drop_privileges=False, rows=16)
    print("made")
except brizelpanel.MatrixError as error:
    print(type(error).__name__, isinstance(error, ValueError))
    print(error)
first.close()
with brizelpanel.Matrix(drop_privileges=False, rows=16) as again:
    print(again.height)
"""
    result = subprocess.run([sys.executable, "-c", code], capture_output=True,
                            text=True, timeout=60,
                            env=dict(os.environ, RGB_MATRIX_EMULATOR="1"))
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [
        "MatrixError False",
        "A matrix of this program drives the panel already: one matrix per "
        "board at a time (delete that one before making another).",
        "16"]
