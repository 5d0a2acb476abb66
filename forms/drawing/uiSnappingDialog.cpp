/*
 * Edits the snap options of the snap manager, the guide lines and the snap grid in one dialog. The
 * options are changed in place: a click on a check box runs DoDataExchange(true), which stores all
 * the boxes and redraws the drawing if needed, and then UpdateControls, which enables the
 * dependent controls from the stored options. Typed numbers are stored on the next such click or
 * on OK. Only accept() also saves the settings, so leaving the dialog another way keeps the
 * changes already made but doesn't save them.
 */
#include "forms/drawing/uiSnappingDialog.h"

#include "app/document/TolvaneCadDoc.h"
#include "cad/gxGeomSnap.h"
#include "cad/gxGuideLineManager.h"
#include "cad/gxSnapGrid.h"
#include "cad/gxSnapManager.h"
#include "util/gui/utEditNumber.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {
// Setting the state from code doesn't emit clicked, so filling the boxes never starts a store
// halfway through.
void SnapSetBox(QCheckBox* box, bool checked) {
    box->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}
} // namespace

uiSnappingDialog::uiSnappingDialog(gxSnapManager& snaps, TolvaneCadDoc* document, QWidget* parent)
    : QDialog(parent), m_snaps(snaps), m_document(document) {
    setWindowTitle(QStringLiteral("Snap Settings"));
    if (m_document) {
        m_guides = m_document->GetGuideLineManager();
        m_hasGrid = m_document->GetSnapGrid() != nullptr;
        m_inMM = m_document->IsJobInMM();
    }
    auto* grid = new QGridLayout(this);
    int row = 0;
    // The indent is the first column, and the box spans the rest of the first three: indent 0
    // covers columns 0 to 2, indent 1 covers 1 and 2. Column 3 is left to the unit labels.
    const auto box = [&](int id, const char* text, int indent) {
        auto* check = Add(id, new QCheckBox(QString::fromLatin1(text), this));
        grid->addWidget(check, row++, indent, 1, 3 - indent);
        // This inner lambda captures only this, because it outlives the constructor, whose local
        // variables the outer one refers to.
        connect(check, &QCheckBox::clicked, this, [this] {
            DoDataExchange(true);
            UpdateControls();
        });
        return check;
    };
    const auto field = [&](int labelId, const char* label, int editId, int unitId, const QString& unit) {
        grid->addWidget(Add(labelId, new QLabel(QString::fromLatin1(label), this)), row, 1);
        grid->addWidget(Add(editId, new QLineEdit(this)), row, 2);
        grid->addWidget(Add(unitId, new QLabel(unit, this)), row, 3);
        ++row;
    };
    box(kIdSnapCursorText, "Display Text at Cursor", 0);
    box(kIdSnapGuides, "Snap to Guides", 0);
    box(kIdSnapGeometry, "Geometry Snapping", 0);
    box(kIdSnapObjectCentres, "Object Centres", 1);
    box(kIdSnapSpanEnds, "Span End Points", 1);
    box(kIdSnapMidPoints, "Span Mid Points", 1);
    box(kIdSnapArcCentres, "Arc Centres", 1);
    box(kIdSnapGrid, "Snap to Grid", 0);
    field(kIdSnapGridSpacingLabel, "Grid Spacing", kIdSnapGridSpacing, kIdSnapGridUnit, QString());
    box(kIdSnapConstraints, "Snap Direction and Distance", 0);
    box(kIdSnapVertHoriz, "Snap to Vertical and Horizontal", 1);
    box(kIdSnapAngular, "Snap Angle Increments", 1);
    field(kIdSnapAngleStepLabel, "Angle Step", kIdSnapAngleStep, kIdSnapAngleStepUnit,
          QStringLiteral("degrees"));
    box(kIdSnapLengths, "Snap Distances", 1);
    auto* ok = Add(kIdSnapOk, new QPushButton(QStringLiteral("OK"), this));
    ok->setDefault(true);
    grid->addWidget(ok, row, 2);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Filling and then reading back leaves the stored options equal to what the boxes give, before
    // UpdateControls works from them.
    DoDataExchange(false);
    DoDataExchange(true);
    Item<QLabel>(kIdSnapGridUnit)->setText(m_inMM ? QStringLiteral("mm") : QStringLiteral("inches"));
    UpdateControls();
}

// Returns null for an unknown id. Most callers here use the result untested, so an id named in the
// tables or loops below must have its control made in the constructor.
QWidget* uiSnappingDialog::GetDlgItem(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void uiSnappingDialog::DoDataExchange(bool save) {
    gxSnapSettings& s = m_snaps.Settings();
    gxGeomSnap& geometry = m_snaps.GeomSnap();
    gxSnapGridSettings& snapGrid = gxSnapGrid::Settings();
    const auto box = [this](int id) { return Item<QCheckBox>(id); };
    // Each table pairs a box with the option it edits, and both directions walk the same tables. A
    // further plain on/off option needs a row here and a box in the constructor.
    const struct {
        int id;
        bool* option;
    } geometryBoxes[] = {{kIdSnapObjectCentres, &geometry.objectCentres},
                         {kIdSnapSpanEnds, &geometry.spanEnds},
                         {kIdSnapMidPoints, &geometry.spanMidPoints},
                         {kIdSnapArcCentres, &geometry.arcCentres}};
    const struct {
        int id;
        bool* option;
    } managerBoxes[] = {{kIdSnapCursorText, &s.cursorText},       {kIdSnapGeometry, &s.snapGeometry},
                        {kIdSnapConstraints, &s.snapConstraints}, {kIdSnapVertHoriz, &s.snapVertHoriz},
                        {kIdSnapAngular, &s.snapAngular},         {kIdSnapLengths, &s.snapLengths}};
    auto* spacing = Item<QLineEdit>(kIdSnapGridSpacing);
    auto* angle = Item<QLineEdit>(kIdSnapAngleStep);
    if (!save) {
        for (const auto& b : managerBoxes)
            SnapSetBox(box(b.id), *b.option);
        for (const auto& b : geometryBoxes)
            SnapSetBox(box(b.id), *b.option);
        SnapSetBox(box(kIdSnapGuides), m_guides && m_guides->AreGuidesOn());
        if (m_hasGrid) {
            SnapSetBox(box(kIdSnapGrid), snapGrid.visible);
            // One box stands for both showing the grid and snapping to it, so even the filling
            // pass brings snapOn into line with visible.
            snapGrid.snapOn = snapGrid.visible;
            utSetEditDouble(spacing, snapGrid.spacing, m_inMM, -1);
        } else {
            // Without a grid the box shows the third state and the storing pass skips it, so the
            // grid settings keep their values.
            box(kIdSnapGrid)->setCheckState(Qt::PartiallyChecked);
            spacing->clear();
        }
        utSetEditDouble(angle, s.angleStepDeg, m_inMM, -1);
        return;
    }
    // The old values are taken before anything is stored, as the redraw test at the end compares
    // against them.
    const bool guidesBefore = m_guides && m_guides->AreGuidesOn();
    const bool gridBefore = snapGrid.visible;
    const double spacingBefore = snapGrid.spacing;
    for (const auto& b : managerBoxes)
        *b.option = box(b.id)->isChecked();
    for (const auto& b : geometryBoxes)
        *b.option = box(b.id)->isChecked();
    if (m_guides)
        m_guides->SetGuidesOn(box(kIdSnapGuides)->isChecked());
    if (m_hasGrid) {
        snapGrid.visible = snapGrid.snapOn = box(kIdSnapGrid)->isChecked();
        // The sign is dropped: a typed -5 is stored as 5.
        snapGrid.spacing = std::fabs(utGetEditDouble(spacing));
    }
    // Zero and the maximum are both accepted. A number outside that range leaves the stored step
    // alone, and the box is set back to it.
    const double typed = utGetEditDouble(angle);
    if (typed >= 0.0 && typed <= kSnapMaxAngleStepDeg)
        s.angleStepDeg = typed;
    else
        utSetEditDouble(angle, s.angleStepDeg, m_inMM, -1);
    // The spacing has been through text and may come back slightly different, so only a change
    // larger than this step, chosen by unit, causes a redraw. A change of guides or grid
    // visibility redraws whatever the spacing.
    const double redrawStep = m_inMM ? kSnapGridRedrawStepMM : kSnapGridRedrawStepInch;
    const bool guidesChanged = m_guides && m_guides->AreGuidesOn() != guidesBefore;
    if (m_document && (guidesChanged || snapGrid.visible != gridBefore ||
                       std::fabs(snapGrid.spacing - spacingBefore) > redrawStep))
        m_document->RedrawDrawingView(true);
}

// Reads the stored options rather than the boxes, so DoDataExchange(true) must run first for a
// click to show its effect.
void uiSnappingDialog::UpdateControls() {
    const gxSnapSettings& s = m_snaps.Settings();
    for (int id : {kIdSnapObjectCentres, kIdSnapSpanEnds, kIdSnapMidPoints, kIdSnapArcCentres})
        GetDlgItem(id)->setEnabled(s.snapGeometry);
    const gxSnapGridSettings& snapGrid = gxSnapGrid::Settings();
    // The spacing can be edited only with a grid present, and then either while the grid is
    // visible or while snapping is on with a spacing above zero.
    const bool spacing = m_hasGrid && (snapGrid.visible || (snapGrid.snapOn && snapGrid.spacing > 0.0));
    for (int id : {kIdSnapGridSpacingLabel, kIdSnapGridSpacing, kIdSnapGridUnit})
        GetDlgItem(id)->setEnabled(spacing);
    for (int id : {kIdSnapVertHoriz, kIdSnapAngular, kIdSnapLengths})
        GetDlgItem(id)->setEnabled(s.snapConstraints);
    // The angle step depends on two options: with angle snapping ticked but direction and distance
    // snapping off, it stays disabled.
    for (int id : {kIdSnapAngleStepLabel, kIdSnapAngleStep, kIdSnapAngleStepUnit})
        GetDlgItem(id)->setEnabled(s.snapConstraints && s.snapAngular);
}

void uiSnappingDialog::accept() {
    // Stores first, because a number typed since the last click on a box is still only text, and
    // the saves below write the stored options.
    DoDataExchange(true);
    m_snaps.GeomSnap().SaveSettings();
    // The grid settings are saved only when the document has a grid, and in the job's unit.
    if (m_document && m_document->GetSnapGrid())
        gxSnapGrid::SaveSettings(m_inMM);
    if (m_guides)
        m_guides->SaveSettings();
    m_snaps.SaveSettings();
    QDialog::accept();
}
