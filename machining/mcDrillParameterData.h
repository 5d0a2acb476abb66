#pragma once
// The drilling operation's settings, kept as hidden "_dpd" keys in a toolpath's parameter list
// (version 3).  Lengths are in the job's units, which the record takes at construction; a holder
// stored in the other units is scaled on reading (start depth, cut depth, retract gap).
//
// Keys in writing order: "_dpdVersion", "_dpdInMM", "_dpdToolpathName", "_dpdStartDepth",
// "_dpdCutDepth", "_dpdRetractGap", "_dpdPeckDrill", "_dpdProjectToolpath" (from 2),
// "_dpdUseSelectionOrder" (from 3).  A key the stored version lacks leaves its field as it was.
#include "platform/Guid.h"
#include "util/utJobContext.h"
#include "util/utParameterObject.h"

#include <QString>

class mcDrillParameterData : public utParameterObject {
public:
    static constexpr int kVersion = 3;

    explicit mcDrillParameterData(const utJobContext& job) : m_job(job) {}

    QString Name;
    GUID ToolpathId{};       // the toolpath made from or read into this record; never stored
    double StartDepth = 0.0; // below the material surface, job units
    double CutDepth = 0.0;   // below the start depth, job units
    bool DoPeckDrill = false;
    double PeckRetractGap = 0.0; // above the start level, job units
    bool ProjectToolpath = false;
    bool UseSelectionOrder = false;

    const utJobContext& Job() const { return m_job; }

    static bool HasParameters(const utParameterObject* holder);
    // False (nothing read) without a holder or without its version key.
    bool ReadParameters(utParameterObject* holder);
    // False without a holder.
    bool WriteParameters(utParameterObject* holder) const;

private:
    utJobContext m_job;
};
