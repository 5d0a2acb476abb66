#pragma once
// The current machine's bed: name, size, unit, colour and origin offsets, drawn by the 2D view.
//
// Archive form (version 1): int32 version, wide name, byte InMM, double width, double height,
// int32 colour (0x00BBGGRR), byte first flag, byte second flag, double x offset, double y offset.
#include "geometry/geBox2.h"
#include "platform/SerialObject.h"

#include <QString>

class mcMachineProperties : public SerialObject {
    GX_DECLARE_SERIAL(mcMachineProperties)
public:
    static constexpr int32_t kVersion = 1;
    static constexpr int kDefaultColour = 13158600; // grey 200, 200, 200

    // "Default", millimetres, 0 x 0, grey, both flags true, no offsets.
    mcMachineProperties();
    mcMachineProperties(const QString& name, double width, double height, bool inMM, int colour);

    // The bed from (-x offset, -y offset) to (width - x offset, height - y offset) in the job's
    // units (`jobInMM`).
    geBox2 GetBedBounds(bool jobInMM) const;

    void Serialize(Archive& ar) override;

    QString name;
    bool InMM = true;
    double width = 0.0;  // X, in the machine's unit
    double height = 0.0; // Y
    int colour = kDefaultColour;
    bool drawBedBox = true; // false: the 2D view draws the job material's extent instead
    bool secondFlag = true; // a drawing option of the bed in the 2D view
    double xOffset = 0.0;
    double yOffset = 0.0;
};
