#pragma once
// The fluting settings, kept as hidden "_mcfpd" keys (version 2).  Lengths in the job's units,
// which the record takes at construction; the start depth, cut depth and ramp length are scaled on
// reading a holder stored in the other units, the ramp ratio never.
//
// Keys in writing order: "_mcfpdVersion", "_mcfpdInMM", "_mcfpdToolpathName", "_mcfpdStartDepth",
// "_mcfpdCutDepth", "_mcfpdFluteType", "_mcfpdRampType", "_mcfpdUseRampRatio", "_mcfpdRampRatio",
// "_mcfpdRampLength", "_mcfpdProjectToolpath", "_mcfpdUseSelectionOrder" (from 2).
#include "machining/mcProfileEnums.h"
#include "platform/Guid.h"
#include "util/utJobContext.h"
#include "util/utParameterObject.h"

#include <QString>

class mcFlutingParameterData : public utParameterObject {
public:
    static constexpr int kVersion = 2;

    explicit mcFlutingParameterData(const utJobContext& job);

    QString Name;
    GUID ToolpathId{};        // never stored
    double StartDepth = 0.0;  // job units
    double CutDepth = 0.0;    // flute depth, job units
    int FluteType = 0;        // 0 ramp over the whole length, 1 at the start, 2 at start and end
    int RampType = 0;         // 0 linear, 1 smooth
    bool UseRampRatio = true; // the ramp length is a fraction of the flute's length
    double RampRatio = 1.0;   // that fraction, no unit
    double RampLength = 0.0;  // job units, without the ratio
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
