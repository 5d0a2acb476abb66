/*
 * Edits one guide line, moving, locking or deleting it, and creates guides parallel to it.
 * m_current holds where the guide is, while m_newPosition, m_absolute and the remembered offset
 * hold what the boxes ask for; DoDataExchange moves these to and from the controls. Handlers that
 * act on typed values save first, then change the guide or document, and load again when the
 * values shown have changed. The lower number box serves two modes, so m_absoluteMode decides
 * which value it shows and which one a save overwrites.
 */
#include "forms/drawing/uiGuidePropertiesDialog.h"

#include "app/document/TolvaneCadDoc.h"
#include "cad/gxGuideLine.h"
#include "util/gui/utEditNumber.h"
#include "util/utAppServices.h"
#include "util/utMessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {
QString GuideUnitText(bool inMM) {
    return inMM ? QStringLiteral("mm") : QStringLiteral("inches");
}
} // namespace

// One value for the whole run of the program, so the next dialog opens with the count used last.
int& uiGuidePropertiesDialog::RememberedCount() {
    static int count = kGuideMinCount;
    return count;
}

// Shared between dialogs like the count. It starts at 1.0 in whichever unit the dialog shows.
double& uiGuidePropertiesDialog::RememberedOffset() {
    static double offset = 1.0;
    return offset;
}

uiGuidePropertiesDialog::uiGuidePropertiesDialog(gxGuideLine& guide, gxCadView* view, TolvaneCadDoc& document,
                                                 bool inMM, QWidget* parent)
    : QDialog(parent), m_guide(&guide), m_view(view), m_document(document), m_inMM(inMM) {
    setWindowTitle(QStringLiteral("Guide Properties"));
    m_current = m_newPosition = m_absolute = PositionOf(guide);
    const QString unit = GuideUnitText(inMM);
    auto* grid = new QGridLayout(this);

    auto* selected = Add(kIdGuideSelectedGroup, new QGroupBox(QStringLiteral("Selected Guide"), this));
    auto* s = new QGridLayout(selected);
    s->addWidget(Add(kIdGuideCurrentLabel, new QLabel(QStringLiteral("Current Position"), selected)), 0, 0);
    s->addWidget(Add(kIdGuideCurrentValue, new QLabel(selected)), 0, 1, 1, 2);
    s->addWidget(Add(kIdGuideNewPositionLabel, new QLabel(QStringLiteral("New Position"), selected)), 1, 0);
    s->addWidget(Add(kIdGuideNewPosition, new QLineEdit(selected)), 1, 1);
    s->addWidget(Add(kIdGuideNewPositionUnit, new QLabel(unit, selected)), 1, 2);
    s->addWidget(Add(kIdGuideApply, new QPushButton(QStringLiteral("Apply"), selected)), 2, 0);
    s->addWidget(Add(kIdGuideLock, new QCheckBox(QStringLiteral("Lock guide (prevent dragging)"), selected)),
                 3, 0, 1, 3);
    s->addWidget(Add(kIdGuideDelete, new QPushButton(QStringLiteral("Delete Guide"), selected)), 4, 0);
    grid->addWidget(selected, 0, 0);

    auto* create =
        Add(kIdGuideCreateGroup, new QGroupBox(QStringLiteral("Create New Parallel Guide(s)"), this));
    auto* c = new QGridLayout(create);
    c->addWidget(Add(kIdGuideAbsolute, new QRadioButton(QStringLiteral("Absolute position"), create)), 0, 0,
                 1, 3);
    c->addWidget(Add(kIdGuideRelative, new QRadioButton(QStringLiteral("Relative to guide"), create)), 1, 0,
                 1, 3);
    c->addWidget(Add(kIdGuideNumberLabel, new QLabel(QStringLiteral("Number:"), create)), 2, 0);
    c->addWidget(Add(kIdGuideNumber, new QLineEdit(create)), 2, 1);
    // The two arrows sit in one registered widget, so UpdateControls can enable or disable both
    // through a single id.
    auto* upDown = Add(kIdGuideNumberUpDown, new QWidget(create));
    auto* arrows = new QGridLayout(upDown);
    arrows->setContentsMargins(0, 0, 0, 0);
    auto* up = new QToolButton(upDown);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(upDown);
    down->setArrowType(Qt::DownArrow);
    arrows->addWidget(up, 0, 0);
    arrows->addWidget(down, 1, 0);
    c->addWidget(upDown, 2, 2);
    c->addWidget(Add(kIdGuidePositionOrOffsetLabel, new QLabel(QStringLiteral("Position / Offset"), create)),
                 3, 0);
    c->addWidget(Add(kIdGuidePositionOrOffset, new QLineEdit(create)), 3, 1);
    c->addWidget(Add(kIdGuidePositionOrOffsetUnit, new QLabel(unit, create)), 3, 2);
    c->addWidget(Add(kIdGuideCreate, new QPushButton(QStringLiteral("Create New Guides(s)"), create)), 4, 0,
                 1, 3);
    grid->addWidget(create, 1, 0);
    grid->addWidget(Add(kIdGuideClose, new QPushButton(QStringLiteral("Close"), this)), 2, 0);

    // Loading and then saving leaves the members with the values the boxes' text reads back as, so
    // Apply is judged by the number on display. The handlers are connected only afterwards and do
    // not run during this.
    DoDataExchange(false);
    DoDataExchange(true);
    UpdateControls();

    connect(Item<QLineEdit>(kIdGuideNewPosition), &QLineEdit::textChanged, this, [this] {
        if (m_exchanging)
            return;
        DoDataExchange(true);
        UpdateControls();
    });
    // The lock takes effect on the click, without Apply.
    connect(Item<QCheckBox>(kIdGuideLock), &QCheckBox::clicked, this, [this](bool locked) {
        m_guide->SetLocked(locked);
        DoDataExchange(true);
        UpdateControls();
    });
    connect(Item<QRadioButton>(kIdGuideAbsolute), &QRadioButton::clicked, this,
            [this] { OnModeChosen(true); });
    connect(Item<QRadioButton>(kIdGuideRelative), &QRadioButton::clicked, this,
            [this] { OnModeChosen(false); });
    // The up arrow's delta is -1, the down arrow's +1, as the window system's up-down sends them.
    connect(up, &QToolButton::clicked, this, [this] { OnUpDown(-1); });
    connect(down, &QToolButton::clicked, this, [this] { OnUpDown(1); });
    connect(Item<QPushButton>(kIdGuideApply), &QPushButton::clicked, this, [this] { OnApply(); });
    connect(Item<QPushButton>(kIdGuideDelete), &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(Item<QPushButton>(kIdGuideCreate), &QPushButton::clicked, this, [this] { OnCreate(); });
    connect(Item<QPushButton>(kIdGuideClose), &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* uiGuidePropertiesDialog::GetDlgItem(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

// The one coordinate that places the guide: a vertical guide through (25, 10) gives 25, a
// horizontal one 10. At other angles the result is 0.
double uiGuidePropertiesDialog::PositionOf(const gxGuideLine& guide) const {
    if (guide.IsVertical())
        return guide.GetPoint().x;
    if (guide.IsHorizontal())
        return guide.GetPoint().y;
    return 0.0;
}

void uiGuidePropertiesDialog::DoDataExchange(bool save) {
    auto* newPosition = Item<QLineEdit>(kIdGuideNewPosition);
    auto* number = Item<QLineEdit>(kIdGuideNumber);
    auto* value = Item<QLineEdit>(kIdGuidePositionOrOffset);
    if (save) {
        m_newPosition = utGetEditDouble(newPosition);
        const int typed = utGetEditInt(number);
        // A count outside the limits is moved to the nearer one and written back, so the box shows
        // the number OnCreate will use.
        RememberedCount() = std::clamp(typed, kGuideMinCount, kGuideMaxCount);
        if (typed != RememberedCount()) {
            m_exchanging = true;
            utSetEditInt(number, RememberedCount());
            m_exchanging = false;
        }
        // The mode must be read before the value, because it decides whether the number goes to
        // m_absolute or to the remembered offset.
        m_absoluteMode = Item<QRadioButton>(kIdGuideAbsolute)->isChecked();
        (m_absoluteMode ? m_absolute : RememberedOffset()) = utGetEditDouble(value);
        return;
    }
    // Filling the new position box sends textChanged. Without the flag its handler would save
    // halfway through the load, and the old text of the lower box would overwrite the m_absolute
    // or offset about to be shown.
    m_exchanging = true;
    Item<QLabel>(kIdGuideCurrentValue)->setText(utEditDoubleText(m_current, m_inMM, -1));
    utSetEditDouble(newPosition, m_newPosition, m_inMM, -1);
    Item<QCheckBox>(kIdGuideLock)->setChecked(m_guide->IsLocked());
    Item<QRadioButton>(kIdGuideAbsolute)->setChecked(m_absoluteMode);
    Item<QRadioButton>(kIdGuideRelative)->setChecked(!m_absoluteMode);
    utSetEditInt(number, RememberedCount());
    utSetEditDouble(value, m_absoluteMode ? m_absolute : RememberedOffset(), m_inMM, -1);
    m_exchanging = false;
}

void uiGuidePropertiesDialog::UpdateControls() {
    // An absolute position makes a single guide, so the count matters only in relative mode.
    for (int id : {kIdGuideNumberLabel, kIdGuideNumber, kIdGuideNumberUpDown})
        GetDlgItem(id)->setEnabled(!m_absoluteMode);
    Item<QPushButton>(kIdGuideApply)->setEnabled(std::fabs(m_current - m_newPosition) > kGuideSamePosition);
}

// There is no save here because the radio has already switched: with 50 in the box as the absolute
// position, a save after clicking "Relative to guide" would store 50 as the offset. The box is
// instead given the value held for the chosen mode.
void uiGuidePropertiesDialog::OnModeChosen(bool absolute) {
    m_absoluteMode = absolute;
    utSetEditDouble(Item<QLineEdit>(kIdGuidePositionOrOffset), absolute ? m_absolute : RememberedOffset(),
                    m_inMM, -1);
    UpdateControls();
}

void uiGuidePropertiesDialog::OnUpDown(int delta) {
    // The sign is reversed: from 3, delta -1 gives 4 and delta 1 gives 2, as far as the limits
    // allow. At a limit the count stays put.
    const int count = std::clamp(RememberedCount() + (delta <= 0 ? 1 : -1), kGuideMinCount, kGuideMaxCount);
    RememberedCount() = count;
    utSetEditInt(Item<QLineEdit>(kIdGuideNumber), count);
}

void uiGuidePropertiesDialog::OnApply() {
    DoDataExchange(true);
    // Only the coordinate across the guide changes: a horizontal guide through (10, 25) with new
    // position 40 goes to (10, 40).
    gePoint2 point = m_guide->GetPoint();
    if (m_guide->IsHorizontal())
        point.y = m_newPosition;
    else
        point.x = m_newPosition;
    m_guide->SetPosition(point);
    // With all three equal, UpdateControls turns Apply off until another position is typed, and
    // the absolute box starts again from the guide's new place.
    m_current = m_absolute = m_newPosition;
    m_guide->SetLocked(Item<QCheckBox>(kIdGuideLock)->isChecked());
    // The guide was changed directly, not through the document, so the redraw has to be requested
    // here.
    m_document.RedrawDrawingView(true);
    DoDataExchange(false);
    UpdateControls();
}

void uiGuidePropertiesDialog::OnDelete() {
    m_document.DeleteGuide(m_view, m_guide, true);
    // The other handlers use m_guide, so the dialog must close now. The special result tells the
    // caller that the guide it passed in has been deleted.
    m_guide = nullptr;
    done(kGuideDeletedResult);
}

void uiGuidePropertiesDialog::OnCreate() {
    DoDataExchange(true);
    const bool locked = Item<QCheckBox>(kIdGuideLock)->isChecked();
    const bool horizontal = m_guide->IsHorizontal();
    // Builds a guide with this one's angle and the lock box's state, replacing only the coordinate
    // across it. The caller owns the result until it is handed to the document.
    const auto guideAt = [&](double position) {
        gePoint2 point = m_guide->GetPoint();
        (horizontal ? point.y : point.x) = position;
        auto guide = std::make_unique<gxGuideLine>(point.x, point.y, m_guide->GetAngle());
        guide->SetLocked(locked);
        return guide;
    };
    if (m_absoluteMode) {
        // A guide on top of the current one is not made, and no message appears.
        if (std::fabs(m_absolute - m_current) <= kGuideSamePosition)
            return;
        if (gxGuideLine* made = m_document.AddGuide(guideAt(m_absolute), m_view, true)) {
            // The dialog moves on to the new guide, so later edits and relative offsets start from
            // it. If AddGuide returns null, the dialog stays with the old one.
            m_guide = made;
            m_current = m_newPosition = m_absolute;
            DoDataExchange(false);
            UpdateControls();
        }
        return;
    }
    // A zero offset would put every new guide on top of the current one. A negative offset is
    // accepted and places them on the other side.
    if (RememberedOffset() == 0.0) {
        const QString text = LoadAppString(kGuideZeroOffsetId);
        utMessageBox(text.isNull() ? QStringLiteral("Guide offset distance must not be zero") : text,
                     MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Counting starts at 1 to skip the current position: from 100 with offset 25 and count 3 the
    // guides go to 125, 150 and 175. The dialog stays on the original guide, so m_current does not
    // move.
    for (int i = 1; i <= RememberedCount(); ++i)
        m_document.AddGuide(guideAt(m_current + i * RememberedOffset()), m_view, false);
    m_document.RedrawDrawingView(true);
}
