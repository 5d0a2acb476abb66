/*
 * Runs the tool window that divides the job into tiles, and draws those tiles in the 2D view. The
 * tiles and switches belong to the toolpath manager's mcDicedPanelManager, which may not exist, so
 * methods fetch it afresh and test for null. User actions change that manager; the form is then
 * refilled from it as needed, and the preview and the view are refreshed. Typed sizes take effect
 * only through OnUpdateTiles. The current form is reachable through Instance and also answers the
 * select tool's double clicks.
 */
#include "forms/toolpath/uiToolpathDicerDialog.h"

#include "cad/gxCanvas.h"
#include "cad/gxSelectTool.h"
#include "cad/gxViewCanvas.h"
#include "forms/toolpath/CSimulationForm.h"
#include "forms/toolpath/uiToolpathTexts.h"
#include "machining/mcToolpathManager.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/utMessageBox.h"
#include "util/utProfile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// The most recently constructed form, or null; a plain pointer that owns nothing.
uiToolpathDicerDialog* g_dicerInstance = nullptr;

const QString kDicerSection = QStringLiteral("uiToolpathDicerDialog");
constexpr int kDicerDecimals = 3;
// These values serve as button ids in the mode group, as indexes into the radio arrays, as the
// stored setting and as the mode passed to SetTileSettings, so the order of the radios must match
// them.
constexpr int kDicerIndividualTiles = 0;
constexpr int kDicerFeedThroughX = 1;
constexpr int kDicerFeedThroughY = 2;
// Colours (COLORREF) of the tiles in the drawing.
constexpr COLORREF kDicerOverlapFill = 0x00E6E6FA;
constexpr COLORREF kDicerTileFill = 0x00F0F0F0;
constexpr COLORREF kDicerNameColour = 0x00B4B4B4;
// A COLORREF keeps red in the lowest byte, then green, then blue: 0x000000C8 is a red of 200, and
// the grid's 0x0000C8C8 is red and green together, a dark yellow.
constexpr COLORREF kDicerActiveNameColour = 0x000000C8;
constexpr COLORREF kDicerGridColour = 0x0000C8C8;

// World y grows upwards and screen y downwards, so the box's top left corner is (min.x, max.y).
// The call to normalized puts the corners in order should the view's mapping swap them.
QRectF ScreenRect(const gxViewCanvas& view, const geBox2& box) {
    return QRectF(view.WorldToScreen(gePoint2(box.min.x, box.max.y)),
                  view.WorldToScreen(gePoint2(box.max.x, box.min.y)))
        .normalized();
}
} // namespace

uiToolpathDicerDialog::uiToolpathDicerDialog(mcToolpathManager& toolpaths, bool inMM,
                                             std::function<void()> redraw, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_toolpaths(toolpaths), m_inMM(inMM), m_redraw(std::move(redraw)) {
    // The tile picker set next captures this form, which is why the destructor has to remove it.
    g_dicerInstance = this;
    // The select tool's double click picks a tile while the form exists.
    gxSelectTool::SetTilePicker([this](const gePoint2& point) { return SelectTileAtPoint(point); });
    setWindowTitle(QStringLiteral("Toolpath Tiling Manager"));
    auto* layout = new QVBoxLayout(this);
    for (const char* text :
         {"Toolpath tiling allows you to divide toolpaths into a set of 'Tiles' if you are limited by the "
          "size "
          "of your machine or material.",
          "When the toolpaths are saved, the toolpaths will be saved in sections, one for each tile with Tn_ "
          "added to the start of each toolpath name where n = the number of the tile.",
          "All toolpaths will be saved with the origin in the bottom left corner at 0,0"}) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* tile = Add(kIdDicerTileToolpaths, new QCheckBox(QStringLiteral("Tile Toolpaths"), this));
    layout->addWidget(tile);
    auto* modes = new QButtonGroup(this);
    const std::pair<int, const char*> modeRadios[] = {{kIdDicerIndividual, "Individual Tiles"},
                                                      {kIdDicerFeedX, "Feed-through in X"},
                                                      {kIdDicerFeedY, "Feed-through in Y"}};
    // The loop index becomes the button's id in the group, so idClicked delivers the mode itself
    // to OnModeChosen.
    for (int mode = 0; mode < 3; ++mode) {
        auto* radio =
            Add(modeRadios[mode].first, new QRadioButton(QString::fromLatin1(modeRadios[mode].second), this));
        modes->addButton(radio, mode);
        layout->addWidget(radio);
    }
    const QString units = uiToolpathText(inMM ? kTextMillimetres : kTextInches);
    auto* grid = new QGridLayout;
    const std::tuple<int, int, int, const char*> rows[] = {
        {kIdDicerWidthLabel, kIdDicerWidth, kIdDicerWidthUnits, "Tile Width (x)"},
        {kIdDicerHeightLabel, kIdDicerHeight, kIdDicerHeightUnits, "Tile Height (y)"},
        {kIdDicerOverlapLabel, kIdDicerOverlap, kIdDicerOverlapUnits, "Tile Overlap"}};
    int row = 0;
    for (const auto& [labelId, editId, unitsId, text] : rows) {
        grid->addWidget(Add(labelId, new QLabel(QString::fromLatin1(text), this)), row, 0);
        grid->addWidget(Add(editId, new CCalcEdit(this)), row, 1);
        grid->addWidget(Add(unitsId, new QLabel(units, this)), row, 2);
        ++row;
    }
    layout->addLayout(grid);
    auto* deleteAll = Add(kIdDicerDeleteAll, new QPushButton(QStringLiteral("Delete All Tiling Data"), this));
    auto* update = Add(kIdDicerUpdateTiles, new QPushButton(QStringLiteral("Update Tiles"), this));
    layout->addWidget(deleteAll);
    layout->addWidget(update);
    layout->addWidget(Add(kIdDicerActiveTileLabel, new QLabel(QStringLiteral("Active Tile"), this)));
    auto* list = Add(kIdDicerTileList, new QComboBox(this));
    layout->addWidget(list);
    auto* note =
        Add(kIdDicerNote, new QLabel(QStringLiteral("NOTE: The active tile can also be selected by "
                                                    "double clicking on the tile background in the 2D "
                                                    "view."),
                                     this));
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(new QLabel(QStringLiteral("Toolpath Drawing"), this));
    auto* inPlace =
        Add(kIdDicerDrawInOriginal,
            new QCheckBox(QStringLiteral("Draw toolpaths in original position for visualisation"), this));
    layout->addWidget(inPlace);
    auto* hide = Add(kIdDicerHide, new QPushButton(QStringLiteral("Hide Tiling Manager"), this));
    layout->addWidget(hide);

    // Check boxes and radios are connected through their clicked signals, which setChecked does
    // not emit, so DoDataExchange can set them without running the handlers.
    connect(tile, &QCheckBox::clicked, this, [this] { OnTileToolpaths(); });
    connect(modes, &QButtonGroup::idClicked, this, [this](int mode) { OnModeChosen(mode); });
    connect(deleteAll, &QPushButton::clicked, this, [this] { OnDeleteAllTilingData(); });
    connect(update, &QPushButton::clicked, this, [this] { OnUpdateTiles(); });
    // This signal is also emitted when code changes the list; m_filling holds the handler back
    // while FillTileList rebuilds it.
    connect(list, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OnActiveTileChanged();
    });
    connect(inPlace, &QCheckBox::clicked, this, [this] { OnDrawInOriginalPosition(); });
    connect(hide, &QPushButton::clicked, this, [this] { HideForm(); });

    // The controls must exist by now, as the filling methods find them by id. The stored settings
    // come first, so that DoDataExchange can replace the sizes with those of a manager that
    // already exists.
    LoadSettings();
    DoDataExchange(false);
    FillTileList();
    UpdateControls();
}

// Only the current instance clears the pointer and the picker; if a newer form has taken over,
// both belong to that one.
uiToolpathDicerDialog::~uiToolpathDicerDialog() {
    if (g_dicerInstance == this) {
        g_dicerInstance = nullptr;
        gxSelectTool::SetTilePicker({});
    }
}

uiToolpathDicerDialog* uiToolpathDicerDialog::Instance() {
    return g_dicerInstance;
}

QWidget* uiToolpathDicerDialog::GetDlgItem(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// Passing false asks for the manager without creating one, so the result may be null. It is not
// kept in a member, since OnDeleteAllTilingData can remove the manager between two calls.
mcDicedPanelManager* uiToolpathDicerDialog::Tiling() const {
    return m_toolpaths.GetDicedPanelManager(false);
}

void uiToolpathDicerDialog::Redraw() {
    if (m_redraw)
        m_redraw();
}

void uiToolpathDicerDialog::ResetPreview() {
    // The open preview starts afresh on the tiles as they are now.
    if (CSimulationForm::IsPreviewFormOpen())
        CSimulationForm::ResetSimulationDisplay();
}

// The members' present values are the defaults. The mode is taken as stored, so its users test the
// range: for an unknown mode DoDataExchange checks no radio and OnUpdateTiles makes no tiles.
void uiToolpathDicerDialog::LoadSettings() {
    m_tileWidth = utGetProfileDouble(kDicerSection, QStringLiteral("PanelWidth"), m_tileWidth);
    m_tileHeight = utGetProfileDouble(kDicerSection, QStringLiteral("PanelHeight"), m_tileHeight);
    m_overlap = utGetProfileDouble(kDicerSection, QStringLiteral("PanelOverlap"), m_overlap);
    m_mode = utGetProfileInt(kDicerSection, QStringLiteral("DoPanelTileMode"), m_mode);
}

void uiToolpathDicerDialog::SaveSettings() const {
    utWriteProfileDouble(kDicerSection, QStringLiteral("PanelWidth"), m_tileWidth);
    utWriteProfileDouble(kDicerSection, QStringLiteral("PanelHeight"), m_tileHeight);
    utWriteProfileDouble(kDicerSection, QStringLiteral("PanelOverlap"), m_overlap);
    utWriteProfileInt(kDicerSection, QStringLiteral("DoPanelTileMode"), m_mode);
}

// Saving copies the controls into the members and leaves the manager as it is. Filling lets an
// existing manager's sizes overwrite the members, so sizes typed but not yet applied are replaced
// by a refill.
void uiToolpathDicerDialog::DoDataExchange(bool saveAndValidate) {
    const int radios[] = {kIdDicerIndividual, kIdDicerFeedX, kIdDicerFeedY};
    if (saveAndValidate) {
        for (int mode = 0; mode < 3; ++mode)
            if (Item<QRadioButton>(radios[mode])->isChecked())
                m_mode = mode;
        m_tileWidth = utGetEditDouble(Item<QLineEdit>(kIdDicerWidth));
        m_tileHeight = utGetEditDouble(Item<QLineEdit>(kIdDicerHeight));
        m_overlap = utGetEditDouble(Item<QLineEdit>(kIdDicerOverlap));
        return;
    }
    if (m_mode >= 0 && m_mode < 3)
        Item<QRadioButton>(radios[m_mode])->setChecked(true);
    const mcDicedPanelManager* tiling = Tiling();
    if (tiling) {
        // The radios keep the mode chosen; the sizes are the manager's.
        m_tileWidth = tiling->GetTileWidth();
        m_tileHeight = tiling->GetTileHeight();
        // One edit stands for two overlaps. OnUpdateTiles sets both alike, so the average gives
        // back the entered number: (5 + 5) / 2 = 5.
        m_overlap = (tiling->GetBorders().ColumnOverlap() + tiling->GetBorders().RowOverlap()) / 2.0;
    }
    Item<QCheckBox>(kIdDicerTileToolpaths)->setChecked(tiling && tiling->IsTileToolpaths());
    Item<QCheckBox>(kIdDicerDrawInOriginal)->setChecked(!tiling || tiling->IsDrawInOriginalPosition());
    utSetEditDouble(Item<QLineEdit>(kIdDicerWidth), m_tileWidth, m_inMM, kDicerDecimals);
    utSetEditDouble(Item<QLineEdit>(kIdDicerHeight), m_tileHeight, m_inMM, kDicerDecimals);
    utSetEditDouble(Item<QLineEdit>(kIdDicerOverlap), m_overlap, m_inMM, kDicerDecimals);
}

// Of the controls with an id, all but the Tile Toolpaths box and the Hide button need tiling to be
// on. The looked-up pointers are used without a test, so each id listed here must be created in
// the constructor.
bool uiToolpathDicerDialog::UpdateControls() {
    const mcDicedPanelManager* tiling = Tiling();
    const bool on = tiling && tiling->IsTileToolpaths();
    for (int id : {kIdDicerIndividual, kIdDicerFeedX, kIdDicerFeedY, kIdDicerOverlapLabel, kIdDicerOverlap,
                   kIdDicerOverlapUnits, kIdDicerDeleteAll, kIdDicerUpdateTiles, kIdDicerActiveTileLabel,
                   kIdDicerTileList, kIdDicerNote, kIdDicerDrawInOriginal})
        GetDlgItem(id)->setEnabled(on);
    // A feed-through mode takes one dimension from the material, so only the other can be typed:
    // the width for X, the height for Y, and both for individual tiles.
    const bool width = on && (m_mode == kDicerIndividualTiles || m_mode == kDicerFeedThroughX);
    const bool height = on && (m_mode == kDicerIndividualTiles || m_mode == kDicerFeedThroughY);
    for (int id : {kIdDicerWidthLabel, kIdDicerWidth, kIdDicerWidthUnits})
        GetDlgItem(id)->setEnabled(width);
    for (int id : {kIdDicerHeightLabel, kIdDicerHeight, kIdDicerHeightUnits})
        GetDlgItem(id)->setEnabled(height);
    return true;
}

void uiToolpathDicerDialog::FillTileList() {
    auto* list = Item<QComboBox>(kIdDicerTileList);
    // Clearing the list and adding its first item change the current index; without this flag the
    // handler would make another tile active in the manager.
    m_filling = true;
    list->clear();
    if (const mcDicedPanelManager* tiling = Tiling()) {
        for (int i = 0; i < tiling->GetPanelCount(); ++i) {
            const mcDicedPanel* tile = tiling->GetPanel(i);
            // Stopping at the first missing tile keeps each list index equal to the tile's index
            // in the manager.
            if (!tile)
                break;
            list->addItem(QStringLiteral("Tile %1").arg(tile->GetName()));
        }
        const int active = tiling->GetActivePanelIndex();
        // An active index outside the list becomes -1, which leaves the box without a choice.
        list->setCurrentIndex(active >= 0 && active < list->count() ? active : -1);
    }
    m_filling = false;
}

void uiToolpathDicerDialog::OnUpdateTiles() {
    DoDataExchange(true);
    const mcMaterialBlock* material = m_toolpaths.GetMaterialBlock();
    // The local copies receive the material's dimension, so the typed sizes stay in the members
    // for SaveSettings. In feed-through X, a typed width of 300 on material 600 high gives tiles
    // of 300 x 600.
    double width = m_tileWidth, height = m_tileHeight;
    if (m_mode == kDicerFeedThroughX)
        height = material ? material->GetHeight() : 0.0;
    else if (m_mode == kDicerFeedThroughY)
        width = material ? material->GetWidth() : 0.0;
    else if (m_mode != kDicerIndividualTiles)
        return;
    // Say which value stops the tiling rather than leave the old tiles without a word.
    if (!(width > 0.0)) {
        utMessageBox(QStringLiteral("The tile width must be greater than 0."), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The negated comparison refuses NaN too. With no material, feed-through in X arrives here
    // with a height of 0 and stops.
    if (!(height > 0.0)) {
        utMessageBox(QStringLiteral("The tile height must be greater than 0."), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Stored before the manager is asked, so the entries are kept even if the tiles are refused
    // below.
    SaveSettings();
    mcDicedPanelManager* tiling = m_toolpaths.GetDicedPanelManager(true);
    if (!tiling)
        return;
    mcDicedBorders borders;
    // A negative entry counts by its size: -5 gives an overlap of 5.
    const double overlap = std::fabs(m_overlap);
    if (overlap != 0.0) {
        borders.columnOverlap = borders.rowOverlap = overlap;
        borders.useColumnOverlap = borders.useRowOverlap = true;
        if (m_mode == kDicerIndividualTiles)
            borders.left = borders.bottom = overlap;
    }
    if (!tiling->SetTileSettings(width, height, m_mode, borders))
        utMessageBox(QStringLiteral("Tiles of %1 x %2 were refused: the material would need more than %3 "
                                    "tiles.")
                         .arg(utEditDoubleText(width, m_inMM, kDicerDecimals),
                              utEditDoubleText(height, m_inMM, kDicerDecimals))
                         .arg(mcDicedPanelManager::kMaxTiles),
                     MB_OK | MB_ICONEXCLAMATION);
    // Runs after a refusal as well, so that the list shows the tiles the manager holds.
    FillTileList();
    ResetPreview();
    Redraw();
}

void uiToolpathDicerDialog::OnTileToolpaths() {
    if (mcDicedPanelManager* tiling = Tiling()) {
        // The manager's flag decides, not the box: it is inverted, and DoDataExchange then sets
        // the box from it, which keeps the two in step.
        tiling->SetTileToolpaths(!tiling->IsTileToolpaths());
        DoDataExchange(false);
        UpdateControls();
        ResetPreview();
        Redraw();
        return;
    }
    mcDicedPanelManager* tiling = m_toolpaths.GetDicedPanelManager(true);
    // When no manager can be had, the exchange takes back the tick that the click has just set.
    if (!tiling) {
        DoDataExchange(false);
        return;
    }
    // Tiling goes on before the tiles are made. If OnUpdateTiles stops at a size, UpdateControls
    // still enables the edits for the mode, so that the size can be corrected.
    tiling->SetTileToolpaths(true);
    OnUpdateTiles();
    UpdateControls();
}

void uiToolpathDicerDialog::OnDeleteAllTilingData() {
    // The manager goes first, so the refill finds none: the tile box is cleared, the list emptied
    // and the tiling controls disabled. The size edits keep the last values from the members.
    m_toolpaths.DeleteDicedPanelManager();
    DoDataExchange(false);
    FillTileList();
    UpdateControls();
    Redraw();
}

// Only the enabled edits change here; the tiles keep their shape until OnUpdateTiles runs.
void uiToolpathDicerDialog::OnModeChosen(int mode) {
    m_mode = mode;
    UpdateControls();
}

void uiToolpathDicerDialog::OnActiveTileChanged() {
    mcDicedPanelManager* tiling = Tiling();
    if (!tiling)
        return;
    tiling->SetActivePanel(Item<QComboBox>(kIdDicerTileList)->currentIndex());
    // The preview is reset only when toolpaths are not drawn in their original position. The view
    // is redrawn in both cases, since the active tile's background and name colour move to another
    // tile.
    if (!tiling->IsDrawInOriginalPosition())
        ResetPreview();
    Redraw();
}

void uiToolpathDicerDialog::OnDrawInOriginalPosition() {
    // Passing true creates the manager if there is none, so that the switch has somewhere to be
    // kept.
    mcDicedPanelManager* tiling = m_toolpaths.GetDicedPanelManager(true);
    if (!tiling)
        return;
    tiling->SetDrawInOriginalPosition(!tiling->IsDrawInOriginalPosition());
    DoDataExchange(false);
    UpdateControls();
    ResetPreview();
    Redraw();
}

void uiToolpathDicerDialog::ShowForm() {
    // The first time it opens centred on the main window, as the dialogs do; afterwards where
    // the user left it (a window placed by the program is never placed again).
    if (!testAttribute(Qt::WA_Moved))
        CentreOnOwner();
    // The form has to be visible before Redraw, because IsTilingShown refuses a hidden one. The
    // refill picks up what changed while it was hidden.
    show();
    if (Tiling()) {
        DoDataExchange(false);
        UpdateControls();
        Redraw();
    }
}

void uiToolpathDicerDialog::CentreOnOwner() {
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        return;
    // Before its first show the window may not have its layout's size yet, and centring depends on
    // that size.
    adjustSize();
    QRect placed(QPoint(0, 0), size());
    placed.moveCenter(owner->geometry().center());
    if (const QScreen* screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires. On a screen spanning 0 to 1919, a window 400 wide starts at 1519 at most; one
        // wider than the screen starts at the left edge.
        placed.moveLeft(
            std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - placed.width())));
        placed.moveTop(
            std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - placed.height())));
    }
    move(placed.topLeft());
}

// The labels change at once; the flag affects the numbers at the next DoDataExchange.
void uiToolpathDicerDialog::UpdateUnitLabels(bool inMM) {
    m_inMM = inMM;
    const QString units = uiToolpathText(inMM ? kTextMillimetres : kTextInches);
    for (int id : {kIdDicerWidthUnits, kIdDicerHeightUnits, kIdDicerOverlapUnits})
        Item<QLabel>(id)->setText(units);
}

// Hiding turns tiling off but keeps the manager and its tiles, so ticking the box again brings
// them back.
void uiToolpathDicerDialog::HideForm() {
    hide();
    if (mcDicedPanelManager* tiling = Tiling()) {
        tiling->SetTileToolpaths(false);
        Redraw();
    }
}

void uiToolpathDicerDialog::OnTilingChanged() {
    DoDataExchange(false);
    UpdateControls();
}

void uiToolpathDicerDialog::OnDicedPanelManagerCreated(mcDicedPanelManager*) {
    OnTilingChanged();
}

// The full refill is left to OnDeleteAllTilingData, which does it once the manager is gone.
void uiToolpathDicerDialog::OnDicedPanelManagerDeleted(mcDicedPanelManager*) {
    // The manager is still registered while it goes: only the switches follow.
    Item<QCheckBox>(kIdDicerTileToolpaths)->setChecked(false);
}

void uiToolpathDicerDialog::OnDicedPanelsChanged(mcDicedPanelManager*) {
    OnTilingChanged();
}

void uiToolpathDicerDialog::OnTileToolpathsChanged(mcDicedPanelManager*) {
    OnTilingChanged();
}

// A true result also means that Tiling is not null, and OnDrawDocument relies on this when it
// dereferences the manager.
bool uiToolpathDicerDialog::IsTilingShown() const {
    const mcDicedPanelManager* tiling = Tiling();
    return isVisible() && tiling && tiling->IsTileToolpaths();
}

bool uiToolpathDicerDialog::SelectTileAtPoint(const gePoint2& point) {
    const mcDicedPanelManager* tiling = Tiling();
    if (!tiling || !isVisible())
        return false;
    const int index = tiling->FindPanelAt(point);
    if (index < 0)
        return false;
    // The list index can be used directly, because FillTileList adds the tiles in the manager's
    // order. Choosing the tile that is already current emits no signal and changes nothing, but
    // still counts as a hit.
    Item<QComboBox>(kIdDicerTileList)->setCurrentIndex(index); // runs OnActiveTileChanged
    return true;
}

bool uiToolpathDicerDialog::OnDrawDocument(TolvaneCadDoc* document, gxViewCanvas* view, bool before) {
    if (!document || !view || !IsTilingShown())
        return false;
    const mcDicedPanelManager& tiling = *Tiling();
    // The background is painted in the earlier pass so that the drawing lies over it; names and
    // grid go on top afterwards.
    if (before) {
        DrawActiveTileBackground(*view, tiling);
    } else {
        DrawTileNames(*view, tiling);
        DrawTileGrid(*view, tiling);
    }
    return false;
}

void uiToolpathDicerDialog::DrawActiveTileBackground(gxViewCanvas& view,
                                                     const mcDicedPanelManager& tiling) const {
    const mcDicedPanel* tile = tiling.GetActivePanel();
    gxCanvas* canvas = view.DrawingCanvas();
    if (!tile || !canvas)
        return;
    const geBox2& own = tile->GetTileBox();
    // The larger box is filled first and the tile itself over it, so only the overlap strip keeps
    // the first colour. With equal sizes nothing of it would show, and that fill is skipped.
    const geBox2& grown = tile->GetClipBox();
    if (grown.XLength() != own.XLength() || grown.YLength() != own.YLength())
        canvas->FillRect(ScreenRect(view, grown).adjusted(0, -1, 0, 0), kDicerOverlapFill,
                         gxRasterMode::Copy);
    canvas->FillRect(ScreenRect(view, own), kDicerTileFill, gxRasterMode::Copy);
}

void uiToolpathDicerDialog::DrawTileNames(gxViewCanvas& view, const mcDicedPanelManager& tiling) const {
    gxCanvas* canvas = view.DrawingCanvas();
    if (!canvas)
        return;
    for (int i = 0; i < tiling.GetPanelCount(); ++i) {
        const mcDicedPanel* tile = tiling.GetPanel(i);
        if (!tile)
            break;
        const QRectF pixels = ScreenRect(view, tile->GetTileBox());
        // The name must be smaller than the tile in both directions: one 40 pixels wide is not
        // drawn in a tile 40 pixels wide.
        const QSize extent = canvas->TextExtent(tile->GetName());
        // A tile too small on screen for its name shows none.
        if (extent.width() >= pixels.width() || extent.height() >= pixels.height())
            continue;
        const COLORREF colour = i == tiling.GetActivePanelIndex() ? kDicerActiveNameColour : kDicerNameColour;
        canvas->DrawText(tile->GetName(), pixels.center(), gxTextAlignment::Centre, colour, nullptr);
    }
}

void uiToolpathDicerDialog::DrawTileGrid(gxViewCanvas& view, const mcDicedPanelManager& tiling) const {
    const mcMaterialBlock* material = m_toolpaths.GetMaterialBlock();
    if (!material || material->IsEmpty())
        return;
    const geBox3& box = material->GetBox();
    // The pen belongs to the view, so its colour is remembered here and set again at the end.
    const COLORREF previous = view.GetPenColour();
    view.SetPen(kDicerGridColour, false, false);
    for (int i = 0; i + 1 < tiling.GetColumns(); ++i) {
        const double x = tiling.GetColumnEdge(i);
        const gePoint2 line[2] = {gePoint2(x, box.min.y), gePoint2(x, box.max.y)};
        view.DrawPolyline(line, 2, false);
    }
    for (int i = 0; i + 1 < tiling.GetRows(); ++i) {
        const double y = tiling.GetRowEdge(i);
        const gePoint2 line[2] = {gePoint2(box.min.x, y), gePoint2(box.max.x, y)};
        view.DrawPolyline(line, 2, false);
    }
    view.SetPen(previous, false, false);
}
