#include "model/roughing/triReliefMachiningManager.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcContourGroupToolpath.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "model/cmMeshModel.h"
#include "model/roughing/triRoughingStrategies.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "util/utProgressBar.h"

#include <QCoreApplication>

triReliefMachiningData::triReliefMachiningData(const triReliefMachiningSetup& setup) {
    if (setup.hints)
        sideData.hints.CopyHints(*setup.hints);
    boundaryMode = setup.boundaryMode;
    materialBox = setup.box;
    machiningBox = setup.box;
    if (setup.boundary)
        boundary = setup.boundary->Clone();
    if (!setup.model || setup.margins.HasMargins())
        return;
    grid = setup.model->Clone(true);
    if (!grid)
        return;
    // Re-based to the base level without moving the surface.
    grid->OffsetHeights(grid->GetOriginZ() - setup.baseZ);
    grid->SetOrigin(grid->GetOriginX(), grid->GetOriginY(), setup.baseZ);
    if (sideData.hints.GetHint(triMC_HintList::kFillUndefinedKey, nullptr))
        grid->FillUndefined(0.0f);
    else
        grid->RaiseToLevel(0.0f, false, false);
}

triReliefMachiningData::~triReliefMachiningData() = default;

void triReliefMachiningData::SetToolpath(std::unique_ptr<mcToolpath> result) {
    toolpath = std::move(result);
}

double triRoughingTopZ(const geBox3& materialBox, double safeGap, double allowance) {
    return materialBox.max.z + safeGap + (safeGap > allowance ? 0.0 : allowance);
}

QString triSideToolpathName(int side) {
    switch (side) {
    case kSideTop:
        return QCoreApplication::translate("Roughing", "Roughing Toolpath - Top");
    case kSideBottom:
        return QCoreApplication::translate("Roughing", "Roughing Toolpath  - Bottom");
    case kSideFront:
        return QCoreApplication::translate("Roughing", "Roughing Toolpath  - Front");
    case kSideBack:
        return QCoreApplication::translate("Roughing", "Roughing Toolpath - Back");
    case kSideRotary:
        return QCoreApplication::translate("Roughing", "Roughing Toolpath - Rotary");
    default:
        return {};
    }
}

QString triSideProgressText(int side) {
    switch (side) {
    case kSideTop:
        return QCoreApplication::translate("Roughing", "Calculating Top");
    case kSideBottom:
        return QCoreApplication::translate("Roughing", "Calculating Bottom");
    case kSideFront:
        return QCoreApplication::translate("Roughing", "Calculating Front");
    case kSideBack:
        return QCoreApplication::translate("Roughing", "Calculating Back");
    case kSideRotary:
        return QCoreApplication::translate("Roughing", "Calculating ...");
    default:
        return QStringLiteral("*INVALID SIDE*");
    }
}

namespace {

// How far the boundary grows before a side is machined (0: not at all).
double BoundaryGrowth(int mode, bool zLevel, double radius, double stepover, double allowance) {
    switch (mode) {
    case 1:
    case 3:
    case 5:
        return 2.02 * radius + stepover + allowance;
    case 4:
    case 6:
        return zLevel ? radius : 0.0;
    default:
        return 0.0;
    }
}

} // namespace

std::unique_ptr<mcToolpath> CalculateSideRoughing(triReliefMachiningData& record, const mcTool* tool,
                                                  const triRoughingSettings& settings,
                                                  const mcMaterialBlock& jobBlock, const gePoint3& homePoint,
                                                  utProgressBar* progress) {
    if (!tool || settings.allowance < 0.0 || !(settings.safeGap > 0.0) || !record.grid)
        return nullptr;
    const int side = record.sideData.side;
    if (progress) {
        progress->SetText(triSideProgressText(side));
        progress->SetPercent(1);
    }
    // The side's own block: the job's, laid over the side's box.
    mcMaterialBlock block(jobBlock);
    const geBox3& box = record.materialBox;
    if (!box.IsInvalid())
        block.Setup(block.IsInMM(), box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z,
                    block.GetXYOrigin(), block.GetActualXYOrigin(), block.GetZOrigin());
    const bool inMM = block.IsInMM();
    const double stepover = tool->GetStepover(inMM);
    const double radius = tool->GetRadius(inMM);

    std::unique_ptr<zdContourGroup> grown;
    const zdContourGroup* boundary = record.boundary.get();
    const double growth =
        BoundaryGrowth(record.boundaryMode, settings.zLevel, radius, stepover, settings.allowance);
    if (boundary && growth > 0.0) {
        zdContourGroup view(false);
        for (const zdContour* c : boundary->Contours())
            if (record.boundaryMode != 5 || c->Tag() != -9)
                view.AddTail(const_cast<zdContour*>(c));
        zdGroupOffsetOptions options;
        options.distance = growth;
        options.inMM = inMM;
        options.tolerance = inMM ? kZdGroupOffsetToleranceMM : kZdGroupOffsetToleranceInch;
        grown = zdContourGroupOffsetting(view).OffsetWithOptions(options).contours;
        if (!grown || grown->IsEmpty())
            return nullptr;
        boundary = grown.get();
    }

    triStrategyInputs in;
    in.tool = tool;
    in.allowance = settings.allowance;
    in.topZ =
        triRoughingTopZ(box.IsInvalid() ? jobBlock.GetBox() : box, settings.safeGap, settings.allowance);
    in.material = &block;
    in.tolerance = settings.tolerance;
    in.boundary = boundary;
    in.name = triSideToolpathName(side);
    in.homePoint = homePoint;
    in.progress = progress;
    in.diagnostics = settings.diagnostics;
    std::unique_ptr<mcToolpath> result;
    if (settings.zLevel)
        result = CalculateZLevelRoughing(record, in, triZLevelStrategy(settings.zLevelStrategy),
                                         triZLevelProfile(settings.zLevelProfile));
    else
        result = CalculateRasterRoughing(record, in, settings.rasterAngle);
    if (result && result->IsEmpty())
        result.reset();
    return result;
}

triReliefMachiningManager::triReliefMachiningManager(const triReliefMachiningSetup& setup) {
    auto record = std::make_unique<triReliefMachiningData>(setup);
    if (record->grid)
        m_records.push_back(std::move(record));
}

triReliefMachiningManager::~triReliefMachiningManager() = default;

bool triReliefMachiningManager::Calculate(const mcTool* tool, const triRoughingSettings& settings,
                                          const mcMaterialBlock& jobBlock, utProgressBar* progress) {
    if (!tool || settings.allowance < 0.0 || !(settings.safeGap > 0.0))
        return false;
    ClearToolpaths();
    int kept = 0;
    for (const auto& record : m_records) {
        std::unique_ptr<mcToolpath> toolpath =
            CalculateSideRoughing(*record, tool, settings, jobBlock, homePoint, progress);
        if (!toolpath)
            continue;
        toolpath->SetVisible(false, false);
        record->SetToolpath(std::move(toolpath));
        ++kept;
    }
    return kept > 0;
}

void triReliefMachiningManager::ClearToolpaths() {
    for (const auto& record : m_records)
        record->SetToolpath(nullptr);
}

int triReliefMachiningManager::FindSide(int side) const {
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i]->sideData.side == side)
            return int(i);
    return -1;
}

const mcToolpath* triReliefMachiningManager::GetToolpath(int side) const {
    const int i = FindSide(side);
    return i < 0 ? nullptr : m_records[size_t(i)]->toolpath.get();
}

std::unique_ptr<mcToolpath> triReliefMachiningManager::TakeToolpath(int side) {
    const int i = FindSide(side);
    return i < 0 ? nullptr : std::move(m_records[size_t(i)]->toolpath);
}
