/*
 * Keeps a glyph outline and its placement numbers in step while text is built, scaled and
 * archived. The constructor centres the outline and records how far it moved. Scaling then changes
 * outline and numbers together, and loading restores the centred state as stored, without centring
 * again.
 */
#include "text/txtChar.h"

#include "geometry/geBox2.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "platform/Archive.h"
#include "text/txtFont.h"

GX_IMPLEMENT_SERIAL(txtChar, SerialObject, 1)

namespace {
constexpr int32_t kCharVersion = 3;
constexpr double kCharReservedValue = 1.0;

// The ink box of every contour sampled at the ink tolerance; invalid without points.
geBox2 SampledInkBox(const zdContourGroup& group) {
    geBox2 box;
    std::vector<gePoint2> points;
    for (const zdContour* c : group.Contours()) {
        const int n = c->GetPolygon(points, kTxtInkBoxTolerance);
        for (int i = 0; i < n; ++i)
            box.Merge(points[size_t(i)]);
    }
    return box;
}
} // namespace

txtChar::txtChar() = default;

txtChar::txtChar(int32_t code, const QString& descriptor, std::unique_ptr<zdContourGroup> outline,
                 double advance)
    : m_code(code), m_descriptor(descriptor), m_advance(advance), m_outline(std::move(outline)) {
    CentreOutline();
}

txtChar::~txtChar() = default;

// The shift is kept in m_centreOffset because the moved outline no longer shows it: ink from x = 2
// to 10 gives offset 6, width 8 and an outline from -4 to 4. A second call on the same outline
// would replace the offset with about 0.
void txtChar::CentreOutline() {
    if (!m_outline || m_outline->IsEmpty())
        return;
    const geBox2 box = SampledInkBox(*m_outline);
    if (box.IsInvalid())
        return;
    m_centreOffset = (box.min.x + box.max.x) / 2.0;
    m_inkWidth = box.max.x - box.min.x;
    m_outline->Transform(TranslationMatrix2D({-m_centreOffset, 0.0}));
}

double txtChar::GetHeight() const {
    double height = 0.0, ascent = 0.0, descent = 0.0;
    if (!GetDescriptorMetrics(m_descriptor, height, ascent, descent))
        return 1.0;
    // Scale leaves the descriptor alone, so m_yScale carries all vertical scaling since the
    // character was made.
    return height * m_yScale;
}

double txtChar::GetTop() const {
    double top = 0.0, bottom = 0.0;
    GetVerticalExtent(top, bottom);
    return top;
}

void txtChar::GetVerticalExtent(double& top, double& bottom) const {
    top = bottom = 0.0;
    if (!m_outline || m_outline->IsEmpty())
        return;
    const geBox2 box = m_outline->BoundingBox2D();
    if (box.IsInvalid())
        return;
    // The extent takes in the baseline: ink from 1 to 7 gives top 7 and bottom 0, not 1.
    top = std::max(0.0, box.max.y);
    bottom = std::min(0.0, box.min.y);
}

void txtChar::Scale(const txtScaleFactors& f) {
    if (IsSpace()) {
        m_centreOffset *= f.space;
        m_inkWidth *= f.space;
        m_advance *= f.space;
        m_xScale *= f.space;
        m_yScale *= f.y;
        m_extraSpacing *= f.spacing;
    } else {
        // Ink width follows x alone, while the advance also takes the extra factor: with x = 2 and
        // advance = 1.5, ink width 8 becomes 16 and advance 10 becomes 30.
        m_inkWidth *= f.x;
        m_xScale *= f.x;
        m_extraSpacing *= f.spacing;
        m_spacingScale *= f.spacing;
        m_yScale *= f.y;
        m_centreOffset *= f.x * f.advance;
        m_advance *= f.x * f.advance;
    }
    // A centred outline stays centred, since the scaling is about the origin.
    if (m_outline)
        m_outline->Transform(ScalingMatrix2D(geVector2(f.x, f.y)));
}

void txtChar::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kCharVersion << m_code << m_descriptor << m_advance;
        WriteContourGroup(ar, m_outline.get());
        ar << m_centreOffset << m_extraSpacing << m_xScale << m_yScale << m_spacingScale << m_inkWidth
           << kCharReservedValue;
        return;
    }
    const int32_t version = ar.Read<int32_t>();
    if (version > kCharVersion || version < 0)
        ThrowWrongVersion("txtChar::Serialize");
    ar >> m_code >> m_descriptor;
    m_advance = ar.ReadFinite("txtChar::advance");
    m_outline = ReadContourGroup(ar);
    m_centreOffset = ar.ReadFinite("txtChar::centreOffset");
    m_extraSpacing = ar.ReadFinite("txtChar::extraSpacing");
    m_xScale = ar.ReadFinite("txtChar::xScale");
    m_yScale = ar.ReadFinite("txtChar::yScale");
    m_spacingScale = ar.ReadFinite("txtChar::spacingScale");
    m_inkWidth = version >= 2 ? ar.ReadFinite("txtChar::inkWidth") : 2.0 * m_centreOffset;
    // The value is dropped, but it must be read so that the archive stands at whatever follows
    // this character.
    if (version >= 3)
        ar.Read<double>();
    if (m_outline)
        m_outline->SetZHeight(0.0);
}
