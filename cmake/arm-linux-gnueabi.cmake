# The armel test build: the tests on a 32-bit ARM host with an unsigned
# char, run under qemu-arm. Debian's armel compilers (g++-arm-linux-gnueabi)
# and C library, and libraries of Debian's armel port that
# scripts/install-deps.sh unpacks into VLX_ARMEL_ROOT. (The handheld's own
# program is built by cmake/gp2x.cmake.)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
# Our own code for the ARM920T; the libraries stay Debian's armel builds.
# -Wno-psabi: the notes on an ABI change of GCC 7.1 concern mixing objects
# of compilers older than that, which this build never does.
set(CMAKE_C_FLAGS_INIT "-mcpu=arm920t -Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=arm920t -Wno-psabi")

if(NOT VLX_ARMEL_ROOT)
  set(VLX_ARMEL_ROOT "$ENV{VLX_ARMEL_ROOT}")
endif()
if(NOT VLX_ARMEL_ROOT)
  set(VLX_ARMEL_ROOT /opt/vlx-armel)
endif()
set(VLX_ARMEL_ROOT "${VLX_ARMEL_ROOT}" CACHE PATH "Debian armel libraries unpacked by scripts/install-deps.sh")

# Target libraries from the cross C library and the armel folder; headers
# that are the same on every architecture also from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi ${VLX_ARMEL_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} ${VLX_ARMEL_ROOT}/usr/lib/arm-linux-gnueabi/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VLX_ARMEL_ROOT})

# Target programs run under Debian's qemu-user with the armel libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabi
    -E LD_LIBRARY_PATH=${VLX_ARMEL_ROOT}/lib/arm-linux-gnueabi:${VLX_ARMEL_ROOT}/usr/lib/arm-linux-gnueabi)
