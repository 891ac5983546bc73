"""Wrong arguments raise TypeError or ValueError before anything reaches the
library: these run on a stand-in library that records every call."""

import ctypes

import pytest

import brizelpanel
from brizelpanel import _native
from conftest import FONT

numpy = pytest.importorskip("numpy")


class RecordingLibrary:
    """Answers like the C library with made-up handles; records calls."""

    HANDLES = {"led_matrix_create_from_options": 0x1000,
               "led_matrix_get_canvas": 0x2000,
               "led_matrix_create_offscreen_canvas": 0x3000,
               "load_font": 0x4000, "height_font": 9, "baseline_font": 7}

    def __init__(self):
        self.calls = []

    def __getattr__(self, name):
        def call(*arguments):
            self.calls.append(name)
            if name == "led_canvas_get_size":
                arguments[1]._obj.value, arguments[2]._obj.value = 128, 64
            return self.HANDLES.get(name, 0)
        return call


@pytest.fixture
def library(monkeypatch):
    stand_in = RecordingLibrary()
    monkeypatch.setattr(_native, "_library", stand_in)
    return stand_in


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
    ({"hardware_mapping": "nowhere"}, ValueError),
    ({"led_rgb_sequence": "RRB"}, ValueError),
    ({"panel_type": "FM\0"}, ValueError),
    ({"inverse_colors": 1}, TypeError), ({"daemon": 1}, TypeError),
    ({"gpio_slowdown": -1}, ValueError), ({"drop_priv_user": 5}, TypeError),
    ({"argv": "--led-rows=16"}, TypeError), ({"argv": ["p", 16]}, TypeError),
    ({"argv": ("p",)}, TypeError),
    ({"argv": ["p", "--led-gpio-mapping", "nowhere"]}, ValueError),
    ({"argv": ["p", "--led-rgb-sequence=GGB"]}, ValueError),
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
