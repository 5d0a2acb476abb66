/*
 * Keeps the trim tool active while its panel is open. The constructor drops the selection,
 * activates the tool, reads the stored rejoin setting and hands it over. Ticking the box hands it
 * over again at once, and destroying the form does so a last time before leaving the tool. The
 * setting is one static value shared by the forms of a run.
 */
#include "forms/drawing/uiTrimForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxCadToolManager.h"
#include "cad/gxSelectionList.h"
#include "cad/gxTrimTool.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/utProfile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QString TrimSection() {
    return QString::fromLatin1(kTrimSection);
}
} // namespace

bool& uiTrimForm::AutoJoinVectors() {
    static bool autoJoin = true;
    return autoJoin;
}

uiTrimForm::uiTrimForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiDrawingPanelDialog(host), m_document(document) {
    SetClearsCommandGroups(true);
    if (m_document) {
        if (!m_document->GetSelectionList()->IsEmpty()) {
            m_document->ClearSelection();
            m_document->RedrawDrawingView(true);
        }
        m_document->ActivateTool(QString::fromLatin1(kTrimToolName));
    }
    // The current value serves as its own default: with nothing stored, the first form of a run
    // gets true and a later one keeps what the user last ticked.
    AutoJoinVectors() =
        utGetProfileInt(TrimSection(), QStringLiteral("AutoJoinVectors"), AutoJoinVectors()) != 0;
    // The tool was activated before the setting was read, so it must be given the value now.
    PassToTool();
    Host().AddFormAccelerators(*this);
}

void uiTrimForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto wrapped = [this](int id, const char* text) {
        auto* label = Add(id, new QLabel(QString::fromLatin1(text), this));
        label->setWordWrap(true);
        return label;
    };
    body->addWidget(wrapped(kTrimInstructions,
                            "To trim overlapping vectors click on sections of vectors you want to delete."));
    body->addWidget(
        wrapped(kTrimShiftInstructions,
                "To delete closed non-overlapping vectors hold down the Shift key when clicking."));
    auto* row = new QHBoxLayout;
    auto* autoJoin = Add(kTrimAutoJoin, new QCheckBox(this));
    row->addWidget(autoJoin, 0, Qt::AlignTop);
    row->addWidget(wrapped(kTrimAutoJoinText, "Rejoin trimmed sections automatically when form is closed."),
                   1);
    body->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* close = Add(kTrimClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(close);
    body->addLayout(buttons);
    connect(autoJoin, &QCheckBox::clicked, this, [this] { OnAutoJoinClicked(); });
    connect(close, &QPushButton::clicked, this, [this] { OnClose(); });
}

bool uiTrimForm::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    Item<QCheckBox>(kTrimAutoJoin)->setChecked(AutoJoinVectors());
    return true;
}

void uiTrimForm::OnDestroy() {
    // Leaving the trim tool joins the trimmed pieces when asked.
    PassToTool();
    // If the user has already moved to another tool, that tool stays active; the select tool takes
    // over only from the trim tool.
    if (m_document && m_document->IsToolActive(QString::fromLatin1(kTrimToolName)))
        m_document->ActivateSelectTool(false, false);
}

void uiTrimForm::OnAutoJoinClicked() {
    AutoJoinVectors() = Item<QCheckBox>(kTrimAutoJoin)->isChecked();
    PassToTool();
}

void uiTrimForm::OnClose() {
    // Only this button stores the setting. A form destroyed another way leaves its value in the
    // static for the rest of the run, but the profile keeps the old one.
    utWriteProfileInt(TrimSection(), QStringLiteral("AutoJoinVectors"), AutoJoinVectors() ? 1 : 0);
    CloseShownAlone();
}

void uiTrimForm::PassToTool() const {
    // Without a document, a tool manager or a trim tool under that name, the call does nothing, so
    // the constructor and OnDestroy need no checks of their own.
    gxCadToolManager* tools = m_document ? m_document->GetToolManager() : nullptr;
    if (auto* trim =
            tools ? dynamic_cast<gxTrimTool*>(tools->FindTool(QString::fromLatin1(kTrimToolName))) : nullptr)
        trim->SetOptions(gxTrimToolOptions{AutoJoinVectors()});
}
