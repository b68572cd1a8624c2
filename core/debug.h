// The project assert and the one fatal-error function of the show.
#pragma once

// ---- Fatal errors ----
// Writes "quell-ostrin: <message>" to standard error and ends the process with exit code 1.
[[noreturn]] void fatalError(const char* message);

// ---- Assertions ----
// QO_ASSERT checks a condition that every caller of the show keeps. It is compiled in
// when QUELL_ASSERTS is defined (the test builds) and costs nothing otherwise.
#if defined(QUELL_ASSERTS)
[[noreturn]] void assertFailed(const char* condition, const char* file, int line);
#define QO_ASSERT(condition) ((condition) ? (void)0 : assertFailed(#condition, __FILE__, __LINE__))
#else
#define QO_ASSERT(condition) ((void)0)
#endif
