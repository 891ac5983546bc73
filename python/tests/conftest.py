"""Shared pieces of the package's tests: where the build is, and a panel on
the emulated board in a child process whose picture the tests read.

STATION_BUILD_DIR names the build (default: build/release of this tree).
"""

import os
import subprocess
import sys
import time

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
BUILD = os.environ.get("STATION_BUILD_DIR") or os.path.join(SOURCE, "build",
                                                            "release")
LIBRARY = os.path.join(BUILD, "matrix", "libmatrix-c.so.1")
FONT = os.path.join(BUILD, "matrix", "fonts", "6x9.bdf")
C_REFERENCE = os.path.join(BUILD, "python", "c-reference")
HEADER = os.path.join(SOURCE, "matrix", "include", "led-matrix-c.h")

os.environ.setdefault("BRIZELPANEL_LIBRARY", LIBRARY)
sys.path.insert(0, os.path.dirname(HERE))  # The package from the tree.
sys.path.insert(0, HERE)


def pytest_report_header(config):
    return f"brizelpanel tests on the build {BUILD}"


def read_picture(path):
    """The PNG as a NumPy array (height, width, 3)."""
    numpy = pytest.importorskip("numpy")
    image = pytest.importorskip("PIL.Image")
    with image.open(path) as picture:
        return numpy.array(picture.convert("RGB"))


def fresh_picture(path, process, timeout=10.0):
    """The picture of a refresh that began after now: the emulator rewrites
    the file 4 times a second; the second rewrite after the file is removed
    shows a whole refresh after the drawing."""
    for _ in range(2):
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            if process.poll() is not None:
                raise AssertionError(f"the panel program ended ({process.returncode})")
            if time.monotonic() > deadline:
                raise AssertionError(f"no picture in {path} after {timeout} s")
            time.sleep(0.02)
    return read_picture(path)


class Panel:
    """A program that draws and then holds its picture until told to end."""

    def __init__(self, command, picture, board="pi3"):
        env = dict(os.environ,
                   RGB_MATRIX_EMULATOR=f"board={board},png={picture}")
        self.picture_path = picture
        self.process = subprocess.Popen(
            command, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, text=True)
        self.said = []  # What it printed before "drawn".
        for line in self.process.stdout:
            if line.strip() == "drawn":
                break
            self.said.append(line.strip())
        else:
            out, err = self.process.communicate(timeout=30)
            raise AssertionError(f"{command} did not draw: {self.said}{err}")

    def picture(self):
        return fresh_picture(self.picture_path, self.process)

    def end(self):
        """Lets the program end; returns the rest of its standard output."""
        out, err = self.process.communicate(timeout=30)
        assert self.process.returncode == 0, err
        return out

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()


@pytest.fixture
def panel(tmp_path):
    """panel(*command, board="pi3") starts a drawing program on the emulated
    board."""
    started = []

    def start(*command, board="pi3"):
        p = Panel(list(command), str(tmp_path / f"panel{len(started)}.png"),
                  board)
        started.append(p)
        return p

    yield start
    for p in started:
        p.kill()


def python_panel(panel, drawing, *arguments, board="pi3"):
    """A Python child that draws `drawing` of drawings.py on a 128 x 64
    panel."""
    return panel(sys.executable, os.path.join(HERE, "drawings.py"), drawing,
                 *arguments, board=board)


@pytest.fixture
def draw(panel):
    """draw(name, *arguments, board="pi3") -> (picture, lines printed) of
    drawings.name."""
    def run(name, *arguments, board="pi3"):
        p = python_panel(panel, name, *arguments, board=board)
        picture = p.picture()
        p.end()
        return picture, p.said
    return run


class RecordingLibrary:
    """Answers like the C library with made-up handles; records calls."""

    HANDLES = {"led_matrix_create_from_options": 0x1000,
               "led_matrix_get_canvas": 0x2000,
               "led_matrix_create_offscreen_canvas": 0x3000,
               "load_font": 0x4000, "height_font": 9, "baseline_font": 7,
               # The checks before a matrix is made find nothing wrong.
               "led_matrix_parse_flags": True,
               "led_matrix_check_options": True}

    def __init__(self):
        self.calls = []
        self.arguments = []  # (name, arguments) of each call.

    def __getattr__(self, name):
        def call(*arguments):
            self.calls.append(name)
            self.arguments.append((name, arguments))
            if name == "led_canvas_get_size":
                arguments[1]._obj.value, arguments[2]._obj.value = 128, 64
            return self.HANDLES.get(name, 0)
        return call


def use_stand_in(monkeypatch, stand_in):
    """The package's calls go to stand_in (for the test); returns it."""
    from brizelpanel import _native
    monkeypatch.setattr(_native, "_library", stand_in)
    return stand_in


@pytest.fixture
def library(monkeypatch):
    """The package's calls go to a RecordingLibrary."""
    return use_stand_in(monkeypatch, RecordingLibrary())
