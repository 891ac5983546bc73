"""A build backend for the package brizelpanel.

Writes a wheel of brizelpanel/ with its metadata, so that `pip install .`
works without fetching a build tool. Where this folder sits in the source
tree of the LED matrix library and CMake is there, the wheel also holds the
library's C interface (libmatrix-c.so.1, built with CMake, only that
target, tests and benchmarks off) beside the package, which loads it from
there; otherwise the wheel holds the Python files only and the package uses
the installed library. Only what pip needs is here.

config_settings (pip's --config-settings): library=no leaves the library
out; jobs=N builds with N jobs (default: the processors, at most 4, so that
a Pi with little memory copes).
"""

import base64
import hashlib
import os
import shutil
import subprocess
import sys
import sysconfig
import tomllib
import zipfile

_HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_SOURCE = os.path.dirname(_HERE)  # The library's source tree, if it is one.
_PACKAGE = "brizelpanel"
_LIBRARY = "libmatrix-c.so.1"


def _project():
    with open(os.path.join(_HERE, "pyproject.toml"), "rb") as f:
        return tomllib.load(f)["project"]


def _metadata(project):
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}",
             f"Version: {project['version']}",
             f"Summary: {project['description']}",
             f"Requires-Python: {project['requires-python']}",
             f"License: {project['license']['text']}"]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {r}; extra == "{extra}"' for r in requirements]
    readme = os.path.join(_HERE, project["readme"])
    body = ""
    if os.path.exists(readme):
        lines.append("Description-Content-Type: text/markdown")
        with open(readme, encoding="utf-8") as f:
            body = f.read()
    return "\n".join(lines) + "\n\n" + body


def _dist_info(project):
    return f"{project['name']}-{project['version']}.dist-info"


def _say(text):
    print(f"brizelpanel build: {text}", file=sys.stderr, flush=True)


def _build_library(config_settings):
    """The path of libmatrix-c.so.1 built from the source tree, or None
    (said why) when there is no tree, no CMake, or the build fails."""
    settings = config_settings or {}
    if settings.get("library") == "no":
        _say("library=no: the package will use the installed library")
        return None
    if not os.path.exists(os.path.join(_SOURCE, "matrix", "include",
                                       "led-matrix-c.h")):
        _say("not in the library's source tree: the package will use the "
             "installed library")
        return None
    cmake = shutil.which("cmake")
    if cmake is None:
        _say("no cmake: the package will use the installed library")
        return None
    jobs = settings.get("jobs") or str(max(1, min(4, os.cpu_count() or 1)))
    build = os.path.join(_SOURCE, "build", "python-wheel")
    steps = [
        [cmake, "-S", _SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
         "-DSTATION_BUILD_TESTS=OFF", "-DSTATION_BUILD_BENCH=OFF",
         "-DSTATION_BUILD_FUZZ=OFF"],
        [cmake, "--build", build, "--target", "matrix-c", "--parallel", jobs],
    ]
    _say(f"building {_LIBRARY} in {build}")
    for step in steps:
        # CMake's output goes to standard error: pip shows it with -v.
        done = subprocess.run(step, stdout=sys.stderr, stderr=sys.stderr)
        if done.returncode != 0:
            _say(f"{' '.join(step)} failed ({done.returncode}): the package "
                 "will use the installed library")
            return None
    library = os.path.join(build, "matrix", _LIBRARY)
    if not os.path.exists(library):
        _say(f"no {library} after the build: the package will use the "
             "installed library")
        return None
    return library


def get_requires_for_build_wheel(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    project = _project()
    path = os.path.join(metadata_directory, _dist_info(project))
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, "METADATA"), "w", encoding="utf-8") as f:
        f.write(_metadata(project))
    return _dist_info(project)


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    project = _project()
    info = _dist_info(project)
    files = []
    source = os.path.join(_HERE, _PACKAGE)
    for entry in sorted(os.listdir(source)):
        if entry.endswith(".py") or entry == "py.typed":
            with open(os.path.join(source, entry), "rb") as f:
                files.append((f"{_PACKAGE}/{entry}", f.read()))
    library = _build_library(config_settings)
    if library is None:
        tag, purelib = "py3-none-any", "true"
    else:
        with open(library, "rb") as f:  # The file the links lead to.
            files.append((f"{_PACKAGE}/{_LIBRARY}", f.read()))
        platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
        tag, purelib = f"py3-none-{platform}", "false"
    name = f"{project['name']}-{project['version']}-{tag}.whl"
    files.append((f"{info}/METADATA", _metadata(project).encode("utf-8")))
    files.append((f"{info}/WHEEL", (
        "Wheel-Version: 1.0\nGenerator: brizelpanel_build\n"
        f"Root-Is-Purelib: {purelib}\nTag: {tag}\n").encode()))
    record = []
    for path, data in files:
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest())
        record.append(f"{path},sha256={digest.rstrip(b'=').decode()},{len(data)}")
    record.append(f"{info}/RECORD,,")
    files.append((f"{info}/RECORD", ("\n".join(record) + "\n").encode()))
    with zipfile.ZipFile(os.path.join(wheel_directory, name), "w",
                         zipfile.ZIP_DEFLATED) as wheel:
        for path, data in files:
            entry = zipfile.ZipInfo(path, date_time=(2020, 1, 1, 0, 0, 0))
            entry.compress_type = zipfile.ZIP_DEFLATED
            # The library keeps its execute bits; the rest are plain files.
            mode = 0o755 if path.endswith(_LIBRARY) else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            wheel.writestr(entry, data)
    return name
