/*
 * Fills a profile's pass depths from a depth list, works out from side and direction whether its
 * contours must be turned, and moves the record through an archive.
 */
#include "machining/mcProfileToolpathData.h"

#include "machining/mcToolpathDepths.h"
#include "platform/Archive.h"

void mcProfileToolpathData::SetDepths(const mcToolpathDepths& depths) {
    StartDepth = depths.GetStartDepth();
    Depths.clear();
    for (int i = 0; i < depths.GetCount(); ++i)
        Depths.push_back(depths.GetDepth(i));
}

bool mcProfileToolpathData::NeedsReverse() const {
    if (!UseSideRule)
        return true;
    switch (Side) {
    case PROFILE_OUTSIDE:
    case PROFILE_ON:
        return Direction == CLIMB_DIRECTION;
    case PROFILE_INSIDE:
        return Direction == CONVENTIONAL_DIRECTION;
    // Side is a plain integer that can come from an archive; an unknown value leaves the contours
    // unturned.
    default:
        return false;
    }
}

void mcProfileToolpathData::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion << Side << Direction << Reserved << int32_t(Depths.size());
        for (double d : Depths)
            ar << d;
        ar << UseSideRule;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "mcProfileToolpathData::Serialize");
    int32_t side = 0, direction = 0;
    double reserved = 0.0;
    ar >> side >> direction >> reserved;
    const int32_t count = ar.ReadBoundedCount(sizeof(double));
    std::vector<double> depths(static_cast<size_t>(count));
    for (double& d : depths)
        ar >> d;
    // Version 1 has no byte for the side rule, so the present setting stays, which is true in a
    // new object.
    bool useSideRule = UseSideRule;
    if (version >= 2)
        ar >> useSideRule;
    // The fields are set only after the last read.
    Side = side;
    Direction = direction;
    Reserved = reserved;
    Depths = std::move(depths);
    UseSideRule = useSideRule;
}
