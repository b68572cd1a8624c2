# Cross compiling the show for 64-bit ARM Linux with Debian's aarch64-linux-gnu GCC.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_ASM_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A full build (-DQUELL_ARM64_SYSROOT=$(scripts/setup-arm64.sh --print-sysroot)) takes SDL2,
# libopenmpt, libpng, FreeType, libxmp and GoogleTest from Debian's arm64 packages unpacked there,
# and runs the arm64 programs (the tests, and GoogleTest's listing of them) under qemu's user-mode
# emulator, which loads their libraries from the same sysroot. Without it, only the library-only
# build (-DQUELL_LIBRARY_ONLY=ON) is possible.
if(QUELL_ARM64_SYSROOT)
    set(CMAKE_SYSROOT ${QUELL_ARM64_SYSROOT})
    set(ENV{PKG_CONFIG_SYSROOT_DIR} ${QUELL_ARM64_SYSROOT})
    set(ENV{PKG_CONFIG_LIBDIR}
        "${QUELL_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${QUELL_ARM64_SYSROOT}/usr/share/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
    set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${QUELL_ARM64_SYSROOT})
endif()
