#pragma once
// The extra seed of the property tests: GRAVIX_PROPERTY_SEED (a number other than 0) draws another
// set of cases for a longer run by hand; unset, every property test draws the cases CI runs.
#include <cstdlib>
#include <random>

inline unsigned PropertySeed() {
    const char* text = std::getenv("GRAVIX_PROPERTY_SEED");
    return text ? unsigned(std::strtoul(text, nullptr, 10)) : 0u;
}

// A test's own seed with the extra one mixed in: the seed itself when there is none.
inline unsigned MixedPropertySeed(unsigned seed) {
    const unsigned extra = PropertySeed();
    if (extra == 0)
        return seed;
    std::seed_seq mixed{seed, extra};
    unsigned out = 0;
    mixed.generate(&out, &out + 1);
    return out;
}

// How many cases a property test draws: the number in the environment variable `variable` (above
// 0) for a longer run by hand, else the test's own count for CI.
inline int PropertyCaseCount(const char* variable, int ciCases) {
    if (const char* text = std::getenv(variable))
        if (const int n = std::atoi(text); n > 0)
            return n;
    return ciCases;
}
// The one job a run is narrowed to by `variable` (the failure reports name it), or -1: every job.
inline int PropertyOnlyCase(const char* variable) {
    if (const char* text = std::getenv(variable))
        return std::atoi(text);
    return -1;
}

// A number drawn evenly from [lo, hi).
inline double Uniform(std::mt19937& random, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
}
