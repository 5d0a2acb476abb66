#pragma once
// Linking this library replaces the program's global operator new with one that counts every
// allocation: for tests and benchmarks of code whose hot paths must not touch the heap.

// Allocations made through operator new so far, in every thread.
long AllocationCount();
