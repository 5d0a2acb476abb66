/*
 * Runs a panel that copies the selected drawing objects in a rectangular or circular array. Values
 * travel from the stored settings into the members and on to the controls, and are read back into
 * the members when a setting changes, after which the controls are enabled or disabled to suit.
 * Copying reads the controls once more, works out the placements from the selection's box, has the
 * document duplicate the objects and then stores the settings. The rotation centre is shared by
 * all instances of the form, while the other settings belong to each one.
 */
#include "forms/drawing/BlockCopyForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "cad/gxCadToolpathOutline.h"
#include "cad/gxSelectionList.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utUpDownButtons.h"
#include "util/utProfile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
QString BlockCopySection() {
    return QString::fromLatin1(kBlockCopySection);
}

// The controls of each kind of array, labels included.
constexpr int kRectangularControls[] = {kBlockCopyRowsLabel,     kBlockCopyRows,     kBlockCopyRowsSpin,
                                        kBlockCopyColumnsLabel,  kBlockCopyColumns,  kBlockCopyColumnsSpin,
                                        kBlockCopySpacingLabel,  kBlockCopyGap,      kBlockCopyOffset,
                                        kBlockCopyXSpacingLabel, kBlockCopyXSpacing, kBlockCopyYSpacingLabel,
                                        kBlockCopyYSpacing};
// UpdateControls enables one of these two lists and disables the other. The radio buttons that
// choose the kind of array are in neither, since disabling them with their group would leave no
// way to switch back.
constexpr int kCircularControls[] = {kBlockCopyCentreLabel,  kBlockCopyCentreXLabel, kBlockCopyCentreX,
                                     kBlockCopyCentreYLabel, kBlockCopyCentreY,      kBlockCopyItemsLabel,
                                     kBlockCopyItems,        kBlockCopyItemsSpin,    kBlockCopyAngleLabel,
                                     kBlockCopyTotalAngle,   kBlockCopyStepAngle,    kBlockCopyAngle,
                                     kBlockCopyRotateCopies};
} // namespace

// The centre is a function static, so it outlasts the form, and a form opened later in the same
// run starts from the last centre read. It is empty until a constructor finds a valid material box
// or the controls are first read.
std::optional<gePoint2>& BlockCopyForm::Centre() {
    static std::optional<gePoint2> centre;
    return centre;
}

// Returned by reference, so callers change the one count that all instances share.
int& BlockCopyForm::ReentryCount() {
    static int count = 0;
    return count;
}

BlockCopyForm::BlockCopyForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiSelectionTransformForm(host, document, true) {
    // The default spacing is 100 in a metric job and 4 in an inch job. It must be set before
    // LoadSettings, which passes the members' present values as the fallbacks for missing entries.
    const double spacing = JobInMM() ? 100.0 : 4.0;
    m_rectangular.xSpacing = m_rectangular.ySpacing = spacing;
    // Only an empty centre is filled from the material, so a centre left by an earlier form is
    // kept.
    if (!Centre() && document && !document->GetMaterialBox2D().IsInvalid())
        Centre() = document->GetMaterialBox2D().Centre();
    LoadSettings();
}

// Turns the select tool off if it is still active, so that it does not outlive the panel. The form
// may have been opened without a document, hence the first test.
BlockCopyForm::~BlockCopyForm() {
    if (Document() && Document()->IsSelectToolActive())
        Document()->ActivateSelectTool(false, false);
}

void BlockCopyForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto* grid = new QGridLayout;
    // The row counter moves on with the last widget of each grid line. The loops that place two
    // radio buttons side by side leave it alone, so it is stepped by hand after them.
    int row = 0;
    auto label = [this](int id, const char* text) {
        return Add(id, new QLabel(QString::fromUtf8(text), this));
    };
    auto bold = [this](int id, const char* text) {
        return Add(id, new CBoldCtrl<QLabel>(QString::fromUtf8(text), this));
    };
    auto edit = [this](int id) { return Add(id, new CCalcEdit(this)); };
    auto spin = [this](int id) { return Add(id, new utUpDownButtons(this)); };

    grid->addWidget(bold(1429, "Selected Objects Size"), row++, 0, 1, 4);
    grid->addWidget(label(1450, "X:"), row, 0);
    grid->addWidget(edit(kBlockCopyWidth), row, 1);
    grid->addWidget(label(1451, "Y:"), row, 2);
    grid->addWidget(edit(kBlockCopyHeight), row++, 3);
    for (int id : {kBlockCopyWidth, kBlockCopyHeight})
        Item<QLineEdit>(id)->setReadOnly(true);

    // The six radio buttons share one parent, and Qt would by default let only one of them be
    // checked. The separate button groups keep the three choices (kind of array, spacing, angle)
    // independent of each other.
    auto* kinds = new QButtonGroup(this);
    auto* rectangular =
        Add(kBlockCopyRectangular, new CBoldCtrl<QRadioButton>(QStringLiteral("Rectangular Array"), this));
    kinds->addButton(rectangular);
    grid->addWidget(rectangular, row++, 0, 1, 4);
    grid->addWidget(label(kBlockCopyRowsLabel, "Rows (Y)"), row, 0, 1, 2);
    grid->addWidget(edit(kBlockCopyRows), row, 2);
    grid->addWidget(spin(kBlockCopyRowsSpin), row++, 3);
    grid->addWidget(label(kBlockCopyColumnsLabel, "Columns (X)"), row, 0, 1, 2);
    grid->addWidget(edit(kBlockCopyColumns), row, 2);
    grid->addWidget(spin(kBlockCopyColumnsSpin), row++, 3);
    grid->addWidget(label(kBlockCopySpacingLabel, "Spacing ..."), row, 0, 1, 2);
    auto* spacing = new QButtonGroup(this);
    for (auto [id, text, column] :
         {std::tuple{kBlockCopyGap, "Gap", 2}, std::tuple{kBlockCopyOffset, "Offset", 3}}) {
        auto* radio = Add(id, new QRadioButton(QString::fromUtf8(text), this));
        spacing->addButton(radio);
        grid->addWidget(radio, row, column);
    }
    ++row;
    grid->addWidget(label(kBlockCopyXSpacingLabel, "X:"), row, 0);
    grid->addWidget(edit(kBlockCopyXSpacing), row, 1);
    grid->addWidget(label(kBlockCopyYSpacingLabel, "Y:"), row, 2);
    grid->addWidget(edit(kBlockCopyYSpacing), row++, 3);

    auto* circular =
        Add(kBlockCopyCircular, new CBoldCtrl<QRadioButton>(QStringLiteral("Circular Array"), this));
    kinds->addButton(circular);
    grid->addWidget(circular, row++, 0, 1, 4);
    grid->addWidget(label(kBlockCopyCentreLabel, "Rotation Center "), row++, 0, 1, 4);
    grid->addWidget(label(kBlockCopyCentreXLabel, "X:"), row, 0);
    grid->addWidget(edit(kBlockCopyCentreX), row, 1);
    grid->addWidget(label(kBlockCopyCentreYLabel, "Y:"), row, 2);
    grid->addWidget(edit(kBlockCopyCentreY), row++, 3);
    grid->addWidget(label(kBlockCopyItemsLabel, "Number of items"), row, 0, 1, 2);
    grid->addWidget(edit(kBlockCopyItems), row, 2);
    grid->addWidget(spin(kBlockCopyItemsSpin), row++, 3);
    grid->addWidget(label(kBlockCopyAngleLabel, "Angle ..."), row, 0, 1, 2);
    auto* angles = new QButtonGroup(this);
    for (auto [id, text, column] : {std::tuple{kBlockCopyTotalAngle, "Total Angle", 2},
                                    std::tuple{kBlockCopyStepAngle, "Step Angle", 3}}) {
        auto* radio = Add(id, new QRadioButton(QString::fromUtf8(text), this));
        angles->addButton(radio);
        grid->addWidget(radio, row, column);
    }
    ++row;
    grid->addWidget(edit(kBlockCopyAngle), row++, 2);
    grid->addWidget(Add(kBlockCopyRotateCopies, new QCheckBox(QStringLiteral("Rotate Copies"), this)), row++,
                    0, 1, 4);
    body->addLayout(grid);
    AddButtons(body, "Copy");

    // The clicked signal comes from the user's action and not from setChecked, so filling the
    // controls in DoDataExchange does not call OnSettingChanged through these buttons.
    for (int id : {kBlockCopyRectangular, kBlockCopyCircular, kBlockCopyGap, kBlockCopyOffset,
                   kBlockCopyTotalAngle, kBlockCopyStepAngle, kBlockCopyRotateCopies})
        connect(Item<QAbstractButton>(id), &QAbstractButton::clicked, this, [this] { OnSettingChanged(); });
    // Unlike clicked, textChanged also fires when the program sets the text. The two centre boxes
    // are not connected, so a typed centre is read with the next change of another setting or when
    // Copy is pressed.
    for (int id : {kBlockCopyRows, kBlockCopyColumns, kBlockCopyXSpacing, kBlockCopyYSpacing, kBlockCopyItems,
                   kBlockCopyAngle})
        connect(Item<QLineEdit>(id), &QLineEdit::textChanged, this, [this] { OnSettingChanged(); });
    // The middle argument is the lowest value the buttons can step to: 1 for rows and columns, 2
    // for the number of items.
    connect(Item<utUpDownButtons>(kBlockCopyRowsSpin), &utUpDownButtons::Stepped, this,
            [this](int direction) { OnSpin(kBlockCopyRows, 1, direction); });
    connect(Item<utUpDownButtons>(kBlockCopyColumnsSpin), &utUpDownButtons::Stepped, this,
            [this](int direction) { OnSpin(kBlockCopyColumns, 1, direction); });
    connect(Item<utUpDownButtons>(kBlockCopyItemsSpin), &utUpDownButtons::Stepped, this,
            [this](int direction) { OnSpin(kBlockCopyItems, 2, direction); });
    connect(Item<QPushButton>(kBlockCopyCopy), &QPushButton::clicked, this, [this] { OnCopy(); });
}

bool BlockCopyForm::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    // Filling the boxes fires textChanged while later boxes are still unfilled. The m_initialised
    // flag is therefore set last: until then OnSettingChanged returns at once, and the half-filled
    // panel is not read back over the loaded settings.
    UpdateData(false);
    Refresh(true);
    m_initialised = true;
    return true;
}

// With save false the members are written to the controls; with save true the controls are read
// into the members. A new setting needs a line in both halves, or it is lost on the next pass.
void BlockCopyForm::DoDataExchange(bool save) {
    const bool inMM = JobInMM();
    auto number = [this](int id) { return Item<QLineEdit>(id); };
    if (!save) {
        Item<QRadioButton>(m_useRectangular ? kBlockCopyRectangular : kBlockCopyCircular)->setChecked(true);
        utSetEditInt(number(kBlockCopyRows), m_rectangular.rows);
        utSetEditInt(number(kBlockCopyColumns), m_rectangular.columns);
        Item<QRadioButton>(m_rectangular.spacingIsGaps ? kBlockCopyGap : kBlockCopyOffset)->setChecked(true);
        utSetEditDouble(number(kBlockCopyXSpacing), m_rectangular.xSpacing, inMM, -1);
        utSetEditDouble(number(kBlockCopyYSpacing), m_rectangular.ySpacing, inMM, -1);
        // Without a centre the boxes show 0, 0. The next read then stores that as a real centre,
        // and later forms no longer take theirs from the material.
        const gePoint2 centre = Centre().value_or(gePoint2(0.0, 0.0));
        utSetEditDouble(number(kBlockCopyCentreX), centre.x, inMM, -1);
        utSetEditDouble(number(kBlockCopyCentreY), centre.y, inMM, -1);
        utSetEditInt(number(kBlockCopyItems), m_circular.items);
        Item<QRadioButton>(m_circular.angleIsTotal ? kBlockCopyTotalAngle : kBlockCopyStepAngle)
            ->setChecked(true);
        utSetEditDouble(number(kBlockCopyAngle), m_circular.angle, inMM, -1);
        Item<QCheckBox>(kBlockCopyRotateCopies)->setChecked(m_circular.rotateCopies);
        return;
    }
    m_useRectangular = Item<QRadioButton>(kBlockCopyRectangular)->isChecked();
    // A row or column count below one reads as one, and the box says so.
    for (auto [id, value] : {std::pair{kBlockCopyRows, &m_rectangular.rows},
                             std::pair{kBlockCopyColumns, &m_rectangular.columns}}) {
        *value = utGetEditInt(number(id));
        if (*value < 1) {
            *value = 1;
            // Writing the 1 would fire textChanged and so start another read in the middle of this
            // one; the blocker holds the signal back. Typing 0 for the rows thus gives one row and
            // a box showing 1.
            const QSignalBlocker quiet(number(id));
            utSetEditInt(number(id), 1);
        }
    }
    m_rectangular.spacingIsGaps = Item<QRadioButton>(kBlockCopyGap)->isChecked();
    m_rectangular.xSpacing = utGetEditDouble(number(kBlockCopyXSpacing));
    m_rectangular.ySpacing = utGetEditDouble(number(kBlockCopyYSpacing));
    // The shared centre is for the next form to start from, while the copy in m_circular is the
    // one the placements are calculated with. Both are set here so that they agree.
    Centre() =
        gePoint2(utGetEditDouble(number(kBlockCopyCentreX)), utGetEditDouble(number(kBlockCopyCentreY)));
    m_circular.centre = *Centre();
    m_circular.items = utGetEditInt(number(kBlockCopyItems));
    m_circular.angleIsTotal = Item<QRadioButton>(kBlockCopyTotalAngle)->isChecked();
    m_circular.angle = utGetEditDouble(number(kBlockCopyAngle));
    m_circular.rotateCopies = Item<QCheckBox>(kBlockCopyRotateCopies)->isChecked();
}

// Judges the members, not the boxes, so the controls must have been read first. An invalid
// selection box rules out copying whichever kind of array is chosen.
bool BlockCopyForm::CanCopy() const {
    if (SelectionBox().IsInvalid())
        return false;
    return m_useRectangular ? calcCanCopy(m_rectangular) : calcCanCopy(m_circular);
}

// Without a selection the whole panel is disabled, the choice of array kind included. With one,
// only the controls of the chosen kind are enabled, and Copy follows CanCopy. It reads the
// members, so callers update those beforehand.
bool BlockCopyForm::UpdateControls() {
    const bool selection = !SelectionBox().IsInvalid();
    for (int id : {kBlockCopyRectangular, kBlockCopyCircular})
        GetDlgItem(id)->setEnabled(selection);
    for (int id : kRectangularControls)
        GetDlgItem(id)->setEnabled(selection && m_useRectangular);
    for (int id : kCircularControls)
        GetDlgItem(id)->setEnabled(selection && !m_useRectangular);
    GetDlgItem(kBlockCopyCopy)->setEnabled(CanCopy());
    return true;
}

// Shows the size of the selection, or empty boxes when there is none. Calls made while OnCopy is
// working are ignored, because the selection may be changing at that time; OnCopy refreshes once
// itself when it is done.
void BlockCopyForm::Refresh(bool selectionChanged) {
    if (!selectionChanged || m_working)
        return;
    const geBox2 box = SelectionBox();
    auto* width = Item<QLineEdit>(kBlockCopyWidth);
    auto* height = Item<QLineEdit>(kBlockCopyHeight);
    if (box.IsInvalid()) {
        width->clear();
        height->clear();
    } else {
        utSetEditDouble(width, box.XLength(), JobInMM(), -1);
        utSetEditDouble(height, box.YLength(), JobInMM(), -1);
    }
    UpdateControls();
}

void BlockCopyForm::OnSettingChanged() {
    if (!m_initialised)
        return;
    UpdateData(true);
    UpdateControls();
}

// Steps the number in a box by one, up for a positive direction and down otherwise. A step that
// would end below the lowest value is dropped: with 2 items and a lowest of 2, stepping down
// leaves the 2 in place.
void BlockCopyForm::OnSpin(int boxId, int lowest, int direction) {
    auto* box = Item<QLineEdit>(boxId);
    const int value = utGetEditInt(box) + (direction > 0 ? 1 : -1);
    if (value < lowest)
        return;
    utSetEditInt(box, value);
    UpdateData(true);
    UpdateControls();
}

void BlockCopyForm::OnCopy() {
    if (m_working)
        return;
    // Reads the boxes again, since a centre typed last has not reached the members yet. CanCopy
    // must come after this to judge the values that will be used.
    UpdateData(true);
    if (!CanCopy())
        return;
    TolvaneCadDoc* document = Document();
    // The box and the placements are worked out from the original selection, before any duplicates
    // exist that could alter it.
    const geBox2 box = SelectionBox();
    const std::vector<geMatrix3> placements =
        m_useRectangular ? calcArrayPlacements(m_rectangular, box) : calcArrayPlacements(m_circular, box);
    // Toolpath outlines stay selected but are not copied.
    gxCadObjectList sources(false), kept(false);
    // The list kept is a snapshot of the full selection, outlines included, and is what the
    // selection is restored from after duplicating. The list sources holds just the objects to
    // copy.
    for (gxCadObject* object : document->GetSelectionList()->Objects()) {
        kept.AddTail(object);
        if (!dynamic_cast<const gxCadToolpathOutline*>(object))
            sources.AddTail(object);
    }
    // From here until the flag is cleared, a second press of Copy and any Refresh return at once.
    m_working = true;
    TolvaneDuplicateOptions options;
    options.undoDescriptionId = kBlockCopyUndoId;
    // The originals are added back to the selection only if something was duplicated. When nothing
    // but toolpath outlines is selected, sources is empty and the document is not asked to
    // duplicate.
    if (!sources.IsEmpty() && document->DuplicateObjects(sources, placements, options) > 0)
        for (gxCadObject* object : kept)
            document->GetSelectionList()->Add(object, true, false);
    // The flag must be cleared before the Refresh below, which would otherwise do nothing and
    // leave the old size on show.
    m_working = false;
    SaveSettings();
    Refresh(true);
    document->UpdateSelectionStatus();
    document->RedrawDrawingView(true);
}

// ---- Settings -----------------------------------------------------------------------------------

void BlockCopyForm::LoadSettings() {
    // Each member is passed as its own fallback, so an entry that is not stored leaves the
    // constructor's value in place. Flags are stored as integers, and any value but 0 reads as
    // true.
    const QString s = BlockCopySection();
    m_useRectangular = utGetProfileInt(s, QStringLiteral("DoRectangular"), m_useRectangular) != 0;
    m_rectangular.rows = utGetProfileInt(s, QStringLiteral("RectNumRows"), m_rectangular.rows);
    m_rectangular.columns = utGetProfileInt(s, QStringLiteral("RectNumColumns"), m_rectangular.columns);
    m_rectangular.spacingIsGaps =
        utGetProfileInt(s, QStringLiteral("RectSpacingIsGaps"), m_rectangular.spacingIsGaps) != 0;
    m_rectangular.xSpacing = utGetProfileDouble(s, QStringLiteral("RectXSpacing"), m_rectangular.xSpacing);
    m_rectangular.ySpacing = utGetProfileDouble(s, QStringLiteral("RectySpacing"), m_rectangular.ySpacing);
    m_circular.items = utGetProfileInt(s, QStringLiteral("CircNumItems"), m_circular.items);
    m_circular.angleIsTotal =
        utGetProfileInt(s, QStringLiteral("CircIsTotalAngle"), m_circular.angleIsTotal) != 0;
    m_circular.angle = utGetProfileDouble(s, QStringLiteral("CircAngle"), m_circular.angle);
    m_circular.rotateCopies =
        utGetProfileInt(s, QStringLiteral("CircRotateCopies"), m_circular.rotateCopies) != 0;
}

// Called from OnCopy after the controls are read, so settings that were changed but never used for
// a copy are not stored. The entry names must stay the same as in LoadSettings, including the
// small y in "RectySpacing", or a stored value is not found again.
void BlockCopyForm::SaveSettings() const {
    const QString s = BlockCopySection();
    utWriteProfileInt(s, QStringLiteral("InMM"), JobInMM() ? 1 : 0);
    utWriteProfileInt(s, QStringLiteral("DoRectangular"), m_useRectangular ? 1 : 0);
    utWriteProfileInt(s, QStringLiteral("RectNumRows"), m_rectangular.rows);
    utWriteProfileInt(s, QStringLiteral("RectNumColumns"), m_rectangular.columns);
    utWriteProfileInt(s, QStringLiteral("RectSpacingIsGaps"), m_rectangular.spacingIsGaps ? 1 : 0);
    utWriteProfileDouble(s, QStringLiteral("RectXSpacing"), m_rectangular.xSpacing);
    utWriteProfileDouble(s, QStringLiteral("RectySpacing"), m_rectangular.ySpacing);
    const gePoint2 centre = Centre().value_or(gePoint2(0.0, 0.0));
    utWriteProfileDouble(s, QStringLiteral("CircCentreX"), centre.x);
    utWriteProfileDouble(s, QStringLiteral("CircCentreY"), centre.y);
    utWriteProfileInt(s, QStringLiteral("CircNumItems"), m_circular.items);
    utWriteProfileInt(s, QStringLiteral("CircIsTotalAngle"), m_circular.angleIsTotal ? 1 : 0);
    utWriteProfileDouble(s, QStringLiteral("CircAngle"), m_circular.angle);
    utWriteProfileInt(s, QStringLiteral("CircRotateCopies"), m_circular.rotateCopies ? 1 : 0);
}
