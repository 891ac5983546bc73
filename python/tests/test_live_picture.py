"""The live picture from Python: the keyword and the method keep a picture
of the panel and its status file; bad values raise before the library."""

import json
import os
import subprocess
import sys

import pytest

import brizelpanel
from conftest import HERE, read_picture

CHILD = r'''
import json, os, sys, time
sys.path.insert(0, sys.argv[1])
import brizelpanel
folder = sys.argv[2]
first, second = os.path.join(folder, "first.png"), os.path.join(folder, "second.png")

def wait_for(path, what):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            with open(os.path.splitext(path)[0] + ".json") as f:
                status = json.load(f)
            if what(status):
                return status
        except (OSError, ValueError):
            pass
        time.sleep(0.02)
    raise SystemExit("no status for " + path)

with brizelpanel.Matrix(rows=16, cols=32, drop_privileges=False,
                        live_picture=first, live_picture_interval_ms=100) as m:
    frame = m.create_offscreen_canvas()
    frame.fill((255, 0, 0))
    m.swap_on_vsync(frame)
    wait_for(first, lambda s: s["running"])
    time.sleep(0.5)  # The red frame, published.
    m.publish_live_picture(second, interval_ms=200)
    wait_for(first, lambda s: not s["running"])
    wait_for(second, lambda s: s["running"])
    m.publish_live_picture(None)
    wait_for(second, lambda s: not s["running"])
    print("ok")
'''


def test_keyword_and_method_publish_and_stop(tmp_path):
    result = subprocess.run(
        [sys.executable, "-c", CHILD, os.path.dirname(HERE), str(tmp_path)],
        env=dict(os.environ, RGB_MATRIX_EMULATOR="1"), capture_output=True,
        text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    for name in ("first.png", "second.png"):
        picture = read_picture(tmp_path / name)
        assert picture.shape == (16, 32, 3)
        assert (picture == [255, 0, 0]).all(), name


@pytest.mark.parametrize("keywords, error", [
    ({"live_picture": "/tmp/x.png", "live_picture_interval_ms": 99},
     brizelpanel.OptionError),
    ({"live_picture": "/tmp/x.png", "live_picture_interval_ms": 1.5},
     TypeError),
    ({"live_picture": 5}, TypeError),
])
def test_bad_live_picture_keywords_raise(keywords, error):
    with pytest.raises(error):
        brizelpanel.Matrix(rows=16, cols=32, drop_privileges=False, **keywords)
