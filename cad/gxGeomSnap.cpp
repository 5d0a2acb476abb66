/*
 * Finds the nearest snap point among existing vectors and keeps the four switches that say which
 * kinds of point count. One table ties each settings key to its switch, so loading and saving run
 * over the same list. The search turns the switches into a filter, asks each eligible object for
 * its own snap point and keeps the closest answer.
 */
#include "cad/gxGeomSnap.h"

#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "geometry/zdSnapPointCache.h"
#include "util/utSettings.h"

namespace {
const QString kGeomSnapSection = QStringLiteral("gxGeomSnap");

// A new switch needs a row in the table to be loaded and saved; the member pointer lets one loop
// serve all rows.
struct GeomSnapSetting {
    const char* key;
    bool gxGeomSnap::*member;
};
constexpr GeomSnapSetting kGeomSnapSettings[] = {
    {"gxGSM_SnapObjCentres", &gxGeomSnap::objectCentres},
    {"gxGSM_SnapEnds", &gxGeomSnap::spanEnds},
    {"gxGSM_SnapMidPoints", &gxGeomSnap::spanMidPoints},
    {"gxGSM_SnapArcCentres", &gxGeomSnap::arcCentres},
};

// Snap codes are the object's snap kind moved past the grid's code.
constexpr int kGeomSnapCodeBase = 5;
} // namespace

void gxGeomSnap::LoadSettings() {
    for (const GeomSnapSetting& s : kGeomSnapSettings) {
        const QVariant v = utSettings::Value(kGeomSnapSection, QString::fromLatin1(s.key));
        // A key that is not stored leaves the switch at its present value, at first the default.
        if (v.isValid())
            this->*s.member = v.toInt() != 0;
    }
}

void gxGeomSnap::SaveSettings() const {
    utSettings::SetValue(kGeomSnapSection, QStringLiteral("gxGSM_Version"), kVersion);
    for (const GeomSnapSetting& s : kGeomSnapSettings)
        utSettings::SetValue(kGeomSnapSection, QString::fromLatin1(s.key), this->*s.member ? 1 : 0);
}

int gxGeomSnap::FindSnap(const gePoint2& point, gePoint2& snapped, double tolerance,
                         gxCadLayerManager* layers) const {
    if (!layers)
        return 0;
    zdSnapFilter filter;
    filter.nodes = spanEnds;
    filter.midPoints = spanMidPoints;
    filter.centres = arcCentres;
    filter.centreOfGravity = objectCentres;
    // Kind 0 means nothing found yet; until it changes, bestSq has no meaning.
    int bestKind = 0;
    gePoint2 best;
    double bestSq = 0.0;
    for (const auto& layer : layers->Layers()) {
        if (!layer->IsVisible() || !layer->IsSnappable())
            continue;
        for (gxCadObject* object : layer->Objects()) {
            if (!object->IsStateFlagSet(kGxStateVisible) || !object->IsStateFlagSet(kGxStateSnappable))
                continue;
            const std::optional<zdSnapPoint> found = object->FindSnapPoint(point, tolerance, filter);
            if (!found)
                continue;
            const geVector2 d = found->position - point;
            const double distSq = d.x * d.x + d.y * d.y;
            // Squared distances order the same as distances and save the root. On a tie the
            // earlier object in layer order stays.
            if (bestKind == 0 || distSq < bestSq) {
                bestKind = found->kind;
                best = found->position;
                bestSq = distSq;
            }
        }
    }
    if (bestKind == 0)
        return 0;
    // Written only on success, so the caller's point is untouched when 0 is returned.
    snapped = best;
    // Kind 1 becomes code 6 and kind 4 becomes 9.
    return kGeomSnapCodeBase + bestKind;
}
