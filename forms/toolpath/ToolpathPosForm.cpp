/*
 * Lets the user edit the material thickness, Z zero, rapid gaps and home position of the open job.
 * OnInitDialog copies the block and the default position data into members, and DoDataExchange
 * moves them to and from the controls. Thickness and Z zero reach the block at once through their
 * handlers, while gaps and home stay in m_posData until OnOK. The state read at opening,
 * m_opening, is what OnOK measures changes against and what OnCancel restores. m_editing marks the
 * form's own writes to the thickness edit, so that they are not taken for typing.
 */
#include "forms/toolpath/ToolpathPosForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "calc/calcCutDepthCheck.h"
#include "calc/calcDefaultPosData.h"
#include "calc/calcMaterialSetup.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "forms/toolpath/uiToolpathTexts.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcToolpathManager.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Gives the job's block the thickness and Z origin.  A job without material yet gets the
// material the document shows in plan, else a new job's block, at the drawing origin.
void SetBlockThickness(double thickness, int zOrigin) {
    mcMaterialBlock& block = GetAppMaterialBlock();
    // A block that exists keeps its plan size and position; only its height and Z zero change.
    if (!block.IsEmpty()) {
        block.SetThickness(thickness);
        block.SetZOrigin(zOrigin);
        return;
    }
    const bool inMM = block.IsInMM();
    double width = inMM ? mcMaterialBlock::kDefaultSizeMM : mcMaterialBlock::kDefaultSizeInch;
    double height = width;
    gePoint2 corner(0, 0);
    if (gxCadDocument* document = GetAppCadDocument()) {
        const geBox2 plan = document->GetMaterialBox2D();
        // The plan box counts only if it has a real width and height. A box from (10, 20) to (110,
        // 70) gives width 100, height 50 and corner (10, 20); an invalid or flat one leaves the
        // default square at 0, 0.
        if (!plan.IsInvalid() && plan.max.x > plan.min.x && plan.max.y > plan.min.y) {
            width = plan.max.x - plan.min.x;
            height = plan.max.y - plan.min.y;
            corner = plan.min;
        }
    }
    block.Setup(inMM, width, height, thickness, BLC, corner, zOrigin);
}

// Calls `onLeave` when the watched edit loses the focus.
class FocusOutFilter : public QObject {
public:
    // The parent owns the filter. The form passes the watched edit itself, so the filter lives
    // exactly as long as the edit.
    FocusOutFilter(QObject* parent, std::function<void()> onLeave)
        : QObject(parent), m_onLeave(std::move(onLeave)) {}
    // The callback runs before the edit handles the event. Passing on the base result, which is
    // false, lets the edit still do its own focus handling.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut)
            m_onLeave();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onLeave;
};
} // namespace

// OnInitDialog reads the same values again, so a job changed between construction and opening is
// still shown correctly.
ToolpathPosForm::ToolpathPosForm(TolvaneFormHost& host, bool framed) : m_host(host), m_framed(framed) {
    const mcMaterialBlock& block = GetAppMaterialBlock();
    m_zOrigin = block.GetZOrigin();
    m_thickness = block.GetThickness();
    m_posData = GetDefaultToolpathPosData(utJobContext::FromApp());
}

void ToolpathPosForm::Serialize(Archive& ar) {
    SerializeDefaultToolpathPosStream(ar, utJobContext::FromApp());
}

bool ToolpathPosForm::IsInMM() const {
    return GetAppMaterialBlock().IsInMM();
}

void ToolpathPosForm::CreateControls() {
    auto* outer = new QVBoxLayout(this);
    m_box = Add(kIdPosGroupBox, new utXPGroupBox(QString(), this));
    auto* grid = new QGridLayout(m_box);
    int row = 0;
    auto bold = [this](int id, const QString& text) {
        auto* label = Add(id, new QLabel(text, m_box));
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    };
    auto edit = [this](int id) { return Add(id, new CCalcEdit(m_box)); };
    auto plain = [this](int id, const QString& text) { return Add(id, new QLabel(text, m_box)); };
    // The unit text is chosen once, when the controls are made; the labels do not follow a later
    // change of the job's units.
    const QString units = uiToolpathText(IsInMM() ? kTextMillimetres : kTextInches);

    grid->addWidget(bold(kIdMaterialLabel, QStringLiteral("Material")), row++, 0, 1, 3);
    grid->addWidget(bold(kIdZZeroLabel, QStringLiteral("Z Zero")), row++, 0, 1, 3);
    // The array is indexed by the Z zero mode itself, so the three modes must stay within 0 to 2.
    m_radios[Z_TOP] = Add(kIdZZeroSurface, new QRadioButton(QStringLiteral("Material Surface"), m_box));
    m_radios[Z_CENTRE] = Add(kIdZZeroCentre, new QRadioButton(QStringLiteral("Material Centre"), m_box));
    m_radios[Z_BOTTOM] = Add(kIdZZeroBottom, new QRadioButton(QStringLiteral("Machine Bed"), m_box));
    for (int mode : {Z_TOP, Z_CENTRE, Z_BOTTOM}) {
        grid->addWidget(m_radios[mode], row++, 0, 1, 3);
        // clicked is not emitted by setChecked, so filling the form does not write Z zero to the
        // block.
        connect(m_radios[mode], &QRadioButton::clicked, this, [this, mode] { OnZOriginClicked(mode); });
    }
    grid->addWidget(bold(kIdThicknessLabel, QStringLiteral("Thickness")), row, 0);
    auto* thickness = edit(kIdThickness);
    grid->addWidget(thickness, row, 1);
    grid->addWidget(plain(kIdThicknessUnits, units), row++, 2);
    // textChanged also fires when the program sets the text, hence the m_editing test in the
    // handler.
    connect(thickness, &QLineEdit::textChanged, this, [this] { OnThicknessChanged(); });
    thickness->installEventFilter(new FocusOutFilter(thickness, [this] { OnThicknessFocusLost(); }));

    grid->addWidget(bold(kIdGapsLabel, QStringLiteral("Rapid Z Gaps above Material")), row++, 0, 1, 3);
    grid->addWidget(plain(kIdClearanceLabel, QStringLiteral("Clearance (Z1)")), row, 0);
    grid->addWidget(edit(kIdSafeGap), row, 1);
    grid->addWidget(plain(kIdSafeGapUnits, units), row++, 2);
    grid->addWidget(plain(kIdPlungeLabel, QStringLiteral("Plunge (Z2)")), row, 0);
    grid->addWidget(edit(kIdStartGap), row, 1);
    grid->addWidget(plain(kIdStartGapUnits, units), row++, 2);

    grid->addWidget(bold(kIdHomeLabel, QStringLiteral("Home Position")), row++, 0, 1, 3);
    auto* home = new QHBoxLayout;
    for (int id : {kIdHomeX, kIdHomeY, kIdHomeZ})
        home->addWidget(edit(id));
    grid->addLayout(home, row++, 0, 1, 3);
    outer->addWidget(m_box);

    auto* buttons = new QHBoxLayout;
    auto* ok = Add(kIdPosOK, new utTaskPanelButton(QStringLiteral("OK"), this));
    auto* cancel = Add(kIdPosCancel, new utTaskPanelButton(QStringLiteral("Cancel"), this));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    outer->addStretch(1);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

bool ToolpathPosForm::OnInitDialog() {
    const mcMaterialBlock& block = GetAppMaterialBlock();
    m_zOrigin = block.GetZOrigin();
    m_thickness = block.GetThickness();
    m_posData = GetDefaultToolpathPosData(utJobContext::FromApp());
    m_editing = true; // filling the thickness edit is no edit of the user's
    UpdateData(false);
    m_editing = false;
    // The framed look first: the base colours each label by the box it lies in.
    if (m_framed)
        uiApplyFramedLook(m_box);
    // Returning here leaves m_openingValid false, so a later OnCancel does not write an opening
    // state that was never read.
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    // Reading the controls back gives the opening state the same rounding as later reads. If the
    // edit showed 19.05 for a stored 19.0500001, comparing with the stored number would report a
    // change the user never made.
    UpdateData(true);
    m_opening = CurrentState();
    m_openingValid = true;
    m_materialDisplay = std::make_unique<TolvaneMaterialDisplay>();
    return true;
}

void ToolpathPosForm::OnDestroy() {
    // Released before the base tears down the panel, and it also ends here when the form object
    // itself lives on for a while.
    m_materialDisplay.reset();
    utTaskPanelDlg::OnDestroy();
}

void ToolpathPosForm::DoDataExchange(bool saveAndValidate) {
    const bool inMM = IsInMM();
    auto* thickness = Item<QLineEdit>(kIdThickness);
    if (!saveAndValidate) {
        for (int mode : {Z_TOP, Z_CENTRE, Z_BOTTOM})
            m_radios[mode]->setChecked(mode == m_zOrigin);
        utSetEditDouble(thickness, m_thickness, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdSafeGap), m_posData.SafeZGap, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdStartGap), m_posData.StartZGap, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdHomeX), m_posData.HomeX, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdHomeY), m_posData.HomeY, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdHomeZ), m_posData.HomeZ, inMM, -1);
        return;
    }
    // If no radio is checked, m_zOrigin keeps its value.
    for (int mode : {Z_TOP, Z_CENTRE, Z_BOTTOM})
        if (m_radios[mode]->isChecked())
            m_zOrigin = mode;
    m_thickness = utGetEditDouble(thickness);
    m_posData.InMM = inMM;
    // Signs are dropped and the plunge gap is capped at the clearance gap, so this one must be
    // read first. With clearance 5, a typed plunge of -3 becomes 3 and one of 8 becomes 5. The
    // edits keep the typed text; only the members are corrected.
    m_posData.SafeZGap = std::fabs(utGetEditDouble(Item<QLineEdit>(kIdSafeGap)));
    m_posData.StartZGap =
        std::min(std::fabs(utGetEditDouble(Item<QLineEdit>(kIdStartGap))), m_posData.SafeZGap);
    m_posData.HomeX = float(utGetEditDouble(Item<QLineEdit>(kIdHomeX)));
    m_posData.HomeY = float(utGetEditDouble(Item<QLineEdit>(kIdHomeY)));
    m_posData.HomeZ = float(utGetEditDouble(Item<QLineEdit>(kIdHomeZ)));
}

// Built from the members, not the controls, so UpdateData(true) has to run first for the state to
// match what is on screen.
calcMaterialSetupState ToolpathPosForm::CurrentState() const {
    calcMaterialSetupState state;
    state.thickness = m_thickness;
    state.zOrigin = m_zOrigin;
    state.posData = m_posData;
    return state;
}

void ToolpathPosForm::OnZOriginClicked(int zOrigin) {
    m_zOrigin = zOrigin;
    // Goes straight to the block and not through SetBlockThickness, so a click on a radio does not
    // set up a block for a job without material.
    GetAppMaterialBlock().SetZOrigin(zOrigin);
    RedrawApp3dView();
}

void ToolpathPosForm::OnThicknessChanged() {
    if (m_editing)
        return;
    auto* edit = Item<QLineEdit>(kIdThickness);
    bool trailingSpace = false;
    const double value = utGetEditDouble(edit, &trailingSpace);
    // Written as a negated test so that NaN is refused too. While the edit is empty or holds 0,
    // the block keeps the last positive thickness.
    if (!(value > 0.0))
        return;
    // Every positive value on the way is applied: typing 12 gives the block 1 and then 12.
    m_thickness = value;
    // Tidying can change the text and so fire textChanged again from inside this handler; the flag
    // makes that inner call return at once.
    m_editing = true;
    if (trailingSpace)
        utTidyEditText(edit, true);
    ApplyThickness();
    m_editing = false;
}

void ToolpathPosForm::OnThicknessFocusLost() {
    const double value = utGetEditDouble(Item<QLineEdit>(kIdThickness));
    if (!(value > 0.0))
        return;
    // Usually the block already has the value from typing, and this does nothing. With a block of
    // 12, an edit reading 12.0005 is left alone and one reading 12.002 is applied.
    if (std::fabs(value - GetAppMaterialBlock().GetThickness()) > kThicknessChangeTolerance) {
        m_thickness = value;
        ApplyThickness();
    }
}

void ToolpathPosForm::ApplyThickness() {
    SetBlockThickness(m_thickness, m_zOrigin);
    RedrawApp3dView();
}

void ToolpathPosForm::OnOK() {
    if (IsAppWorking())
        return;
    const utJobContext job = utJobContext::FromApp();
    calcEnsureDefaultPosData(job);
    // Brings in the gaps and home, which have no live handlers, before the state is compared with
    // the opening one.
    UpdateData(true);
    const calcMaterialSetupState now = CurrentState();
    const calcMaterialSetupDecision decision =
        calcDecideMaterialSetup(m_opening, now, &utDefaultDiagnosticSink());
    if (!decision.accepted)
        return; // told the user; the form stays
    // From here on the decision's position data replaces what was read from the edits.
    m_posData = decision.posData;
    ToolpathPosChanges changes;
    changes.positionChanged = decision.positionChanged;
    changes.zeroMoved = decision.zeroMoved;
    changes.materialChanged = decision.materialChanged;
    SetBlockThickness(m_thickness, m_zOrigin); // a job without material gets its block first
    calcApplyMaterialSetup(decision, now, GetAppMaterialBlock(), job);
    m_lastChanges = changes;
    // A simulation cut into the old material is stale: drop it now and cut it again below.
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    // Comes after the block has its final size and Z zero, since the model is placed on that
    // block.
    if (document)
        document->PlaceModelOnMaterial();
    // Kept in a local because the question has to be answered before the reset, while the new
    // simulation is started only after the form has closed.
    const bool simulationReset = changes.materialChanged && document && document->HasSimulation();
    if (simulationReset)
        document->ResetSimulation();

    // Command and host are copied because the form's members must not be used after the close;
    // changes, job and document are locals for the same reason.
    const int next = m_nextCommand;
    TolvaneFormHost& host = m_host;
    host.CloseToolpathForm(); // destroys this form later: no members after this point
    if (next != 0)
        host.PostCommand(next);
    // Closing the form may have changed the current document. Comparing the pointers first keeps
    // the call from going to one that is no longer current.
    if (simulationReset && document == GetAppTolvaneCadDoc())
        document->SimulateToolpath();
    // Stored toolpaths were made for the old zero or heights: say so, or list those that now cut
    // below the material.
    calcCutDepthOptions check;
    // This flag is made from zeroMoved and positionChanged, not from the field of the same name in
    // changes. A setup that reports only materialChanged therefore leaves it false.
    check.materialChanged = changes.zeroMoved || changes.positionChanged;
    check.wrapped = GetRotaryWrapping().IsOn();
    check.diagnostics = &utDefaultDiagnosticSink();
    mcMaterialBlock& block = GetAppMaterialBlock();
    CheckCutDepthsAgainstMaterial(GetAppToolpathManager(), block, job, check);
    UpdateRotaryWrapping(block);
    // The redraw comes after the wrapping update and the dropped bounds, so the view is drawn from
    // the new state.
    GetAppToolpathManager().InvalidateAllBounds();
    RedrawApp3dView();
}

void ToolpathPosForm::OnCancel() {
    if (IsAppWorking())
        return;
    UpdateData(true);
    const calcMaterialSetupState now = CurrentState();
    // Both states were read from the controls in the same way, so an exact comparison is enough.
    // Gaps and home need no undo, as they have not left the form's own copy.
    if (m_openingValid && (now.zOrigin != m_opening.zOrigin || now.thickness != m_opening.thickness)) {
        mcMaterialBlock& block = GetAppMaterialBlock();
        if (m_opening.thickness > 0.0)
            block.SetThickness(m_opening.thickness);
        block.SetZOrigin(m_opening.zOrigin);
    }
    // The waiting command in m_nextCommand is not posted on this path, so cancelling also ends the
    // chain to the next form.
    m_host.CloseToolpathForm();
    RedrawApp3dView();
}
