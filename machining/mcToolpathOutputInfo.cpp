/*
 * Fills the record that describes one toolpath to an output, either from the toolpath, job and
 * material block or by merging another record. SetFromToolpath leaves the output path and wrap
 * values alone, so they must come from SetText, CopyFrom or the caller.
 */
#include "machining/mcToolpathOutputInfo.h"

#include "machining/mcToolpathMoveSource.h"
#include "util/utTextConvert.h"

void mcToolpathOutputInfo::SetText(const QString& path) {
    outputPath = utChar_LPCSTR(path);
}

bool mcToolpathOutputInfo::SetFromToolpath(const mcToolpathMoveSource& toolpath, const utJobContext& job,
                                           const mcMaterialBlock& block) {
    toolpathName = utChar_LPCSTR(toolpath.GetName());
    toolpathNotes = utChar_LPCSTR(toolpath.GetToolpathNotes());
    jobInMM = job.InMM();
    position = toolpath.GetPositionData();
    const mcToolData* toolData = toolpath.GetToolData();
    // By now the name, notes, units and position are already replaced; on false the tool and
    // material fields keep their earlier values.
    if (!toolData)
        return false;
    tool = *toolData;
    material = block;
    // A job without a material box has no extent to write: zeros rather than the empty marker.
    if (!material.IsEmpty()) {
        const geBox3& box = material.GetBox();
        materialMin = {box.min.x, box.min.y, box.min.z};
        materialMax = {box.max.x, box.max.y, box.max.z};
    } else {
        materialMin = {0.0, 0.0, 0.0};
        materialMax = {0.0, 0.0, 0.0};
    }
    return true;
}

// A null text in the other record means "not given" and keeps the text here, while an empty but
// non-null one overwrites it. All the other fields are copied unconditionally.
void mcToolpathOutputInfo::CopyFrom(const mcToolpathOutputInfo& other) {
    if (!other.outputPath.isNull())
        outputPath = other.outputPath;
    if (!other.toolpathName.isNull())
        toolpathName = other.toolpathName;
    if (!other.toolpathNotes.isNull())
        toolpathNotes = other.toolpathNotes;
    jobInMM = other.jobInMM;
    position = other.position;
    tool = other.tool;
    materialMin = other.materialMin;
    materialMax = other.materialMax;
    wrapDiameter = other.wrapDiameter;
    wrapZOffset = other.wrapZOffset;
    material = other.material;
}
