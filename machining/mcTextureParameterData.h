#pragma once
// The vector texture settings, kept as hidden "_tpd" keys (version 3).  Only the start depth and
// the boundary offset are scaled on reading a holder stored in the other units; the random values
// are read as stored (their defaults follow the job's units at construction).
//
// Keys in writing order: "_tpdVersion", "_tpdInMM", "_tpdToolpathName", "_tpdStartDepth", the
// random values "_tpdLength", "_tpdDepth", "_tpdStepover", "_tpdOverlap", "_tpdAngle" (each as
// "_Value", "_MinRatio", "_MaxRatio"), "_tpdLengthSlider", "_tpdDepthlider", "_tpdStepoverlider",
// "_tpdOverlapSlider", "_tpdProjectToolpath", "_tpdSelectionIsPattern",
// "_tpdBoundaryOffsetDist" (from 3).
#include "platform/Guid.h"
#include "util/utJobContext.h"
#include "util/utParameterObject.h"
#include "util/utRandomValue.h"

#include <QString>

class mcTextureParameterData : public utParameterObject {
public:
    static constexpr int kVersion = 3;

    explicit mcTextureParameterData(const utJobContext& job);

    GUID ToolpathId{}; // never stored
    QString Name;
    double StartDepth = 0.0;         // job units
    double BoundaryOffsetDist = 0.0; // job units
    utRandomValue Length;            // of a stroke
    utRandomValue Depth;             // of a stroke
    utRandomValue Stepover;          // between strokes
    utRandomValue Overlap;           // of strokes, no unit
    utRandomValue Angle;             // of a stroke, degrees
    int LengthSlider = 50;
    int DepthSlider = 50;
    int StepoverSlider = 50;
    int OverlapSlider = 50;
    bool ProjectToolpath = false;
    bool SelectionIsPattern = false; // the selection is the pattern, not the boundary

    const utJobContext& Job() const { return m_job; }

    static bool HasParameters(const utParameterObject* holder);
    // False (nothing read) without a holder or without its version key.
    bool ReadParameters(utParameterObject* holder);
    // False without a holder.
    bool WriteParameters(utParameterObject* holder) const;

private:
    utJobContext m_job;
};
