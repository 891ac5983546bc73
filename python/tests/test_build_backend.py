"""The in-tree build backend: a wheel with the package's files and, built
from this source tree with CMake, the C interface's library beside them;
without the library (asked, or outside the tree) a wheel of the Python
files for the installed library."""

import base64
import hashlib
import importlib.machinery
import os
import stat
import types
import zipfile

import pytest

from conftest import HERE

PACKAGE = os.path.dirname(HERE)
MODULES = {f"brizelpanel/{name}" for name in os.listdir(
    os.path.join(PACKAGE, "brizelpanel"))
    if name.endswith(".py")} | {"brizelpanel/py.typed"}


@pytest.fixture
def backend():
    # A fresh module of the backend's file for each test, as pip loads it.
    path = os.path.join(PACKAGE, "build-backend", "brizelpanel_build.py")
    loader = importlib.machinery.SourceFileLoader("brizelpanel_build", path)
    module = types.ModuleType(loader.name)
    module.__file__ = path
    loader.exec_module(module)
    return module


def wheel_contents(directory, name):
    with zipfile.ZipFile(os.path.join(directory, name)) as wheel:
        files = {i.filename: (wheel.read(i), i.external_attr >> 16)
                 for i in wheel.infolist()}
    info = name.split("-")[0] + "-" + name.split("-")[1] + ".dist-info"
    record = files[f"{info}/RECORD"][0].decode().splitlines()
    for line in record:
        path, digest, size = line.split(",")
        if path.endswith("RECORD"):
            continue
        data = files[path][0]
        expected = base64.urlsafe_b64encode(
            hashlib.sha256(data).digest()).rstrip(b"=").decode()
        assert (digest, size) == (f"sha256={expected}", str(len(data))), path
    assert len(record) == len(files)
    return files, files[f"{info}/WHEEL"][0].decode()


@pytest.mark.parametrize("how", ["asked", "outside the tree"])
def test_a_wheel_without_the_library(backend, tmp_path, monkeypatch, how):
    settings = None
    if how == "asked":
        settings = {"library": "no"}
    else:
        monkeypatch.setattr(backend, "_SOURCE", str(tmp_path))
    name = backend.build_wheel(str(tmp_path), settings)
    assert name == "brizelpanel-1.0.0-py3-none-any.whl"
    files, wheel = wheel_contents(tmp_path, name)
    assert {f for f in files if f.startswith("brizelpanel/")} == MODULES
    assert "Root-Is-Purelib: true" in wheel


def test_a_wheel_with_the_library_built_from_the_tree(backend, tmp_path):
    name = backend.build_wheel(str(tmp_path), {"jobs": "4"})
    assert name.startswith("brizelpanel-1.0.0-py3-none-linux_")
    files, wheel = wheel_contents(tmp_path, name)
    assert {f for f in files if f.startswith("brizelpanel/")} == \
        MODULES | {"brizelpanel/libmatrix-c.so.1"}
    data, mode = files["brizelpanel/libmatrix-c.so.1"]
    assert data[:4] == b"\x7fELF" and stat.S_IMODE(mode) == 0o755
    assert "Root-Is-Purelib: false" in wheel
    assert f"Tag: {name.split('-', 2)[2][:-4]}" in wheel
