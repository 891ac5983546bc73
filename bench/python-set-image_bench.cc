// Drawing a whole 128 x 64 frame from a NumPy array through the Python
// package (Canvas.set_image, one Python call a frame) against the C
// interface's set_image of the same frame onto the same canvas, called
// straight from C. Both sides run the one set_image of libmatrix-c.so: the
// baseline calls it through the address ctypes resolved. The figure checks
// that the canvas then holds the frame: the same bytes as after the C call
// alone, which lights the canvas.
#include <Python.h>
#include <benchmark/benchmark.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "led-matrix.h"

namespace {

using SetImage = void (*)(void *, int, int, const uint8_t *, size_t, int, int,
                          char);

struct Frame {
  PyObject *draw = nullptr;   // canvas.set_image, bound
  PyObject *array = nullptr;  // the frame, (64, 128, 3) uint8
  void *canvas = nullptr;
  const uint8_t *pixels = nullptr;
  size_t size = 0;
  SetImage set_image = nullptr;
  const char *error = nullptr;
};

const char kSetUp[] = R"(
import ctypes, sys
sys.path.insert(0, PACKAGE_DIR)
import numpy, brizelpanel
from brizelpanel import _native
matrix = brizelpanel.Matrix(rows=64, cols=128, drop_privileges=False)
canvas = matrix.create_offscreen_canvas()
y, x = numpy.mgrid[0:64, 0:128]
frame = numpy.ascontiguousarray(numpy.stack(
    [x * 2, y * 4, (x * y) % 256], axis=2).astype(numpy.uint8))
draw = canvas.set_image
pointers = (canvas._address, frame.ctypes.data, frame.nbytes,
            ctypes.cast(_native.library().set_image, ctypes.c_void_p).value)
)";

Frame &TheFrame() {
  static Frame *frame = [] {
    Frame *f = new Frame;
    setenv("RGB_MATRIX_EMULATOR", "1", 0);  // Keeps one set by the caller.
    setenv("BRIZELPANEL_LIBRARY", BRIZELPANEL_LIBRARY, 1);
    Py_Initialize();
    PyObject *globals = PyDict_New();
    PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
    PyObject *dir = PyUnicode_FromString(PACKAGE_DIR);
    PyDict_SetItemString(globals, "PACKAGE_DIR", dir);
    Py_DECREF(dir);
    PyObject *done = PyRun_String(kSetUp, Py_file_input, globals, globals);
    unsigned long long canvas = 0, pixels = 0, size = 0, function = 0;
    if (done == nullptr ||
        !PyArg_ParseTuple(PyDict_GetItemString(globals, "pointers"), "KKKK",
                          &canvas, &pixels, &size, &function)) {
      PyErr_Print();
      f->error = "the Python package could not set up the frame";
      return f;
    }
    Py_DECREF(done);
    f->draw = PyDict_GetItemString(globals, "draw");
    f->array = PyDict_GetItemString(globals, "frame");
    f->canvas = reinterpret_cast<void *>(canvas);
    f->pixels = reinterpret_cast<const uint8_t *>(pixels);
    f->size = size;
    f->set_image = reinterpret_cast<SetImage>(function);
    // globals stays: it holds the matrix, its canvas and the frame.
    return f;
  }();
  return *frame;
}

// The canvas's words. The canvas lives in the shared library that Python
// loaded, built from the same sources as this program's copy of the
// library, whose FrameCanvas methods therefore read it alike.
std::string CanvasBytes(void *canvas) {
  const char *data;
  size_t len;
  static_cast<rgb_matrix::FrameCanvas *>(canvas)->Serialize(&data, &len);
  return std::string(data, len);
}

// Whether the canvas holds what set_image called from C draws of the frame,
// and that is not the cleared canvas.
bool HoldsTheFrame(Frame &f) {
  auto *canvas = static_cast<rgb_matrix::FrameCanvas *>(f.canvas);
  const std::string drawn = CanvasBytes(f.canvas);
  canvas->Clear();
  const std::string cleared = CanvasBytes(f.canvas);
  f.set_image(f.canvas, 0, 0, f.pixels, f.size, 128, 64, 0);
  return drawn == CanvasBytes(f.canvas) && drawn != cleared;
}

void BM_PythonSetImage(benchmark::State &state) {
  Frame &f = TheFrame();
  if (f.error) {
    state.SkipWithError(f.error);
    return;
  }
  static_cast<rgb_matrix::FrameCanvas *>(f.canvas)->Clear();
  for (auto _ : state) {
    PyObject *result = PyObject_CallOneArg(f.draw, f.array);
    if (result != Py_None) {
      PyErr_Print();
      state.SkipWithError("Canvas.set_image failed");
      break;
    }
    Py_DECREF(result);
  }
  if (!HoldsTheFrame(f)) {
    state.SkipWithError("Canvas.set_image left the canvas without the frame");
    return;
  }
  state.counters["target"] = 2.0;
}
BENCHMARK(BM_PythonSetImage);

void BM_PythonSetImage_Baseline(benchmark::State &state) {
  Frame &f = TheFrame();
  if (f.error || f.size != 128 * 64 * 3) {
    state.SkipWithError(f.error ? f.error : "not a 128 x 64 frame");
    return;
  }
  for (auto _ : state) {
    f.set_image(f.canvas, 0, 0, f.pixels, f.size, 128, 64, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PythonSetImage_Baseline);

}  // namespace

BENCHMARK_MAIN();
