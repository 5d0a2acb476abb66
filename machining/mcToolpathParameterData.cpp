#include "machining/mcToolpathParameterData.h"

#include "util/utAppServices.h"
#include "util/utToolpathTolerances.h"

mcToolpathParameterData::mcToolpathParameterData()
    : Tolerance(GetDefaultToolpathTolerance(InMM(), kTolerance3d)) {}

mcToolpathParameterData::mcToolpathParameterData(const mcToolpathParameterData& other) : utParameterObject() {
    CopyFields(other);
    MergeParameters(&other, true, false);
}

mcToolpathParameterData& mcToolpathParameterData::operator=(const mcToolpathParameterData& other) {
    if (this == &other)
        return *this;
    CopyFields(other);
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

void mcToolpathParameterData::CopyFields(const mcToolpathParameterData& other) {
    Name = other.Name;
    ToolpathId = other.ToolpathId;
    StartDepth = other.StartDepth;
    CutDepth = other.CutDepth;
    CutDirection = other.CutDirection;
    ProfileSide = other.ProfileSide;
    Allowance = other.Allowance;
    Tolerance = other.Tolerance;
    PreserveArcs = other.PreserveArcs;
    DoEngraving = other.DoEngraving;
    EngravingStepover = other.EngravingStepover;
    UseNoseCone = other.UseNoseCone;
    NumNoseConePasses = other.NumNoseConePasses;
    NoseConeDepth = other.NoseConeDepth;
    SimColourMode = other.SimColourMode;
    SimColour = other.SimColour;
}
