#pragma once
// A function marked MC_AVX2_CLONES is built twice, for AVX2 and for the baseline, and the copy is
// picked at load time where the CPU has AVX2: the same IEEE operations without fused
// multiply-adds (AVX2 alone does not bring them), so both copies give the same bits.  Off for
// sanitizer builds, which thereby test the baseline copy, and off the compilers and targets that
// cannot build the copies.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define MC_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MC_AVX2_CLONES
#endif
