"""Wrong arguments raise TypeError or ValueError before anything reaches the
library: these run on a stand-in library that records every call (the
fixture library of conftest.py)."""

import pytest

import brizelpanel
from conftest import FONT

numpy = pytest.importorskip("numpy")


@pytest.fixture
def matrix(library):
    m = brizelpanel.Matrix(rows=64, cols=128)
    library.calls.clear()
    yield m
    library.calls.clear()  # close() may reach the stand-in.
    m.close()


FRAME = 128 * 64 * 3
RED = (255, 0, 0)


BAD_MATRIX_OPTIONS = [
    ({"rows": -1}, ValueError), ({"cols": 0}, ValueError),
    ({"chain_length": -2}, ValueError), ({"parallel": 0}, ValueError),
    ({"rows": "64"}, TypeError), ({"rows": 64.0}, TypeError),
    ({"brightness": True}, TypeError), ({"brightness": 0}, ValueError),
    ({"pwm_bits": 0}, ValueError), ({"rows": 2 ** 31}, ValueError),
    ({"hardware_mapping": None}, TypeError),
    ({"panel_type": "FM\0"}, ValueError),
    ({"inverse_colors": 1}, TypeError), ({"daemon": 1}, TypeError),
    ({"gpio_slowdown": -1}, ValueError), ({"drop_priv_user": 5}, TypeError),
    ({"argv": "--led-rows=16"}, TypeError), ({"argv": ["p", 16]}, TypeError),
    ({"argv": ("p",)}, TypeError),
]


@pytest.mark.parametrize("options,error", BAD_MATRIX_OPTIONS)
def test_bad_matrix_options(library, options, error):
    with pytest.raises(error):
        brizelpanel.Matrix(**options)
    assert library.calls == []


def font():
    return brizelpanel.Font(FONT)


BAD_CALLS = [
    (lambda m: m.set_pixel(0, 0, (256, 0, 0)), ValueError),
    (lambda m: m.set_pixel(0, 0, (1, 2)), ValueError),
    (lambda m: m.set_pixel(0, 0, "red"), TypeError),
    (lambda m: m.set_pixel(0, 0, (1.0, 2, 3)), TypeError),
    (lambda m: m.set_pixel("0", 0, RED), TypeError),
    (lambda m: m.set_pixel(2 ** 31, 0, RED), ValueError),
    (lambda m: m.fill(None), TypeError),
    (lambda m: m.set_image(bytes(FRAME - 1)), ValueError),
    (lambda m: m.set_image(bytearray(FRAME + 3)), ValueError),
    (lambda m: m.set_image(bytes(12), width=-2, height=-2), ValueError),
    (lambda m: m.set_image(bytes(12), width=2, height=2, bgr=1), TypeError),
    (lambda m: m.set_image(memoryview(bytes(FRAME))[::2]), ValueError),
    (lambda m: m.set_image([0] * FRAME), TypeError),
    (lambda m: m.set_image(numpy.zeros((64, 128, 3))), TypeError),
    (lambda m: m.set_image(numpy.zeros((64, 128), numpy.uint8)), ValueError),
    (lambda m: m.set_image(numpy.zeros((64, 128, 4), numpy.uint8)), ValueError),
    (lambda m: m.set_image(numpy.zeros((2, 2, 3), numpy.uint8), width=2),
     ValueError),
    (lambda m: m.set_image(bytes(FRAME), 0.5), TypeError),
    (lambda m: m.set_pixels(0, 0, 2, 2, bytes(11)), ValueError),
    (lambda m: m.set_pixels(0, 0, -1, 2, bytes(0)), ValueError),
    (lambda m: m.set_pixels(0, 0, 1, 1, [1, 2, 3]), TypeError),
    (lambda m: m.draw_text("6x9.bdf", 0, 7, RED, "A"), TypeError),
    (lambda m: m.draw_text(font(), 0, 7, RED, b"A"), TypeError),
    (lambda m: m.draw_text(font(), 0, 7, RED, "A\0B"), ValueError),
    (lambda m: m.draw_text(font(), 0, 7, RED, "A", kerning=1.5), TypeError),
    (lambda m: m.draw_text(font(), 0, 7, RED, "A", background=(0, 0)),
     ValueError),
    (lambda m: m.draw_vertical_text(font(), 0, 7, (0, 0, -1), "A"),
     ValueError),
    (lambda m: m.draw_circle(5, 5, -1, RED), ValueError),
    (lambda m: m.draw_line(0, 0, 1, None, RED), TypeError),
    (lambda m: setattr(m, "brightness", 0), ValueError),
    (lambda m: setattr(m, "brightness", 101), ValueError),
    (lambda m: setattr(m, "brightness", "50"), TypeError),
    (lambda m: m.swap_on_vsync(None), TypeError),
]


@pytest.mark.parametrize("call,error", BAD_CALLS)
def test_bad_drawing_arguments(matrix, library, call, error):
    with pytest.raises(error):
        call(matrix)
    # Loading the font and asking the frame's size are all that may happen.
    assert set(library.calls) <= {"load_font", "height_font",
                                  "led_canvas_get_size", "delete_font"}


def test_canvas_of_another_matrix(library):
    first = brizelpanel.Matrix()
    second = brizelpanel.Matrix()
    library.calls.clear()
    with pytest.raises(ValueError):
        first.swap_on_vsync(second.create_offscreen_canvas())
    assert "led_matrix_swap_on_vsync" not in library.calls


def test_good_arguments_reach_the_library(matrix, library):
    # The stand-in sees the calls the bad cases must not make.
    matrix.set_pixel(0, 0, RED)
    matrix.set_image(bytes(FRAME))
    matrix.set_image(numpy.zeros((64, 128, 3), numpy.uint8))
    matrix.draw_circle(5, 5, 0, RED)
    assert [c for c in library.calls if c != "led_canvas_get_size"] == [
        "led_canvas_set_pixel", "set_image", "set_image", "draw_circle"]


# NumPy's integers stand for ints and its arrays of 3 for colours; what
# reaches the library is plain ints.
@pytest.mark.parametrize("call,expected", [
    (lambda m: m.set_pixel(numpy.int64(3), numpy.int32(4),
                           numpy.array([1, 2, 3], numpy.uint8)),
     ("led_canvas_set_pixel", (0x2000, 3, 4, 1, 2, 3))),
    (lambda m: m.fill(numpy.array([255, 0, 7])),
     ("led_canvas_fill", (0x2000, 255, 0, 7))),
    (lambda m: m.fill([numpy.uint8(9), numpy.int16(8), 7]),
     ("led_canvas_fill", (0x2000, 9, 8, 7))),
    (lambda m: m.draw_line(numpy.int8(-1), 0, numpy.uint64(5), 6, RED),
     ("draw_line", (0x2000, -1, 0, 5, 6, 255, 0, 0))),
    (lambda m: m.draw_circle(1, 2, numpy.int64(3), (0, numpy.int64(1), 2)),
     ("draw_circle", (0x2000, 1, 2, 3, 0, 1, 2))),
])
def test_numpy_integers_and_arrays(matrix, library, call, expected):
    call(matrix)
    [made] = [c for c in library.arguments if c[0] == expected[0]]
    assert made == expected
    assert all(type(a) is int for a in made[1][1:])


@pytest.mark.parametrize("call,error", [
    (lambda m: m.set_pixel(numpy.float64(3), 0, RED), TypeError),
    (lambda m: m.set_pixel(numpy.bool_(True), 0, RED), TypeError),
    (lambda m: m.set_pixel(2 ** 31, numpy.int64(0), RED), ValueError),
    (lambda m: m.set_pixel(numpy.int64(2 ** 40), 0, RED), ValueError),
    (lambda m: m.fill(numpy.array([1, 2])), ValueError),
    (lambda m: m.fill(numpy.array([[1, 2, 3]])), ValueError),
    (lambda m: m.fill(numpy.array([1.0, 2, 3])), TypeError),
    (lambda m: m.fill(numpy.array([256, 0, 0])), ValueError),
    (lambda m: m.fill(numpy.array([-1, 0, 0], numpy.int8)), ValueError),
])
def test_numpy_values_out_of_place(matrix, library, call, error):
    with pytest.raises(error):
        call(matrix)
    assert library.calls == []


def test_numpy_integers_as_options(library):
    with brizelpanel.Matrix(rows=numpy.int64(16), cols=numpy.uint16(64),
                            gpio_slowdown=numpy.int8(2)) as m:
        [(_, (record, argc, argv))] = [
            c for c in library.arguments
            if c[0] == "led_matrix_create_from_options"]
        assert (record._obj.rows, record._obj.cols) == (16, 64)
        flags = [argv._obj[i] for i in range(argc._obj.value)]
        assert b"--led-slowdown-gpio=2" in flags
        assert m.options.rows == 16


# The process settings travel to the library as the flags that stand for
# them.
@pytest.mark.parametrize("settings,flags", [
    ({}, [b"--led-no-daemon", b"--led-drop-privs"]),
    ({"daemon": True, "drop_privileges": False},
     [b"--led-daemon", b"--led-no-drop-privs"]),
    ({"gpio_slowdown": 0}, [b"--led-slowdown-gpio=0"]),
    ({"gpio_slowdown": 4}, [b"--led-slowdown-gpio=4"]),
    ({"drop_priv_user": "nobody", "drop_priv_group": "nogroup"},
     [b"--led-drop-priv-user=nobody", b"--led-drop-priv-group=nogroup"]),
])
def test_process_settings_become_flags(library, settings, flags):
    with brizelpanel.Matrix(**settings):
        [(_, (_, argc, argv))] = [
            c for c in library.arguments
            if c[0] == "led_matrix_create_from_options"]
        given = [argv._obj[i] for i in range(argc._obj.value)]
        for flag in flags:
            assert flag in given, given
