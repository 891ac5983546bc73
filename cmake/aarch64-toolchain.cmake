# Cross build for 64-bit ARM Linux (Raspberry Pi 3 and 4) with Debian's
# cross compiler against a sysroot of Debian arm64 packages
# (tools/aarch64-sysroot). Tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

if(NOT STATION_AARCH64_SYSROOT)
  set(STATION_AARCH64_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/aarch64-sysroot")
endif()
get_filename_component(STATION_AARCH64_SYSROOT "${STATION_AARCH64_SYSROOT}" ABSOLUTE)
set(STATION_AARCH64_SYSROOT "${STATION_AARCH64_SYSROOT}" CACHE PATH "arm64 sysroot")

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_SYSROOT "${STATION_AARCH64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${STATION_AARCH64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_SYSROOT_DIR} "${STATION_AARCH64_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
  "${STATION_AARCH64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${STATION_AARCH64_SYSROOT}/usr/lib/pkgconfig:${STATION_AARCH64_SYSROOT}/usr/share/pkgconfig")

# Test binaries (and the programs that tests start) run under qemu-user.
# A full path: tests start programs through it without a PATH search.
find_program(STATION_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${STATION_QEMU_AARCH64}" -L "${STATION_AARCH64_SYSROOT}")
# Libraries that the sysroot keeps outside the multiarch folder.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${STATION_AARCH64_SYSROOT}/usr/lib")
