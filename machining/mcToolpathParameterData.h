#pragma once
// Base of the operation records: the values a toolpath form's user chose, written into the
// made toolpath's parameter list and read back from it for editing and recalculation.
//
// Each record keeps its values under hidden keys "_" + prefix + name ("_pkpdCutDepth") in a
// holder, with an integer version key and a units key (prefix + "InMM", the job's units when
// written).  Lengths are in the job's units (millimetres when InMM(), else inches) and are
// converted on reading when the holder's units differ; angles are in degrees.  The record's own
// parameter list carries the visible parameters ("EditingDialog", "ToolpathType", ...) that
// travel with the toolpath.
#include "machining/mcProfileEnums.h"
#include "platform/Guid.h"
#include "util/utJobContext.h"
#include "util/utParameterObject.h"

#include <QString>

// The fields every record shares.  They live in a plain struct so that a record's copy takes
// them as a whole: a field added here cannot be left out of a copy.
struct mcToolpathFields {
    static constexpr int kDefaultSimColour = 0x20100;

    QString Name;
    // The toolpath made from or read into this record (nil for a new one); never stored.
    GUID ToolpathId;
    double StartDepth = 0.0; // below the material surface
    double CutDepth = 0.0;
    mcCutDirection CutDirection = CLIMB_DIRECTION;
    mcProfileSide ProfileSide = PROFILE_OUTSIDE;
    double Allowance = 0.0; // material left on the vector
    double Tolerance = 0.0;
    bool PreserveArcs = true;
    bool DoEngraving = false;
    double EngravingStepover = 0.0;
    bool UseNoseCone = false;
    int NumNoseConePasses = 1;
    double NoseConeDepth = 0.0;
    int SimColourMode = 0;
    int SimColour = kDefaultSimColour;
};

class mcToolpathParameterData : public utParameterObject, public mcToolpathFields {
public:
    // The version a holder without a version key is read as: every key.
    static constexpr int kUnversioned = 999;

    // Tolerance: the default 3D toolpath tolerance in the job's units.  The record keeps the job:
    // its lengths are in the job's units, and it reads and writes them so.
    explicit mcToolpathParameterData(const utJobContext& job);
    // Copy every field, then merge the other's visible parameters into the own list.
    mcToolpathParameterData(const mcToolpathParameterData& other);
    mcToolpathParameterData& operator=(const mcToolpathParameterData& other);
    ~mcToolpathParameterData() override;

    // False without a holder, and (but for the profile record) without the record's version
    // key; then nothing changes.
    virtual bool ReadParameters(utParameterObject* holder) = 0;
    // False without a holder.
    virtual bool WriteParameters(utParameterObject* holder) const = 0;

    const utJobContext& Job() const { return m_job; }

protected:
    // Copies the own list's visible parameters into the holder, replacing same-named ones.
    void MergeOwnParametersInto(utParameterObject* holder) const;
    // Copies the holder's visible parameters into the own list, replacing same-named ones.
    void MergeOwnParametersFrom(utParameterObject* holder);

private:
    utJobContext m_job;
};
