#pragma once
// Linking this library replaces the program's global operator new with one that counts every
// allocation: for tests and benchmarks of code whose hot paths must not touch the heap, and for
// readers that must not allocate what a file only announces.  Qt's byte arrays and strings
// allocate with malloc and are not counted.
#include <cstddef>

// Allocations made through operator new so far, in every thread.
long AllocationCount();
// Bytes asked for through operator new so far, in every thread.
long long AllocatedBytes();
// The largest single block asked of operator new since the last reset.
size_t LargestAllocation();
void ResetLargestAllocation();
