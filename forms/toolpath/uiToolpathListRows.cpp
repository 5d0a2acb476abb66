#include "forms/toolpath/uiToolpathListRows.h"

#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "calc/calcEditingForms.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/gui/utVirtualKey.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <QApplication>
#include <QListWidget>
#include <QToolButton>

uiToolpathRowList::uiToolpathRowList(mcToolpathManager& toolpaths, QListWidget* list, QToolButton* up,
                                     QToolButton* down, QObject* context, bool& filling, Hooks hooks)
    : m_toolpaths(toolpaths), m_list(list), m_up(up), m_down(down), m_filling(filling),
      m_hooks(std::move(hooks)) {
    QObject::connect(m_list, &QListWidget::itemChanged, context,
                     [this](QListWidgetItem* row) { OnTick(row); });
    QObject::connect(m_list, &QListWidget::currentRowChanged, context,
                     [this](int row) { OnCurrentRow(row); });
    QObject::connect(m_list, &QListWidget::itemDoubleClicked, context,
                     [this](QListWidgetItem* row) { OnDoubleClick(row); });
    QObject::connect(m_up, &QToolButton::clicked, context, [this] { m_toolpaths.MoveCurrentUp(); });
    QObject::connect(m_down, &QToolButton::clicked, context, [this] { m_toolpaths.MoveCurrentDown(); });
}

uiToolpathRowList::~uiToolpathRowList() {
    for (QObject* sender :
         {static_cast<QObject*>(m_list), static_cast<QObject*>(m_up), static_cast<QObject*>(m_down)})
        if (sender)
            QObject::disconnect(sender, nullptr, m_context, nullptr);
}

void uiToolpathRowList::ShowRow(QListWidgetItem& row, const mcToolpath& toolpath) {
    row.setText(toolpath.GetName());
    row.setFlags(row.flags() | Qt::ItemIsUserCheckable);
    row.setCheckState(toolpath.IsVisible() ? Qt::Checked : Qt::Unchecked);
    if (m_hooks.showMore)
        m_hooks.showMore(row, toolpath);
    row.setToolTip(toolpath.GetTool() ? toolpath.GetTool()->GetName() : QString());
}

void uiToolpathRowList::Fill() {
    m_filling = true;
    m_list->clear();
    for (int i = 0; i < m_toolpaths.GetCount(); ++i) {
        auto* row = new QListWidgetItem(m_list); // the list owns it
        if (const mcToolpath* toolpath = m_toolpaths.GetToolpath(i))
            ShowRow(*row, *toolpath);
    }
    m_filling = false;
}

bool uiToolpathRowList::Select(int index) {
    if (m_filling || index < 0 || index >= m_list->count())
        return false;
    m_filling = true;
    m_list->setCurrentRow(index);
    m_list->scrollToItem(m_list->item(index));
    m_filling = false;
    return true;
}

void uiToolpathRowList::UpdateMoveButtons() {
    const int count = m_toolpaths.GetCount();
    const int current = m_toolpaths.GetCurrentIndex();
    m_up->setEnabled(count >= 2 && current > 0);
    m_down->setEnabled(count >= 2 && current >= 0 && current < count - 1);
}

int uiToolpathRowList::IndexOf(const mcToolpath* toolpath) const {
    return toolpath ? m_toolpaths.GetToolpathIndex(toolpath->GetId()) : -1;
}

bool uiToolpathRowList::ShowToolpath(const mcToolpath* toolpath) {
    const int index = IndexOf(toolpath);
    if (index < 0 || index >= m_list->count())
        return false;
    m_filling = true;
    ShowRow(*m_list->item(index), *toolpath);
    m_filling = false;
    return true;
}

void uiToolpathRowList::OnTick(QListWidgetItem* row) {
    if (m_filling || !row || (m_hooks.takesTicks && !m_hooks.takesTicks()))
        return;
    const int index = m_list->row(row);
    const bool ticked = row->checkState() == Qt::Checked;
    const mcToolpath* toolpath = m_toolpaths.GetToolpath(index);
    if (!toolpath || ticked == toolpath->IsVisible())
        return;
    m_filling = true;
    m_toolpaths.SetToolpathVisible(index, ticked);
    m_filling = false;
    if (gxCadDocument* document = GetAppCadDocument())
        document->RedrawDrawingView(true);
    if (m_hooks.afterTick)
        m_hooks.afterTick();
}

void uiToolpathRowList::OnCurrentRow(int row) {
    if (m_filling || row < 0)
        return;
    mcToolpathCurrentOptions options;
    options.selectVectors = QApplication::mouseButtons() & Qt::LeftButton;
    options.document = GetAppCadDocument();
    m_filling = true;
    m_toolpaths.SetCurrentToolpath(row, options);
    m_filling = false;
    UpdateMoveButtons();
    if (m_hooks.afterCurrentRow)
        m_hooks.afterCurrentRow();
}

void uiToolpathRowList::OnDoubleClick(QListWidgetItem* row) {
    if (!row)
        return;
    const int index = m_list->row(row);
    m_toolpaths.SetCurrentToolpath(index);
    if (IsAppWorking())
        return;
    gxCadDocument* document = GetAppCadDocument();
    if (!document) {
        utBeep(kNoDocumentBeepHz, kNoDocumentBeepMs);
        return;
    }
    calcEditOptions options;
    options.document = document;
    options.diagnostics = &utDefaultDiagnosticSink();
    // Shift and Ctrl held: any toolpath opens as a toolpath made elsewhere.
    options.shiftAndCtrl = utIsKeyDown(VK_SHIFT) && utIsKeyDown(VK_CONTROL);
    EditToolpath(m_toolpaths, m_toolpaths.GetCurrentIndex(), calcAppEditingForms(), options);
}
