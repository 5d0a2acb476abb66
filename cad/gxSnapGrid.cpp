/*
 * Keeps one set of grid settings for the whole process and uses it to snap points and to draw the
 * marks. The constructor seeds the spacing and then lays the stored settings over it; reading an
 * archive replaces all three values. Snapping and drawing round through the same function, so
 * marks fall on points the cursor can snap to. Thinning affects the drawing alone.
 */
#include "cad/gxSnapGrid.h"

#include "cad/gxViewCanvas.h"
#include "platform/Archive.h"
#include "util/utSettings.h"

#include <QPointF>
#include <cmath>

GX_IMPLEMENT_SERIAL(gxSnapGrid, SerialObject, 1)

namespace {
const QString kGridSection = QStringLiteral("gxSnapGrid");

QString SpacingKey(bool jobInMM) {
    return jobInMM ? QStringLiteral("gxSnapGridSpacingMM") : QStringLiteral("gxSnapGridSpacingInches");
}

bool ReadGridBool(const QString& key, bool current) {
    const QVariant v = utSettings::Value(kGridSection, key);
    return v.isValid() ? v.toInt() != 0 : current;
}

// A missing key, unreadable text, infinity or NaN keeps the current value. Zero and negative
// numbers get through, and IsSnapOn and Draw then treat the grid as off.
double ReadGridDouble(const QString& key, double current) {
    bool ok = false;
    const double v = utSettings::Value(kGridSection, key).toString().toDouble(&ok);
    return ok && std::isfinite(v) ? v : current;
}
} // namespace

gxSnapGrid::gxSnapGrid(bool jobInMM) {
    // The default has to be in place before loading, because a spacing key that is not stored
    // leaves the value as it is.
    if (Settings().spacing == 0.0)
        Settings().spacing = jobInMM ? kGxGridDefaultSpacingMM : kGxGridDefaultSpacingInch;
    LoadSettings(jobInMM);
}

gxSnapGridSettings& gxSnapGrid::Settings() {
    static gxSnapGridSettings settings;
    return settings;
}

void gxSnapGrid::LoadSettings(bool jobInMM) {
    gxSnapGridSettings& s = Settings();
    s.visible = ReadGridBool(QStringLiteral("gxSnapGridVisible"), s.visible);
    s.snapOn = ReadGridBool(QStringLiteral("gxSnapGridDoSnap"), s.snapOn);
    s.spacing = ReadGridDouble(SpacingKey(jobInMM), s.spacing);
}

void gxSnapGrid::SaveSettings(bool jobInMM) {
    const gxSnapGridSettings& s = Settings();
    utSettings::SetValue(kGridSection, QStringLiteral("gxSnapGridVersion"), kVersion);
    utSettings::SetValue(kGridSection, QStringLiteral("gxSnapGridVisible"), s.visible ? 1 : 0);
    utSettings::SetValue(kGridSection, QStringLiteral("gxSnapGridDoSnap"), s.snapOn ? 1 : 0);
    // Seventeen significant digits bring a double back exactly.
    utSettings::SetValue(kGridSection, SpacingKey(jobInMM), QString::number(s.spacing, 'g', 17));
}

void gxSnapGrid::Serialize(Archive& ar) {
    gxSnapGridSettings& s = Settings();
    if (ar.IsStoring()) {
        ar << int32_t(kVersion) << s.visible << s.snapOn << s.spacing;
        return;
    }
    ar.ReadVersion(kVersion, "gxSnapGrid::Serialize");
    // Everything is read into locals first, so an exception partway through leaves the shared
    // settings as they were.
    bool visible = false;
    bool snapOn = false;
    ar >> visible >> snapOn;
    const double spacing = ar.ReadFinite("gxSnapGrid::spacing");
    s.visible = visible;
    s.snapOn = snapOn;
    s.spacing = spacing;
}

bool gxSnapGrid::IsSnapOn() {
    return Settings().snapOn && Settings().spacing > 0.0;
}

bool gxSnapGrid::IsVisible() {
    return Settings().visible;
}

double gxSnapGrid::GetSpacing() {
    return Settings().spacing;
}

double gxSnapGrid::NearestGridValue(double value, int multiple) {
    const double step = Settings().spacing * double(multiple < 1 ? 1 : multiple);
    if (step == 0.0)
        return value;
    // Rounding works on the magnitude, which treats both sides of zero alike. With a step of 5,
    // -7.5 gives n = 1 and a remainder of 2.5, so n becomes 2 and the result is -10.
    const double magnitude = std::fabs(value);
    double n = std::trunc(magnitude / step);
    if (magnitude - n * step >= step / 2.0)
        n += 1.0;
    return std::copysign(n * step, value);
}

bool gxSnapGrid::Snap(const gePoint2& point, double tolerance, gePoint2& snapped) {
    if (!IsSnapOn())
        return false;
    const gePoint2 candidate(NearestGridValue(point.x, 1), NearestGridValue(point.y, 1));
    if (!candidate.IsCoincident(point, tolerance))
        return false;
    snapped = candidate;
    return true;
}

int gxSnapGrid::MarkStep(double spacing, double viewScale) {
    if (!(spacing > 0.0) || !(viewScale > 0.0))
        return 1;
    const double minSpacing = kGxGridMinMarkSpacingPixels / viewScale;
    if (spacing >= minSpacing)
        return 1;
    // Rounds to the nearest whole factor, so marks can end up slightly closer than the minimum.
    // Spacing 5 at 2.1 pixels per unit needs 11.9 units; 11.9 / 5 + 0.5 truncates to 2, giving
    // marks 21 pixels apart.
    const int m = int(std::trunc(minSpacing / spacing + 0.5));
    return m < 1 ? 1 : m;
}

void gxSnapGrid::Draw(gxViewCanvas& view) {
    Draw(view, view.GetVisibleBox());
}

void gxSnapGrid::Draw(gxViewCanvas& view, const geBox2& visibleBox) {
    const gxSnapGridSettings& s = Settings();
    if (!s.visible || !(s.spacing > 0.0) || visibleBox.IsInvalid())
        return;
    // Whole rows and columns over the visible box; a box far larger than the spacing is drawn
    // thinned, so the count of marks stays bounded by the client size.
    const int m = MarkStep(s.spacing, view.GetScale());
    const double rows = std::trunc(visibleBox.YLength() / s.spacing) + 1.0;
    const double columns = std::trunc(visibleBox.XLength() / s.spacing) + 1.0;
    if (rows / m > 1e5 || columns / m > 1e5)
        return;
    // Starting on a multiple of the thinned step keeps the marks at the same drawing positions
    // while the view is panned.
    const double x0 = NearestGridValue(visibleBox.min.x, m);
    const double y0 = NearestGridValue(visibleBox.min.y, m);
    view.SetPen(kGxGridMarkColour, false, false);
    for (double i = 0; i < rows; i += m) {
        for (double j = 0; j < columns; j += m) {
            const QPointF c = view.WorldToScreen(gePoint2(x0 + j * s.spacing, y0 + i * s.spacing));
            // The arms are offset in pixels, so a cross keeps its size at every zoom. The path
            // passes through the centre again to draw both arms in one stroke.
            const QPointF cross[5] = {
                {c.x() - 1, c.y()}, {c.x() + 1, c.y()}, c, {c.x(), c.y() + 1}, {c.x(), c.y() - 1}};
            view.DrawPixelPolyline(cross, 5, false);
        }
    }
}
