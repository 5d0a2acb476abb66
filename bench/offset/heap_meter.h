#pragma once
// Heap use of a benchmark, counted by replacing the global allocation functions (heap_meter.cpp,
// linked into the benchmarks that measure memory): the bytes live now and the most live since the
// meter started, over every thread.
#include <cstddef>

class HeapMeter {
public:
    // Starts a measurement: the peak restarts from the bytes live now.
    HeapMeter();
    // The most bytes live at once since the start, above those live at the start.
    double PeakBytes() const;
    // The bytes live now above those live at the start.
    double LiveBytes() const;

private:
    std::size_t m_base;
};
