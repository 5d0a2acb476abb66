/*
 * Keeps a group of vectors, a framed picture and a list of toolpath ids in step. A transform goes
 * first to the vectors and the frame, then through the installed callback to each toolpath, and
 * last to the picture's pixels. Drawing and hit testing combine the picture with the vectors of
 * the base group, and the frame's box places the picture in both. The frame also widens the
 * bounds, so code that replaces or moves it must invalidate them.
 */
#include "cad/gxCadToolpathOutline.h"

#include "cad/gxArchiveSupport.h"
#include "cad/gxCadContour.h"
#include "cad/gxFramedPicture.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "cad/zCursorHitInfo.h"
#include "platform/Archive.h"
#include "util/utAppServices.h"

#include <algorithm>
#include <cmath>
#include <numbers>

GX_IMPLEMENT_SERIAL(gxCadToolpathOutline, gxCadObjectGroup, 1)

namespace {
// One callback serves all outlines. As a function-local static it is built on first use, so it
// exists whenever it is installed.
gxCadToolpathOutline::Transformer& OutlineTransformer() {
    static gxCadToolpathOutline::Transformer transformer;
    return transformer;
}
const char* const kOutlineDecodeFailure = "gxCadToolpathOutline::Serialize - failed to decode bitmap";
constexpr size_t kOutlineIdBytes = 16;
constexpr double kOutlineDegreesPerRadian = 180.0 / std::numbers::pi;
constexpr double kOutlineQuarterTurnDegrees = 90.0;
// How near a quarter turn a transform's angle must be to turn the picture, degrees.
constexpr double kOutlineQuarterTurnToleranceDegrees = 0.1;
} // namespace

void gxCadToolpathOutline::SetToolpathTransformer(Transformer transformer) {
    OutlineTransformer() = std::move(transformer);
}

gxCadToolpathOutline::gxCadToolpathOutline() = default;
gxCadToolpathOutline::~gxCadToolpathOutline() = default;

// The old picture goes before the new frame is tried, so a failure leaves neither picture nor
// frame. The bounds are invalidated at once because both outcomes change what the frame adds to
// them.
bool gxCadToolpathOutline::SetImage(std::unique_ptr<gxBitmapImage> image, const gePoint2& origin,
                                    double width, double height, double frameTolerance, bool showImage) {
    m_image.reset();
    InvalidateBounds();
    m_frame = image ? gxFramedPicture::MakeFrame(origin, width, height, frameTolerance) : nullptr;
    if (!m_frame)
        return false;
    m_image = std::move(image);
    m_showImage = showImage;
    return true;
}

// The picture is duplicated by writing it to BMP bytes and reading them back. That form carries no
// transparent index, so the index is set again on the copy. The frame's clone comes back as the
// base type and is cast down, being a clone of a contour.
std::unique_ptr<gxCadToolpathOutline> gxCadToolpathOutline::CopyOutline() const {
    auto copy = std::make_unique<gxCadToolpathOutline>();
    if (!copy->CopyFrom(*this))
        return nullptr;
    if (m_image) {
        copy->m_image = gxBitmapImage::FromBmp(m_image->ToBmp());
        if (copy->m_image)
            copy->m_image->SetTransparentIndex(m_image->GetTransparentIndex());
    }
    if (m_frame) {
        std::unique_ptr<gxCadObject> frame = m_frame->Clone();
        copy->m_frame.reset(static_cast<gxCadContour*>(frame.release()));
    }
    copy->m_showImage = m_showImage;
    copy->m_tintState = m_tintState;
    return copy;
}

bool gxCadToolpathOutline::CanTransform(int kind) const {
    // kind is a bit mask: a single scale, stretch or rotate bit refuses the whole request.
    return (kind & (kGxTransformScale | kGxTransformStretch | kGxTransformRotate)) == 0;
}

void gxCadToolpathOutline::Transform(const geMatrix3& m) {
    gxCadObjectGroup::Transform(m);
    if (m_frame)
        m_frame->Transform(m);
    InvalidateBounds();
    bool anyToolpath = false;
    if (const Transformer& transformer = OutlineTransformer()) {
        // The callback stands left of the || so that it runs for each id; the other way round, the
        // first success would skip the remaining toolpaths.
        for (const UUID& id : m_toolpathIds)
            anyToolpath = transformer(id, m) || anyToolpath;
    }
    if (anyToolpath)
        RedrawApp3dView();
    if (!m_image)
        return;
    // A quarter turn turns the picture; anything else can only mirror it.
    const double sine = m.m[0][1];
    // asin turns the matrix entry into an angle, and the clamp keeps rounding just past 1 from
    // giving NaN. An entry of -1 gives 90 degrees and turns the picture; -0.7071 gives 45 and
    // falls through to the mirror step. The 0.1 degree tolerance needs a magnitude of about
    // 0.9999985.
    if (sine != 0.0 &&
        std::fabs(std::fabs(std::asin(std::clamp(sine, -1.0, 1.0))) * kOutlineDegreesPerRadian -
                  kOutlineQuarterTurnDegrees) <= kOutlineQuarterTurnToleranceDegrees) {
        m_image->TurnQuarter(sine < 0.0); // m01 = -sin(angle): negative for an anticlockwise turn
        return;
    }
    gxFramedPicture::MirrorLike(*m_image, m);
}

void gxCadToolpathOutline::RecalcBounds() const {
    gxCadObjectGroup::RecalcBounds();
    if (m_frame)
        m_bounds.Merge(m_frame->GetBoundingBox());
}

geBox2 gxCadToolpathOutline::GetImageBox() const {
    return m_image && m_frame ? m_frame->GetBoundingBox() : geBox2();
}

// Works on a copy of the palette and takes green as the grey level. Green 200 gives (200, 200,
// 200) when grey, (200, 200, 240) when tinted and (240, 200, 240) in state 2; 230 + 40 stops at
// 255 instead of wrapping.
gxPalette gxCadToolpathOutline::ShownPalette() const {
    gxPalette palette = m_image->GetPalette();
    for (gxRgbQuad& q : palette) {
        const uint8_t g = q.green;
        const uint8_t tinted = uint8_t(std::min(255, g + kTint));
        q.red = m_tintState == kTintedWithHandles ? tinted : g;
        q.blue = m_tintState == kGrey ? g : tinted;
    }
    return palette;
}

void gxCadToolpathOutline::Draw(gxViewCanvas& view, const gxCadLayer* layer,
                                const gxCadObject* parent) const {
    gxCanvas* canvas = view.GetCanvas();
    const bool picture = m_image && m_frame && canvas;
    if (picture) {
        // Must be set before ShownPalette, which reads it.
        m_tintState = IsSelected() ? kTinted : kGrey;
        gxFramedPicture::Draw(view, *m_image, ShownPalette(), m_frame->GetBoundingBox());
        if (m_showImage && IsSelected()) {
            m_frame->SetSelected(true);
            m_frame->Draw(view, layer, parent ? parent : this);
        }
        // A shown picture replaces the vectors. With m_showImage off, the picture is still painted
        // and the vectors go on top of it.
        if (m_showImage)
            return;
    }
    gxCadObjectGroup::Draw(view, layer, parent);
}

bool gxCadToolpathOutline::HitTest(gxHitTestRequest& request) const {
    if (gxCadObjectGroup::HitTest(request))
        return true;
    // The vectors had first call; the picture answers only on an opaque pixel, as an area hit at
    // distance 0.
    if (!m_image || !m_frame ||
        !gxFramedPicture::IsOnOpaquePixel(*m_image, m_frame->GetBoundingBox(), request.cursor,
                                          gxFramedPicture::FarEdge::LastPixel))
        return false;
    request.hit = std::make_unique<zCursorHitInfo>(zHitKind::Area, this, request.cursor, request.cursor, 0.0);
    return true;
}

void gxCadToolpathOutline::Serialize(Archive& ar) {
    gxCadObjectGroup::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion << int32_t(m_toolpathIds.size());
        for (const UUID& id : m_toolpathIds)
            ar << id;
        ar << m_showImage;
        ar.WriteObject(m_frame.get());
        ar << bool(m_image);
        if (m_image) {
            const QByteArray bmp = m_image->ToBmp();
            ar << kBmpFormat << int32_t(bmp.size());
            ar.Write(bmp.constData(), size_t(bmp.size()));
        }
        ar << m_tintState;
        return;
    }
    // Everything is read into locals and assigned at the end, so a bad record throws before this
    // class's own fields change.
    const int32_t version = ar.ReadVersion(int32_t(kVersion), "gxCadToolpathOutline::Serialize");
    const int32_t idCount = ar.ReadBoundedCount(kOutlineIdBytes);
    std::vector<UUID> ids(static_cast<size_t>(idCount));
    for (UUID& id : ids)
        ar >> id;
    bool showImage = true;
    ar >> showImage;
    std::unique_ptr<gxCadContour> frame = gxReadOwnedObject<gxCadContour>(ar, true, "outline frame");
    bool hasImage = false;
    ar >> hasImage;
    std::unique_ptr<gxBitmapImage> image;
    if (hasImage) {
        const int32_t format = ar.Read<int32_t>();
        const int32_t byteCount = ar.Read<int32_t>();
        // The size is checked against the bytes left before the buffer is allocated, so a corrupt
        // count cannot ask for a huge block.
        if (format != kBmpFormat || byteCount <= 0 || size_t(byteCount) > ar.BytesLeft())
            throw ArchiveError(kOutlineDecodeFailure);
        QByteArray bmp(byteCount, '\0');
        ar.Read(bmp.data(), size_t(byteCount));
        image = gxBitmapImage::FromBmp(bmp);
        if (!image)
            throw ArchiveError(kOutlineDecodeFailure);
        // The record does not hold the transparent index, so a loaded picture gets index 0.
        image->SetTransparentIndex(0);
    }
    int32_t tint = kGrey;
    if (version >= 2)
        ar >> tint;
    m_toolpathIds = std::move(ids);
    m_showImage = showImage;
    m_frame = std::move(frame);
    m_image = std::move(image);
    // An out-of-range state is pulled into 0 to 2 rather than failing the load.
    m_tintState = std::clamp<int32_t>(tint, kGrey, kTintedWithHandles);
    InvalidateBounds();
}
