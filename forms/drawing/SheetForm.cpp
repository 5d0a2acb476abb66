/*
 * Edits a material block while the drawing previews the result, and can take the preview back.
 * m_opening holds the block as it was and m_working as the controls stand; previews and OK copy
 * m_working to the target. Edits of width, height or offset restart a timer whose preview also
 * moves the drawn objects by a matrix kept in m_applied, which has to be undone before the next
 * one is applied. OK compares the settings with m_initial to decide what must be recalculated,
 * while Cancel, or destruction without either button, restores m_opening.
 */
#include "forms/drawing/SheetForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadView.h"
#include "calc/calcCutDepthCheck.h"
#include "calc/calcDefaultPosData.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcToolpathManager.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/utDiagnostics.h"
#include "util/utJobContext.h"
#include "util/utProfile.h"
#include "util/utWorkingFlag.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The form constructed last; IsOpen only tests it for null.
const SheetForm* g_openForm = nullptr;
// Raised through utWorkingFlag during Revert, a data option click and the main part of OnOK.
// Previews return at once while it is set, so they cannot move the objects halfway through that
// work.
char g_busy = 0;

constexpr const char* kPlateOrCylinderKey = "PlateOrCylinder";
constexpr const char* kWrapAxisParameter = "WrapAxis";
constexpr int kUnitTextMMId = 125;
constexpr int kUnitTextInchesId = 126;
constexpr QSize kZPictureSize(64, 40);
constexpr int kEditWidth = 80; // pixels: the form fits the narrow toolbox pane

// Our own pictures of Z zero: a block seen from the side with the zero line on its surface or
// on the table under it.
QPixmap ZPicture(bool onSurface) {
    QPixmap pixmap(kZPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QRect block(8, 12, 48, 18);
    painter.fillRect(QRect(0, 30, 64, 6), QColor(150, 150, 150)); // the table
    painter.fillRect(block, QColor(222, 184, 135));
    painter.setPen(QColor(120, 80, 40));
    // With a one pixel pen drawRect covers one pixel more than its rectangle each way, so the
    // outline is shrunk by one to stay on the filled block.
    painter.drawRect(block.adjusted(0, 0, -1, -1));
    // QRect::bottom() is the last row inside: the block starts at 12 and is 18 high, so bottom()
    // is 29 and the line for the table lands on 30, the table's top row.
    const int y = onSurface ? block.top() : block.bottom() + 1;
    painter.setPen(QPen(QColor(200, 0, 0), 2));
    painter.drawLine(2, y, 62, y);
    painter.drawText(QRect(0, onSurface ? 0 : 26, 64, 12), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Z0"));
    return pixmap;
}

// Takes the unit text from the host's resources and falls back to the built-in words when that
// text is empty.
QString UnitText(const TolvaneFormHost& host, bool inMM) {
    const QString text = host.Text(unsigned(inMM ? kUnitTextMMId : kUnitTextInchesId));
    if (!text.isEmpty())
        return text;
    return inMM ? QStringLiteral("mm") : QStringLiteral("inches");
}

// A difference of exactly the tolerance still counts as equal.
bool Differs(double a, double b, double tolerance) {
    return std::fabs(a - b) > tolerance;
}

gePoint2 BoxCentre(const geBox2& box) {
    return gePoint2((box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0);
}
} // namespace

// ---- Options and settings records ------------------------------------------------------------

SheetFormOptions SheetFormOptions::ForCommand() {
    return SheetFormOptions{};
}

// With scaleDataOnUnitsChange off, a unit switch keeps the numbers: 100 inches becomes 100 mm.
// leaveDocumentClean stops OnOK from marking the document as modified.
SheetFormOptions SheetFormOptions::ForNewDocument() {
    SheetFormOptions options;
    options.newFile = true;
    options.scaleDataOnUnitsChange = false;
    options.dataOptionsEnabled = false;
    options.leaveDocumentClean = true;
    return options;
}

// Cancel is disabled here, and the centre and scale boxes can be used only for imported data.
SheetFormOptions SheetFormOptions::ForOpenedFile(bool imported) {
    SheetFormOptions options;
    options.cancelEnabled = false;
    options.scaleDataOnUnitsChange = false;
    options.dataOptionsEnabled = imported;
    return options;
}

// Offsets are compared only when both settings use one, so leftover values of 0 and 5 behind two
// unticked boxes are no change. Ticking the box is a change by itself, even with both offsets at
// 0.
bool SheetOriginDiffers(const SheetFormSettings& a, const SheetFormSettings& b, double tolerance) {
    if (a.useOffset != b.useOffset || a.xyOrigin != b.xyOrigin)
        return true;
    return a.useOffset &&
           (Differs(a.offsetX, b.offsetX, tolerance) || Differs(a.offsetY, b.offsetY, tolerance));
}

// Thickness and Z zero are left out on purpose: SheetZDiffers covers them, and OnOK reports the
// two results separately.
bool SheetSettingsDiffer(const SheetFormSettings& a, const SheetFormSettings& b, double tolerance) {
    return Differs(a.width, b.width, tolerance) || Differs(a.height, b.height, tolerance) ||
           SheetOriginDiffers(a, b, tolerance) || a.centreData != b.centreData ||
           a.scaleData != b.scaleData || a.inMM != b.inMM;
}

bool SheetZDiffers(const SheetFormSettings& a, const SheetFormSettings& b, double tolerance) {
    return a.zOrigin != b.zOrigin || Differs(a.thickness, b.thickness, tolerance);
}

// ---- The form ---------------------------------------------------------------------------------

SheetForm::SheetForm(TolvaneFormHost& host, mcMaterialBlock* target, TolvaneCadDoc* document,
                     const SheetFormOptions& options)
    : uiDrawingPanelDialog(host), m_target(target), m_document(document), m_options(options),
      m_applied(IdentityMatrix2D()) {
    // Both copies start from the target. Without a target they keep their default state, and
    // Preview and OnOK return without doing anything.
    if (m_target) {
        m_opening = *m_target;
        m_working = *m_target;
    }
    SetClearsCommandGroups(true);
    g_openForm = this;
    g_busy = 0;
    // The start-up toolbox paints its job-setup look while a new job is set up in it.
    if (m_options.newFile)
        Host().SetStartupPanelShowsTasks(false);
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    connect(m_previewTimer, &QTimer::timeout, this, [this] { OnPreviewTimer(); });
}

SheetForm::~SheetForm() {
    // The constructor of a newer form may already have put itself here, so an older form clears
    // the pointer only if it is still its own.
    if (g_openForm == this)
        g_openForm = nullptr;
    if (m_options.newFile)
        Host().SetStartupPanelShowsTasks(true);
}

bool SheetForm::IsOpen() {
    return g_openForm != nullptr;
}

bool SheetForm::IsBusy() {
    return g_busy != 0;
}

// Builds the controls from top to bottom and connects the handlers last. Nothing is filled in
// here: OnInitDialog does that from m_working.
void SheetForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto heading = [this](const QString& text) {
        auto* label = new CBoldCtrl<QLabel>(text, this);
        return label;
    };
    auto edit = [this](int id) {
        auto* box = Add(id, new CCalcEdit(this));
        box->setMaximumWidth(kEditWidth);
        return box;
    };

    // Units.
    auto* unitsRow = new QHBoxLayout;
    unitsRow->addWidget(Add(kSheetUnitsLabel, new QLabel(QStringLiteral("Units"), this)));
    auto* inches = Add(kSheetInches, new QRadioButton(QStringLiteral("inches"), this));
    auto* mm = Add(kSheetMM, new QRadioButton(QStringLiteral("mm"), this));
    // Qt makes radio buttons with the same parent exclude each other. The unit and Z radios are
    // both children of the form, so without a group for each set a click on a Z radio would
    // uncheck the unit.
    m_unitsGroup = new QButtonGroup(this);
    m_unitsGroup->addButton(inches, kSheetInches);
    m_unitsGroup->addButton(mm, kSheetMM);
    unitsRow->addWidget(inches);
    unitsRow->addWidget(mm);
    unitsRow->addStretch(1);

    // Size.
    body->addWidget(heading(QStringLiteral("Size")));
    auto* size = new QGridLayout;
    const struct {
        const char* caption;
        int edit;
        int units;
    } rows[] = {{"Width (x):", kSheetWidth, kSheetWidthUnits},
                {"Height (y):", kSheetHeight, kSheetHeightUnits},
                {"Thickness (z):", kSheetThickness, kSheetThicknessUnits}};
    for (int r = 0; r < 3; ++r) {
        size->addWidget(new QLabel(QString::fromLatin1(rows[r].caption), this), r, 0);
        size->addWidget(edit(rows[r].edit), r, 1);
        size->addWidget(Add(rows[r].units, new QLabel(this)), r, 2);
    }
    body->addLayout(size);
    body->addLayout(unitsRow);

    // Z zero.
    body->addWidget(heading(QStringLiteral("Z Zero")));
    auto* zRow = new QHBoxLayout;
    auto* zRadios = new QVBoxLayout;
    // The ids in this group are control ids, which ZOriginFromRadios maps to the Z_ codes.
    m_zGroup = new QButtonGroup(this);
    const struct {
        int id;
        const char* caption;
    } zChoices[] = {{kSheetZSurface, "Material Surface"},
                    {kSheetZTable, "Machine Bed"},
                    {kSheetZCentre, "Material Centre"}};
    for (const auto& choice : zChoices) {
        auto* radio = Add(choice.id, new QRadioButton(QString::fromLatin1(choice.caption), this));
        m_zGroup->addButton(radio, choice.id);
        zRadios->addWidget(radio);
    }
    zRow->addLayout(zRadios);
    auto* pictures = new QVBoxLayout;
    auto* surfacePicture = Add(kSheetZSurfacePicture, new QLabel(this));
    surfacePicture->setPixmap(ZPicture(true));
    auto* tablePicture = Add(kSheetZTablePicture, new QLabel(this));
    tablePicture->setPixmap(ZPicture(false));
    pictures->addWidget(surfacePicture);
    pictures->addWidget(tablePicture);
    zRow->addLayout(pictures);
    body->addLayout(zRow);

    // XY origin: the radios at the corners and the centre of a drawn material.
    body->addWidget(heading(QStringLiteral("XY Origin Position")));
    auto* xyFrame = new QFrame(this);
    xyFrame->setFrameShape(QFrame::Box);
    auto* xy = new QGridLayout(xyFrame);
    m_xyGroup = new QButtonGroup(this);
    const struct {
        int origin;
        int row;
        int column;
    } corners[] = {{BLC, 2, 0}, {BRC, 2, 2}, {TRC, 0, 2}, {TLC, 0, 0}, {CENTRE, 1, 1}};
    for (const auto& corner : corners) {
        // The control id is a base plus the origin code, but the group gets the bare code, so
        // checkedId() gives the origin without a table.
        auto* radio = Add(kSheetXYBottomLeft + corner.origin, new QRadioButton(this));
        m_xyGroup->addButton(radio, corner.origin);
        xy->addWidget(radio, corner.row, corner.column, Qt::AlignCenter);
    }
    body->addWidget(xyFrame);
    auto* useOffset = Add(kSheetUseOffset, new QCheckBox(QStringLiteral("Use origin offset"), this));
    body->addWidget(useOffset);
    auto* offsets = new QHBoxLayout;
    offsets->addWidget(new QLabel(QStringLiteral("X:"), this));
    offsets->addWidget(edit(kSheetOffsetX));
    offsets->addWidget(new QLabel(QStringLiteral("Y:"), this));
    offsets->addWidget(edit(kSheetOffsetY));
    body->addLayout(offsets);

    // Data scaling.
    body->addWidget(heading(QStringLiteral("Data Scaling")));
    auto* centreData = Add(kSheetCentreData, new QCheckBox(QStringLiteral("Center data in job"), this));
    auto* scaleData = Add(kSheetScaleData, new QCheckBox(QStringLiteral("Scale data with job"), this));
    body->addWidget(centreData);
    body->addWidget(scaleData);

    auto* buttons = new QHBoxLayout;
    auto* ok = Add(kSheetOk, new utTaskPanelButton(QStringLiteral("OK"), this));
    auto* cancel = Add(kSheetCancel, new utTaskPanelButton(QStringLiteral("Cancel"), this));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    body->addLayout(buttons);

    // Handlers.  Text changes fire for code too: the filling guard keeps them quiet then.
    auto onText = [this](int id, bool* edited, bool preview) {
        // The edited flag is passed as a pointer to the form's own member. It is set before
        // UpdateControls and the preview, because DoDataExchange reads a box only when its flag is
        // set.
        connect(Item<QLineEdit>(id), &QLineEdit::textChanged, this, [this, edited, preview] {
            if (m_filling)
                return;
            if (edited)
                *edited = true;
            UpdateControls();
            if (preview)
                RestartPreviewTimer(kSheetPreviewDelayMs);
        });
    };
    onText(kSheetWidth, &m_widthEdited, true);
    onText(kSheetHeight, &m_heightEdited, true);
    // Thickness starts no preview: neither the scaling nor the centring of the data reads it. OnOK
    // still picks it up through its flag.
    onText(kSheetThickness, &m_thicknessEdited, false);
    onText(kSheetOffsetX, &m_offsetEdited, true);
    onText(kSheetOffsetY, &m_offsetEdited, true);
    // Click signals come from the user and not from setChecked, so these handlers need no filling
    // guard.
    connect(m_zGroup, &QButtonGroup::idClicked, this, [this](int) { OnZRadioClicked(); });
    connect(m_xyGroup, &QButtonGroup::idClicked, this, [this](int) { OnXYOriginClicked(); });
    connect(useOffset, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(centreData, &QCheckBox::clicked, this, [this] { OnDataOptionClicked(); });
    connect(scaleData, &QCheckBox::clicked, this, [this] { OnDataOptionClicked(); });
    connect(inches, &QRadioButton::clicked, this, [this] { SwitchUnits(false); });
    connect(mm, &QRadioButton::clicked, this, [this] { SwitchUnits(true); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

// Fills the controls from m_working, applies the options, then records the state that OnOK
// compares with. The order matters: m_initial has to see the controls after they have settled.
bool SheetForm::OnInitDialog() {
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    // A Z zero at the centre is only offered to a job that has it.
    Item<QWidget>(kSheetZCentre)->setVisible(m_working.GetZOrigin() == Z_CENTRE);
    UpdateData(false);
    ShowZPicture(m_working.GetZOrigin());
    SetUnitLabels();
    if (!m_options.unitsEnabled) {
        for (int id : {kSheetUnitsLabel, kSheetInches, kSheetMM})
            GetDlgItem(id)->setEnabled(false);
    }
    if (!m_options.cancelEnabled)
        GetDlgItem(kSheetCancel)->setEnabled(false);
    // An empty block has no origin to read, so it starts at the bottom left corner without an
    // offset.
    if (m_working.IsEmpty()) {
        CheckRadio(m_xyGroup, BLC);
        Item<QCheckBox>(kSheetUseOffset)->setChecked(false);
    } else {
        const gePoint2 origin = m_working.GetActualXYOrigin();
        if (std::fabs(origin.x) > kSheetOffsetTolerance || std::fabs(origin.y) > kSheetOffsetTolerance)
            Item<QCheckBox>(kSheetUseOffset)->setChecked(true);
    }
    UpdateControls();
    if (m_document) {
        m_document->ClearSelection();
        RestartPreviewTimer(kSheetOpeningPreviewDelayMs);
        // Taken before the first preview moves anything. ComputeDataTransform starts from these
        // untransformed extents each time, so they must not be refreshed while a transform is
        // applied.
        m_objectsExtents = m_document->GetAllObjectsBox();
    }
    // Comes after UpdateControls, which may write zeros into the offset boxes; otherwise that
    // could look like a change by the user.
    m_initial = GetSettings();
    return true;
}

// Stops the timer first, so that no preview can fire after the revert and move the objects again.
// m_finished tells a form closed by OK or Cancel from one that was taken away.
void SheetForm::OnDestroy() {
    m_previewTimer->stop();
    // Taken away without OK or Cancel (another form, the document closing): nothing previewed
    // may stay behind.
    if (!m_finished && m_target && !g_busy) {
        m_finished = true;
        Revert();
    }
    if (g_openForm == this)
        g_openForm = nullptr;
    if (m_options.newFile)
        Host().SetStartupPanelShowsTasks(true);
}

// An exclusive QButtonGroup does not let its checked button be unchecked, so for an unknown id the
// exclusivity is lifted, all buttons are cleared and it is put back.
void SheetForm::CheckRadio(QButtonGroup* group, int id) {
    if (QAbstractButton* button = group->button(id)) {
        button->setChecked(true);
        return;
    }
    // No button of that id: none checked.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

// With no radio checked the block keeps the Z zero it has.
int SheetForm::ZOriginFromRadios() const {
    switch (m_zGroup->checkedId()) {
    case kSheetZSurface:
        return Z_TOP;
    case kSheetZTable:
        return Z_BOTTOM;
    case kSheetZCentre:
        return Z_CENTRE;
    default:
        return m_working.GetZOrigin();
    }
}

int SheetForm::XYOriginFromRadios() const {
    const int checked = m_xyGroup->checkedId();
    return mcMaterialBlock::IsValidXYOrigin(checked) ? checked : m_working.GetXYOrigin();
}

// Loading writes m_working to the controls and clears the edited flags; saving builds m_working
// from them through Setup. The target is not touched in either direction, so a save alone shows
// nothing in the drawing.
void SheetForm::DoDataExchange(bool saveAndValidate) {
    auto* width = Item<QLineEdit>(kSheetWidth);
    auto* height = Item<QLineEdit>(kSheetHeight);
    auto* thickness = Item<QLineEdit>(kSheetThickness);
    auto* offsetX = Item<QLineEdit>(kSheetOffsetX);
    auto* offsetY = Item<QLineEdit>(kSheetOffsetY);
    if (!saveAndValidate) {
        m_filling = true;
        const bool inMM = m_working.IsInMM();
        CheckRadio(m_unitsGroup, inMM ? kSheetMM : kSheetInches);
        CheckRadio(m_xyGroup, m_working.GetXYOrigin());
        const int zOrigin = m_working.GetZOrigin();
        CheckRadio(m_zGroup, zOrigin == Z_TOP      ? kSheetZSurface
                             : zOrigin == Z_BOTTOM ? kSheetZTable
                                                   : kSheetZCentre);
        // An empty block shows a thickness of 0, which keeps OK disabled until a real one is
        // typed.
        utSetEditDouble(thickness, m_working.IsEmpty() ? 0.0 : m_working.GetThickness(), inMM, -1);
        utSetEditDouble(width, m_working.GetWidth(), inMM, -1);
        utSetEditDouble(height, m_working.GetHeight(), inMM, -1);
        const gePoint2 origin = m_working.IsEmpty() ? gePoint2(0, 0) : m_working.GetActualXYOrigin();
        utSetEditDouble(offsetX, origin.x, inMM, -1);
        utSetEditDouble(offsetY, origin.y, inMM, -1);
        Item<QCheckBox>(kSheetCentreData)->setChecked(m_centreData);
        Item<QCheckBox>(kSheetScaleData)->setChecked(m_scaleData);
        // Cleared after the boxes are filled: from here on the block, not the rounded text, is the
        // source of each value until the user types.
        m_widthEdited = m_heightEdited = m_thicknessEdited = m_offsetEdited = false;
        ShowZPicture(zOrigin);
        m_filling = false;
        return;
    }
    const bool inMM = m_unitsGroup->checkedId() == kSheetMM;
    const int xyOrigin = XYOriginFromRadios();
    const int zOrigin = ZOriginFromRadios();
    // The boxes show fewer decimals than the block holds: untouched sizes and offsets are taken
    // from the block itself.
    const double w = m_widthEdited ? utGetEditDouble(width) : m_working.GetWidth();
    const double h = m_heightEdited ? utGetEditDouble(height) : m_working.GetHeight();
    const double t = m_thicknessEdited ? utGetEditDouble(thickness) : m_working.GetThickness();
    // The typed offset counts if it was edited or the block is empty; otherwise the block's own
    // origin replaces it, with all its decimals.
    gePoint2 point(utGetEditDouble(offsetX), utGetEditDouble(offsetY));
    if (!m_offsetEdited && !m_working.IsEmpty())
        point = m_working.GetActualXYOrigin();
    // Refused for a size not above 0: the block keeps its last good values.
    m_working.Setup(inMM, w, h, t, xyOrigin, point, zOrigin);
    m_centreData = Item<QCheckBox>(kSheetCentreData)->isChecked();
    m_scaleData = Item<QCheckBox>(kSheetScaleData)->isChecked();
}

bool SheetForm::UpdateControls() {
    // Writing an offset box below fires textChanged, whose handler calls this method again; the
    // guard makes that inner call return false.
    static bool updating = false;
    if (updating)
        return false;
    updating = true;
    Item<QWidget>(kSheetCentreData)->setEnabled(m_options.dataOptionsEnabled);
    Item<QWidget>(kSheetScaleData)->setEnabled(m_options.dataOptionsEnabled);
    const bool useOffset = Item<QCheckBox>(kSheetUseOffset)->isChecked();
    auto* offsetX = Item<QLineEdit>(kSheetOffsetX);
    auto* offsetY = Item<QLineEdit>(kSheetOffsetY);
    // Without an offset both boxes go to 0. The write fires textChanged, which sets m_offsetEdited
    // and restarts the preview, and so the zeros reach the block. Boxes that already hold 0 are
    // left alone, to save a needless preview.
    if (!useOffset) {
        const bool inMM = m_working.IsInMM();
        for (QLineEdit* box : {offsetX, offsetY})
            if (utGetEditDouble(box) != 0.0 || box->text().isEmpty())
                utSetEditDouble(box, 0.0, inMM, -1);
    }
    offsetX->setEnabled(useOffset);
    offsetY->setEnabled(useOffset);
    // Setup refuses a size not above 0: OK must not pretend to take one.
    const bool sizesValid = utGetEditDouble(Item<QLineEdit>(kSheetWidth)) > 0.0 &&
                            utGetEditDouble(Item<QLineEdit>(kSheetHeight)) > 0.0 &&
                            utGetEditDouble(Item<QLineEdit>(kSheetThickness)) > 0.0;
    Item<QWidget>(kSheetOk)->setEnabled(sizesValid);
    updating = false;
    return true;
}

// Edited sizes come from the boxes and not from m_working, because Setup may have refused them and
// left older values in the block. Untouched ones come from the block, so rounding in the text
// cannot pass for a change.
SheetFormSettings SheetForm::GetSettings() {
    UpdateData(true);
    SheetFormSettings s;
    s.valid = 1;
    s.width = m_widthEdited ? utGetEditDouble(Item<QLineEdit>(kSheetWidth)) : m_working.GetWidth();
    s.height = m_heightEdited ? utGetEditDouble(Item<QLineEdit>(kSheetHeight)) : m_working.GetHeight();
    s.zOrigin = ZOriginFromRadios();
    s.thickness =
        m_thicknessEdited ? utGetEditDouble(Item<QLineEdit>(kSheetThickness)) : m_working.GetThickness();
    s.xyOrigin = XYOriginFromRadios();
    s.useOffset = Item<QCheckBox>(kSheetUseOffset)->isChecked();
    if (m_offsetEdited || m_working.IsEmpty()) {
        s.offsetX = utGetEditDouble(Item<QLineEdit>(kSheetOffsetX));
        s.offsetY = utGetEditDouble(Item<QLineEdit>(kSheetOffsetY));
    } else {
        const gePoint2 origin = m_working.GetActualXYOrigin();
        s.offsetX = origin.x;
        s.offsetY = origin.y;
    }
    s.centreData = m_centreData;
    s.inMM = m_unitsGroup->checkedId() == kSheetMM;
    s.scaleData = m_scaleData;
    return s;
}

// Follows the unit at opening, the unit in which m_initial holds its numbers.
double SheetForm::ChangeTolerance() const {
    return m_initial.inMM ? kSheetChangeToleranceMM : kSheetChangeToleranceInch;
}

// ---- Preview and data transform ---------------------------------------------------------------

void SheetForm::RestartPreviewTimer(int delayMs) {
    // Restarting on each edit means that a run of keystrokes gives one preview, after the last of
    // them.
    m_previewTimer->stop();
    m_previewTimer->start(delayMs);
}

bool SheetForm::IsPreviewPending() const {
    return m_previewTimer->isActive();
}

// The first preview can also hand the focus to the width box; m_focusPending is cleared so that
// later previews do not pull the cursor out of the box being typed in.
void SheetForm::OnPreviewTimer() {
    if (g_busy)
        return;
    m_previewTimer->stop();
    Preview();
    if (m_focusPending) {
        Item<QWidget>(kSheetWidth)->setFocus();
        m_focusPending = false;
    }
}

void SheetForm::Preview() {
    if (g_busy || !m_target)
        return;
    // Typing 0.5 passes through 0 on the way. Until both sizes are above 0 the drawing keeps the
    // last good material.
    if (utGetEditDouble(Item<QLineEdit>(kSheetWidth)) <= 0.0 ||
        utGetEditDouble(Item<QLineEdit>(kSheetHeight)) <= 0.0)
        return;
    // The controls have to be read before the copy, and the target set before the zoom, which may
    // fall back to the material.
    UpdateData(true);
    *m_target = m_working;
    ApplyDataTransform();
    ZoomToObjects();
}

// Frames the objects, or the material when there is no view or nothing is drawn.
void SheetForm::ZoomToObjects() {
    if (!m_document)
        return;
    gxCadView* view = m_document->GetDrawingView();
    geBox2 box = m_document->GetAllObjectsBox();
    if (!view || box.IsInvalid()) {
        m_document->ZoomToMaterial(kSheetZoomMargin);
        return;
    }
    // Keeps the origin in view: objects from 50 to 100 are framed from 0 to 100.
    box.Merge(gePoint2(0, 0));
    view->ZoomToBox(box, kSheetZoomMargin);
}

// Builds the whole move from the opening state to the current one, not a step from the last
// preview. Each new factor is multiplied on the left and so acts after the earlier ones: units,
// then scaling, then centring.
geMatrix3 SheetForm::ComputeDataTransform() {
    UpdateData(true);
    geMatrix3 m = IdentityMatrix2D();
    if (!m_document)
        return m;
    double u = 1.0;
    // Without this factor a drawing made in inches would keep its numbers in mm: a 2 inch line has
    // to become 50.8 long.
    if (m_options.scaleDataOnUnitsChange && m_options.unitsEnabled &&
        m_working.IsInMM() != m_opening.IsInMM()) {
        u = m_working.IsInMM() ? kSheetMMPerInch : kSheetInchPerMM;
        m = ScalingMatrix2D(geVector2(u, u)) * m;
    }
    if (m_scaleData) {
        const double w0 = m_opening.GetWidth(), h0 = m_opening.GetHeight();
        const double w1 = m_working.GetWidth(), h1 = m_working.GetHeight();
        // A size of 0 would make the ratio meaningless, so only the unit factor is returned and
        // centring is skipped as well.
        if (w0 <= 0.0 || h0 <= 0.0 || w1 <= 0.0 || h1 <= 0.0)
            return m;
        // The smaller ratio keeps the shapes' proportions and fits both ways: 100 x 100 to 200 x
        // 150 gives 1.5, not 2. Dividing by u removes the unit change already in m: 10 inches
        // turned into 254 mm gives 25.4 / 25.4 = 1, so nothing is scaled twice.
        const double r = std::min(w1 / w0, h1 / h0) / u;
        m = ScalingMatrix2D(m_opening.GetActualXYOrigin(), geVector2(r, r)) * m;
    }
    if (m_centreData && !m_objectsExtents.IsInvalid()) {
        // The centre is taken after the scaling. A centre at (50, 50) doubled about the origin is
        // at (100, 100); on a material from 0 to 300 the shift is then (50, 50).
        const gePoint2 c1 = m * BoxCentre(m_objectsExtents);
        const geBox3& box = m_working.GetBox();
        const gePoint2 c2((box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0);
        m = TranslationMatrix2D(geVector2(c2.x - c1.x, c2.y - c1.y)) * m;
    }
    return m;
}

// Takes the last transform back before applying the new one, since the new one is meant for the
// original data. Applied on top of each other, two previews at a scale of 1.5 would give 2.25.
void SheetForm::ApplyDataTransform() {
    // A lock of the model manager belongs here once components exist.
    bool undone = false;
    if (m_document && !m_applied.IsIdentity(kSheetIdentityTolerance)) {
        geMatrix3 inverse;
        if (m_applied.Inverse(inverse, utDefaultDiagnosticSink())) {
            m_document->TransformAllObjects(inverse);
            undone = true;
        }
    }
    m_applied = ComputeDataTransform();
    // After an undo this runs even if the new transform is the identity; otherwise the objects
    // would be back in place but the view not redrawn.
    if (m_document && (undone || !m_applied.IsIdentity(kSheetIdentityTolerance))) {
        m_document->TransformAllObjects(m_applied);
        m_document->RedrawDrawingView(true);
    }
}

// Undoes the previewed transform on the data and restores the block as it was at opening.
void SheetForm::Revert() {
    utWorkingFlag working(&g_busy, this);
    if (m_document && !m_applied.IsIdentity(kSheetIdentityTolerance)) {
        geMatrix3 inverse;
        if (m_applied.Inverse(inverse, utDefaultDiagnosticSink())) {
            m_document->TransformAllObjects(inverse);
            m_document->RedrawDrawingView(true);
        }
    }
    // Forgetting the transform keeps a second Revert from moving the objects again.
    m_applied = IdentityMatrix2D();
    if (m_target)
        *m_target = m_opening;
}

// ---- Handlers ---------------------------------------------------------------------------------

void SheetForm::OnZRadioClicked() {
    UpdateData(true);
    ShowZPicture(ZOriginFromRadios());
    update();
}

void SheetForm::OnXYOriginClicked() {
    Preview();
    // Preview may return before it has read the controls, so they are read here too.
    UpdateData(true);
}

// Applies at once, without the timer. The new state of the check boxes reaches m_centreData and
// m_scaleData through the UpdateData call in ComputeDataTransform.
void SheetForm::OnDataOptionClicked() {
    if (g_busy)
        return;
    utWorkingFlag working(&g_busy, this);
    ApplyDataTransform();
}

// With Z zero at the centre neither picture is shown.
void SheetForm::ShowZPicture(int zOrigin) {
    SetImageVisible(kSheetZSurfacePicture, zOrigin == Z_TOP, true);
    SetImageVisible(kSheetZTablePicture, zOrigin == Z_BOTTOM, true);
}

void SheetForm::SetUnitLabels() {
    const QString text = UnitText(Host(), m_working.IsInMM());
    for (int id : {kSheetWidthUnits, kSheetHeightUnits, kSheetThicknessUnits})
        Item<QLabel>(id)->setText(text);
}

// The radio is already switched when this runs, so m_working still tells the old unit only until
// UpdateData reads it. That is why the comparison comes first.
void SheetForm::SwitchUnits(bool toMM) {
    if (m_working.IsInMM() == toMM)
        return;
    UpdateData(true);
    if (m_options.scaleDataOnUnitsChange && m_options.unitsEnabled) {
        // UpdateData has just stored the new unit beside the old numbers. The flag is set back
        // first, so that the second call sees a real change of unit and has something to convert.
        m_working.SetInMM(!toMM, false);
        m_working.SetInMM(toMM, true);
        // The refill below runs under the filling guard and starts no preview, so it has to be
        // started here.
        RestartPreviewTimer(kSheetUnitsPreviewDelayMs);
    } else {
        m_working.SetInMM(toMM, false);
    }
    SetUnitLabels();
    UpdateData(false);
}

// Writes the block to the target, updates what depends on it and closes the form. The comparisons
// use the settings from opening, so edits that were undone by hand count as no change.
void SheetForm::OnOK() {
    m_previewTimer->stop();
    if (g_busy || !m_target)
        return;
    {
        utWorkingFlag working(&g_busy, this);
        const SheetFormSettings current = GetSettings();
        const double tolerance = ChangeTolerance();
        m_okReport.settingsChanged = SheetSettingsDiffer(m_initial, current, tolerance);
        m_okReport.zChanged = SheetZDiffers(m_initial, current, tolerance);
        // Tells whether the material's top has moved in Z. With zero on the table a thickness
        // going from 10 to 12 lifts the top from 10 to 12; with zero on the surface the top stays
        // at 0 and only the underside moves.
        m_okReport.surfaceMoved =
            m_initial.zOrigin != current.zOrigin ||
            (m_initial.zOrigin != Z_TOP && Differs(m_initial.thickness, current.thickness, tolerance));
        *m_target = m_working;
        if (m_document) {
            // The form can be given another block than the application's own; the model is placed
            // only when that one was edited.
            if (m_target == &GetAppMaterialBlock())
                m_document->PlaceModelOnMaterial();
            if (!m_options.leaveDocumentClean)
                m_document->SetModifiedFlag(true);
            // The material changed under the simulation: cut it again on the new block.
            if (m_okReport.settingsChanged || m_okReport.zChanged) {
                m_document->ResetSimulation();
                m_document->SimulateToolpath();
            }
            // The form sets up a flat plate: no rotary wrapping.
            if (m_document->ParameterExists(QString::fromLatin1(kWrapAxisParameter), UTP_INT))
                m_document->SetInt(QString::fromLatin1(kWrapAxisParameter), 0);
        }
        calcCutDepthOptions check;
        // A thickness change with zero on the surface does not count as a material change here;
        // the depth check is still called.
        check.materialChanged = m_okReport.settingsChanged || m_okReport.surfaceMoved;
        CheckCutDepthsAgainstMaterial(GetAppToolpathManager(), *m_target,
                                      utJobContext::InUnits(m_target->IsInMM()), check);
        Host().UpdateSelectionStatus();
        utWriteProfileInt(QString::fromLatin1(kSheetFormSection), QString::fromLatin1(kPlateOrCylinderKey),
                          m_plateOrCylinder);
        if (m_document)
            m_document->SetInt(QString::fromLatin1(kPlateOrCylinderKey), m_plateOrCylinder);
        m_okReport.sizeChanged = Differs(m_initial.width, current.width, tolerance) ||
                                 Differs(m_initial.height, current.height, tolerance);
        m_okReport.originChanged = SheetOriginDiffers(m_initial, current, tolerance);
    }
    // Set before any close call, so that OnDestroy does not revert what was just accepted.
    m_finished = true;
    TolvaneFormHost& host = Host();
    if (m_options.newFile) {
        m_target->SaveToRegistry(QString::fromLatin1(kNewFileMaterialSection));
        host.CloseStartupForm();
        host.SetStartupTasksMode(false);
        host.PostCommand(kSheetRestoreLayoutCommand);
        // Uses the unit of the accepted block, which may differ from the unit at opening.
        LoadDefaultToolpathPosData(utJobContext::InUnits(m_target->IsInMM()));
        return;
    }
    UpdateRotaryWrapping(*m_target);
    GetAppToolpathManager().InvalidateAllBounds();
    // Only a new size or origin discards this manager; a change of thickness or Z zero keeps it.
    if (m_okReport.sizeChanged || m_okReport.originChanged)
        GetAppToolpathManager().DeleteDicedPanelManager();
    // Copied out before the close, like the host reference above, so nothing after it reads the
    // form's members.
    const int postCommand = m_options.postCommand;
    host.CloseDrawingForm(true);
    if (postCommand != 0)
        host.PostCommand(postCommand);
}

// Reverts the preview, then leaves by one of two ways: a new file is given up altogether, while an
// existing document stays open and only the form closes.
void SheetForm::OnCancel() {
    m_previewTimer->stop();
    if (!g_busy && m_target)
        Revert();
    m_finished = true;
    TolvaneFormHost& host = Host();
    // The block is emptied after the revert, which would otherwise fill it again. The modified
    // flag is cleared before the close command is posted.
    if (m_options.newFile) {
        if (m_target)
            m_target->SetEmpty();
        if (m_document)
            m_document->SetModifiedFlag(false);
        host.CloseStartupForm();
        host.ShowStartupLayout(true);
        host.PostCommand(kSheetCloseFileCommand);
        return;
    }
    // Comes after the revert, so the view is framed on the restored objects.
    ZoomToObjects();
    host.CloseDrawingForm(true);
}
