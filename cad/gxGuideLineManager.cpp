/*
 * Keeps a drawing's guide lines in one list and works out which guide a point hits, where the
 * cursor snaps and how the guides are drawn. Searches walk the list in order and leave the hit
 * decision to each guide's HitTest, so angled guides take no part in them. The list owns the
 * guides: pointers handed out are borrowed until the guide is deleted, or taken back through
 * RemoveGuide. The guides-on switch starts from the settings, is replaced by a load, and governs
 * DrawAll; Snap and FindGuideNear do not consult it.
 */
#include "cad/gxGuideLineManager.h"

#include "cad/gxGuideLine.h"
#include "cad/gxViewCanvas.h"
#include "platform/Archive.h"
#include "util/utSettings.h"
#include "util/utUuid.h"

GX_IMPLEMENT_SERIAL(gxGuideLineManager, SerialObject, 1)

namespace {
const QString kGuideSection = QStringLiteral("gxGuideManager");
const QString kGuidesVisibleKey = QStringLiteral("gxGLM_GuidesVisible");
} // namespace

gxGuideLineManager::gxGuideLineManager() {
    const QVariant on = utSettings::Value(kGuideSection, kGuidesVisibleKey);
    // A setting that was never stored comes back invalid, and the member's default of on then
    // stands.
    if (on.isValid())
        m_guidesOn = on.toInt() != 0;
}

gxGuideLineManager::~gxGuideLineManager() = default;

void gxGuideLineManager::SaveSettings() const {
    utSettings::SetValue(kGuideSection, QStringLiteral("gxGLM_Version"), kVersion);
    utSettings::SetValue(kGuideSection, kGuidesVisibleKey, m_guidesOn ? 1 : 0);
}

void gxGuideLineManager::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << int32_t(kVersion) << m_guidesOn << int32_t(m_guides.size());
        for (const auto& guide : m_guides)
            ar.WriteObject(guide.get());
        return;
    }
    ar.ReadVersion(kVersion, "gxGuideLineManager::Serialize");
    bool on = true;
    ar >> on;
    // The bound is 2 + 4 + 5 * 8 + 4 = 50 bytes a guide: a class tag and the version-1 fields,
    // without the lock byte and UUID that version 2 adds.
    const int32_t count = ar.ReadBoundedCount(kGxMinStoredGuideBytes);
    // Read everything first: a damaged record leaves the list as it was.
    std::vector<std::unique_ptr<gxGuideLine>> read;
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<gxGuideLine> guide(ar.ReadObject<gxGuideLine>());
        // The list must never hold a null, because the searches and DrawAll use its entries
        // unchecked.
        if (!guide)
            throw ArchiveError("gxGuideLineManager: null guide record");
        read.push_back(std::move(guide));
    }
    // The switch is set here rather than when it is read, so a failed load leaves it unchanged
    // too.
    m_guidesOn = on;
    for (auto& guide : read)
        m_guides.push_back(std::move(guide));
}

gxGuideLine* gxGuideLineManager::AddGuide(std::unique_ptr<gxGuideLine> guide) {
    if (!guide)
        return nullptr;
    m_guides.push_back(std::move(guide));
    // The pointer survives later additions: when the vector grows it moves the owning pointers,
    // not the guides themselves.
    return m_guides.back().get();
}

std::unique_ptr<gxGuideLine> gxGuideLineManager::RemoveGuide(const gxGuideLine* guide) {
    for (auto it = m_guides.begin(); it != m_guides.end(); ++it) {
        if (it->get() == guide) {
            // Ownership is moved out before the erase, which would otherwise destroy the guide
            // along with its slot.
            std::unique_ptr<gxGuideLine> taken = std::move(*it);
            m_guides.erase(it);
            return taken;
        }
    }
    return nullptr;
}

bool gxGuideLineManager::DeleteGuide(const gxGuideLine* guide) {
    // The temporary holding the removed guide dies with this statement and deletes it, so after
    // true the caller's pointer must not be used.
    return RemoveGuide(guide) != nullptr;
}

void gxGuideLineManager::DeleteAll() {
    m_guides.clear();
}

const gxGuideLine* gxGuideLineManager::GetGuide(int index) const {
    return index >= 0 && index < GetCount() ? m_guides[size_t(index)].get() : nullptr;
}

gxGuideLine* gxGuideLineManager::GetGuide(int index) {
    return index >= 0 && index < GetCount() ? m_guides[size_t(index)].get() : nullptr;
}

gxGuideLine* gxGuideLineManager::FindGuideById(const UUID& id) const {
    for (const auto& guide : m_guides) {
        if (utUuidEqual(&guide->GetId(), &id))
            return guide.get();
    }
    return nullptr;
}

namespace {
// Squared distances order the same way as real ones and need no root: offsets of 3 and 4 give 25.
double GuideDistanceSq(const gePoint2& a, const gePoint2& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}
} // namespace

gxGuideLine* gxGuideLineManager::FindGuideNear(const gePoint2& point, double tolerance) const {
    gxGuideLine* best = nullptr;
    double bestSq = 0.0;
    for (const auto& guide : m_guides) {
        gePoint2 projected;
        if (guide->HitTest(point, tolerance, &projected) == 0)
            continue;
        const double d = GuideDistanceSq(point, projected);
        // The test for no best yet lets the first hit in; bestSq starts at 0, which no distance
        // could beat.
        if (!best || d < bestSq) {
            best = guide.get();
            bestSq = d;
        }
    }
    return best;
}

int gxGuideLineManager::Snap(const gePoint2& point, double tolerance, gePoint2& snapped) const {
    const gxGuideLine* vertical = nullptr;
    const gxGuideLine* horizontal = nullptr;
    double verticalSq = 0.0;
    double horizontalSq = 0.0;
    for (const auto& guide : m_guides) {
        gePoint2 projected;
        const int hit = guide->HitTest(point, tolerance, &projected);
        // The projection is used only after a hit, since a miss need not set it.
        const double d = hit ? GuideDistanceSq(point, projected) : 0.0;
        if (hit == kGxGuideVertical && (!vertical || d < verticalSq)) {
            vertical = guide.get();
            verticalSq = d;
        } else if (hit == kGxGuideHorizontal && (!horizontal || d < horizontalSq)) {
            horizontal = guide.get();
            horizontalSq = d;
        }
    }
    // With guides at x = 10 and y = 20 and a tolerance of 0.5, the point (10.3, 19.8) hits both
    // and snaps to (10, 20).
    if (vertical && horizontal) {
        snapped = gePoint2(vertical->GetPoint().x, horizontal->GetPoint().y);
        return kGxGuideSnapIntersection;
    }
    if (horizontal) {
        snapped = gePoint2(point.x, horizontal->GetPoint().y);
        return kGxGuideSnapHorizontal;
    }
    if (vertical) {
        snapped = gePoint2(vertical->GetPoint().x, point.y);
        return kGxGuideSnapVertical;
    }
    return kGxGuideSnapNone;
}

void gxGuideLineManager::DrawAll(gxViewCanvas& view) const {
    DrawAll(view, view.GetVisibleBox());
}

void gxGuideLineManager::DrawAll(gxViewCanvas& view, const geBox2& visibleBox) const {
    if (!m_guidesOn || m_guides.empty())
        return;
    const COLORREF previousColour = view.GetPenColour();
    const bool previousDotted = view.IsPenDotted();
    view.SetPen(kGxGuideColour, true, false);
    for (const auto& guide : m_guides)
        guide->Draw(view, visibleBox);
    view.SetPen(previousColour, previousDotted, false);
}
