#pragma once
// The program's pseudo-random numbers: 0..32767 from the linear congruential sequence of the C
// library the program was first built with (glibc's rand() runs to 2^31 - 1, which would change
// every spread drawn from it).  One sequence per thread, starting from seed 1.
void utSRand(unsigned seed);
int utRand();

inline constexpr int kUtRandMax = 32767;
