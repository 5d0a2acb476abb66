/*
 * Runs the nesting panel: it keeps the settings in m_options, shows them in controls, edits the
 * copy count stored on the selected objects and starts the nesting. The constructor loads the
 * saved settings and attaches to the selection list; OnInitDialog then fills the controls, and
 * DoDataExchange sets m_ready, before which most handlers do nothing. OnNest reads the controls
 * back, runs m_nesting and saves the settings after a successful run. Two flags hold back notices
 * the form causes itself: m_busy during a nesting and m_fillingSheets while the sheet list is
 * rebuilt.
 */
#include "forms/drawing/uiNestingForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/gxNestTool.h"
#include "cad/gxSelectionList.h"
#include "calc/nest/nestTrueShape.h"
#include "util/CSkinProgress.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/gui/utUpDownButtons.h"
#include "util/utDiagnostics.h"
#include "util/utParameter.h"
#include "util/utProfile.h"
#include "util/utUiHooks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QString NestSection() {
    return QString::fromLatin1(kNestSection);
}

// The id parameter is unnamed because the label does not need it; the caller registers the id
// through Add.
QLabel* NestBoldLabel(int, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The index in this table is the corner number held in m_options.corner: 0 bottom left, then
// anticlockwise to 3 top left. The picture code, the button places and DoDataExchange rely on this
// order.
constexpr int kNestCornerIds[] = {kNestCornerBottomLeft, kNestCornerBottomRight, kNestCornerTopRight,
                                  kNestCornerTopLeft};
constexpr int kNestCornerPictureSize = 28;
constexpr QRgb kNestSheetColour = 0xFF505050;
constexpr QRgb kNestPartColour = 0xFF2060C0;
} // namespace

// Draws a sheet outline with three parts lined up from the chosen corner, along X or, for
// direction 1, along Y. At size 28 a part is 28 / 5 = 5 pixels and the gap 28 / 14 = 2, so the
// parts start 3, 10 and 17 pixels from the corner.
QImage uiNestCornerPicture(int corner, int direction, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QColor::fromRgb(kNestSheetColour));
    // A one-pixel outline covers one pixel more than the given width and height, so size - 1 keeps
    // it inside the image.
    painter.drawRect(0, 0, size - 1, size - 1);
    // The lower limits keep parts and gaps visible when the integer division gives next to nothing
    // for a small size.
    const int part = std::max(2, size / 5);
    const int gap = std::max(1, size / 14);
    const bool right = corner == 1 || corner == 2;
    const bool top = corner == 2 || corner == 3;
    for (int k = 0; k < 3; ++k) {
        // From the lower left; the corner then mirrors it.
        const int along = gap + 1 + k * (part + gap);
        int x = direction == 1 ? gap + 1 : along;
        int y = direction == 1 ? along : gap + 1;
        // Mirroring takes off the part's own width as well: at size 28 an offset of 3 becomes 28 -
        // 3 - 5 = 20.
        x = right ? size - x - part : x;
        // Image rows run downwards, so it is the bottom corners that need mirroring and the top
        // ones that keep y.
        y = top ? y : size - y - part;
        painter.fillRect(x, y, part, part, QColor::fromRgb(kNestPartColour));
    }
    return image;
}

// Without a document there is no library and no m_nesting; the panel still opens, and OnNest
// returns at once.
uiNestingForm::uiNestingForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiDrawingPanelDialog(host), gxCadLayerMonitor(document ? document->GetLayerManager() : nullptr),
      m_document(document) {
    // The job's defaults come first and LoadSettings then overwrites the values it knows. In the
    // other order the saved settings would be lost.
    m_options.parameters = nestParameters::ForJob(utJobContext::InUnits(!document || document->IsJobInMM()));
    SetClearsCommandGroups(true);
    LoadSettings();
    if (m_document) {
        m_library = std::make_unique<nestTrueShape>();
        // Holds on to the library created just above, so the two must be made in this order.
        m_nesting = std::make_unique<TolvaneNesting>(*m_document, *m_library, utDefaultDiagnosticSink());
        m_document->ActivateTool(QString::fromLatin1(kGxNestToolName));
        Attach(m_document->GetSelectionList());
    }
    Host().AddFormAccelerators(*this);
}

// Detaches here as well as in OnDestroy, which covers a form deleted without OnDestroy having run.
uiNestingForm::~uiNestingForm() {
    Detach();
}

// Builds a three-column grid of caption, control and unit. The row counter moves on with the last
// widget of each row, so a post-increment on the wrong widget would shift everything below it.
void uiNestingForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(Add(1811, NestBoldLabel(1811, QStringLiteral("Tool and Clearance Settings"), this)),
                    row++, 0, 1, 3);
    grid->addWidget(Add(1163, new QLabel(QStringLiteral("Tool Dia. (D)"), this)), row, 0);
    grid->addWidget(Add(kNestToolDiameter, new CCalcEdit(this)), row, 1);
    grid->addWidget(Add(kNestToolUnits, new QLabel(this)), row++, 2);
    grid->addWidget(Add(1807, new QLabel(QStringLiteral("Clearance (C)"), this)), row, 0);
    grid->addWidget(Add(kNestClearance, new CCalcEdit(this)), row, 1);
    grid->addWidget(Add(kNestClearanceUnits, new QLabel(this)), row++, 2);
    grid->addWidget(Add(1812, NestBoldLabel(1812, QStringLiteral("Part Nesting Options"), this)), row++, 0, 1,
                    3);
    grid->addWidget(Add(kNestRotate, new QCheckBox(QStringLiteral("Rotate parts to find best fit"), this)),
                    row++, 0, 1, 3);
    grid->addWidget(Add(kNestRotationStepLabel, new QLabel(QStringLiteral("Rotation step angle"), this)), row,
                    0);
    grid->addWidget(Add(kNestRotationStep, new CCalcEdit(this)), row, 1);
    grid->addWidget(Add(kNestRotationDegrees, new QLabel(QStringLiteral("\u00B0"), this)), row++, 2);
    grid->addWidget(Add(kNestMirror, new QCheckBox(QStringLiteral("Mirror parts to find best fit"), this)),
                    row++, 0, 1, 3);
    grid->addWidget(
        Add(kNestPartInPart, new QCheckBox(QStringLiteral("Allow parts inside other parts"), this)), row++, 0,
        1, 3);
    grid->addWidget(Add(1832, NestBoldLabel(1832, QStringLiteral("Sheet Options"), this)), row++, 0, 1, 3);
    grid->addWidget(Add(1830, new QLabel(QStringLiteral("Border Gap"), this)), row, 0);
    grid->addWidget(Add(kNestBorderGap, new CCalcEdit(this)), row, 1);
    grid->addWidget(Add(kNestBorderUnits, new QLabel(this)), row++, 2);
    grid->addWidget(Add(1818, new QLabel(QStringLiteral("Nest from ..."), this)), row++, 0, 1, 3);
    auto* corners = new QGridLayout;
    // All the radio buttons share one parent, and Qt would make them exclude each other. Separate
    // groups let one corner and one direction be checked at the same time.
    auto* cornerGroup = new QButtonGroup(this);
    // Column and row of each corner's button, in the order of kNestCornerIds. Corner 0 has x 0 and
    // y 1, the lower left of the two by two block.
    const QPoint places[] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        auto* radio = Add(kNestCornerIds[i], new QRadioButton(this));
        radio->setIconSize(QSize(kNestCornerPictureSize, kNestCornerPictureSize));
        cornerGroup->addButton(radio, i);
        corners->addWidget(radio, places[i].y(), places[i].x());
    }
    grid->addLayout(corners, row++, 0, 1, 3);
    grid->addWidget(Add(1819, new QLabel(QStringLiteral("Nest Direction"), this)), row++, 0, 1, 3);
    auto* directionGroup = new QButtonGroup(this);
    auto* alongX = Add(kNestAlongX, new QRadioButton(QStringLiteral("Along X"), this));
    auto* alongY = Add(kNestAlongY, new QRadioButton(QStringLiteral("Along Y"), this));
    directionGroup->addButton(alongX, 0);
    directionGroup->addButton(alongY, 1);
    // idClicked comes from a click and not from setChecked, so OnInitDialog has to draw the first
    // pictures itself.
    connect(directionGroup, &QButtonGroup::idClicked, this, [this] { ShowCornerPictures(); });
    grid->addWidget(alongX, row, 0);
    grid->addWidget(alongY, row++, 1);
    auto* boundary =
        Add(kNestFirstIsBoundary, new QCheckBox(QStringLiteral("First vector is nest boundary"), this));
    QFont bold = boundary->font();
    bold.setBold(true);
    boundary->setFont(bold);
    grid->addWidget(boundary, row++, 0, 1, 3);
    grid->addWidget(Add(kNestPartHeading,
                        NestBoldLabel(kNestPartHeading, QStringLiteral("Individual Part Properties"), this)),
                    row++, 0, 1, 3);
    grid->addWidget(Add(kNestCopiesLabel, new QLabel(QStringLiteral("Number of copies"), this)), row, 0);
    grid->addWidget(Add(kNestCopies, new QLineEdit(this)), row, 1);
    grid->addWidget(Add(kNestCopiesSpin, new utUpDownButtons(this)), row++, 2);
    grid->addWidget(Add(kNestApplyCopies, new utTaskPanelButton(QStringLiteral("Apply"), this)), row++, 1);
    grid->addWidget(Add(1831, new QLabel(QStringLiteral("Active Sheet "), this)), row, 0);
    grid->addWidget(Add(kNestActiveSheet, new QComboBox(this)), row++, 1);
    body->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* nest = Add(kNestRun, new utTaskPanelButton(QStringLiteral("Nest "), this));
    auto* close = Add(kNestClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(nest);
    buttons->addWidget(close);
    body->addLayout(buttons);

    connect(nest, &QPushButton::clicked, this, [this] { OnNest(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseShownAlone(); });
    // A click on one of these boxes takes over all the fields at once and then refreshes which
    // controls are enabled.
    for (int id : {kNestRotate, kNestMirror, kNestPartInPart}) {
        connect(Item<QCheckBox>(id), &QCheckBox::clicked, this, [this] {
            UpdateData(true);
            UpdateControls();
        });
    }
    connect(Item<utUpDownButtons>(kNestCopiesSpin), &utUpDownButtons::Stepped, this,
            [this](int direction) { OnCopiesSpin(direction); });
    // textChanged fires for setText too, so the Apply button also follows the counts written by
    // ShowSelectionCopies and OnCopiesSpin.
    connect(Item<QLineEdit>(kNestCopies), &QLineEdit::textChanged, this, [this] { EnablePartControls(); });
    connect(Item<QAbstractButton>(kNestApplyCopies), &QAbstractButton::clicked, this,
            [this] { OnApplyCopies(); });
    connect(Item<QComboBox>(kNestActiveSheet), qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { OnActiveSheetSelected(index); });
}

// The controls are filled first, because ShowCornerPictures reads the direction button and
// UpdateControls and EnablePartControls do nothing until m_ready is set.
bool uiNestingForm::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    const QString units =
        !m_document || m_document->IsJobInMM() ? QStringLiteral("mm") : QStringLiteral("inches");
    for (int id : {kNestToolUnits, kNestClearanceUnits, kNestBorderUnits})
        Item<QLabel>(id)->setText(units);
    UpdateData(false);
    ShowCornerPictures();
    UpdateControls();
    ShowSelectionCopies();
    FillSheetList();
    if (m_document && !m_document->GetSelectionList()->IsEmpty())
        m_document->RedrawDrawingView(true);
    return true;
}

// Detaches before the tool changes, so that a change of selection caused by the switch does not
// come back to a closing form.
void uiNestingForm::OnDestroy() {
    Detach();
    if (m_document)
        m_document->ActivateSelectTool(false, false);
}

// Copies m_options to the controls, or back when saving. The four number fields go through one
// table, with the decimals passed on for display; the rotation step is an angle and is shown with
// 0 decimals.
void uiNestingForm::DoDataExchange(bool save) {
    const bool inMM = !m_document || m_document->IsJobInMM();
    nestParameters& p = m_options.parameters;
    struct LengthField {
        int id;
        double* value;
        int decimals;
    };
    const LengthField fields[] = {{kNestToolDiameter, &p.toolDiameter, -1},
                                  {kNestClearance, &p.clearance, -1},
                                  {kNestBorderGap, &m_options.borderGap, -1},
                                  {kNestRotationStep, &p.rotationStepDegrees, 0}};
    for (const LengthField& field : fields) {
        auto* edit = Item<QLineEdit>(field.id);
        if (save) {
            *field.value = utGetEditDouble(edit);
            // Written as a negated test so that a NaN is caught along with zero and negative
            // numbers. Typing -3 stores 0 and puts 0 back in the box, so the field and the setting
            // agree.
            if (!(*field.value > 0.0)) {
                *field.value = 0.0;
                utSetEditDouble(edit, 0.0, inMM, field.decimals);
            }
        } else {
            utSetEditDouble(edit, *field.value, inMM, field.decimals);
        }
    }
    if (save) {
        p.allowRotation = Item<QCheckBox>(kNestRotate)->isChecked();
        p.allowMirroring = Item<QCheckBox>(kNestMirror)->isChecked();
        p.partInPart = Item<QCheckBox>(kNestPartInPart)->isChecked();
        m_options.firstIsBoundary = Item<QCheckBox>(kNestFirstIsBoundary)->isChecked();
        // If no corner is checked, the earlier corner stays as it was.
        for (int i = 0; i < 4; ++i) {
            if (Item<QRadioButton>(kNestCornerIds[i])->isChecked())
                m_options.corner = i;
        }
        m_options.direction = Item<QRadioButton>(kNestAlongY)->isChecked() ? 1 : 0;
    } else {
        Item<QCheckBox>(kNestRotate)->setChecked(p.allowRotation);
        Item<QCheckBox>(kNestMirror)->setChecked(p.allowMirroring);
        Item<QCheckBox>(kNestPartInPart)->setChecked(p.partInPart);
        Item<QCheckBox>(kNestFirstIsBoundary)->setChecked(m_options.firstIsBoundary);
        // The corner may come from the profile with any value, so the index is held to the table:
        // 7 checks the last button and -2 the first.
        Item<QRadioButton>(kNestCornerIds[std::clamp(m_options.corner, 0, 3)])->setChecked(true);
        // Any direction other than 1 is shown as Along X.
        Item<QRadioButton>(m_options.direction == 1 ? kNestAlongY : kNestAlongX)->setChecked(true);
    }
    // From here on the controls hold real values, and the handlers that test m_ready may read
    // them.
    m_ready = true;
}

// The rotation step, its caption and its degree sign can be used just while rotation is allowed.
bool uiNestingForm::UpdateControls() {
    if (!m_ready)
        return true;
    const bool rotate = Item<QCheckBox>(kNestRotate)->isChecked();
    for (int id : {kNestRotationStepLabel, kNestRotationStep, kNestRotationDegrees})
        Item<QWidget>(id)->setEnabled(rotate);
    EnablePartControls();
    return true;
}

// Reads the button and not m_options.direction, since a click on a direction does not save the
// fields and the option may still be the old one.
void uiNestingForm::ShowCornerPictures() {
    const int direction = Item<QRadioButton>(kNestAlongY)->isChecked() ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        Item<QRadioButton>(kNestCornerIds[i])
            ->setIcon(QPixmap::fromImage(uiNestCornerPicture(i, direction, kNestCornerPictureSize)));
    }
}

// The copy count belongs to selected objects, so its controls are greyed when nothing is selected.
void uiNestingForm::EnablePartControls() {
    if (!m_ready || !m_document)
        return;
    const bool any = !m_document->GetSelectionList()->IsEmpty();
    for (int id : {kNestPartHeading, kNestCopiesLabel, kNestCopies, kNestCopiesSpin})
        Item<QWidget>(id)->setEnabled(any);
    // Apply also needs a text: the single space shown for mixed counts is trimmed to nothing and
    // keeps the button grey.
    Item<QWidget>(kNestApplyCopies)
        ->setEnabled(any && !Item<QLineEdit>(kNestCopies)->text().trimmed().isEmpty());
}

// Shows the count the selected objects share. An object without the attribute counts as 1, so 3
// and 3 show "3", while 3 and an unmarked object show a blank. An empty selection shows a blank as
// well.
void uiNestingForm::ShowSelectionCopies() {
    m_copiesChanged = false;
    if (!m_document)
        return;
    const QString key = QString::fromLatin1(kGxNestCopiesAttribute);
    // 0 means that no object has been looked at yet.
    int shared = 0;
    bool same = true;
    for (const gxCadObject* object : m_document->GetSelectionList()->Objects()) {
        const int copies = object->ParameterExists(key, UTP_INT) ? object->GetInt(key, 1) : 1;
        if (shared == 0)
            shared = copies;
        else if (copies != shared)
            same = false;
    }
    Item<QLineEdit>(kNestCopies)->setText(shared > 0 && same ? QString::number(shared) : QStringLiteral(" "));
    // The text just set came from the objects, so there is no change waiting to be applied.
    m_copiesChanged = false;
}

// A blank field reads as 0: a step up gives 1, and a step down gives -1 and is ignored. From 1 a
// step down is ignored too, so the count stays at 1 or more.
void uiNestingForm::OnCopiesSpin(int direction) {
    const int now = Item<QLineEdit>(kNestCopies)->text().trimmed().toInt();
    const int next = now + (direction > 0 ? 1 : -1);
    if (next < 1)
        return;
    // Makes OnNest ask about the count if Apply has not been pressed by then.
    m_copiesChanged = true;
    Item<QLineEdit>(kNestCopies)->setText(QString::number(next));
}

// Writes the count to every selected object. A blank field changes nothing, so objects with
// different counts keep them.
void uiNestingForm::OnApplyCopies() {
    m_copiesChanged = false;
    if (!m_document)
        return;
    const QString text = Item<QLineEdit>(kNestCopies)->text().trimmed();
    if (text.isEmpty())
        return;
    // toInt gives 0 for text that is not a number, and the lower limit turns that, like a negative
    // number, into 1.
    const int copies = std::max(1, text.toInt());
    const QString key = QString::fromLatin1(kGxNestCopiesAttribute);
    for (gxCadObject* object : m_document->GetSelectionList()->Objects()) {
        // A missing attribute already reads as 1, so 1 is written just where an older count must
        // be replaced. An object with 5 copies gets 1; an unmarked one stays unmarked.
        if (object->ParameterExists(key, UTP_INT) || copies > 1)
            object->SetInt(key, copies);
    }
    m_document->RedrawDrawingView(true);
}

void uiNestingForm::FillSheetList() {
    if (!m_document)
        return;
    // Clearing and filling the box changes its current index and emits currentIndexChanged.
    // Without the flag OnActiveSheetSelected would take that for a choice by the user, clear the
    // selection and mark the document as modified.
    QScopedValueRollback filling(m_fillingSheets, true);
    auto* combo = Item<QComboBox>(kNestActiveSheet);
    combo->clear();
    const gxCadLayerManager* layers = m_document->GetLayerManager();
    for (int i = 0; i < layers->GetNumSheets(); ++i)
        combo->addItem(QString::number(i));
    combo->setCurrentIndex(int(layers->GetActiveSheet()));
}

// The index is the sheet number, as FillSheetList adds the sheets in order from 0. A negative
// index means that the box has no current item.
void uiNestingForm::OnActiveSheetSelected(int index) {
    if (m_fillingSheets || !m_document || index < 0)
        return;
    m_document->ClearSelection();
    m_document->GetLayerManager()->SetActiveSheet(uint32_t(index));
    m_document->SetModifiedFlag(true);
    m_document->RedrawDrawingView(true);
}

// A new selection makes m_nesting forget its last nesting, even before the controls are ready.
// Changes during a run are left out, so a nesting does not discard its own result or disturb the
// count on show.
void uiNestingForm::OnSelectionChanged() {
    if (m_nesting && !m_busy)
        m_nesting->ForgetLastNesting();
    if (!m_ready || m_busy)
        return;
    ShowSelectionCopies();
    EnablePartControls();
}

// Sheets may have been added, removed or switched elsewhere, so the list is rebuilt; before
// m_ready this is left to OnInitDialog.
void uiNestingForm::OnLayersChanged() {
    if (m_ready)
        FillSheetList();
}

// Order matters here: read the controls, settle a waiting copy count, then run, so that the
// nesting works with what the panel shows.
void uiNestingForm::OnNest() {
    if (m_busy || !m_document || !m_nesting)
        return;
    // The question and the progress window can let events through, and this flag stops a second
    // click on Nest from starting another run. It is put back on every way out.
    QScopedValueRollback busy(m_busy, true);
    UpdateData(true);
    if (m_copiesChanged) {
        const int answer = utGetUiHooks().MessageBox(
            QStringLiteral(
                "<h2><font color='maroon'>Number of copies not applied ...</font></h2><br><hr><br>The "
                "number of copies of the selected items was changed\nbut the changes were not "
                "applied.<br><br>Do you want to apply the number of copies?"),
            MB_YESNO | MB_ICONQUESTION, QString());
        // The counts are read from the objects, so a Yes has to write them before Run starts.
        if (answer == IDYES)
            OnApplyCopies();
        // Cleared after a No as well, so the same unapplied count is not asked about again at the
        // next run.
        m_copiesChanged = false;
    }
    CSkinProgress progress(QStringLiteral("Analyzing Parts"), 100, 1, true);
    const TolvaneNestingOutcome outcome = m_nesting->Run(m_options, &progress);
    // Done whatever the outcome, since the run may have changed the sheets.
    FillSheetList();
    // Settings are kept just for a run that nested something; after any other outcome the profile
    // stays as it was.
    if (outcome == TolvaneNestingOutcome::Nested)
        SaveSettings();
}

// The third argument is the value for a first run: bottom left corner, along X, no gaps, parts
// inside parts and rotation allowed in steps of 45 degrees, no mirroring. The boundary option is
// not among the saved values.
void uiNestingForm::LoadSettings() {
    const QString s = NestSection();
    nestParameters& p = m_options.parameters;
    m_options.corner = utGetProfileInt(s, QStringLiteral("CornerToNestFrom"), 0);
    m_options.direction = utGetProfileInt(s, QStringLiteral("NestingDirection"), 0);
    m_options.borderGap = utGetProfileDouble(s, QStringLiteral("BorderGap"), 0.0);
    p.toolDiameter = utGetProfileDouble(s, QStringLiteral("ToolDiameter"), 0.0);
    p.clearance = utGetProfileDouble(s, QStringLiteral("ClearanceGap"), 0.0);
    p.partInPart = utGetProfileBool(s, QStringLiteral("PartInPart"), true);
    p.allowRotation = utGetProfileBool(s, QStringLiteral("CanRotate"), true);
    p.allowMirroring = utGetProfileBool(s, QStringLiteral("CanMirror"), false);
    p.rotationStepDegrees = utGetProfileDouble(s, QStringLiteral("RotationStepAngle"), 45.0);
}

// The section and key names must match those in LoadSettings; a key changed on one side would
// quietly bring back the default.
void uiNestingForm::SaveSettings() const {
    const QString s = NestSection();
    const nestParameters& p = m_options.parameters;
    utWriteProfileInt(s, QStringLiteral("CornerToNestFrom"), m_options.corner);
    utWriteProfileInt(s, QStringLiteral("NestingDirection"), m_options.direction);
    utWriteProfileDouble(s, QStringLiteral("BorderGap"), m_options.borderGap);
    utWriteProfileDouble(s, QStringLiteral("ToolDiameter"), p.toolDiameter);
    utWriteProfileDouble(s, QStringLiteral("ClearanceGap"), p.clearance);
    utWriteProfileBool(s, QStringLiteral("PartInPart"), p.partInPart);
    utWriteProfileBool(s, QStringLiteral("CanRotate"), p.allowRotation);
    utWriteProfileBool(s, QStringLiteral("CanMirror"), p.allowMirroring);
    utWriteProfileDouble(s, QStringLiteral("RotationStepAngle"), p.rotationStepDegrees);
}
