"""The lifetime of matrices, canvases and fonts: closing waits for calls in
flight in other threads, closed objects raise MatrixError, and nothing can
be copied or pickled. On the stand-in library (conftest.py) where the order
of calls is checked, on the real one where a crash would show."""

import copy
import os
import pickle
import subprocess
import sys
import threading

import pytest

import brizelpanel
from conftest import FONT, HERE, RecordingLibrary, use_stand_in

RED = (255, 0, 0)


class BlockingLibrary(RecordingLibrary):
    """A stand-in whose drawing calls (draw_circle, draw_text) wait until
    `go` is set, as a long drawing would in the library."""

    def __init__(self):
        super().__init__()
        self.entered = threading.Event()
        self.go = threading.Event()

    def __getattr__(self, name):
        record = super().__getattr__(name)
        if name not in ("draw_circle", "draw_text"):
            return record

        def blocked(*arguments):
            self.entered.set()
            assert self.go.wait(30)
            return record(*arguments)
        return blocked


@pytest.fixture
def blocking(monkeypatch):
    return use_stand_in(monkeypatch, BlockingLibrary())


def close_while_drawing(library, draw, close, freed):
    """Starts draw in a thread; once it is inside the library, close in
    another: close must wait for draw, and the call that frees must come
    after the drawing call. Returns what draw raised, if anything."""
    raised = []

    def drawing():
        try:
            draw()
        except Exception as error:  # pragma: no cover - reported below
            raised.append(error)

    drawer = threading.Thread(target=drawing)
    drawer.start()
    assert library.entered.wait(30)
    closer = threading.Thread(target=close)
    closer.start()
    closer.join(0.3)
    assert closer.is_alive(), "close() did not wait for the call in flight"
    assert freed not in library.calls
    library.go.set()
    drawer.join(30)
    closer.join(30)
    assert not closer.is_alive() and not drawer.is_alive()
    drawn = max(i for i, c in enumerate(library.calls)
                if c in ("draw_circle", "draw_text"))
    assert library.calls.index(freed) > drawn
    return raised


def test_matrix_close_waits_for_a_drawing_in_flight(blocking):
    m = brizelpanel.Matrix()
    raised = close_while_drawing(
        blocking, lambda: m.draw_circle(64, 32, 300000000, RED), m.close,
        "led_matrix_delete")
    assert raised == []
    with pytest.raises(brizelpanel.MatrixError, match="the matrix is closed"):
        m.draw_circle(1, 1, 1, RED)


def test_font_close_waits_for_text_in_flight(blocking):
    m = brizelpanel.Matrix()
    font = brizelpanel.Font(FONT)
    canvas = m.create_offscreen_canvas()
    raised = close_while_drawing(
        blocking, lambda: canvas.draw_text(font, 0, 7, RED, "AB"), font.close,
        "delete_font")
    assert raised == []
    with pytest.raises(brizelpanel.MatrixError, match="the font is closed"):
        canvas.draw_text(font, 0, 7, RED, "AB")
    m.close()
    with pytest.raises(brizelpanel.MatrixError, match="the matrix is closed"):
        canvas.fill(RED)


class ClosingLibrary(RecordingLibrary):
    """A stand-in whose draw_circle closes the matrix from within, in the
    drawing thread, as a signal handler run there could."""

    matrix = None

    def __getattr__(self, name):
        record = super().__getattr__(name)
        if name != "draw_circle":
            return record

        def closing(*arguments):
            record(*arguments)
            self.matrix.close()
            self.calls.append("closed")
        return closing


def test_a_close_from_within_a_call_of_its_own_thread_frees_after_it(
        monkeypatch):
    library = use_stand_in(monkeypatch, ClosingLibrary())
    library.matrix = m = brizelpanel.Matrix()
    done = threading.Thread(target=m.draw_circle, args=(1, 1, 1, RED),
                            daemon=True)
    done.start()
    done.join(10)
    assert not done.is_alive(), "close() waited for its own thread's call"
    calls = library.calls
    assert calls.index("closed") < calls.index("led_matrix_delete")
    assert m.closed and calls.count("led_matrix_delete") == 1
    with pytest.raises(brizelpanel.MatrixError, match="the matrix is closed"):
        m.fill(RED)


def made(library):
    m = brizelpanel.Matrix()
    return {"Matrix": m, "Canvas": m.create_offscreen_canvas(),
            "Font": brizelpanel.Font(FONT)}


@pytest.mark.parametrize("kind", ["Matrix", "Canvas", "Font"])
@pytest.mark.parametrize("how", [copy.copy, copy.deepcopy, pickle.dumps])
def test_nothing_is_copied_or_pickled(library, kind, how):
    objects = made(library)
    with pytest.raises(TypeError, match=f"brizelpanel.{kind} cannot be"):
        how(objects[kind])
    # The original is untouched and freed once.
    objects["Canvas"].fill(RED)
    objects["Font"].close()
    objects["Matrix"].close()
    assert library.calls.count("led_matrix_delete") == 1
    assert library.calls.count("delete_font") == 1


# The faults the library would meet without the waiting: a huge circle, or
# text of many glyphs, drawn while another thread closes. On the emulated
# board, in a child whose end (not a crash) is checked.
CRASH_CASES = {
    "matrix": """
def setup():
    m = brizelpanel.Matrix(rows=64, cols=128, drop_privileges=False)
    def work():
        while True:
            m.draw_circle(64, 32, 300000000, (255, 0, 0))
    return work, m.close, m.close
""",
    "font": """
def setup():
    m = brizelpanel.Matrix(rows=64, cols=128, drop_privileges=False)
    font = brizelpanel.Font(FONT)
    def work():
        while True:
            m.draw_text(font, 0, 7, (255, 0, 0), "AB" * 5000)
    return work, font.close, m.close
""",
}


@pytest.mark.parametrize("case", sorted(CRASH_CASES))
def test_closing_while_another_thread_draws_ends_cleanly(case):
    code = f"""
import sys, threading, time
sys.path.insert(0, {os.path.dirname(HERE)!r})
import brizelpanel
FONT = {FONT!r}
{CRASH_CASES[case]}
for round in range(3):
    work, close, end = setup()
    ended = []
    def run():
        try:
            work()
        except brizelpanel.MatrixError as error:
            ended.append(str(error))
    t = threading.Thread(target=run)
    t.start()
    time.sleep(0.01)
    close()
    t.join(60)
    assert ended and "is closed" in ended[0], ended
    end()
print("ended cleanly")
"""
    result = subprocess.run([sys.executable, "-c", code], capture_output=True,
                            text=True, timeout=300,
                            env=dict(os.environ, RGB_MATRIX_EMULATOR="1"))
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["ended", "cleanly"]


def test_a_process_the_library_ends_while_its_output_is_collected_says_so():
    # What the library would do on a broken invariant: abort while its
    # standard error goes to the package's collecting file.
    code = f"""
import os, sys
sys.path.insert(0, {os.path.dirname(HERE)!r})
from brizelpanel import _native
with _native.library_output():
    os.write(2, b"collected\\\\n")
    os.abort()
"""
    result = subprocess.run([sys.executable, "-c", code], capture_output=True,
                            text=True, timeout=60)
    assert result.returncode != 0
    assert "Fatal Python error: Aborted" in result.stderr
    assert "library_output" in result.stderr or "<module>" in result.stderr
