#include "offset/zdVoronoiDiagram.h"

#include <gtest/gtest.h>
