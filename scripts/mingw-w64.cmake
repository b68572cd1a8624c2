# Cross compiling the show's library for 64-bit Windows with Debian's MinGW-w64 (POSIX threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_ASM_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
# Windows keeps the stack 16-byte aligned, so an aligned 32-byte spill of the AVX2 loops could
# fault: the assembler turns every aligned vector move into an unaligned one (Debian's GCC already
# emits unaligned ones; this holds for any GCC).
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# A full build (-DQUELL_MINGW_PREFIX=$(scripts/setup-windows.sh --print-prefix)) takes SDL2,
# libopenmpt, libpng and FreeType from that prefix, static, through pkg-config with their private
# libraries, and links every program statically: beside the .exe nothing but Windows' own DLLs.
if(QUELL_MINGW_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${QUELL_MINGW_PREFIX})
    set(ENV{PKG_CONFIG_LIBDIR} ${QUELL_MINGW_PREFIX}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
    set(PKG_CONFIG_ARGN --static)
    set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
endif()
