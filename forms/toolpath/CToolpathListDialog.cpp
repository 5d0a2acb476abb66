/*
 * Builds the toolpath list panel and keeps it in step with the toolpath manager. The rows, the
 * selection and the state of the arrows are left to the uiToolpathRowList in m_rows, while this
 * class adds the colour swatches, the two preview boxes and the pop-up menu. Manager notices come
 * in through the On...Changed overrides and refresh rows, arrows and boxes. User actions go out to
 * the manager or to the CAD document's preview layer, and a redraw of the drawing follows.
 * CreateControls has to run before the list can show anything; until then the fill and select
 * methods return without effect.
 */
#include "forms/toolpath/CToolpathListDialog.h"

#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "calc/calcEditingForms.h"
#include "forms/toolpath/uiToolpathListRows.h"
#include "forms/toolpath/uiToolpathManagementDialog.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/utAppServices.h"
#include "util/utUiHooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kSwatchIconPixels = 16;
constexpr int kSwatchPixels = 5;

// The item's icon: the preview colour's small square when the toolpath has one.
QIcon SwatchIcon(const QColor& colour) {
    // An invalid colour still yields a transparent 16 pixel icon, not a null one, so rows with and
    // without a swatch keep their text aligned.
    QPixmap pixmap(kSwatchIconPixels, kSwatchIconPixels);
    pixmap.fill(Qt::transparent);
    if (colour.isValid()) {
        QPainter painter(&pixmap);
        // x starts at 16 - 5 = 11, so the square covers columns 11 to 15 and rows 0 to 4, the
        // icon's top right corner.
        painter.fillRect(kSwatchIconPixels - kSwatchPixels, 0, kSwatchPixels, kSwatchPixels, colour);
    }
    return QIcon(pixmap);
}

// For example 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF. The top byte is ignored and the
// result is always a valid colour, so "no colour" has to be decided by the caller.
QColor ColourOf(uint32_t colourRef) {
    // COLORREF: red in the low byte.
    return QColor(int(colourRef & 0xFF), int((colourRef >> 8) & 0xFF), int((colourRef >> 16) & 0xFF));
}

// Null when there is no document, no layer manager or no preview layer, so callers must test the
// result before use.
gxCadLayer* PreviewLayer() {
    gxCadDocument* document = GetAppCadDocument();
    return document && document->GetLayerManager()
               ? document->GetLayerManager()->GetToolpathPreviewLayer(false)
               : nullptr;
}

} // namespace

// The manager is kept by reference and also handed to the monitor base, so it must outlive the
// panel.
CToolpathListDialog::CToolpathListDialog(mcToolpathManager& toolpaths, QWidget* parent)
    : utTaskPanelDlg(parent), mcToolpathMonitor(&toolpaths), m_toolpaths(toolpaths) {
    // The panel sits in the toolpath pane, not in a toolbox: it takes the pane's colour.
    SetBackgroundColourOverride(QApplication::palette().window().color());
}

// Defined here because the header only forward-declares uiToolpathRowList, and unique_ptr needs
// the complete type to delete it.
CToolpathListDialog::~CToolpathListDialog() = default;

void CToolpathListDialog::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    auto* title = Add(kIdListTitle, new QLabel(QStringLiteral("Toolpath List"), this));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    m_list = Add(kIdListItems, new CListCtrlEx(this));
    layout->addWidget(m_list, 1);
    auto* row = new QHBoxLayout;
    m_previews = Add(kIdListShowPreviews, new QCheckBox(QStringLiteral("Show 2D previews "), this));
    m_solid = Add(kIdListSolid, new QCheckBox(QStringLiteral("Solid"), this));
    // The third state is how the code shows that there is no preview layer. It also means that a
    // user's click steps through the partial state, which is why the click handlers never read the
    // box and set it afresh from the layer instead.
    m_previews->setTristate(true);
    m_solid->setTristate(true);
    row->addWidget(m_previews);
    row->addWidget(m_solid);
    row->addStretch(1);
    auto* up = Add(kIdListMoveUp, new QToolButton(this));
    up->setArrowType(Qt::UpArrow);
    auto* down = Add(kIdListMoveDown, new QToolButton(this));
    down->setArrowType(Qt::DownArrow);
    auto* control = Add(kIdListToggleControl, new QToolButton(this));
    control->setText(QStringLiteral("..."));
    row->addWidget(up);
    row->addWidget(down);
    row->addWidget(control);
    layout->addLayout(row);

    uiToolpathRowList::Hooks hooks;
    // The colour is written even when it is invalid, so a row whose toolpath has lost its own
    // colour also loses the old swatch.
    hooks.showMore = [](QTreeWidgetItem& item, const mcToolpath& toolpath) {
        const QColor swatch =
            toolpath.IsPreviewColourSet() ? ColourOf(toolpath.GetPreviewColour()) : QColor();
        item.setData(0, kSwatchColourRole, swatch);
        item.setIcon(0, SwatchIcon(swatch));
    };
    // The list and both arrows must exist by now, as the row object takes them over. The arrows
    // get no click connection in this method.
    m_rows =
        std::make_unique<uiToolpathRowList>(m_toolpaths, m_list, up, down, this, m_filling, std::move(hooks));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is in viewport coordinates, which is what itemAt expects. A click on empty
    // space finds no item and opens no menu. The row number is then used as the manager's toolpath
    // index, so both must keep the same order.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QTreeWidgetItem* item = m_list->itemAt(at))
            OnItemRightClick(m_list->indexOfTopLevelItem(item));
    });
    // clicked fires for the user's clicks but not for setCheckState, so UpdatePreviewChecks can
    // set the boxes without calling these handlers again.
    connect(m_previews, &QCheckBox::clicked, this, [this] { OnShowPreviewsClicked(); });
    connect(m_solid, &QCheckBox::clicked, this, [this] { OnSolidClicked(); });
    connect(control, &QToolButton::clicked, this, [] {
        // "Toolpath Control": shown when hidden, hidden when shown, made on first use.
        uiToolpathManagementDialog* window = uiToolpathManagementDialog::Instance();
        ShowToolpathManagementDialog(!window || window->isHidden(), nullptr);
    });
}

bool CToolpathListDialog::OnInitDialog() {
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    // The list is filled and its current item selected before the arrows are updated, because
    // their state belongs to that selection.
    FillList();
    UpdateMoveButtons();
    UpdatePreviewChecks();
    return true;
}

void CToolpathListDialog::OnDestroy() {
    Detach();
}

QString CToolpathListDialog::GetToolTipText(int controlId) const {
    switch (controlId) {
    case kIdListMoveUp:
        return QStringLiteral("Move toolpath upwards in list");
    case kIdListMoveDown:
        return QStringLiteral("Move toolpath downwards in list");
    case kIdListToggleControl:
        return QStringLiteral("Toggle display of toolpath manager dialog");
    default:
        return QString();
    }
}

// Selecting after the fill puts the highlight back on the manager's current toolpath, whatever was
// selected before.
void CToolpathListDialog::FillList() {
    if (!m_rows)
        return;
    m_rows->Fill();
    SelectItem(m_toolpaths.GetCurrentIndex());
}

void CToolpathListDialog::SelectItem(int index) {
    if (m_rows)
        m_rows->Select(index);
}

void CToolpathListDialog::UpdateMoveButtons() {
    if (m_rows)
        m_rows->UpdateMoveButtons();
}

// With a preview layer the first box follows the layer's visibility and "Solid" follows the
// process-wide flag, enabled only while the layer is visible. Without a layer both boxes turn
// partial and "Solid" is disabled. Without a document they stay as they are.
void CToolpathListDialog::UpdatePreviewChecks() {
    if (!m_previews || !m_solid || !GetAppCadDocument())
        return;
    if (gxCadLayer* layer = PreviewLayer()) {
        m_previews->setCheckState(layer->IsVisible() ? Qt::Checked : Qt::Unchecked);
        m_solid->setCheckState(s_solidPreviews ? Qt::Checked : Qt::Unchecked);
        m_solid->setEnabled(layer->IsVisible());
    } else {
        m_previews->setCheckState(Qt::PartiallyChecked);
        m_solid->setCheckState(Qt::PartiallyChecked);
        m_solid->setEnabled(false);
    }
}

void CToolpathListDialog::OnToolpathChanged(mcToolpath* toolpath) {
    if (!m_rows || !m_rows->ShowToolpath(toolpath))
        return;
    UpdatePreviewChecks();
}

// An index below zero, as when the rows do not exist yet, leaves the selection and the arrows
// untouched.
void CToolpathListDialog::OnCurrentToolpathChanged(mcToolpath* toolpath) {
    const int index = m_rows ? m_rows->IndexOf(toolpath) : -1;
    if (index < 0)
        return;
    SelectItem(index);
    UpdateMoveButtons();
}

void CToolpathListDialog::OnToolpathListChanged() {
    FillList();
    UpdateMoveButtons();
    UpdatePreviewChecks();
}

void CToolpathListDialog::OnItemRightClick(int index) {
    if (!isVisible() || !m_toolpaths.GetToolpath(index))
        return;
    // The "Toolpath" pop-up; each action carries its command id.
    static constexpr struct {
        int command;
        const char* text;
    } kItems[] = {{kIdMenuShowAll, "Show All"},
                  {kIdMenuShowThis, "Show This"},
                  {kIdMenuHideThis, "Hide This"},
                  {kIdMenuHideAll, "Hide All"},
                  {kIdMenuShowOnlyThis, "Show Only This"},
                  {kIdMenuShowAllButThis, "Show All But This"}};
    QMenu menu(QStringLiteral("Toolpath"), this);
    for (const auto& entry : kItems)
        menu.addAction(QString::fromLatin1(entry.text))->setData(entry.command);
    constexpr QPoint kMenuOffset(2, 2); // pixels right and down of the cursor
    // A result that is none of the six command ids, whatever a dismissed menu returns, falls into
    // the default branch of RunMenuCommand and changes nothing.
    const int command = utGetUiHooks().TrackPopupMenu(&menu, utGetUiHooks().CursorPosition() + kMenuOffset);
    RunMenuCommand(command, index);
}

// Checks the index itself because it is public and can be called without the menu. It also returns
// false for an index without a toolpath.
bool CToolpathListDialog::RunMenuCommand(int command, int index) {
    if (!m_toolpaths.GetToolpath(index))
        return false;
    // The second argument of SetAllVisible is the index set apart from the rest, -1 for none. For
    // index 2, "Show Only This" calls SetAllVisible(false, 2) and "Show All But This" calls
    // SetAllVisible(true, 2).
    constexpr int kListNoException = -1;
    switch (command) {
    case kIdMenuShowAll:
        m_toolpaths.SetAllVisible(true, kListNoException);
        break;
    case kIdMenuShowThis:
        m_toolpaths.SetToolpathVisible(index, true);
        break;
    case kIdMenuHideThis:
        m_toolpaths.SetToolpathVisible(index, false);
        break;
    case kIdMenuHideAll:
        m_toolpaths.SetAllVisible(false, kListNoException);
        break;
    case kIdMenuShowOnlyThis:
        m_toolpaths.SetAllVisible(false, index);
        break;
    case kIdMenuShowAllButThis:
        m_toolpaths.SetAllVisible(true, index);
        break;
    default:
        return false;
    }
    if (gxCadDocument* document = GetAppCadDocument())
        document->RedrawDrawingView(true);
    return true;
}

void CToolpathListDialog::OnShowPreviewsClicked() {
    gxCadDocument* document = GetAppCadDocument();
    if (!document)
        return;
    gxCadLayer* layer = PreviewLayer();
    if (!layer) {
        m_previews->setCheckState(Qt::PartiallyChecked);
        return;
    }
    // The new state is the opposite of the layer's own, not what the clicked box shows.
    // UpdatePreviewChecks comes last because it reads the new visibility, corrects the box and
    // enables or disables "Solid".
    layer->SetVisible(!layer->IsVisible());
    layer->NotifyChanged();
    document->RedrawDrawingView(true);
    UpdatePreviewChecks();
}

void CToolpathListDialog::OnSolidClicked() {
    // The flag flips before the document and layer are looked up, so the choice is kept for later
    // even when there is nothing to draw now.
    s_solidPreviews = !s_solidPreviews;
    gxCadDocument* document = GetAppCadDocument();
    if (!document)
        return;
    gxCadLayer* layer = PreviewLayer();
    if (!layer) {
        m_solid->setCheckState(Qt::PartiallyChecked);
        return;
    }
    // Hidden previews look the same either way, so the redraw is spared.
    if (layer->IsVisible())
        document->RedrawDrawingView(true);
    UpdatePreviewChecks();
}
