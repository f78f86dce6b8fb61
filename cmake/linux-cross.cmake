# Cross-building quirel for another Linux machine with Debian's cross
# compilers, such as a Raspberry Pi board (g++-aarch64-linux-gnu for 64-bit,
# g++-arm-linux-gnueabihf for 32-bit Raspberry Pi OS):
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake \
#         -DQUIREL_TARGET=aarch64-linux-gnu -DQUIREL_TESTS=OFF
# The result runs on this machine under qemu-user (qemu-aarch64 -L /usr/aarch64-linux-gnu).
set(QUIREL_TARGET "" CACHE STRING "GNU triplet of the machine to build for, such as aarch64-linux-gnu")
if(NOT QUIREL_TARGET)
  message(FATAL_ERROR "set QUIREL_TARGET to the GNU triplet, such as aarch64-linux-gnu or arm-linux-gnueabihf")
endif()
# Seen again by the compiler checks that CMake runs in a project of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUIREL_TARGET)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${QUIREL_TARGET}")
set(CMAKE_C_COMPILER ${QUIREL_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${QUIREL_TARGET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${QUIREL_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
