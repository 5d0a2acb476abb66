/*
 * Offers the parts of an inlay as buttons and opens the matching machining form for each. The
 * profile form makes both inserts and the hole, told apart by the mode it is given, while the
 * pocket form makes the pocket. Each button first asks CanOpenForm whether a form may open now and
 * then looks at the material's thickness. The profile path ends quietly without one; the pocket
 * path goes through the material setup, which carries the command to continue with.
 */
#include "forms/toolpath/uiInlayForm.h"

#include "forms/toolpath/uiStrategyPictures.h"

#include "app/document/TolvaneFormHost.h"
#include "app/document/job/AppJob.h"
#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "machining/mcMaterialBlock.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/gui/utVirtualKey.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utAppServices.h"
#include "util/utUiHooks.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An empty block counts as having no thickness, whatever value it reports.
bool HasMaterialThickness() {
    const mcMaterialBlock& block = GetAppMaterialBlock();
    return !block.IsEmpty() && block.GetThickness() > 0.0;
}

} // namespace

// Controls are made later in CreateControls, so m_box is still null here.
uiInlayForm::uiInlayForm(TolvaneFormHost& host, bool showGroupBox)
    : m_host(host), m_showGroupBox(showGroupBox) {}

// The order of the calls is the order on screen, as each helper appends to the same inner layout.
void uiInlayForm::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    m_box = Add(kIdInlayGroupBox, new utXPGroupBox(QString(), this));
    auto* inner = new QVBoxLayout(m_box);
    auto* prompt =
        Add(kIdInlayPrompt,
            new QLabel(QStringLiteral("Select the type of inlay you would like to create"), m_box));
    prompt->setWordWrap(true);
    inner->addWidget(prompt);
    // Returns the button so that the caller can connect it or, as for the stepped female parts,
    // hide it.
    const auto button = [&](int id, const QString& text) {
        auto* b = Add(id, new utTaskPanelButton(text, m_box));
        inner->addWidget(b);
        return b;
    };
    inner->addWidget(
        Add(kIdInlayMaleLabel, new CBoldCtrl<QLabel>(QStringLiteral("Male Inlay (Insert)"), m_box)));
    const auto picture = [&](int id, uiInlayPart part) {
        auto* label = Add(id, new QLabel(m_box));
        label->setPixmap(uiInlayPartPicture(part));
        inner->addWidget(label);
        return label;
    };
    auto* straight = button(kIdInlayStraight, QStringLiteral("Straight"));
    picture(kIdInlayStraightPicture, uiInlayPart::StraightInsert);
    auto* stepped = button(kIdInlayStepped, QStringLiteral("Stepped"));
    picture(kIdInlaySteppedPicture, uiInlayPart::SteppedInsert);
    inner->addWidget(Add(kIdInlayFemaleLabel,
                         new CBoldCtrl<QLabel>(QStringLiteral("Female Inlay (Pocket / Hole)"), m_box)));
    auto* pocket = button(kIdInlayPocket, QStringLiteral("Pocket"));
    auto* hole = button(kIdInlayHole, QStringLiteral("Hole"));
    picture(kIdInlayPocketPicture, uiInlayPart::Pocket);
    // The stepped female parts are not offered.
    button(kIdInlaySteppedPocket, QStringLiteral("Stepped Pocket"))->hide();
    button(kIdInlaySteppedHole, QStringLiteral("Stepped Hole"))->hide();
    picture(kIdInlaySteppedPocketPicture, uiInlayPart::SteppedPocket)->hide();
    layout->addWidget(m_box);
    auto* close = Add(kIdInlayClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    layout->addWidget(close);
    layout->addStretch(1);

    // The hole is cut by the profile form in its female mode; only the pocket needs the pocket
    // form. The hidden buttons get no connection.
    connect(straight, &QPushButton::clicked, this, [this] { OnProfileButton(PROFILE_MALE_INLAY); });
    connect(stepped, &QPushButton::clicked, this, [this] { OnProfileButton(PROFILE_STEPPED_MALE_INLAY); });
    connect(hole, &QPushButton::clicked, this, [this] { OnProfileButton(PROFILE_FEMALE_INLAY); });
    connect(pocket, &QPushButton::clicked, this, [this] { OnPocketButton(); });
    connect(close, &QPushButton::clicked, this, [this] { m_host.CloseToolpathForm(); });
}

bool uiInlayForm::OnInitDialog() {
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    // The box exists only once CreateControls has run, so the look is applied after the base class
    // has initialised the dialog.
    if (m_showGroupBox)
        uiApplyFramedLook(m_box);
    return true;
}

// A running calculation blocks silently; only a missing document beeps.
bool uiInlayForm::CanOpenForm() {
    if (IsAppWorking())
        return false;
    if (!GetAppCadDocument()) {
        utBeep(kNoDocumentBeepHz, kNoDocumentBeepMs);
        return false;
    }
    return true;
}

// CanOpenForm is asked first, so a missing document still beeps even when the thickness is missing
// too.
void uiInlayForm::OnProfileButton(int mode) {
    if (!CanOpenForm() || !HasMaterialThickness())
        return;
    uiProfileMachineForm::Show(new uiProfileMachineForm(m_host, mode, true));
}

// Unlike the profile buttons, this one has a way on without a thickness.
void uiInlayForm::OnPocketButton() {
    if (!CanOpenForm())
        return;
    // Holding Ctrl while clicking opens the form without the framed group boxes.
    const bool groupBoxes = !utIsKeyDown(VK_CONTROL);
    if (HasMaterialThickness()) {
        auto* form = new uiPocketMachineForm(m_host, POCKET_INLAY, groupBoxes);
        // Caption and bitmap come from the form itself and are read before the call below takes
        // ownership of it.
        const int caption = form->GetCaptionStringId();
        const int bitmap = form->GetBitmapId();
        uiMachiningTemplateDialog::ShowInToolpathToolbox(m_host, form, uiPocketMachineForm::kDialogId,
                                                         caption, bitmap);
        return;
    }
    // The material first; it then opens the plain pocket form.
    auto* setup = new ToolpathPosForm(m_host, groupBoxes);
    // Set before the form is handed over, while the pointer still belongs to this method.
    setup->SetNextCommand(kInlayPocketCommand);
    uiMachiningTemplateDialog::ShowInToolpathToolbox(m_host, setup, ToolpathPosForm::kDialogId,
                                                     ToolpathPosForm::kTitleStringId,
                                                     ToolpathPosForm::kDialogId);
}
