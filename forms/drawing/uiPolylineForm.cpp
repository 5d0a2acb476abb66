/*
 * Lets the user build a polyline point by point from typed coordinates, an angle and length, or an
 * offset, next to a live readout of the cursor. Focus entering a box chooses its pair, typing
 * copies that pair into the member values, and NextPoint turns those values into a position that
 * OnAdd hands to the drawing tool. The polyline itself belongs to the tool, so its last point is
 * asked for afresh each time and an invalid gePoint2 means there is none. UpdateControls is the
 * common last step of the handlers and derives what is enabled and shown from the tool, the member
 * values and the cursor. m_guard keeps text changes made by the form from being read back as
 * typing.
 */
#include "forms/drawing/uiPolylineForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxCadPolyline.h"
#include "cad/gxDrawPolylineTool.h"
#include "geometry/gePointFunctions.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/utNumberText.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {
constexpr double kPolylineFullTurnDeg = 360.0;
constexpr double kPolylineHalfTurnDeg = 180.0;
// Used only for the cursor readout and not scaled by the job's units, unlike the two tolerances
// below, which decide whether a typed point repeats the last one.
constexpr double kPolylineCursorOnLastPoint = 0.0001;
constexpr double kPolylineCoincidentMM = 0.001;
constexpr double kPolylineCoincidentInch = 0.0001;

// Sends the focus of one of the six boxes to the form as the choice of its pair.
class PolylineFocusWatcher : public QObject {
public:
    // The form is also the QObject parent, so the watcher is destroyed with it and m_form stays
    // valid for the watcher's lifetime.
    PolylineFocusWatcher(uiPolylineForm* form, uiPolylineEntry entry)
        : QObject(form), m_form(form), m_entry(entry) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            m_form->ChooseEntry(m_entry);
        // The event is passed on rather than consumed, so the box still takes the focus normally
        // after its pair has been chosen.
        return QObject::eventFilter(watched, event);
    }

private:
    uiPolylineForm* m_form;
    uiPolylineEntry m_entry;
};

// Both ends are allowed, so -360 and 360 pass while 360.5 is refused. A NaN fails both comparisons
// and is refused too.
bool PolylineAngleInRange(double degrees) {
    return degrees >= -kPolylineFullTurnDeg && degrees <= kPolylineFullTurnDeg;
}
} // namespace

uiPolylineForm::uiPolylineForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiDrawingPanelDialog(host), m_document(document) {
    SetClearsCommandGroups(true);
}

// Builds the grid top to bottom with one running row counter: heading, three entry pairs, buttons,
// second heading, then three readout pairs. UpdateControls fetches these controls by id without a
// null check, so each id it uses must be added here first.
void uiPolylineForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto* grid = new QGridLayout;
    body->addLayout(grid);
    int row = 0;
    grid->addWidget(Add(kIdPolylineNextHeading, new CBoldCtrl<QLabel>(QStringLiteral("Next Point"), this)),
                    row++, 0, 1, 4);
    const struct {
        const char *first, *second;
        int firstId, secondId;
        uiPolylineEntry entry;
    } pairs[] = {{"X", "Y", kIdPolylineX, kIdPolylineY, uiPolylineEntry::Absolute},
                 {"Angle", "L", kIdPolylineAngle, kIdPolylineLength, uiPolylineEntry::AngleLength},
                 {"dx", "dy", kIdPolylineDx, kIdPolylineDy, uiPolylineEntry::Offset}};
    for (const auto& pair : pairs) {
        // One watcher serves both boxes of a pair, so moving between X and Y keeps the same entry
        // mode.
        auto* watcher = new PolylineFocusWatcher(this, pair.entry);
        int column = 0;
        for (const auto& [label, id] :
             {std::pair{pair.first, pair.firstId}, std::pair{pair.second, pair.secondId}}) {
            grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, column++);
            auto* edit = Add(id, new CCalcEdit(this));
            edit->installEventFilter(watcher);
            connect(edit, &QLineEdit::textChanged, this, [this] {
                // Clearing or filling a box in code also emits textChanged. Without this test,
                // WriteBoxes would trigger ReadBoxes halfway through and overwrite values it has
                // yet to show.
                if (m_guard)
                    return;
                m_guard = true;
                // The values must be read before UpdateControls, which decides from them whether
                // Add is enabled.
                ReadBoxes();
                UpdateControls();
                m_guard = false;
            });
            grid->addWidget(edit, row, column++);
        }
        ++row;
    }
    auto* add = Add(kIdPolylineAdd, new QPushButton(QStringLiteral("Add"), this));
    auto* undo = Add(kIdPolylineUndo, new QPushButton(QStringLiteral("Undo"), this));
    auto* finish = Add(kIdPolylineFinish, new QPushButton(QStringLiteral("Finish"), this));
    // Makes Enter in the dialog press Add, so points can be entered from the keyboard.
    add->setDefault(true);
    grid->addWidget(add, row, 0, 1, 2);
    grid->addWidget(undo, row, 2);
    grid->addWidget(finish, row++, 3);
    grid->addWidget(
        Add(kIdPolylineCursorHeading, new CBoldCtrl<QLabel>(QStringLiteral("Cursor Position"), this)), row++,
        0, 1, 4);
    const struct {
        const char *first, *second;
        int firstId, secondId;
    } shown[] = {{"X", "Y", kIdPolylineCursorX, kIdPolylineCursorY},
                 {"Angle", "L", kIdPolylineCursorAngle, kIdPolylineCursorLength},
                 {"dx", "dy", kIdPolylineCursorDx, kIdPolylineCursorDy}};
    for (const auto& pair : shown) {
        grid->addWidget(new QLabel(QString::fromLatin1(pair.first), this), row, 0);
        grid->addWidget(Add(pair.firstId, new QLabel(this)), row, 1);
        grid->addWidget(new QLabel(QString::fromLatin1(pair.second), this), row, 2);
        grid->addWidget(Add(pair.secondId, new QLabel(this)), row++, 3);
    }
    auto* close = Add(kIdPolylineClose, new QPushButton(QStringLiteral("Close"), this));
    body->addWidget(close);
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(undo, &QPushButton::clicked, this, [this] { OnUndo(); });
    connect(finish, &QPushButton::clicked, this, [this] { OnFinish(); });
    connect(close, &QPushButton::clicked, this, [this] { Close(); });
}

bool uiPolylineForm::OnInitDialog() {
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    // The tool is activated before the controls are updated, because UpdateControls disables the
    // boxes when the polyline tool is not the active one.
    if (m_document)
        m_document->ActivateTool(QString::fromLatin1(kPolylineToolName));
    UpdateControls();
    return true;
}

// Looks the tool up on each call instead of keeping a pointer, since another tool may have become
// active meanwhile. Returns null without a document, or when the active tool has another name or
// type; callers must test for that.
gxDrawPolylineTool* uiPolylineForm::ActiveTool() const {
    if (!m_document)
        return nullptr;
    gxCadTool* tool = m_document->GetActiveTool();
    return tool && tool->IsNamed(QString::fromLatin1(kPolylineToolName))
               ? dynamic_cast<gxDrawPolylineTool*>(tool)
               : nullptr;
}

// Gives the end of the polyline being drawn, or an invalid point when there is no tool, no
// polyline or an empty one. Relative entry depends on this point.
gePoint2 uiPolylineForm::LastPoint() const {
    const gxDrawPolylineTool* tool = ActiveTool();
    const gxCadPolyline* polyline = tool ? tool->GetPolyline() : nullptr;
    if (!polyline || polyline->IsEmpty())
        return gePoint2();
    return polyline->GetEndPoint().XY();
}

// Without a document the job counts as millimetres, the same choice WriteBoxes makes.
double uiPolylineForm::CoincidenceTolerance() const {
    return !m_document || m_document->IsJobInMM() ? kPolylineCoincidentMM : kPolylineCoincidentInch;
}

void uiPolylineForm::ResetToolRubberBand() {
    gxDrawPolylineTool* tool = ActiveTool();
    gxCadView* view = m_document ? m_document->GetDrawingView() : nullptr;
    if (tool && view)
        tool->EraseRubberLine(*view);
}

// m_entry must be set before WriteBoxes, which uses it to pick the pair to fill. The member values
// of the other pairs survive, so returning to a pair shows its earlier numbers again.
void uiPolylineForm::ChooseEntry(uiPolylineEntry entry) {
    ResetToolRubberBand();
    m_entry = entry;
    WriteBoxes();
    UpdateControls();
}

// Reads only the chosen pair. The other four boxes are blank, and reading them would overwrite the
// values kept for them.
void uiPolylineForm::ReadBoxes() {
    const auto value = [this](int id) { return utGetEditDouble(Item<QLineEdit>(id)); };
    switch (m_entry) {
    case uiPolylineEntry::Absolute:
        m_x = value(kIdPolylineX);
        m_y = value(kIdPolylineY);
        break;
    case uiPolylineEntry::AngleLength:
        m_angle = value(kIdPolylineAngle);
        m_length = value(kIdPolylineLength);
        break;
    case uiPolylineEntry::Offset:
        m_dx = value(kIdPolylineDx);
        m_dy = value(kIdPolylineDy);
        break;
    case uiPolylineEntry::None:
        break;
    }
}

void uiPolylineForm::WriteBoxes() {
    const bool inMM = !m_document || m_document->IsJobInMM();
    const struct {
        int id;
        double value;
        uiPolylineEntry entry;
    } boxes[] = {{kIdPolylineX, m_x, uiPolylineEntry::Absolute},
                 {kIdPolylineY, m_y, uiPolylineEntry::Absolute},
                 {kIdPolylineAngle, m_angle, uiPolylineEntry::AngleLength},
                 {kIdPolylineLength, m_length, uiPolylineEntry::AngleLength},
                 {kIdPolylineDx, m_dx, uiPolylineEntry::Offset},
                 {kIdPolylineDy, m_dy, uiPolylineEntry::Offset}};
    // The previous state is saved and put back rather than set to false, so a call made while the
    // guard is already held does not release it early.
    const bool guarded = m_guard;
    m_guard = true;
    for (const auto& box : boxes) {
        auto* edit = Item<QLineEdit>(box.id);
        if (box.entry != m_entry)
            edit->clear();
        else if (edit->text().isEmpty() || utGetEditDouble(edit) != box.value)
            utSetEditDouble(edit, box.value, inMM, -1); // typing in it is left alone
    }
    m_guard = guarded;
}

// Works out the point Add would append, or an invalid point when the entry cannot be used.
// UpdateControls and OnAdd both rely on it, so the button's state and the action follow the same
// rules.
gePoint2 uiPolylineForm::NextPoint(const gePoint2& last) const {
    switch (m_entry) {
    case uiPolylineEntry::Absolute: {
        const gePoint2 point(m_x, m_y);
        // Absolute entry is the only mode that works without a last point, so it has to start a
        // polyline. A point within tolerance of the last one is refused, as it would give a
        // segment of no length.
        if (!last.IsInvalid() && point.IsCoincident(last, CoincidenceTolerance()))
            return gePoint2();
        return point;
    }
    case uiPolylineEntry::AngleLength: {
        // A negative length is accepted and steps backwards along the angle.
        if (last.IsInvalid() || m_length == 0.0 || !PolylineAngleInRange(m_angle))
            return gePoint2();
        // Brings the angle into -180 to 180 without changing its direction: -270 becomes 90, and
        // 350 becomes -10. From (10, 20), an angle of -270 and a length of 5 give (10, 25).
        double degrees = m_angle < 0.0 ? m_angle + kPolylineFullTurnDeg : m_angle;
        if (degrees > kPolylineHalfTurnDeg)
            degrees -= kPolylineFullTurnDeg;
        const double radians = degrees * std::numbers::pi / kPolylineHalfTurnDeg;
        return gePoint2(last.x + m_length * std::cos(radians), last.y + m_length * std::sin(radians));
    }
    case uiPolylineEntry::Offset:
        // Only a step that is zero both ways is refused, so dx 3 with dy 0 draws a horizontal
        // segment.
        if (last.IsInvalid() || (m_dx == 0.0 && m_dy == 0.0))
            return gePoint2();
        return gePoint2(last.x + m_dx, last.y + m_dy);
    case uiPolylineEntry::None:
        break;
    }
    return gePoint2();
}

void uiPolylineForm::OnAdd() {
    ResetToolRubberBand();
    // The boxes are read again so that the point comes from what they show now, and NextPoint is
    // checked again even though the button is normally disabled for an unusable entry.
    ReadBoxes();
    gxDrawPolylineTool* tool = ActiveTool();
    gxCadView* view = m_document ? m_document->GetDrawingView() : nullptr;
    if (!tool || !view)
        return;
    const gePoint2 next = NextPoint(LastPoint());
    if (next.IsInvalid())
        return;
    tool->AddPoint(*view, next);
    UpdateControls();
}

void uiPolylineForm::OnFinish() {
    gxDrawPolylineTool* tool = ActiveTool();
    gxCadView* view = m_document ? m_document->GetDrawingView() : nullptr;
    const gxCadPolyline* polyline = tool ? tool->GetPolyline() : nullptr;
    // A polyline that is still a single point cannot be finished; at least one segment is needed.
    // OnUndo has no such limit, so the first point can be taken back.
    if (!view || !polyline || polyline->IsEmpty() || polyline->IsPoint())
        return;
    tool->Finish(*view, false);
    UpdateControls();
}

void uiPolylineForm::OnUndo() {
    gxDrawPolylineTool* tool = ActiveTool();
    gxCadView* view = m_document ? m_document->GetDrawingView() : nullptr;
    const gxCadPolyline* polyline = tool ? tool->GetPolyline() : nullptr;
    if (!view || !polyline || polyline->IsEmpty())
        return;
    tool->UndoLastPoint(*view);
    UpdateControls();
}

void uiPolylineForm::OnCursorMoved(const gePoint2& point) {
    m_cursor = point;
    UpdateControls();
}

void uiPolylineForm::Close() {
    CloseShownAlone();
    if (m_document)
        m_document->ActivateSelectTool(false, false);
}

// Returns false when the polyline tool is not active, after blanking the boxes and readouts, and
// true otherwise. The member values are left alone in both cases.
bool uiPolylineForm::UpdateControls() {
    const int boxes[] = {kIdPolylineX,      kIdPolylineY,  kIdPolylineAngle,
                         kIdPolylineLength, kIdPolylineDx, kIdPolylineDy};
    const int shown[] = {kIdPolylineCursorX,      kIdPolylineCursorY,  kIdPolylineCursorAngle,
                         kIdPolylineCursorLength, kIdPolylineCursorDx, kIdPolylineCursorDy};
    const gxDrawPolylineTool* tool = ActiveTool();
    if (!tool) {
        const bool guarded = m_guard;
        m_guard = true;
        for (int id : boxes) {
            Item<QLineEdit>(id)->setEnabled(false);
            Item<QLineEdit>(id)->clear();
        }
        m_guard = guarded;
        for (int id : shown)
            Item<QLabel>(id)->clear();
        Item<QPushButton>(kIdPolylineAdd)->setEnabled(false);
        Item<QPushButton>(kIdPolylineFinish)->setEnabled(false);
        return false;
    }
    const gePoint2 last = LastPoint();
    const bool hasLast = !last.IsInvalid();
    // Until there is a last point only X and Y can be typed in, since an angle, length or offset
    // has nothing to start from.
    for (int id : boxes)
        Item<QLineEdit>(id)->setEnabled(hasLast || id == kIdPolylineX || id == kIdPolylineY);
    Item<QPushButton>(kIdPolylineAdd)->setEnabled(!NextPoint(last).IsInvalid());
    const gxCadPolyline* polyline = tool->GetPolyline();
    const bool hasPoints = polyline && !polyline->IsEmpty();
    Item<QPushButton>(kIdPolylineFinish)->setEnabled(hasPoints && !polyline->IsPoint());
    Item<QPushButton>(kIdPolylineUndo)->setEnabled(hasPoints);
    if (m_cursor.IsInvalid()) {
        for (int id : shown)
            Item<QLabel>(id)->clear();
        return true;
    }
    Item<QLabel>(kIdPolylineCursorX)->setText(utLengthToText(m_cursor.x));
    Item<QLabel>(kIdPolylineCursorY)->setText(utLengthToText(m_cursor.y));
    // With no point to measure from, only the cursor's own X and Y are shown.
    if (!hasPoints || !hasLast) {
        for (int id :
             {kIdPolylineCursorAngle, kIdPolylineCursorLength, kIdPolylineCursorDx, kIdPolylineCursorDy})
            Item<QLabel>(id)->clear();
        return true;
    }
    // On top of the last point the direction has no meaning, so zeros are shown and the angle
    // calculation below is skipped.
    if (m_cursor.IsCoincident(last, kPolylineCursorOnLastPoint)) {
        for (int id :
             {kIdPolylineCursorAngle, kIdPolylineCursorLength, kIdPolylineCursorDx, kIdPolylineCursorDy})
            Item<QLabel>(id)->setText(QStringLiteral("0.0"));
        return true;
    }
    const geVector2 d = m_cursor - last;
    double degrees = AngleCCWBetween(geVector2(-1.0, 0.0), d) * kPolylineHalfTurnDeg / std::numbers::pi;
    // Folds the upper half of the turn to negative values, so 270 is shown as -90, the same range
    // NextPoint reduces typed angles to.
    if (degrees > kPolylineHalfTurnDeg)
        degrees -= kPolylineFullTurnDeg;
    Item<QLabel>(kIdPolylineCursorDx)->setText(utLengthToText(d.x));
    Item<QLabel>(kIdPolylineCursorDy)->setText(utLengthToText(d.y));
    Item<QLabel>(kIdPolylineCursorLength)->setText(utLengthToText(d.Length()));
    Item<QLabel>(kIdPolylineCursorAngle)->setText(utDoubleToText(degrees, 0, 1, 1));
    return true;
}
