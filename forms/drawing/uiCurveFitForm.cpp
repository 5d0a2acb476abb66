/*
 * Fits arcs, Bezier curves or straight lines to the selected vectors within a tolerance, and adds
 * the result to the drawing with or without removing the originals. The options live in one static
 * record: the constructor refreshes it from the profile, DoDataExchange moves it to and from the
 * controls, and OnFit reads it and saves it after a fit was tried. The contours are built and
 * fitted before the drawing is touched, so a fit that yields nothing leaves the drawing as it was.
 */
#include "forms/drawing/uiCurveFitForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/umUndoRedoManager.h"
#include "cad/zeEntityGroup.h"
#include "calc/calcCurveFit.h"
#include "geometry/zdContourGroup.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/utMessageBox.h"
#include "util/utProfile.h"
#include "util/utUiHooks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kCurveFitNoVectorsId = 102;
constexpr int kCurveFitBeepHz = 3000;
constexpr int kCurveFitBeepMs = 250;

QString CurveFitSection() {
    return QString::fromLatin1(kCurveFitSection);
}

// The selected objects the fit took contours from: vectors, groups and text, never bitmaps or
// objects without a path.
zeEntityGroup FittedSources(TolvaneCadDoc& document, const zeEntityGroup& selected) {
    zeEntityGroup sources;
    gxCadLayerManager* layers = document.GetLayerManager();
    for (int i = 0; i < selected.GetCount(); ++i) {
        // The group holds either integer ids or uuids, and each kind needs its own lookup. The
        // result is filled with uuids in both cases.
        gxCadObject* object = selected.IsIdForm() ? layers->FindObjectByIntId(int32_t(selected.GetId(i)))
                                                  : layers->FindObjectById(selected.GetUuid(i));
        zdContourGroup copies;
        // The contour copy serves only as a test of whether the object yields a path; the copies
        // are dropped at the end of each pass. An id that finds no object is skipped.
        if (object && object->AddContourCopy(copies, document.GetContourCopyTolerance(), nullptr))
            sources.AddUuid(object->GetId());
    }
    return sources;
}
} // namespace

uiCurveFitSettings& uiCurveFitForm::Settings() {
    static uiCurveFitSettings settings;
    return settings;
}

uiCurveFitForm::uiCurveFitForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiDrawingPanelDialog(host), m_document(document) {
    SetClearsCommandGroups(true);
    // Loaded here so that the record is up to date before OnInitDialog copies it into the
    // controls.
    LoadSettings();
    Host().AddFormAccelerators(*this);
}

void uiCurveFitForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    body->addWidget(Add(kCurveFitTypeLabel, new QLabel(QStringLiteral("Fitting Type ..."), this)));
    // Qt makes radio buttons with a common parent exclude one another, so the fitting types and
    // the tolerance sides each get a group of their own. Otherwise checking a side could uncheck
    // the type.
    auto* kinds = new QButtonGroup(this);
    for (const auto& [id, text] :
         {std::pair{kCurveFitArcs, "Circular Arcs"}, std::pair{kCurveFitBeziers, "Bezier Curves"},
          std::pair{kCurveFitLines, "Straight Lines"}}) {
        auto* radio = Add(id, new QRadioButton(QString::fromLatin1(text), this));
        kinds->addButton(radio);
        body->addWidget(radio);
    }
    auto* grid = new QGridLayout;
    grid->addWidget(Add(kCurveFitToleranceLabel, new QLabel(QStringLiteral("Tolerance:"), this)), 0, 0);
    grid->addWidget(Add(kCurveFitTolerance, new CCalcEdit(this)), 0, 1);
    grid->addWidget(Add(kCurveFitUnits, new QLabel(this)), 0, 2);
    grid->addWidget(Add(kCurveFitPreserveCorners, new QCheckBox(QStringLiteral("Keep sharp corners"), this)),
                    1, 0, 1, 3);
    grid->addWidget(Add(kCurveFitCornerAngleLabel, new QLabel(QStringLiteral("Max. Angle"), this)), 2, 0);
    grid->addWidget(Add(kCurveFitCornerAngle, new CCalcEdit(this)), 2, 1);
    grid->addWidget(Add(kCurveFitDegrees, new QLabel(QStringLiteral("degrees"), this)), 2, 2);
    grid->addWidget(Add(kCurveFitReplace, new QCheckBox(QStringLiteral("Replace selected vectors"), this)), 3,
                    0, 1, 3);
    body->addLayout(grid);
    // Options kept at their first values: their controls exist but are never shown.
    auto* sides = new QButtonGroup(this);
    // DoDataExchange reads and sets these hidden controls without testing for null, so they have
    // to be created even though the user cannot reach them.
    for (const auto& [id, text] :
         {std::pair{kCurveFitBothSides, "Both"}, std::pair{kCurveFitLeftSide, "Left"},
          std::pair{kCurveFitRightSide, "Right"}}) {
        auto* radio = Add(id, new QRadioButton(QString::fromLatin1(text), this));
        sides->addButton(radio);
        radio->hide();
    }
    Add(kCurveFitSideLabel, new QLabel(QStringLiteral("Tolerance ..."), this))->hide();
    Add(kCurveFitUseFillets, new QCheckBox(QStringLiteral("Insert fillets"), this))->hide();
    Add(kCurveFitUseVoronoi, new QCheckBox(QStringLiteral("Use Voronoi diagram"), this))->hide();
    auto* buttons = new QHBoxLayout;
    auto* fit = Add(kCurveFitApply, new utTaskPanelButton(QStringLiteral("Curve Fit"), this));
    auto* close = Add(kCurveFitClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(fit);
    buttons->addWidget(close);
    body->addLayout(buttons);
    connect(fit, &QPushButton::clicked, this, [this] { OnFit(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseShownAlone(); });
    // The order matters: UpdateControls looks at the stored record, not at the check box, so the
    // new state has to be saved first.
    connect(Item<QCheckBox>(kCurveFitPreserveCorners), &QCheckBox::clicked, this, [this] {
        UpdateData(true);
        UpdateControls();
    });
}

bool uiCurveFitForm::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    if (m_document)
        m_document->ActivateSelectTool(false, false);
    Item<QLabel>(kCurveFitUnits)->setText(Host().UnitsText());
    UpdateData(false);
    return true;
}

void uiCurveFitForm::DoDataExchange(bool save) {
    uiCurveFitSettings& s = Settings();
    const bool inMM = !m_document || m_document->IsJobInMM();
    // The position in each array is the stored value: mode 0 is arcs, 1 Bezier curves and 2
    // straight lines. OnFit passes the same number on as the kind of fit, so the order here, the
    // clamps and the loop below have to change together.
    const int kindIds[] = {kCurveFitArcs, kCurveFitBeziers, kCurveFitLines};
    const int sideIds[] = {kCurveFitBothSides, kCurveFitLeftSide, kCurveFitRightSide};
    if (!save) {
        // The clamp keeps an out-of-range value from indexing past the array; a mode of 7 would
        // check the straight lines.
        Item<QRadioButton>(kindIds[std::clamp(s.mode, 0, 2)])->setChecked(true);
        Item<QRadioButton>(sideIds[std::clamp(s.toleranceSide, 0, 2)])->setChecked(true);
        utSetEditDouble(Item<QLineEdit>(kCurveFitTolerance), s.tolerance, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kCurveFitCornerAngle), s.cornerAngleDegrees, inMM, -1);
        Item<QCheckBox>(kCurveFitPreserveCorners)->setChecked(s.preserveCorners);
        Item<QCheckBox>(kCurveFitReplace)->setChecked(s.replaceSelection);
        Item<QCheckBox>(kCurveFitUseFillets)->setChecked(s.useFillets);
        Item<QCheckBox>(kCurveFitUseVoronoi)->setChecked(s.useVoronoi);
        return;
    }
    // If no button of a set is checked, the previous value stays.
    for (int i = 0; i < 3; ++i) {
        if (Item<QRadioButton>(kindIds[i])->isChecked())
            s.mode = i;
        if (Item<QRadioButton>(sideIds[i])->isChecked())
            s.toleranceSide = i;
    }
    // The sign is dropped, so a typed -0.5 is stored as 0.5 and only a zero tolerance is left for
    // OnFit to turn away.
    s.tolerance = std::fabs(utGetEditDouble(Item<QLineEdit>(kCurveFitTolerance)));
    s.cornerAngleDegrees = std::fabs(utGetEditDouble(Item<QLineEdit>(kCurveFitCornerAngle)));
    s.preserveCorners = Item<QCheckBox>(kCurveFitPreserveCorners)->isChecked();
    s.replaceSelection = Item<QCheckBox>(kCurveFitReplace)->isChecked();
    s.useFillets = Item<QCheckBox>(kCurveFitUseFillets)->isChecked();
    s.useVoronoi = Item<QCheckBox>(kCurveFitUseVoronoi)->isChecked();
}

bool uiCurveFitForm::UpdateControls() {
    const bool corners = Settings().preserveCorners;
    for (int id : {kCurveFitCornerAngleLabel, kCurveFitCornerAngle, kCurveFitDegrees})
        Item<QWidget>(id)->setEnabled(corners);
    return true;
}

void uiCurveFitForm::OnFit() {
    // Takes in what is typed at this moment, since the edits have no handler here that stores them
    // as they change.
    UpdateData(true);
    const uiCurveFitSettings& s = Settings();
    if (s.tolerance <= 0.0 || !m_document) {
        utBeep(kCurveFitBeepHz, kCurveFitBeepMs);
        return;
    }
    // Captured before anything changes, because the live selection is cleared further down while
    // this group is still needed to find the sources.
    zeEntityGroup selected(m_document, true);
    if (selected.GetCount() == 0) {
        utMessageBoxRes(kCurveFitNoVectorsId, MB_OK);
        return;
    }
    TolvaneContourGroupOptions build;
    build.report = true;
    build.removeDuplicates = true;
    std::unique_ptr<zdContourGroup> source = m_document->BuildContourGroup(&selected, nullptr, build);
    if (!source)
        return;
    calcCurveFitRequest request;
    request.kind = s.mode;
    request.toleranceSide = s.toleranceSide;
    request.toleranceJobUnits = s.tolerance;
    request.preserveCorners = s.preserveCorners;
    request.cornerAngleDegrees = s.cornerAngleDegrees;
    request.useFillets = s.useFillets;
    request.useVoronoiBand = s.useVoronoi;
    std::unique_ptr<zdContourGroup> fitted = calcFitCurves(*source, request);
    // A fit without a result still saves the options, whereas the earlier exits leave the profile
    // untouched.
    if (!fitted) {
        utMessageBoxRes(kCurveFitNothingId, MB_OK);
        SaveSettings();
        return;
    }
    {
        // The batch covers both the removal of the originals and the adding of the curves, so that
        // they undo together under one name. The inner braces end it before the redraw.
        umUndoBatch batch(m_document->GetUndoManager(), kCurveFitUndoId);
        if (s.replaceSelection) {
            // Only what was fitted goes: a bitmap or other object in the selection stays.
            zeEntityGroup sources = FittedSources(*m_document, selected);
            // DeleteSelection works on the live selection, so that is first narrowed to the fitted
            // sources. If a selection holds three vectors and a bitmap, the three vectors are
            // selected again and deleted.
            m_document->ClearSelection();
            m_document->SelectEntityGroup(&sources);
            m_document->DeleteSelection();
        }
        TolvaneAddContourOptions add;
        add.undoDescriptionId = kCurveFitUndoId;
        // Ownership of the fitted contours passes to the call, so the pointer must not be used
        // after this.
        m_document->AddContourGroup(std::move(fitted), add);
    }
    m_document->RedrawDrawingView(true);
    SaveSettings();
}

void uiCurveFitForm::LoadSettings() {
    // The record's present values serve as defaults, so a key absent from the profile keeps what
    // was set earlier in the session, or the initial value on first use. Tolerance and angle lose
    // their sign here just as they do when read from the controls.
    uiCurveFitSettings& s = Settings();
    const QString section = CurveFitSection();
    s.tolerance = std::fabs(utGetProfileDouble(section, QStringLiteral("Tolerance"), s.tolerance));
    s.preserveCorners =
        utGetProfileInt(section, QStringLiteral("PreserveCorners"), s.preserveCorners ? 1 : 0) != 0;
    s.cornerAngleDegrees =
        std::fabs(utGetProfileDouble(section, QStringLiteral("SharpCornerAngle"), s.cornerAngleDegrees));
    s.replaceSelection =
        utGetProfileInt(section, QStringLiteral("ReplaceSelection"), s.replaceSelection ? 1 : 0) != 0;
}

void uiCurveFitForm::SaveSettings() const {
    const uiCurveFitSettings& s = Settings();
    const QString section = CurveFitSection();
    // Flags are written as 1 or 0, and LoadSettings takes any nonzero number as true. Key names
    // shared with LoadSettings must stay identical in both, or a stored value would be ignored in
    // favour of the default.
    utWriteProfileInt(section, QStringLiteral("CurveFitMode"), s.mode);
    utWriteProfileInt(section, QStringLiteral("ToleranceSide"), s.toleranceSide);
    utWriteProfileDouble(section, QStringLiteral("Tolerance"), s.tolerance);
    utWriteProfileInt(section, QStringLiteral("PreserveCorners"), s.preserveCorners ? 1 : 0);
    utWriteProfileDouble(section, QStringLiteral("SharpCornerAngle"), s.cornerAngleDegrees);
    utWriteProfileInt(section, QStringLiteral("ReplaceSelection"), s.replaceSelection ? 1 : 0);
    utWriteProfileInt(section, QStringLiteral("UseFillets"), s.useFillets ? 1 : 0);
    utWriteProfileInt(section, QStringLiteral("UseDV"), s.useVoronoi ? 1 : 0);
}
