// Whether a 64-byte look may take its bytes 32 at a time: asked by every
// vectorised look of the checker, so the build condition and the processor
// test stand once.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Not with Windows' compilers: they keep the stack at 16 bytes, and a
// 32-byte register spilled there would fault.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define WOCHLAUF_WIDE_LOOK 1
#include <immintrin.h>
#endif

namespace wochlauf::check {

inline bool processorHasWideLook() {
#if defined(WOCHLAUF_WIDE_LOOK)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace wochlauf::check
