#pragma once
// Side, cut direction and pass depths of a profile toolpath.
//
// Archive form (version 2): int32 version, int32 Side, int32 Direction, double reserved (0),
// int32 count, count doubles of Depths, byte UseSideRule (version 2 on).  StartDepth is not
// stored.
#include "machining/mcProfileEnums.h"

#include <cstdint>
#include <vector>

class Archive;
class mcToolpathDepths;

class mcProfileToolpathData {
public:
    static constexpr int32_t kVersion = 2;

    mcProfileToolpathData() = default;
    mcProfileToolpathData(const mcProfileToolpathData&) = default;
    mcProfileToolpathData& operator=(const mcProfileToolpathData&) = default;
    virtual ~mcProfileToolpathData() = default;

    // StartDepth from the list, Depths each of its depths with the start depth added.
    void SetDepths(const mcToolpathDepths& depths);
    // Whether the offset contours must be turned round for the side and direction: climb on the
    // outside or on the vector, conventional on the inside; always without the side rule.
    bool NeedsReverse() const;

    virtual void Serialize(Archive& ar);

    int32_t Side = PROFILE_OUTSIDE;
    int32_t Direction = CLIMB_DIRECTION;
    double Reserved = 0.0;      // kept only because the file format stores it
    double StartDepth = 0.0;    // job units; not stored
    std::vector<double> Depths; // absolute pass depths (start depth added), in cutting order
    bool UseSideRule = true;
};
