#pragma once
// The prism (bevel) carving settings, kept as hidden "_bcpd" keys (version 2).  Lengths in the
// job's units, which the record takes at construction; scaled on reading a holder stored in the
// other units.
//
// Keys in writing order: "_bcpdVersion", "_bcpdInMM", "_bcpdToolpathName", "_bcpdStartDepth",
// "_bcpdCutDepth", "_bcpdCutDirection", "_bcpdUseSelectionOrder" (from 2).
#include "machining/mcProfileEnums.h"
#include "platform/Guid.h"
#include "util/utJobContext.h"
#include "util/utParameterObject.h"

#include <QString>

class mcBevelCarveParameterData : public utParameterObject {
public:
    static constexpr int kVersion = 2;

    explicit mcBevelCarveParameterData(const utJobContext& job);

    QString Name;
    GUID ToolpathId{};       // never stored
    double StartDepth = 0.0; // job units
    double CutDepth = 0.0;   // the prism depth, job units
    mcCutDirection CutDirection = CONVENTIONAL_DIRECTION;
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
