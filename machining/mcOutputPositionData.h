#pragma once
// A toolpath's heights and home point as outputs see them: the safe Z gap and the start Z gap
// above the material surface, and the absolute home position.  A plain copy taken when an
// output run starts.  Lengths are in the job's units; the home A is in degrees.
#include "machining/mcOutputMaterial.h"

struct mcOutputPositionData {
    bool inMM = true;
    double safeZGap = 6.0;
    double startZGap = 6.0;
    double homeX = 0.0;
    double homeY = 0.0;
    double homeZ = 20.0;
    double homeA = 0.0;

    // The job defaults of a new toolpath in millimetre or inch jobs.
    static mcOutputPositionData Defaults(bool inMM) {
        if (inMM)
            return {};
        return {false, 0.2, 0.2, 0.0, 0.0, 0.8, 0.0};
    }
    // Absolute Z of the safe height and of the start height over the given material.
    double GetSafeZ(const mcOutputMaterial& material) const {
        return material.GetMaterialSurfaceZ() + safeZGap;
    }
    double GetStartZ(const mcOutputMaterial& material) const {
        return material.GetMaterialSurfaceZ() + startZGap;
    }
};
