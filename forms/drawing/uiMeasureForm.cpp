/*
 * Builds a task panel that displays what the document's measuring tool reports, in a two-point
 * section and an inspection section. Creating the form clears the selection and activates the
 * tool; destroying it goes back to the select tool. A radio button greys and blanks one section,
 * enables the other and then switches the tool's mode. Readings arrive through OnMeasureChanged,
 * which picks the section from that mode. Controls are found by id, so the id tables below and
 * CreateControls have to agree.
 */
#include "forms/drawing/uiMeasureForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxCadToolManager.h"
#include "calc/calcMeasure.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdSpan.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The two-point readings with their labels.
constexpr int kMeasureValues[] = {kMeasureDistance, kMeasureAngle,  kMeasureXDistance, kMeasureYDistance,
                                  kMeasureFirstX,   kMeasureFirstY, kMeasureCursorX,   kMeasureCursorY};
// EnableMeasureSection uses the result of GetDlgItem without a null test, so an id listed here
// must also be added in CreateControls.
constexpr int kMeasureLabels[] = {1128, 1153, 1129, 1130, 1294, 1295, 1296, 1299, 1300, 1301};
// The inspection's values, and its groups: common (length, start, end), centre, radius.
constexpr int kInspectValues[] = {kMeasureSpanType, kMeasureSpanLength, kMeasureStartX,    kMeasureStartY,
                                  kMeasureEndX,     kMeasureEndY,       kMeasureCentreX,   kMeasureCentreY,
                                  kMeasureRadius,   kMeasureArea,       kMeasurePerimeter, kMeasureSpanCount};
// Holds the headings and captions of the whole inspection section, including the Type row and the
// Vector block, which belong to none of the groups below and so are greyed but not hidden.
constexpr int kInspectLabels[] = {1308, 1012, 1314, 1310, 1311, 1315, 1316, 1317,
                                  1321, 1322, 1323, 1011, 1326, 1327, 1329, 1331};
// Each group mixes captions and values, because ShowSpanGroups hides a row as a whole.
constexpr int kCommonGroup[] = {1012,           kMeasureSpanLength, 1314, 1310, 1311,
                                kMeasureStartX, kMeasureStartY,     1315, 1316, 1317,
                                kMeasureEndX,   kMeasureEndY};
constexpr int kCentreGroup[] = {1321, 1322, 1323, kMeasureCentreX, kMeasureCentreY};
constexpr int kRadiusGroup[] = {1011, kMeasureRadius};
constexpr const char* kOpenVectorText = "- Open Vector -";

// A point counts as set when both coordinates differ from kGeUnset; one unset coordinate is enough
// to reject it.
bool IsSet(const gePoint2& p) {
    return p.x != kGeUnset && p.y != kGeUnset;
}
} // namespace

// The document may be null: the form then opens without a tool and shows no readings.
uiMeasureForm::uiMeasureForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiDrawingPanelDialog(host), m_document(document) {
    SetClearsCommandGroups(true);
    if (m_document) {
        // The old selection goes before the measuring tool starts, and the view is redrawn just
        // when there was something to clear.
        if (!m_document->GetSelectionList()->IsEmpty()) {
            m_document->ClearSelection();
            m_document->RedrawDrawingView(true);
        }
        m_document->ActivateTool(QStringLiteral("gxMeasureTool"));
    }
    Host().AddFormAccelerators(*this);
}

// Millimetres are the fallback when there is no document.
bool uiMeasureForm::JobInMM() const {
    return !m_document || m_document->IsJobInMM();
}

// The three helper lambdas share the row counter by reference, so the order of the calls is the
// order on the panel. Moving a call moves its row; the ids stay the same.
void uiMeasureForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto* grid = new QGridLayout;
    int row = 0;
    auto* modes = new QButtonGroup(this);
    auto radio = [&](int id, const char* text) {
        auto* button = Add(id, new CBoldCtrl<QRadioButton>(QString::fromUtf8(text), this));
        modes->addButton(button);
        grid->addWidget(button, row++, 0, 1, 3);
        return button;
    };
    auto line = [&](int labelId, const char* label, int valueId) {
        grid->addWidget(Add(labelId, new QLabel(QString::fromUtf8(label), this)), row, 0);
        grid->addWidget(Add(valueId, new QLabel(this)), row++, 1, 1, 2);
    };
    // Takes three grid rows: the heading across all columns, then X, then Y.
    auto pair = [&](int headingId, const char* heading, int xLabel, int xValue, int yLabel, int yValue) {
        grid->addWidget(Add(headingId, new QLabel(QString::fromUtf8(heading), this)), row++, 0, 1, 3);
        grid->addWidget(Add(xLabel, new QLabel(QStringLiteral("X:"), this)), row, 0);
        grid->addWidget(Add(xValue, new QLabel(this)), row++, 1, 1, 2);
        grid->addWidget(Add(yLabel, new QLabel(QStringLiteral("Y:"), this)), row, 0);
        grid->addWidget(Add(yValue, new QLabel(this)), row++, 1, 1, 2);
    };
    auto* twoPoints = radio(kMeasureTwoPoints, "Measure Between 2 Points ");
    line(1128, "Distance:", kMeasureDistance);
    line(1153, "Angle:", kMeasureAngle);
    line(1129, "X Distance:", kMeasureXDistance);
    line(1130, "Y Distance:", kMeasureYDistance);
    pair(1294, "First Point:", 1295, kMeasureFirstX, 1296, kMeasureFirstY);
    pair(1299, "Cursor Position:", 1300, kMeasureCursorX, 1301, kMeasureCursorY);
    auto* spans = radio(kMeasureSpans, "Span / Contour Properties");
    line(1308, "Type:", kMeasureSpanType);
    line(1012, "Length:", kMeasureSpanLength);
    pair(1314, "Start Point:", 1310, kMeasureStartX, 1311, kMeasureStartY);
    pair(1315, "End Point:", 1316, kMeasureEndX, 1317, kMeasureEndY);
    pair(1321, "Center Point:", 1322, kMeasureCentreX, 1323, kMeasureCentreY);
    line(1011, "Radius:", kMeasureRadius);
    grid->addWidget(Add(1326, new CBoldCtrl<QLabel>(QStringLiteral("Vector"), this)), row++, 0, 1, 3);
    line(1327, "Area:", kMeasureArea);
    line(1329, "Perimeter:", kMeasurePerimeter);
    line(1331, "Num. Spans:", kMeasureSpanCount);
    body->addLayout(grid);
    auto* close = Add(kMeasureClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    body->addWidget(close);
    connect(twoPoints, &QRadioButton::clicked, this, [this] { OnTwoPoints(); });
    connect(spans, &QRadioButton::clicked, this, [this] { OnSpanProperties(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseOverFoldedGroups(); });
}

// setChecked does not emit clicked, so OnTwoPoints does not run here and the starting state of
// both sections is set by hand.
bool uiMeasureForm::OnInitDialog() {
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    Item<QRadioButton>(kMeasureTwoPoints)->setChecked(true);
    ClearValues();
    EnableInspectSection(false);
    ShowSpanGroups(false, false, false);
    // Has to come after ShowSpanGroups, which enables the inspection section as a side effect.
    EnableInspectSection(false);
    return true;
}

void uiMeasureForm::OnDestroy() {
    if (m_document)
        m_document->ActivateSelectTool(false, false);
}

// Gives null when there is no document or when another kind of tool is active, so callers need
// just one test.
gxMeasureTool* uiMeasureForm::ActiveMeasureTool() const {
    if (!m_document)
        return nullptr;
    return dynamic_cast<gxMeasureTool*>(m_document->GetActiveTool());
}

void uiMeasureForm::SetValue(int id, const QString& text) {
    if (auto* label = Item<QLabel>(id))
        label->setText(text);
}

QString uiMeasureForm::Coordinate(double value) const {
    return utEditDoubleText(value, JobInMM(), -1);
}

// Blanks the values of both sections, whichever one is in use.
void uiMeasureForm::ClearValues() {
    for (int id : kMeasureValues)
        SetValue(id, QString());
    for (int id : kInspectValues)
        SetValue(id, QString());
}

// Whether it turns the section on or off, it also blanks the inspection values through
// ClearValues.
void uiMeasureForm::EnableMeasureSection(bool on) {
    for (int id : kMeasureValues)
        GetDlgItem(id)->setEnabled(on);
    for (int id : kMeasureLabels)
        GetDlgItem(id)->setEnabled(on);
    ClearValues();
}

// Blanks its values in both directions too. Since ShowSpanGroups comes through here, texts must be
// set after that call, not before it.
void uiMeasureForm::EnableInspectSection(bool on) {
    for (int id : kInspectValues) {
        GetDlgItem(id)->setEnabled(on);
        SetValue(id, QString());
    }
    for (int id : kInspectLabels)
        GetDlgItem(id)->setEnabled(on);
}

// Enables the section, blanks its values and then shows or hides the three groups. A line needs
// the common group alone; an arc needs all three.
void uiMeasureForm::ShowSpanGroups(bool common, bool centre, bool radius) {
    EnableInspectSection(true);
    for (int id : kCommonGroup)
        GetDlgItem(id)->setVisible(common);
    for (int id : kCentreGroup)
        GetDlgItem(id)->setVisible(centre);
    for (int id : kRadiusGroup)
        GetDlgItem(id)->setVisible(radius);
}

void uiMeasureForm::OnTwoPoints() {
    EnableInspectSection(false);
    EnableMeasureSection(true);
    // A non-null tool implies a document, as ActiveMeasureTool returns null without one, so
    // m_document can be dereferenced here.
    if (gxMeasureTool* tool = ActiveMeasureTool(); tool && m_document->GetDrawingView())
        tool->SetPointMode(true, *m_document->GetDrawingView());
}

// Until a span is reported the common, centre and radius groups stay hidden; the Type row and the
// Vector block remain in view, empty.
void uiMeasureForm::OnSpanProperties() {
    EnableMeasureSection(false);
    ShowSpanGroups(false, false, false);
    if (gxMeasureTool* tool = ActiveMeasureTool(); tool && m_document->GetDrawingView())
        tool->SetPointMode(false, *m_document->GetDrawingView());
}

// Fills the section that matches the tool's mode. In point mode each part of the reading is
// written when the points it needs are set, so a first point can show before there is a distance.
void uiMeasureForm::OnMeasureChanged(gxMeasureTool* tool) {
    if (!tool)
        return;
    const bool inMM = JobInMM();
    if (tool->GetMode() != gxMeasureTool::kSpans) {
        const gePoint2& first = tool->GetStartPoint();
        const gePoint2& second = tool->GetEndPoint();
        const bool measuring = tool->GetMode() == gxMeasureTool::kWaitingForEnd;
        // Old readings go when the tool waits for a first point and has none, or waits for the end
        // and has no end point yet.
        if ((!measuring && !IsSet(first)) || (measuring && !IsSet(second)))
            ClearValues();
        // While the tool waits for the end, its end point doubles as the cursor position, so the
        // distance follows the mouse before the second click.
        const gePoint2& cursor = measuring ? second : tool->GetCursorPoint();
        if (IsSet(cursor)) {
            SetValue(kMeasureCursorX, Coordinate(cursor.x));
            SetValue(kMeasureCursorY, Coordinate(cursor.y));
        }
        // After the second click the tool waits for a new first point with both kept: the
        // reading stays on show.
        if (IsSet(first) && IsSet(second)) {
            const calcTwoPointReading r = calcMeasureTwoPoints(first, second);
            SetValue(kMeasureDistance, calcMeasureLength(r.distance, inMM));
            SetValue(kMeasureXDistance, Coordinate(r.dx));
            SetValue(kMeasureYDistance, Coordinate(r.dy));
            SetValue(kMeasureAngle, calcMeasureAngle(r.angle));
        }
        if (IsSet(first)) {
            SetValue(kMeasureFirstX, Coordinate(first.x));
            SetValue(kMeasureFirstY, Coordinate(first.y));
        }
        return;
    }
    const zdSpan* span = tool->GetSpan();
    // No span: the groups are hidden and ShowSpanGroups has already blanked the values.
    if (!span) {
        ShowSpanGroups(false, false, false);
        return;
    }
    // Each branch calls ShowSpanGroups first, since that clears the texts, and the shared start
    // and end points are written after the branches.
    if (span->IsStraight()) {
        ShowSpanGroups(true, false, false);
        SetValue(kMeasureSpanType, QStringLiteral("Line"));
    } else if (const auto* arc = dynamic_cast<const zdArcSpan*>(span); arc && span->IsArcType()) {
        ShowSpanGroups(true, true, true);
        SetValue(kMeasureSpanType, QStringLiteral("Arc"));
        gePoint3 centre;
        // One call returns the radius and fills in the centre; the centre's z is not shown.
        const double radius = arc->RadiusAndCentre(&centre);
        SetValue(kMeasureCentreX, Coordinate(centre.x));
        SetValue(kMeasureCentreY, Coordinate(centre.y));
        SetValue(kMeasureRadius, calcMeasureLength(radius, inMM));
    } else if (span->IsBezierType()) {
        ShowSpanGroups(true, false, false);
        SetValue(kMeasureSpanType, QStringLiteral("Bezier"));
    }
    SetValue(kMeasureStartX, Coordinate(span->StartPoint2D().x));
    SetValue(kMeasureStartY, Coordinate(span->StartPoint2D().y));
    SetValue(kMeasureEndX, Coordinate(span->EndPoint2D().x));
    SetValue(kMeasureEndY, Coordinate(span->EndPoint2D().y));
    if (tool->HasContourInfo()) {
        // An open vector gets a text in place of its area, but still has a perimeter and a span
        // count.
        SetValue(kMeasureArea, tool->IsContourOpen() ? QString::fromLatin1(kOpenVectorText)
                                                     : calcMeasureArea(tool->GetContourArea(), inMM));
        SetValue(kMeasurePerimeter, calcMeasurePerimeter(tool->GetContourLength(), inMM));
        SetValue(kMeasureSpanCount, QString::number(tool->GetContourSpanCount()));
        // The argument follows the job's units at nearly the same real size: 0.00004 inch times
        // 25.4 is 0.001016 mm, against 0.001 mm.
        SetValue(kMeasureSpanLength, calcMeasureLength(span->GetLength(inMM ? 0.001 : 0.00004), inMM));
    }
}
