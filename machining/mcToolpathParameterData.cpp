#include "machining/mcToolpathParameterData.h"

#include "util/utAppServices.h"
#include "util/utToolpathTolerances.h"

mcToolpathParameterData::mcToolpathParameterData() {
    Tolerance = GetDefaultToolpathTolerance(InMM(), kTolerance3d);
}

mcToolpathParameterData::mcToolpathParameterData(const mcToolpathParameterData& other)
    : utParameterObject(), mcToolpathFields(other) {
    MergeParameters(&other, true, false);
}

mcToolpathParameterData& mcToolpathParameterData::operator=(const mcToolpathParameterData& other) {
    if (this == &other)
        return *this;
    mcToolpathFields::operator=(other);
    MergeParameters(&other, true, false);
    return *this;
}

mcToolpathParameterData::~mcToolpathParameterData() = default;

void mcToolpathParameterData::MergeOwnParametersInto(utParameterObject* holder) const {
    holder->MergeParameters(this, true, false);
}

void mcToolpathParameterData::MergeOwnParametersFrom(utParameterObject* holder) {
    MergeParameters(holder, true, false);
}
