/*
 * Holds the bed's size, unit and origin offsets as plain public values, turns them into a
 * rectangle in job units on request, and stores them in a fixed field order.
 */
#include "machining/mcMachineProperties.h"

#include "machining/mcUnits.h"
#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(mcMachineProperties, SerialObject, 1)

mcMachineProperties::mcMachineProperties() : name(QStringLiteral("Default")) {}

mcMachineProperties::mcMachineProperties(const QString& machineName, double bedWidth, double bedHeight,
                                         bool inMM, int bedColour)
    : name(machineName), InMM(inMM), width(bedWidth), height(bedHeight), colour(bedColour) {}

geBox2 mcMachineProperties::GetBedBounds(bool jobInMM) const {
    // One factor scales size and offsets alike, as both are in the machine's unit: width 600 with
    // x offset 100 spans -100 to 500 at factor 1.
    const double factor = mcUnitFactor(InMM, jobInMM);
    return geBox2(gePoint2(-xOffset * factor, -yOffset * factor),
                  gePoint2((width - xOffset) * factor, (height - yOffset) * factor));
}

void mcMachineProperties::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion << name << InMM << width << height << int32_t(colour) << drawBedBox << secondFlag
           << xOffset << yOffset;
        return;
    }
    const int32_t version = ar.Read<int32_t>();
    // Checked before any field is assigned, so a refused version leaves the object unchanged.
    if (version != kVersion)
        ThrowWrongVersion("mcMachineProperties::Serialize");
    ar >> name >> InMM;
    width = ar.ReadFinite("mcMachineProperties width");
    height = ar.ReadFinite("mcMachineProperties height");
    colour = ar.Read<int32_t>();
    ar >> drawBedBox >> secondFlag;
    xOffset = ar.ReadFinite("mcMachineProperties x offset");
    yOffset = ar.ReadFinite("mcMachineProperties y offset");
}
