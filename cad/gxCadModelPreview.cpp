/*
 * Keeps the picture of a 3D component in step with the component itself, which lives behind the
 * gxComponentHost set with SetCurrent. A move goes to the host first; the picture is then rendered
 * again from the result and not transformed itself. OnRestored works the other way, moving the
 * component to match a restored picture. Copying takes two steps: Clone gives a preview with a new
 * id that names the same component, and DuplicateComponent then asks the host for a component of
 * its own. The active preview holds no picture and draws the host's.
 */
#include "cad/gxCadModelPreview.h"

#include "platform/Archive.h"
#include "util/utUuid.h"

#include <QByteArray>
#include <atomic>
#include <cmath>
#include <utility>

GX_IMPLEMENT_SERIAL(gxCadModelPreview, gxCadBitmap, 1)
GX_IMPLEMENT_SERIAL(gxActiveComponentPreview, gxCadObject, 1)

namespace {
// Not owned, and null until SetCurrent is called; HasComponent returning true proves it is set,
// which is why callers then use Current() unchecked.
gxComponentHost* g_componentHost = nullptr;
std::atomic<int> g_activePreviews{0};
} // namespace

gxComponentHost* gxComponentHost::Current() {
    return g_componentHost;
}

void gxComponentHost::SetCurrent(gxComponentHost* host) {
    g_componentHost = host;
}

// ---- gxComponentPreview --------------------------------------------------------------------------

bool gxComponentPreview::HasComponent() const {
    gxComponentHost* host = gxComponentHost::Current();
    return host && !utUuidIsNil(&m_componentId) && host->HasComponent(m_componentId);
}

bool gxComponentPreview::DuplicateComponent() {
    gxComponentHost* host = gxComponentHost::Current();
    if (!host)
        return false;
    // Nothing to duplicate: the id is cleared so that the copy does not go on naming the
    // original's component.
    if (utUuidIsNil(&m_componentId) || !host->CanDuplicateComponent(m_componentId)) {
        ClearComponentId();
        return false;
    }
    // The host receives this preview's id, so the copy must have its new id before this call.
    const UUID copy = host->DuplicateComponent(m_componentId, GetCadObject()->GetId());
    if (utUuidIsNil(&copy))
        return false;
    m_componentId = copy;
    return true;
}

// ---- gxCadModelPreview ---------------------------------------------------------------------------

gxCadModelPreview::gxCadModelPreview() {
    SetDrawFlag(kGxDrawWhateverVisible, false);
}

gxCadModelPreview::gxCadModelPreview(gxComponentHost& host, const UUID& componentId) : gxCadModelPreview() {
    SetImported(false);
    m_componentId = componentId;
    geBox2 box;
    std::unique_ptr<gxBitmapImage> picture =
        host.RenderComponent(componentId, kPicturePixels, kPictureBorder, box);
    if (picture && !box.IsInvalid())
        SetImage(std::move(picture), box.min, box.max.x - box.min.x, box.max.y - box.min.y,
                 host.DefaultTolerance());
}

void gxCadModelPreview::Serialize(Archive& ar) {
    gxCadBitmap::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion << m_componentId;
        return;
    }
    const int32_t version = ar.Read<int32_t>();
    if (version < 0 || version > int32_t(kVersion))
        ThrowWrongVersion("gxCadModelPreview::Serialize");
    ar >> m_componentId;
    if (gxBitmapImage* image = MutableImage())
        image->SetTransparentIndex(0);
    // Loading brings in the stored draw flags, so the constructor's setting has to be made again.
    SetDrawFlag(kGxDrawWhateverVisible, false);
}

std::unique_ptr<gxCadObject> gxCadModelPreview::Clone() const {
    // The picture, frame and palettes as the archive keeps them.
    QByteArray bytes;
    auto copy = std::make_unique<gxCadModelPreview>();
    try {
        {
            // This scope destroys the storing archive before the bytes are read back.
            Archive out(bytes, Archive::Mode::Store);
            const_cast<gxCadModelPreview*>(this)->Serialize(out);
        }
        Archive in(std::as_const(bytes), Archive::Mode::Load);
        copy->Serialize(in);
    } catch (const std::exception&) {
        return nullptr;
    }
    // A new id of its own; the component still names this preview until the copy gets its own.
    copy->gxCadBitmap::CreateNewId();
    copy->CopyAttributes(this);
    return copy;
}

void gxCadModelPreview::Transform(const geMatrix3& m) {
    InvalidateBounds();
    gxComponentHost* host = gxComponentHost::Current();
    if (!HasComponent() || !host->TransformComponent(m_componentId, m))
        return;
    IncrementModificationCount();
    RefreshPreview();
}

void gxCadModelPreview::SetSelected(bool selected) {
    gxCadBitmap::SetSelected(selected);
    if (HasComponent())
        gxComponentHost::Current()->SelectComponent(m_componentId, selected);
}

bool gxCadModelPreview::IsInBox(const geBox2& box, bool crossing, gxViewCanvas* view) const {
    if (!IsDrawable())
        return false;
    return gxCadBitmap::IsInBox(box, crossing, view);
}

void gxCadModelPreview::CreateNewId() {
    gxCadBitmap::CreateNewId();
    if (HasComponent())
        gxComponentHost::Current()->LinkPreview(m_componentId, GetId());
}

void gxCadModelPreview::OnRestored() {
    gxCadBitmap::OnRestored();
    if (!HasComponent() || !GetFrame())
        return;
    gxComponentHost& host = *gxComponentHost::Current();
    geBox2 now;
    // Rendered just for the box in `now`, where the component currently stands; the picture is
    // dropped.
    if (!host.RenderComponent(m_componentId, kPicturePixels, kPictureBorder, now) || now.IsInvalid())
        return;
    // Makes GetBoundingBox work from the restored frame and not from a box cached earlier.
    InvalidateBounds();
    const geBox2 frame = GetBoundingBox();
    // One scale, taken from the x lengths, serves both axes; a component of no width keeps 1.0 to
    // avoid dividing by zero.
    const double scale = now.XLength() > 0.0 ? frame.XLength() / now.XLength() : 1.0;
    constexpr double kSamePlace = 1e-9;
    if (std::fabs(frame.min.x - now.min.x) + std::fabs(frame.min.y - now.min.y) + std::fabs(scale - 1.0) <
        kSamePlace)
        return;
    // The rightmost matrix applies first. With now.min (0, 0) and length 10 against frame.min (10,
    // 0) and length 20, scale is 2 and the component's corner at x = 10 goes to 10 * 2 + 10 = 30,
    // the frame's right edge.
    const geMatrix3 back = TranslationMatrix2D({frame.min.x, frame.min.y}) * ScalingMatrix2D({scale, scale}) *
                           TranslationMatrix2D({-now.min.x, -now.min.y});
    if (host.TransformComponent(m_componentId, back))
        RefreshPreview();
}

bool gxCadModelPreview::RefreshPreview() {
    if (!HasComponent())
        return false;
    gxComponentHost& host = *gxComponentHost::Current();
    geBox2 box;
    std::unique_ptr<gxBitmapImage> picture =
        host.RenderComponent(m_componentId, kPicturePixels, kPictureBorder, box);
    if (!picture || box.IsInvalid())
        return false;
    // Read before SetImage and put back after it, so the setting outlives the replaced picture.
    const int brightness = GetBrightness();
    const bool placed = SetImage(std::move(picture), box.min, box.max.x - box.min.x, box.max.y - box.min.y,
                                 host.DefaultTolerance());
    SetBrightness(brightness);
    InvalidateBounds();
    return placed;
}

void gxCadModelPreview::ReleaseImage() {
    // The component id stays, so RefreshPreview can bring the picture back.
    SetImage(nullptr, gePoint2(), 0.0, 0.0, 0.0);
    InvalidateBounds();
}

// ---- gxActiveComponentPreview --------------------------------------------------------------------

gxActiveComponentPreview::gxActiveComponentPreview() {
    ++g_activePreviews;
}

gxActiveComponentPreview::~gxActiveComponentPreview() {
    --g_activePreviews;
}

int gxActiveComponentPreview::LiveCount() {
    return g_activePreviews;
}

void gxActiveComponentPreview::Serialize(Archive& ar) {
    gxCadObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion;
        return;
    }
    const int32_t version = ar.Read<int32_t>();
    if (version < 0 || version > int32_t(kVersion))
        ThrowWrongVersion("gxActiveComponentPreview::Serialize");
}

void gxActiveComponentPreview::Draw(gxViewCanvas& view, const gxCadLayer*, const gxCadObject*) const {
    if (gxComponentHost* host = gxComponentHost::Current())
        if (const gxCadBitmap* picture = host->GetActiveComponentPicture())
            picture->Draw(view, nullptr, nullptr);
}
