#pragma once
// The side of a vector a profile cuts on and the milling direction, shared by the toolpath's
// stored data and the operation records.  The values are stored in files and parameter lists:
// never renumber them.
#include <cstdint>

enum mcProfileSide : int32_t { PROFILE_OUTSIDE = 0, PROFILE_INSIDE = 1, PROFILE_ON = 2 };
enum mcCutDirection : int32_t { CLIMB_DIRECTION = 0, CONVENTIONAL_DIRECTION = 1 };
