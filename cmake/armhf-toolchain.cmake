# Cross build for 32-bit ARM Linux, hard-float ARMv7 (Raspberry Pi 2, 3 and 4
# on a 32-bit system) against a sysroot of Debian armhf packages
# (tools/sysroot armhf). 64-bit file offsets and time: the peripheral base of
# a Pi 4 (0xFE000000) does not fit a 32-bit off_t.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(STATION_CROSS_TRIPLET arm-linux-gnueabihf)
set(STATION_CROSS_DEBIAN_ARCH armhf)
set(STATION_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
