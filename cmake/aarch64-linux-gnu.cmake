# Cross-compiling the POSIX program for 64-bit ARM Linux with Debian's aarch64 cross
# compiler. The tests run under qemu-user, which finds the arm64 C library (libc6:arm64,
# with its code-page converters) in its multiarch folders.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# ctest starts every test program through the emulator.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
# The C++ runtime linked in: the arm64 C library alone is needed to run (Debian's
# libc6:arm64 in the multiarch folders, where qemu-user finds it).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
