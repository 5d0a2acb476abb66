/*
 * Builds the frame that drawing forms put their controls in, styles it when the form opens, and
 * passes both kinds of Close on to the host. CreateFrame has to run before OnInitDialog, which
 * styles the box it made. Without a box the form's own layout takes the controls.
 */
#include "forms/drawing/uiDrawingPanelDialog.h"

#include "app/document/TolvaneFormHost.h"
#include "util/gui/utXPGroupBox.h"

#include <QVBoxLayout>

namespace {
const QColor kCaptionBandColour(240, 240, 240);
const QColor kBodyColour(255, 255, 255);
} // namespace

uiDrawingPanelDialog::uiDrawingPanelDialog(TolvaneFormHost& host, QWidget* parent)
    : utTaskPanelDlg(parent), m_host(host) {}

QVBoxLayout* uiDrawingPanelDialog::CreateFrame() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    if (!m_showGroupBox)
        return outer;
    m_groupBox = Add(kDrawingPanelGroupBoxId, new utXPGroupBox(QString(), this));
    outer->addWidget(m_groupBox);
    auto* inner = new QVBoxLayout(m_groupBox);
    inner->setContentsMargins(6, 6, 6, 6);
    return inner;
}

bool uiDrawingPanelDialog::OnInitDialog() {
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    // With the box switched off, or not made yet, there is nothing to style and the form still
    // opens.
    if (m_showGroupBox && m_groupBox) {
        // The box paints the form's body; its buttons take the box's colour.
        SetHostPaints(true);
        m_groupBox->SetStyle(kDrawingPanelGroupBoxStyle);
        m_groupBox->SetBackgroundColours(kCaptionBandColour, kBodyColour);
        m_groupBox->SetBold(true);
    }
    return true;
}

void uiDrawingPanelDialog::CloseShownAlone() {
    m_host.CloseDrawingForm(ClearsCommandGroups());
}

void uiDrawingPanelDialog::CloseOverFoldedGroups() {
    m_host.CloseForm(*this);
}
