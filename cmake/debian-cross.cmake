# Shared part of the cross toolchain files: Debian's cross compiler for
# STATION_CROSS_TRIPLET against a sysroot of Debian packages of that
# architecture (tools/sysroot), tests under qemu-user (STATION_CROSS_QEMU).
# The including file sets CMAKE_SYSTEM_PROCESSOR, STATION_CROSS_TRIPLET,
# STATION_CROSS_QEMU and STATION_CROSS_DEBIAN_ARCH.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_LIBRARY_ARCHITECTURE ${STATION_CROSS_TRIPLET})

if(NOT STATION_SYSROOT)
  set(STATION_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/${STATION_CROSS_DEBIAN_ARCH}-sysroot")
endif()
get_filename_component(STATION_SYSROOT "${STATION_SYSROOT}" ABSOLUTE)
set(STATION_SYSROOT "${STATION_SYSROOT}" CACHE PATH "${STATION_CROSS_DEBIAN_ARCH} sysroot")
# try_compile projects read this file again (and share the environment set
# below): they must see the same sysroot, not the default one.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES STATION_SYSROOT)

set(CMAKE_C_COMPILER ${STATION_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${STATION_CROSS_TRIPLET}-g++)
set(CMAKE_SYSROOT "${STATION_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${STATION_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_SYSROOT_DIR} "${STATION_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
  "${STATION_SYSROOT}/usr/lib/${STATION_CROSS_TRIPLET}/pkgconfig:${STATION_SYSROOT}/usr/lib/pkgconfig:${STATION_SYSROOT}/usr/share/pkgconfig")

# Test binaries (and the programs that tests start) run under qemu-user.
# A full path: tests start programs through it without a PATH search.
find_program(STATION_QEMU ${STATION_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${STATION_QEMU}" -L "${STATION_SYSROOT}")
# Libraries that the sysroot keeps outside the multiarch folder.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${STATION_SYSROOT}/usr/lib")
