#pragma once
// How the machining code builds its hottest loops for vector units wider than the baseline's and
// picks them at run time.  Each wider copy repeats the baseline's IEEE operations lane by lane,
// without fused multiply-adds (none of these targets brings them), so every copy gives the same
// bits.
//
// MC_AVX2_CLONES: the function is built twice, for AVX2 and for the baseline, and the copy is
// picked at load time.  Off for sanitizer builds, which thereby test the baseline copy, and off
// the compilers and targets that cannot build the copies.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define MC_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MC_AVX2_CLONES
#endif

// MC_AVX_TARGET, MC_AVX512_TARGET (where MC_WIDE_TARGETS is 1): the function is built for AVX
// (AVX-512) alone, and called only where mcProcessorHasAvx() (mcProcessorHasAvx512()) says so.
#if defined(__GNUC__) && defined(__x86_64__)
#define MC_WIDE_TARGETS 1
#define MC_AVX_TARGET __attribute__((target("avx")))
#define MC_AVX512_TARGET __attribute__((target("avx512f,avx512vl,avx512dq,avx512bw,bmi,bmi2")))
#include <immintrin.h>

inline bool mcProcessorHasAvx() {
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}

inline bool mcProcessorHasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("bmi2");
    return has;
}
#else
#define MC_WIDE_TARGETS 0

inline bool mcProcessorHasAvx() {
    return false;
}

inline bool mcProcessorHasAvx512() {
    return false;
}
#endif
