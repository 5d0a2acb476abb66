/*
 * Turns a cursor position into a snapped point and a code that says what it snapped to. Sources
 * are tried in a fixed order: guide lines, grid, geometry, then the horizontal, vertical and
 * angular constraints from a reference point. The first hit wins, even if a later source has a
 * nearer point. Settings are loaded and saved through shared tables that pair a key with a field,
 * and a separate helper rounds lengths to a step chosen by size.
 */
#include "cad/gxSnapManager.h"

#include "cad/gxCadDocument.h"
#include "cad/gxGuideLineManager.h"
#include "cad/gxSnapGrid.h"
#include "geometry/geConstants.h"
#include "util/utSettings.h"

#include <cmath>

namespace {
const QString kSnapManagerSection = QStringLiteral("gxSnapManager");

// Cursor resources by snap code; arc and object centres share one.
constexpr int kCursorResources[kGxSnapCodeCount] = {475, 465, 466, 476, 467, 468, 469,
                                                    470, 471, 471, 472, 473, 474};

// The member pointer ties a key to its field, so one table row serves both loading and saving.
struct SnapBoolSetting {
    const char* key;
    bool gxSnapSettings::*member;
};
struct SnapDoubleSetting {
    const char* key;
    double gxSnapSettings::*member;
};
constexpr SnapBoolSetting kBoolSettingsHead[] = {
    {"gxSM_SnapGeometry", &gxSnapSettings::snapGeometry},
    {"gxSM_SnapConstraints", &gxSnapSettings::snapConstraints},
    {"gxSM_SnapVertHoriz", &gxSnapSettings::snapVertHoriz},
    {"gxSM_SnapAngular", &gxSnapSettings::snapAngular},
};
constexpr SnapDoubleSetting kDoubleSettings[] = {
    {"gxSM_ConstraintAngle", &gxSnapSettings::angleStepDeg},
    {"gxSM_ConstraintAngleTol", &gxSnapSettings::angleToleranceDeg},
};
constexpr SnapBoolSetting kBoolSettingsTail[] = {
    {"gxSM_DispCursorText", &gxSnapSettings::cursorText},
    {"gxSM_Disp0_90_Angles", &gxSnapSettings::show0And90Angles},
    {"gxSM_SnapLengths", &gxSnapSettings::snapLengths},
    {"gxSM_SnapGuideDragging", &gxSnapSettings::snapGuideDragging},
};

void LoadSnapBool(gxSnapSettings& s, const SnapBoolSetting& b) {
    const QVariant v = utSettings::Value(kSnapManagerSection, QString::fromLatin1(b.key));
    if (v.isValid())
        s.*b.member = v.toInt() != 0;
}

void LoadSnapDouble(gxSnapSettings& s, const SnapDoubleSetting& d) {
    bool ok = false;
    const double v =
        utSettings::Value(kSnapManagerSection, QString::fromLatin1(d.key)).toString().toDouble(&ok);
    // Absent or unreadable text keeps the current value. Zero or less is accepted here and turns
    // angle snapping off later.
    if (ok && std::isfinite(v))
        s.*d.member = v;
}

// Rounds |value| to the nearest multiple of step, halves away from zero, keeping the sign.
double RoundAwayToStep(double value, double step) {
    const double magnitude = std::fabs(value);
    double n = std::trunc(magnitude / step);
    if (magnitude - n * step >= step / 2.0)
        n += 1.0;
    return std::copysign(n * step, value);
}
} // namespace

int gxSnapCursorResource(int code) {
    // A code outside the table gets the cursor for no snap.
    return code >= 0 && code < kGxSnapCodeCount ? kCursorResources[code] : kCursorResources[kGxSnapNone];
}

gxSnapManager& gxSnapManager::Instance() {
    static gxSnapManager manager;
    return manager;
}

void gxSnapManager::LoadSettings() {
    for (const SnapBoolSetting& b : kBoolSettingsHead)
        LoadSnapBool(m_settings, b);
    for (const SnapDoubleSetting& d : kDoubleSettings)
        LoadSnapDouble(m_settings, d);
    for (const SnapBoolSetting& b : kBoolSettingsTail)
        LoadSnapBool(m_settings, b);
    m_geomSnap.LoadSettings();
}

void gxSnapManager::SaveSettings() const {
    utSettings::SetValue(kSnapManagerSection, QStringLiteral("gxSM_Version"), kVersion);
    for (const SnapBoolSetting& b : kBoolSettingsHead)
        utSettings::SetValue(kSnapManagerSection, QString::fromLatin1(b.key), m_settings.*b.member ? 1 : 0);
    for (const SnapDoubleSetting& d : kDoubleSettings)
        utSettings::SetValue(kSnapManagerSection, QString::fromLatin1(d.key),
                             QString::number(m_settings.*d.member, 'g', 17));
    for (const SnapBoolSetting& b : kBoolSettingsTail)
        utSettings::SetValue(kSnapManagerSection, QString::fromLatin1(b.key), m_settings.*b.member ? 1 : 0);
}

int gxSnapManager::Snap(gxCadDocument* document, const gePoint2& point, gePoint2& snapped, double tolerance,
                        int* cursorResource, const gePoint2& reference) const {
    int code = kGxSnapNone;
    // Every exit goes through here, so the cursor resource always matches the returned code.
    auto finish = [&](int result) {
        code = result;
        if (cursorResource)
            *cursorResource = gxSnapCursorResource(code);
        return code;
    };
    snapped = point;
    if (!document)
        return finish(kGxSnapNone);

    if (const gxGuideLineManager* guides = document->GetGuideLineManager(); guides && guides->AreGuidesOn()) {
        gePoint2 q = point;
        const int guideCode = guides->Snap(point, tolerance, q);
        if (guideCode != kGxGuideSnapNone) {
            snapped = q;
            return finish(guideCode);
        }
    }

    // The settings are shared by the process, but a document without a grid object does not snap
    // to them.
    if (document->GetSnapGrid() && gxSnapGrid::IsSnapOn()) {
        gePoint2 q;
        if (gxSnapGrid::Snap(point, tolerance, q)) {
            snapped = q;
            return finish(kGxSnapGridPoint);
        }
    }

    if (m_settings.snapGeometry) {
        gePoint2 q;
        const int geometryCode = m_geomSnap.FindSnap(point, q, tolerance, document->GetLayerManager());
        // Any code outside this range counts as no hit, and q is then ignored.
        if (geometryCode >= kGxSnapSpanEnd && geometryCode <= kGxSnapObjectCentre) {
            snapped = q;
            return finish(geometryCode);
        }
    }

    if (m_settings.snapConstraints && (m_settings.snapVertHoriz || m_settings.snapAngular) &&
        !reference.IsInvalid()) {
        if (m_settings.snapVertHoriz) {
            // Horizontal is tested first and wins when both fit. With tolerance 1 and reference
            // (10, 10), the point (10.3, 10.4) becomes (10.3, 10).
            if (std::fabs(reference.y - point.y) < tolerance) {
                snapped = gePoint2(point.x, reference.y);
                return finish(kGxSnapHorizontalConstraint);
            }
            if (std::fabs(reference.x - point.x) < tolerance) {
                snapped = gePoint2(reference.x, point.y);
                return finish(kGxSnapVerticalConstraint);
            }
        }
        if (m_settings.snapAngular && m_settings.angleStepDeg > 0.0) {
            gePoint2 q;
            if (SnapToAngle(point, reference, q, tolerance)) {
                snapped = q;
                return finish(kGxSnapAngle);
            }
        }
    }
    snapped = point;
    return finish(kGxSnapNone);
}

bool gxSnapManager::SnapToAngle(const gePoint2& point, const gePoint2& reference, gePoint2& snapped,
                                double tolerance) const {
    const double step = m_settings.angleStepDeg;
    if (!(step > 0.0) || !(m_settings.angleToleranceDeg > 0.0))
        return false;
    const geVector2 d = point - reference;
    // A point on the reference has no direction; it takes angle 0 and length 0, so the candidate
    // is the reference itself.
    double angle = (d.x == 0.0 && d.y == 0.0) ? 0.0 : std::atan2(d.y, d.x) * kGeDegreesPerRadian;
    if (angle < 0.0)
        angle += 360.0;
    // Adding 360 to a tiny negative angle can round to exactly 360, which belongs at 0.
    if (angle >= 360.0)
        angle = 0.0;
    // With a step of 15, an angle of 43 gives n = 2 and a remainder of 13, so n becomes 3 and the
    // angle 45. An angle of 353 goes to 360, which points the same way as 0.
    double n = std::trunc(angle / step);
    if (angle - n * step >= step / 2.0)
        n += 1.0;
    const double stepped = n * step;
    if (std::fabs(stepped - angle) > m_settings.angleToleranceDeg)
        return false;
    // Keeps the distance from the reference and changes only the direction. The distance check is
    // needed besides the angle check: 2 degrees at a length of 100 moves the point by about 3.5
    // units.
    const double length = std::hypot(d.x, d.y);
    const double a = stepped * kGeRadiansPerDegree;
    const gePoint2 candidate(reference.x + std::cos(a) * length, reference.y + std::sin(a) * length);
    if (!candidate.IsCoincident(point, tolerance))
        return false;
    snapped = candidate;
    return true;
}

// The size picks the step and the value is rounded to it: size 15 gives step 20, so 47 becomes 40
// and 9 becomes 0. The limits are exclusive, so a size of exactly 50 uses 25. Sizes of 0.0001 or
// less, zero and negatives included, keep the smallest step, so the step is never zero.
double gxSnapManager::QuantiseLength(double value, double size) {
    double step = 0.00001;
    if (size > 50.0)
        step = 100.0;
    else if (size > 20.0)
        step = 25.0;
    else if (size > 10.0)
        step = 20.0;
    else if (size > 1.0)
        step = 10.0;
    else if (size > 0.1)
        step = 1.0;
    else if (size > 0.05)
        step = 0.5;
    else if (size > 0.01)
        step = 0.1;
    else if (size > 0.001)
        step = 0.01;
    else if (size > 0.0001)
        step = 0.001;
    return RoundAwayToStep(value, step);
}
