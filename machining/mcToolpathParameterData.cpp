/*
 * Copying takes the shared fields as one struct, then the job, then merges the other record's
 * visible parameters into the own list. The two protected helpers run the same merge against a
 * holder, one in each direction.
 */
#include "machining/mcToolpathParameterData.h"

#include "util/utToolpathTolerances.h"

mcToolpathParameterData::mcToolpathParameterData(const utJobContext& job) : m_job(job) {
    Tolerance = GetDefaultToolpathTolerance(job.InMM(), kTolerance3d);
}

mcToolpathParameterData::mcToolpathParameterData(const mcToolpathParameterData& other)
    : utParameterObject(), mcToolpathFields(other), m_job(other.m_job) {
    // The parameter base was default-constructed above, so only this merge brings the list over.
    MergeParameters(&other, true, false);
}

mcToolpathParameterData& mcToolpathParameterData::operator=(const mcToolpathParameterData& other) {
    // Keeps the list from being merged into itself.
    if (this == &other)
        return *this;
    mcToolpathFields::operator=(other);
    m_job = other.m_job;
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
