#pragma once
// The V-bit carving settings, kept as hidden "_gxpd" keys (version 3).  Lengths in the job's
// units, which the record takes at construction; scaled on reading a holder stored in the other
// units.  The group id is shared by a carving and its flat-area toolpath and is not stored.
//
// Keys in writing order: "_gxpdVersion", "_gxpdInMM", "_gxpdToolpathName", "_gxpdStartDepth",
// "_gxpdFlatDepth", "_gxpdTolerance", "_gxpdPreserveArcs", "_gxpdDoFlatBottom",
// "_gxpdUseAreClearTool", "_gxpdProjectToolpath" (from 2), "_gxpdUseSelectionOrder" (from 3).
#include "machining/mcProfileEnums.h"
#include "platform/Guid.h"
#include "util/utJobContext.h"
#include "util/utParameterObject.h"

#include <QString>

class mcGravixParameterData : public utParameterObject {
public:
    static constexpr int kVersion = 3;

    explicit mcGravixParameterData(const utJobContext& job);

    QString Name;
    bool DoFlatBottom = false;
    double FlatDepth = 0.0; // job units
    bool UseAreaClearTool = false;
    double Tolerance = 0.0; // job units; the default V-bit carving tolerance at construction
    double StartDepth = 0.0;
    bool PreserveArcs = true;
    bool ProjectToolpath = false;
    bool UseSelectionOrder = false;
    GUID ToolpathId{}; // never stored
    GUID GroupId{};    // never stored

    const utJobContext& Job() const { return m_job; }

    static bool HasParameters(const utParameterObject* holder);
    // False (nothing read) without a holder or without its version key.
    bool ReadParameters(utParameterObject* holder);
    // False without a holder.
    bool WriteParameters(utParameterObject* holder) const;

private:
    utJobContext m_job;
};
