#pragma once
// Faults memory's pages in ahead of their first write, on a thread of idle priority, so that the
// thread that writes them first (the GUI thread, at start) does not take a fault for each page.
// The thread only asks the kernel to map the pages (madvise MADV_POPULATE_WRITE) and never writes
// into them: memory freed, trimmed or reused meanwhile costs at most the wasted work.
#include <cstddef>
#include <thread>

// Starts faulting in the pages that hold [start, start + bytes) and returns the thread doing it,
// for the caller to join; an empty thread where the kernel headers lack the call.
std::thread AppWarmUpPagesOnIdleThread(const void* start, size_t bytes);
