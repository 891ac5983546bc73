// Every header of the emulated board includes this first. The emulated
// board is a platform (platform.h): the platform layer, the emulator itself
// and the tests may use its headers, the core of the library may not. The
// build defines RGBMATRIX_EMULATOR_LAYER for those targets only
// (matrix/CMakeLists.txt), so that an emulator header included in a core
// file stops the build here.
#ifndef RGBMATRIX_EMULATOR_EMULATOR_LAYER_H
#define RGBMATRIX_EMULATOR_EMULATOR_LAYER_H

#ifndef RGBMATRIX_EMULATOR_LAYER
#error "emulator headers are for the platform layer, the emulator and tests"
#endif

#endif  // RGBMATRIX_EMULATOR_EMULATOR_LAYER_H
