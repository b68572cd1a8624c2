# Pins the C library's maths variants (sin, cos, atan2 pick FMA/AVX2 code at run time), so that
# every x86-64 machine computes the same bits and so the same frames.
GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4,-AVX,-AVX512F
export GLIBC_TUNABLES
