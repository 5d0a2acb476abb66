#pragma once
// The previous closed-tour solver, for the ordering benchmark's comparison only.
#include "geometry/gePoint2.h"
#include "geometry/mcTPO_TourSolver.h"

#include <vector>

std::vector<int> tourBaselineFindTour(const std::vector<gePoint2>& points,
                                      const mcTPO_TourOptions& options = {});
