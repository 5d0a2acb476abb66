/*
 * Supplies the parts of a shared shape form that differ between regular polygons and stars:
 * building the object, recognising a selected one, loading it into the fields and replacing it
 * after an edit. The centre, radius and count sit in members that both classes use in the same
 * way, and the star adds an inner radius as a percentage of the outer one. An edit recognises the
 * selected object again and compares it with the members, so an unchanged shape is not rebuilt.
 * Each class reads its last values from its own profile section in the constructor and writes them
 * in SaveSettings.
 */
#include "forms/drawing/PolygonStarForms.h"

#include "app/document/TolvaneCadDoc.h"
#include "cad/gxShapeBuilders.h"
#include "cad/gxShapeRecognisers.h"
#include "calc/calcTransformForms.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utUpDownButtons.h"
#include "util/utProfile.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace {
// These limits keep the inner radius above zero and below the outer radius.
constexpr double kFewestPercent = 1.0;
constexpr double kMostPercent = 99.0;

// One decimal is shown, so 33.333 appears as 33.3, and reading the box back then gives 33.3.
QString PercentText(double percent) {
    return QString::number(percent, 'f', 1);
}

// Compares squared distances, which avoids a square root. With t = 0.01, offsets of 0.006 and
// 0.006 give 0.000072 < 0.0001 and count as the same; a distance of exactly t does not.
bool SameCentre(const gePoint2& a, const gePoint2& b, double t) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < t * t;
}
} // namespace

// ---- Polygon ------------------------------------------------------------------------------------

PolygonForm::PolygonForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiRegularShapeForm(host, document, "gxDrawPolygonTool", "Number of Sides", "Radius") {
    const QString s = QStringLiteral("uiPolygonForm");
    // The member's present value is passed as the fallback. The section and key names must stay
    // the same as in SaveSettings, or stored values are no longer found.
    m_centre.x = utGetProfileDouble(s, QStringLiteral("CentreXPos"), m_centre.x);
    m_centre.y = utGetProfileDouble(s, QStringLiteral("CentreYPos"), m_centre.y);
    m_radius = utGetProfileDouble(s, QStringLiteral("Radius"), m_radius);
    m_count = utGetProfileInt(s, QStringLiteral("NumSides"), m_count);
}

void PolygonForm::SaveSettings() const {
    const QString s = QStringLiteral("uiPolygonForm");
    utWriteProfileDouble(s, QStringLiteral("CentreXPos"), m_centre.x);
    utWriteProfileDouble(s, QStringLiteral("CentreYPos"), m_centre.y);
    utWriteProfileDouble(s, QStringLiteral("Radius"), m_radius);
    utWriteProfileInt(s, QStringLiteral("NumSides"), m_count);
}

bool PolygonForm::CanEdit(const gxCadObject* object) const {
    gxRegularPolygonShape shape;
    return GetRegularPolygon(object, shape);
}

// The centre comes from the caller, while the radius and the count come from the members.
std::unique_ptr<gxCadObject> PolygonForm::Build(const gePoint2& centre) const {
    return CreatePolygonObject(centre, m_radius, m_count, utJobContext::InUnits(JobInMM()));
}

bool PolygonForm::SelectedIsOwnShape() const {
    return CanEdit(SingleSelected());
}

// The members change only when the object is recognised, so a failed load leaves the earlier
// values in place.
bool PolygonForm::LoadSelected() {
    gxRegularPolygonShape shape;
    if (!GetRegularPolygon(SingleSelected(), shape))
        return false;
    m_centre = shape.centre;
    m_radius = shape.radius;
    m_count = shape.sides;
    return true;
}

void PolygonForm::EditSelected() {
    // Written as a negated comparison so that a NaN radius is refused as well.
    if (!(m_radius > 0.0) || m_count < 3)
        return;
    gxCadObject* old = SingleSelected();
    gxRegularPolygonShape shape;
    if (!GetRegularPolygon(old, shape))
        return;
    const double t = calcShapeCompareTolerance(JobInMM());
    const bool resized = std::fabs(m_radius - shape.radius) > t;
    const bool sameCentre = SameCentre(shape.centre, m_centre, t);
    if (!resized && sameCentre && shape.sides == m_count)
        return;
    // The old object was fetched above because SingleSelected() can't supply it once the selection
    // is cleared.
    Document()->ClearSelection();
    // A value within tolerance is taken from the shape itself, not from the field. Changing just
    // the number of sides therefore keeps the exact radius and centre, and repeated edits don't
    // make them drift.
    const double radius = resized ? m_radius : shape.radius;
    const gePoint2 centre = sameCentre ? shape.centre : m_centre;
    Document()->ReplaceShape(old,
                             CreatePolygonObject(centre, radius, m_count, utJobContext::InUnits(JobInMM())));
}

// ---- Star ---------------------------------------------------------------------------------------

StarForm::StarForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiRegularShapeForm(host, document, "gxDrawStarTool", "Number of Points", "Outer Radius") {
    const QString s = QStringLiteral("uiStarForm");
    m_centre.x = utGetProfileDouble(s, QStringLiteral("CentreXPos"), m_centre.x);
    m_centre.y = utGetProfileDouble(s, QStringLiteral("CentreYPos"), m_centre.y);
    m_radius = utGetProfileDouble(s, QStringLiteral("Radius"), m_radius);
    m_count = utGetProfileInt(s, QStringLiteral("NumPoints"), m_count);
    m_innerPercent = utGetProfileDouble(s, QStringLiteral("InnerRadiusPercentD"), m_innerPercent);
}

void StarForm::SaveSettings() const {
    const QString s = QStringLiteral("uiStarForm");
    utWriteProfileDouble(s, QStringLiteral("CentreXPos"), m_centre.x);
    utWriteProfileDouble(s, QStringLiteral("CentreYPos"), m_centre.y);
    utWriteProfileDouble(s, QStringLiteral("Radius"), m_radius);
    utWriteProfileInt(s, QStringLiteral("NumPoints"), m_count);
    utWriteProfileDouble(s, QStringLiteral("InnerRadiusPercentD"), m_innerPercent);
}

// The row counter belongs to the caller and must end on the next free row. The edit box and its
// spin buttons share a row, so the counter moves on after the second of them.
void StarForm::AddOwnControls(QGridLayout* grid, int& row) {
    grid->addWidget(Add(1575, new CBoldCtrl<QLabel>(QStringLiteral("Inner Radius Percentage"), this)), row++,
                    0, 1, 3);
    grid->addWidget(Add(kStarInnerPercent, new CCalcEdit(this)), row, 1);
    grid->addWidget(Add(kStarInnerPercentSpin, new utUpDownButtons(this)), row++, 2);
    connect(Item<utUpDownButtons>(kStarInnerPercentSpin), &utUpDownButtons::Stepped, this,
            [this](int direction) { OnPercentSpin(direction); });
}

void StarForm::ReadOwnFields() {
    auto* box = Item<QLineEdit>(kStarInnerPercent);
    const double typed = utGetEditDouble(box);
    // A typed 0 becomes 1 and 150 becomes 99. The box is rewritten only when the value was
    // clamped, so valid text stays as typed.
    m_innerPercent = std::clamp(typed, kFewestPercent, kMostPercent);
    if (m_innerPercent != typed)
        box->setText(PercentText(m_innerPercent));
}

void StarForm::WriteOwnFields() {
    Item<QLineEdit>(kStarInnerPercent)->setText(PercentText(m_innerPercent));
}

void StarForm::OnPercentSpin(int direction) {
    // Rounds to a whole percentage before stepping: 38.4 goes up to 39, and 38.6 goes down to 38.
    // A step that would reach 0 or 100 is ignored.
    const int percent = int(m_innerPercent + 0.5) + (direction > 0 ? 1 : -1);
    if (percent <= 0 || percent >= 100)
        return;
    m_innerPercent = percent;
    // The text has to be set before UpdateData(true), since reading the old text would bring the
    // old percentage back.
    Item<QLineEdit>(kStarInnerPercent)->setText(PercentText(m_innerPercent));
    UpdateData(true);
}

bool StarForm::CanEdit(const gxCadObject* object) const {
    gxStarShape shape;
    return GetStar(object, shape);
}

std::unique_ptr<gxCadObject> StarForm::Build(const gePoint2& centre) const {
    // An outer radius of 40 at 25 percent gives an inner radius of 10.
    return CreateStarObject(centre, m_radius, m_radius * m_innerPercent * 0.01, m_count,
                            utJobContext::InUnits(JobInMM()));
}

bool StarForm::SelectedIsOwnShape() const {
    return CanEdit(SingleSelected());
}

bool StarForm::LoadSelected() {
    gxStarShape shape;
    if (!GetStar(SingleSelected(), shape))
        return false;
    m_centre = shape.centre;
    m_radius = shape.outerRadius;
    m_count = shape.points;
    // An inner radius of 12 and an outer one of 30 load as 40 percent. The zero test avoids a
    // division by zero and falls back to 50.
    m_innerPercent = shape.outerRadius > 0.0 ? std::clamp(shape.innerRadius / shape.outerRadius * 100.0,
                                                          kFewestPercent, kMostPercent)
                                             : 50.0;
    return true;
}

void StarForm::EditSelected() {
    if (!(m_radius > 0.0) || m_count < 3 || m_innerPercent < kFewestPercent || m_innerPercent > kMostPercent)
        return;
    gxCadObject* old = SingleSelected();
    gxStarShape shape;
    if (!GetStar(old, shape))
        return;
    const double t = calcShapeCompareTolerance(JobInMM());
    const double inner = m_radius * m_innerPercent * 0.01;
    // A change of either radius counts. Going from 50 to 40 percent at radius 20 moves the inner
    // radius from 10 to 8, although the outer one is the same.
    const bool resized =
        std::fabs(m_radius - shape.outerRadius) > t || std::fabs(inner - shape.innerRadius) > t;
    const bool sameCentre = SameCentre(shape.centre, m_centre, t);
    if (!resized && sameCentre && shape.points == m_count)
        return;
    Document()->ClearSelection();
    const gePoint2 centre = sameCentre ? shape.centre : m_centre;
    // The two radii are taken as a pair, both from the fields or both from the shape, so the ratio
    // between them stays consistent.
    Document()->ReplaceShape(old, CreateStarObject(centre, resized ? m_radius : shape.outerRadius,
                                                   resized ? inner : shape.innerRadius, m_count,
                                                   utJobContext::InUnits(JobInMM())));
}
