#pragma once
// libnest2d's own default nest() over closed outlines (each a list of x, y in job units): the
// baseline of the nesting benchmark.  Plain C++17 interface.
#include <vector>

struct nestBaselineResult {
    int sheets = 0;
    int placed = 0;
    double partArea = 0.0;    // of the placed outlines, job units squared
    double overlapArea = 0.0; // where placed outlines overlap one another, job units squared
};

// Sheets of width x height; outlines are nested with the spacing between them.
nestBaselineResult nestBaselineNest(const std::vector<std::vector<double>>& outlines, double width,
                                    double height, double spacing);
