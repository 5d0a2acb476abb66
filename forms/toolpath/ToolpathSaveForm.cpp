/*
 * Offers the current toolpath, or the visible ones together, for saving, and shows either the list
 * of what will be written or the reason it cannot be. Toolpath notices, the visibility box and the
 * post-processor choice lead to UpdateControls, which asks CheckToolpaths and then swaps list and
 * message. The saver base class does the writing and comes back through CanSave and
 * PrepareWrapping, so the same checks decide what the button may do. The visibility choice is a
 * static shared by all instances and is read from the settings before the base class initialises.
 */
#include "forms/toolpath/ToolpathSaveForm.h"

#include "app/document/TolvaneFormHost.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "forms/toolpath/uiRotaryMcDialog.h"
#include "forms/toolpath/uiToolpathTexts.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPostProcessorList.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathOutputInfo.h"
#include "util/gui/utQtUiHooks.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utMessageBox.h"
#include "util/utProfile.h"
#include "util/utUiHooks.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <numbers>

namespace {
// What the list shows under each toolpath name before its tool: a line break and seven blanks.
constexpr const char* kToolIndent = "\r\n       ";

// A toolpath without a tool counts as number 0, in the checks as well as in the list.
int ToolNumber(const mcToolpath* toolpath) {
    return toolpath->GetTool() ? toolpath->GetTool()->GetData().ToolNumber : 0;
}

// Two toolpaths that both lack a tool count as the same tool; if just one lacks it they differ,
// because a null pointer is then compared with a valid one.
bool SameTool(const mcToolpath* a, const mcToolpath* b) {
    const mcTool* ta = a->GetTool();
    const mcTool* tb = b->GetTool();
    if (!ta || !tb)
        return ta == tb;
    return ta->IsSameTool(tb);
}
} // namespace

ToolpathSaveForm::ToolpathSaveForm(TolvaneFormHost& host, mcToolpathManager& toolpaths,
                                   const utParameterList* parameters, bool framed)
    : mcToolpathSaver(toolpaths, mcToolpathSaverOptions{false, {}, {}, {}, parameters, true}),
      mcToolpathMonitor(&toolpaths), m_host(host), m_framed(framed) {}

void ToolpathSaveForm::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    m_box = Add(kIdSaveGroupBox, new utXPGroupBox(QString(), this));
    auto* inner = new QVBoxLayout(m_box);
    m_visible = Add(kIdOutputVisible,
                    new QCheckBox(QStringLiteral("Output all visible toolpaths to one file"), m_box));
    inner->addWidget(m_visible);
    auto* label = Add(kIdToBeSavedLabel, new QLabel(QStringLiteral("Toolpaths to be saved ..."), m_box));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    inner->addWidget(label);
    m_message = Add(kIdSaveMessage, new QLabel(m_box));
    m_message->setTextFormat(Qt::RichText);
    m_message->setWordWrap(true);
    inner->addWidget(m_message);
    m_list = Add(kIdToolpathList, new QPlainTextEdit(m_box));
    m_list->setReadOnly(true);
    inner->addWidget(m_list);
    // Adds the save button and device controls that UpdateControls looks up by id, so it has to
    // run before the first update that finds m_list set.
    CreateSaverControls(inner, m_box);
    layout->addWidget(m_box);
    auto* close = Add(kIdSaveClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    layout->addWidget(close);
    layout->addStretch(1);

    // clicked is emitted for the user's clicks but not for setChecked, so UpdateControls can write
    // the box from s_outputVisible without flipping the value again.
    connect(m_visible, &QCheckBox::clicked, this, [this] {
        s_outputVisible = !s_outputVisible;
        UpdateControls();
    });
    connect(close, &QPushButton::clicked, this, [this] { m_host.CloseToolpathForm(); });
}

bool ToolpathSaveForm::OnInitDialog() {
    // Read before the base class runs: its initialisation ends in UpdateDeviceControls, which
    // calls CanSave, and that answer depends on s_outputVisible. The current value is the fallback
    // when nothing is stored.
    s_outputVisible = utGetProfileBool(QString::fromLatin1(kToolpathsSection),
                                       QStringLiteral("OutputVisibleToolpaths"), s_outputVisible);
    if (!mcToolpathSaver::OnInitDialog())
        return false;
    if (m_framed)
        uiApplyFramedLook(m_box);
    OnToolpathListChanged();
    // Runs after the list update because both set the device box and the save button; the device
    // rules for the selected post-processor are applied last.
    UpdateDeviceControls();
    return true;
}

void ToolpathSaveForm::OnAttachedToPanel() {
    // The message label does not exist until CreateControls has run.
    if (!m_message)
        return;
    QPalette palette = m_message->palette();
    // Gives the message label the panel's own background colour, which is known only once the form
    // is attached.
    palette.setColor(QPalette::Window, GetPanelColour());
    m_message->setPalette(palette);
}

void ToolpathSaveForm::OnToolpathsChanged() {
    UpdateControls();
}

void ToolpathSaveForm::OnDestroy() {
    // Ends the toolpath notices, so that none reaches UpdateControls while the form is being taken
    // down.
    mcToolpathMonitor::Detach();
}

// Stops at the first obstacle and puts its text in message; on success message is left as it was.
// For the current toolpath alone only the empty job is refused, since the later checks concern
// several toolpaths in one file.
bool ToolpathSaveForm::CheckToolpaths(QString& message) const {
    const mcToolpathManager& toolpaths = GetToolpathManager();
    if (toolpaths.GetCount() == 0) {
        message = uiToolpathText(kTextNoToolpaths);
        return false;
    }
    if (!s_outputVisible)
        return true;
    const mcPostProcessorList& list = mcPostProcessorList::Instance();
    const mcPostPInfo* post = GetSelectedPost();
    if (list.GetSelectedIndex() < 0 || !post) {
        message = uiToolpathText(kTextNoPostSelected);
        return false;
    }
    const mcToolpath* first = GetFirstToolpath(true);
    if (!first) {
        message = uiToolpathText(kTextNoVisibleToolpaths);
        return false;
    }
    std::vector<const mcToolpath*> visible;
    for (const mcToolpath* t = first; t; t = GetNextToolpath(t, true))
        visible.push_back(t);
    if (post->toolChange) {
        // Every pair is compared, not just neighbours: with tool numbers 1, 2, 1 the clash between
        // the first and third is found at i = 0, j = 2. The same tool used twice passes.
        for (size_t i = 0; i < visible.size(); ++i)
            for (size_t j = i + 1; j < visible.size(); ++j)
                if (ToolNumber(visible[i]) == ToolNumber(visible[j]) && !SameTool(visible[i], visible[j])) {
                    message = uiFormatToolpathText(
                        kTextToolNumberShared,
                        {visible[i]->GetName(), visible[j]->GetName(), ToolNumber(visible[i])});
                    return false;
                }
        return true;
    }
    // Without tool changes one tool has to cut everything, so each toolpath is compared with the
    // first. A single visible toolpath passes without entering the loop.
    for (size_t i = 1; i < visible.size(); ++i)
        if (!SameTool(visible[0], visible[i])) {
            message = uiToolpathText(kTextToolsDifferNoToolChange);
            return false;
        }
    return true;
}

// Returns true whatever the checks say; the refusal shows in the message and in the disabled
// controls, not in the result.
bool ToolpathSaveForm::UpdateControls() {
    if (!m_list)
        return true;
    m_visible->setChecked(s_outputVisible);
    QString message;
    auto* save = Item<QPushButton>(kIdSaveButton);
    auto* toDevice = Item<QCheckBox>(kIdOutputToDevice);
    if (!CheckToolpaths(message)) {
        m_list->hide();
        m_message->setText(utQtUiHooks::ToRichText(message));
        m_message->show();
        save->setEnabled(false);
        toDevice->setEnabled(false);
        return true;
    }
    save->setEnabled(true);
    auto* chooseDevice = Item<QPushButton>(kIdChooseDevice);
    // Output to a device is offered here only if a device can be chosen and its name is already
    // shown.
    toDevice->setEnabled(chooseDevice->isEnabled() && !Item<QLabel>(kIdDeviceName)->text().isEmpty() &&
                         save->isEnabled());
    QString text;
    // In single mode GetNextToolpath returns null, so the loop lists just the current toolpath.
    for (const mcToolpath* t = GetFirstToolpath(s_outputVisible); t;
         t = GetNextToolpath(t, s_outputVisible)) {
        text += t->GetName() + QString::fromLatin1(kToolIndent);
        text += QStringLiteral("[%1] ").arg(ToolNumber(t));
        text += (t->GetTool() ? t->GetTool()->GetName() : QString()) + QStringLiteral("\r\n");
    }
    m_message->hide();
    m_list->setPlainText(text);
    m_list->show();
    return true;
}

bool ToolpathSaveForm::SetupRotaryWrap(bool wrapX, mcToolpathOutputInfo* info) {
    return uiSetupRotaryWrap(this, wrapX, info);
}

// A free function taking the parent window, so other saving forms can use it too. It refuses
// conflicting settings before showing the dialog, and info is changed only after the user
// confirms.
bool uiSetupRotaryWrap(QWidget* parent, bool wrapX, mcToolpathOutputInfo* info) {
    if (!info || !GetAppCadDocument())
        return false;
    const QString section = QString::fromLatin1(kToolpathSaveFormSection);
    bool zOnSurface = utGetProfileBool(section, QStringLiteral("WrappedZOriginOnSurface"), false);
    const mcRotaryWrapping& wrapping = GetRotaryWrapping();
    // If the job is already wrapped, its axis must match the one the post-processor wraps; with
    // wrapping off either axis is accepted.
    if (wrapping.IsOn()) {
        if (wrapping.mode == kRotaryWrapX && !wrapX) {
            utMessageBoxWnd(parent, uiToolpathText(kTextWrapModeXPostY), MB_OK);
            return false;
        }
        if (wrapping.mode == kRotaryWrapY && wrapX) {
            utMessageBoxWnd(parent, uiToolpathText(kTextWrapModeYPostX), MB_OK);
            return false;
        }
    }
    const mcMaterialBlock& block = GetAppMaterialBlock();
    // Z zero at the centre of the material has no place on the cylinder: refuse before asking.
    if (block.GetZOrigin() == Z_CENTRE) {
        utMessageBoxWnd(parent, uiToolpathText(kTextWrapNeedsZOnSurfaceOrBottom), MB_OK);
        return false;
    }
    const double length = block.IsEmpty() ? 0.0 : (wrapX ? block.GetWidth() : block.GetHeight());
    // Proposes the block's thickness as the radius: a block 25 thick gives a diameter of 50, which
    // the user can change in the dialog.
    double diameter = 2.0 * block.GetThickness();
    uiRotaryMcDialog dialog(wrapX, diameter, length, zOnSurface, block.IsInMM(), parent);
    if (utGetUiHooks().DoModal(&dialog) != IDOK)
        return false;
    diameter = dialog.GetDiameter();
    zOnSurface = dialog.IsZOnSurface();
    info->wrapDiameter = diameter;
    // With Z zero on the surface the offset starts at 0, otherwise at the radius. A block whose Z
    // origin is at the bottom then loses its thickness: diameter 50 and thickness 20 give 0 - 20 =
    // -20 or 25 - 20 = 5.
    info->wrapZOffset = zOnSurface ? 0.0 : diameter / 2;
    if (block.GetZOrigin() == Z_BOTTOM)
        info->wrapZOffset -= block.GetThickness();
    // Stored only after confirmation, so a cancelled dialog leaves the remembered choice alone.
    utWriteProfileBool(section, QStringLiteral("WrappedZOriginOnSurface"), zOnSurface);
    return true;
}
