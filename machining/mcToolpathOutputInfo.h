#pragma once
// The record of the toolpath being output, handed to outputs by BeginOutput and BeginToolpath.
// Every length in it is in the job's units; the tool data keeps the tool's own units.
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolData.h"
#include "machining/mcToolpathPosData.h"
#include "util/utJobContext.h"

#include <QByteArray>
#include <QString>
#include <array>

class mcToolpathMoveSource;

class mcToolpathOutputInfo {
public:
    // Texts are UTF-8; a null text means none.
    QByteArray outputPath;
    QByteArray toolpathName;
    QByteArray toolpathNotes;
    bool jobInMM = true;
    mcToolpathPosData position{utJobContext::Millimetres()}; // filled from the toolpath
    mcToolData tool;
    std::array<double, 3> materialMin{0.0, 0.0, 0.0};
    std::array<double, 3> materialMax{0.0, 0.0, 0.0};
    double wrapDiameter = 0.0;
    double wrapZOffset = 0.0;
    mcMaterialBlock material;

    // Replaces the output path.
    void SetText(const QString& path);
    // Takes the toolpath's name, notes, the job's units and the position data; then, when the
    // toolpath has a tool, its cutting data and the job's material block.  False for a toolpath
    // without a tool (tool data and material are then left as they were).  The wrap values stay.
    bool SetFromToolpath(const mcToolpathMoveSource& toolpath, const utJobContext& job,
                         const mcMaterialBlock& block);
    // Copies every value; each text only when the other record has it.
    void CopyFrom(const mcToolpathOutputInfo& other);
};
