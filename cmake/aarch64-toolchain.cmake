# Cross build for 64-bit ARM Linux (Raspberry Pi 3 and 4, 64-bit systems)
# against a sysroot of Debian arm64 packages (tools/sysroot arm64).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(STATION_CROSS_TRIPLET aarch64-linux-gnu)
set(STATION_CROSS_DEBIAN_ARCH arm64)
set(STATION_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
