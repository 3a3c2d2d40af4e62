# The handheld's program: one static file for the GP2X's stock firmware
# (Linux 2.4, old ARM ABI) on its ARM920T. Debian's bare-metal compiler
# (gcc-arm-none-eabi) for ARMv4T in ARM state, with its newlib C library and
# libstdc++; src/platform's system-call layer talks to the kernel.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
# The 32-bit integers of ARM Linux (int, where the bare-metal compiler says
# long), so that code, formats and overloads read as on the other builds;
# and newlib's POSIX and GNU declarations.
set(flags "-march=armv4t -mtune=arm920t -marm -U__INT32_TYPE__ -D__INT32_TYPE__=int")
string(APPEND flags " -U__UINT32_TYPE__ \"-D__UINT32_TYPE__=unsigned int\" -D_GNU_SOURCE")
set(CMAKE_C_FLAGS_INIT "${flags}")
set(CMAKE_CXX_FLAGS_INIT "${flags}")
set(CMAKE_ASM_FLAGS_INIT "-march=armv4t -marm")
# No process start of the toolchain's: the layer brings its own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -nostartfiles")
# Checks compile without linking: there is no program start before ours.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
