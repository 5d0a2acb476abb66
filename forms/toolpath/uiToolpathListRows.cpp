/*
 * Keeps a list widget's rows in step with the toolpath manager and turns clicks on them into calls
 * to it. Row numbers equal manager indexes, and the handlers rely on that to find a row's
 * toolpath. Changes run both ways, so the owner's m_filling flag is raised while rows are written
 * or the manager is called from a tick or a selection, and the handlers ignore what comes back
 * meanwhile. The owner has to call Fill again when the manager's list changes, or rows and indexes
 * drift apart.
 */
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
#include <QHeaderView>

#include <QApplication>
#include <QToolButton>

uiToolpathRowList::uiToolpathRowList(mcToolpathManager& toolpaths, CListCtrlEx* list, QToolButton* up,
                                     QToolButton* down, QObject* context, bool& filling, Hooks hooks)
    : m_toolpaths(toolpaths), m_list(list), m_up(up), m_down(down), m_filling(filling),
      m_hooks(std::move(hooks)) {
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformRowHeights(true);
    // A list that already has columns keeps them.
    if (m_list->GetColumnCount() == 0)
        m_list->InsertColumn(0, CListCtrlEx::ColumnOptions{QStringLiteral("Toolpath"), 100, false});
    m_list->header()->setStretchLastSection(true); // the one column as wide as the list
    m_list->SetCheckBoxes(true);
    // A name the pane cuts short shows whole over its row.
    m_list->SetExtendedStyle(CListCtrlEx::kStyleLabelTip, CListCtrlEx::kStyleLabelTip);
    // itemChanged reports text and tooltip changes as well as ticks, which is why OnTick compares
    // the tick with the toolpath's state.
    QObject::connect(m_list, &QTreeWidget::itemChanged, context,
                     [this](QTreeWidgetItem* row, int) { OnTick(row); });
    // A cleared selection arrives as a null row and is passed on as -1, which OnCurrentRow
    // ignores.
    QObject::connect(m_list, &QTreeWidget::currentItemChanged, context,
                     [this](QTreeWidgetItem* row, QTreeWidgetItem*) {
                         OnCurrentRow(row ? m_list->indexOfTopLevelItem(row) : -1);
                     });
    QObject::connect(m_list, &QTreeWidget::itemDoubleClicked, context,
                     [this](QTreeWidgetItem* row, int) { OnDoubleClick(row); });
    // The arrows change the manager and leave the rows alone; the owner shows the new order when
    // it refills the list.
    QObject::connect(m_up, &QToolButton::clicked, context, [this] { m_toolpaths.MoveCurrentUp(); });
    QObject::connect(m_down, &QToolButton::clicked, context, [this] { m_toolpaths.MoveCurrentDown(); });
}

uiToolpathRowList::~uiToolpathRowList() {
    for (QObject* sender :
         {static_cast<QObject*>(m_list), static_cast<QObject*>(m_up), static_cast<QObject*>(m_down)})
        if (sender)
            QObject::disconnect(sender, nullptr, m_context, nullptr);
}

// Writing text and tick sets off itemChanged, so callers raise m_filling around this. The row must
// already exist.
void uiToolpathRowList::ShowRow(int row, const mcToolpath& toolpath) {
    m_list->SetItemText(row, 0, toolpath.GetName());
    m_list->SetCheck(row, toolpath.IsVisible());
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (m_hooks.showMore)
        m_hooks.showMore(*item, toolpath);
    item->setToolTip(0, toolpath.GetTool() ? toolpath.GetTool()->GetName() : QString());
}

void uiToolpathRowList::Fill() {
    m_filling = true;
    m_list->DeleteAllItems();
    for (int i = 0; i < m_toolpaths.GetCount(); ++i) {
        const mcToolpath* toolpath = m_toolpaths.GetToolpath(i);
        // A null toolpath still gets a row, left blank, so that later rows keep the same number as
        // their manager index.
        m_list->InsertItem(i, QString(), qintptr(toolpath));
        if (toolpath)
            ShowRow(i, *toolpath);
    }
    m_filling = false;
}

bool uiToolpathRowList::Select(int index) {
    if (m_filling || index < 0 || index >= m_list->GetItemCount())
        return false;
    // Without the flag, setCurrentItem would reach OnCurrentRow and make the toolpath current a
    // second time.
    m_filling = true;
    m_list->setCurrentItem(m_list->topLevelItem(index));
    m_list->scrollToItem(m_list->topLevelItem(index));
    m_filling = false;
    return true;
}

// With three toolpaths, index 0 enables only down, index 1 both and index 2 only up. A negative
// index or a single toolpath disables both.
void uiToolpathRowList::UpdateMoveButtons() {
    const int count = m_toolpaths.GetCount();
    const int current = m_toolpaths.GetCurrentIndex();
    m_up->setEnabled(count >= 2 && current > 0);
    m_down->setEnabled(count >= 2 && current >= 0 && current < count - 1);
}

// Looks up by id, so the pointer must still refer to a live toolpath.
int uiToolpathRowList::IndexOf(const mcToolpath* toolpath) const {
    return toolpath ? m_toolpaths.GetToolpathIndex(toolpath->GetId()) : -1;
}

bool uiToolpathRowList::ShowToolpath(const mcToolpath* toolpath) {
    const int index = IndexOf(toolpath);
    // The manager can hold a toolpath the list has no row for until the next Fill.
    if (index < 0 || index >= m_list->GetItemCount())
        return false;
    m_filling = true;
    ShowRow(index, *toolpath);
    m_filling = false;
    return true;
}

void uiToolpathRowList::OnTick(QTreeWidgetItem* row) {
    if (m_filling || !row || (m_hooks.takesTicks && !m_hooks.takesTicks()))
        return;
    const int index = m_list->indexOfTopLevelItem(row);
    const bool ticked = m_list->GetCheck(index);
    const mcToolpath* toolpath = m_toolpaths.GetToolpath(index);
    // A tick that already matches the visibility came from some other change to the row, so there
    // is no redraw and no hook call.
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
    // The mouse button is still down when a press changes the row, while arrow keys leave it up;
    // that tells the two apart.
    options.selectVectors = QApplication::mouseButtons() & Qt::LeftButton;
    options.document = GetAppCadDocument();
    // The manager's notice may lead the owner back to Select, which refuses while the flag is up.
    // That is why the buttons are updated and the hook is called explicitly afterwards.
    m_filling = true;
    m_toolpaths.SetCurrentToolpath(row, options);
    m_filling = false;
    UpdateMoveButtons();
    if (m_hooks.afterCurrentRow)
        m_hooks.afterCurrentRow();
}

void uiToolpathRowList::OnDoubleClick(QTreeWidgetItem* row) {
    if (!row)
        return;
    const int index = m_list->indexOfTopLevelItem(row);
    // Comes before the checks below, so the toolpath becomes current even when its form does not
    // open.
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
