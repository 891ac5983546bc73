"""Images drawn from a NumPy array and from a Pillow image show the same
picture, pixel for pixel, as the same image drawn by a C program through the
C interface's set_image."""

import pytest

from conftest import C_REFERENCE, python_panel

numpy = pytest.importorskip("numpy")
Image = pytest.importorskip("PIL.Image")


def gradient(width, height):
    y, x = numpy.mgrid[0:height, 0:width]
    return numpy.stack([(x * 2) % 256, (y * 4) % 256, (x * y) % 256],
                       axis=2).astype(numpy.uint8)


def c_picture(panel, tmp_path, rgb, width, height, x, y):
    raw = tmp_path / "c-image.rgb"
    raw.write_bytes(rgb)
    p = panel(C_REFERENCE, str(raw), str(width), str(height), str(x), str(y))
    picture = p.picture()
    p.end()
    return picture


def python_picture(panel, *arguments):
    p = python_panel(panel, *arguments)
    picture = p.picture()
    p.end()
    return picture


@pytest.mark.parametrize("layout", ["contiguous", "mirrored"])
def test_numpy_frame_as_the_c_interface_draws_it(panel, tmp_path, layout):
    frame = gradient(128, 64)
    path = tmp_path / "frame.rgb"
    frame.tofile(path)
    mine = python_picture(panel, "numpy_image", str(path), "0", "0", layout)
    theirs = c_picture(panel, tmp_path, frame.tobytes(), 128, 64, 0, 0)
    assert len(numpy.unique(theirs.reshape(-1, 3), axis=0)) > 100
    assert numpy.array_equal(mine, theirs)


@pytest.mark.parametrize("mode", ["RGBA", "P", "L"])
def test_pillow_image_as_the_c_interface_draws_it(panel, tmp_path, mode):
    # 40 x 30 at (100, 40): the right and bottom edges fall off the panel.
    image = Image.fromarray(gradient(40, 30)).convert(mode)
    path = tmp_path / "image.png"
    image.save(path)
    mine = python_picture(panel, "pillow_image", str(path), "100", "40")
    rgb = image.convert("RGB").tobytes()
    theirs = c_picture(panel, tmp_path, rgb, 40, 30, 100, 40)
    assert theirs[40:, 100:].any() and not theirs[:40].any()
    assert numpy.array_equal(mine, theirs)
