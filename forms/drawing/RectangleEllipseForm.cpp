/*
 * Runs one panel for two shapes, a rectangle or an ellipse, chosen by the flag given to the
 * constructor. The shape is described by a size, an anchor and the position of that anchor, and
 * DoDataExchange carries these between members and fields. When exactly one matching shape is
 * selected, its bounding box fills the fields and Apply replaces it; otherwise the same button
 * creates a new shape. A corner radius travels between methods as one signed number: positive for
 * external, negative for internal and zero for square corners. The settings are loaded on
 * construction and saved after a new shape has been added.
 */
#include "forms/drawing/RectangleEllipseForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxNewShape.h"
#include "cad/gxSelectionList.h"
#include "cad/gxShapeBuilders.h"
#include "cad/gxShapeRecognisers.h"
#include "calc/calcTransformForms.h"
#include "geometry/zdContour.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/utProfile.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The index runs round the box from the top left cell to top right, bottom right and bottom left,
// then the middle, which is why 1093 stands before 1092. The entries must stay in step with
// kAnchorCells.
constexpr int kAnchorRadioIds[] = {1090, 1091, 1093, 1092, 1094};
// Where each anchor's radio sits in the little box: corners and the middle.
constexpr int kAnchorCells[][2] = {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {1, 1}};
} // namespace

// An index outside 0 to 4 falls back to the middle radio, so callers get a valid id whatever they
// pass.
int RectangleEllipseAnchorId(int anchor) {
    return anchor >= 0 && anchor < 5 ? kAnchorRadioIds[anchor] : kAnchorRadioIds[4];
}

RectangleEllipseForm::RectangleEllipseForm(TolvaneFormHost& host, TolvaneCadDoc* document, bool rectangle)
    : uiDrawingPanelDialog(host), m_document(document), m_rectangle(rectangle) {
    SetClearsCommandGroups(true);
    // The default depends on the job's units and has to be set before LoadSettings, which passes
    // the current value as the fallback for a missing key.
    m_cornerRadius = JobInMM() ? 10.0 : 0.25;
    LoadSettings();
    if (m_document) {
        m_document->ActivateSelectTool(true, false);
        Attach(m_document->GetSelectionList());
    }
    Host().AddFormAccelerators(*this);
}

// Without a document the form works in millimetres.
bool RectangleEllipseForm::JobInMM() const {
    return !m_document || m_document->IsJobInMM();
}

// Separate sections let the rectangle and the ellipse remember their own sizes and anchors.
QString RectangleEllipseForm::Section() const {
    return m_rectangle ? QStringLiteral("CreateRectangle") : QStringLiteral("CreateEllipse");
}

// The same name starts the tool in OnInitDialog and is tested in OnDestroy.
const char* RectangleEllipseForm::ToolName() const {
    return m_rectangle ? "gxDrawRectangleTool" : "gxDrawEllipseTool";
}

void RectangleEllipseForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(Add(1095, new CBoldCtrl<QLabel>(QStringLiteral("Anchor Point"), this)), row++, 0, 1, 3);
    auto* square = new QGridLayout;
    auto* anchors = new QButtonGroup(this);
    for (int k = 0; k < 5; ++k) {
        auto* radio = Add(kAnchorRadioIds[k], new QRadioButton(this));
        anchors->addButton(radio);
        square->addWidget(radio, kAnchorCells[k][0], kAnchorCells[k][1], Qt::AlignCenter);
        connect(radio, &QRadioButton::clicked, this, [this] {
            // The new anchor has to be in m_anchor before SetFromBox uses it. With a shape
            // selected, X and Y then show that anchor's position; with none, the typed numbers
            // stay and now refer to the new anchor.
            UpdateData(true);
            geBox2 box;
            double radius = 0.0;
            if (GetSelectedShape(box, radius))
                SetFromBox(box, radius);
        });
    }
    grid->addLayout(square, row++, 0, 1, 3, Qt::AlignHCenter);
    grid->addWidget(Add(1121, new QLabel(QStringLiteral("X:"), this)), row, 0);
    grid->addWidget(Add(kShapeAnchorX, new CCalcEdit(this)), row++, 1);
    grid->addWidget(Add(1122, new QLabel(QStringLiteral("Y:"), this)), row, 0);
    grid->addWidget(Add(kShapeAnchorY, new CCalcEdit(this)), row++, 1);
    grid->addWidget(Add(1120, new CBoldCtrl<QLabel>(QStringLiteral("Size"), this)), row++, 0, 1, 3);
    grid->addWidget(Add(1076, new QLabel(QStringLiteral("Width (X)"), this)), row, 0);
    grid->addWidget(Add(kShapeWidth, new CCalcEdit(this)), row, 1);
    grid->addWidget(Add(kShapeWidthUnits, new QLabel(this)), row++, 2);
    grid->addWidget(Add(1077, new QLabel(QStringLiteral("Height (Y)"), this)), row, 0);
    grid->addWidget(Add(kShapeHeight, new CCalcEdit(this)), row, 1);
    grid->addWidget(Add(kShapeHeightUnits, new QLabel(this)), row++, 2);
    // The ellipse form has no corner controls at all, so code that touches them must test
    // m_rectangle or check for null.
    if (m_rectangle) {
        grid->addWidget(Add(1449, new CBoldCtrl<QLabel>(QStringLiteral("Corner Type"), this)), row++, 0, 1,
                        3);
        auto* corners = new QButtonGroup(this);
        for (auto [id, text] :
             {std::pair{kShapeSquareCorners, "Square"}, std::pair{kShapeExternalCorners, "Radiused External"},
              std::pair{kShapeInternalCorners, "Radiused Internal"}}) {
            auto* radio = Add(id, new QRadioButton(QString::fromUtf8(text), this));
            corners->addButton(radio);
            grid->addWidget(radio, row++, 0, 1, 3);
            connect(radio, &QRadioButton::clicked, this, [this] {
                // UpdateControls decides from m_cornerType, so the clicked radio must be stored
                // first.
                UpdateData(true);
                UpdateControls();
            });
        }
        grid->addWidget(Add(kShapeCornerRadiusLabel, new QLabel(QStringLiteral("Radius"), this)), row, 0);
        grid->addWidget(Add(kShapeCornerRadius, new CCalcEdit(this)), row, 1);
        grid->addWidget(Add(kShapeCornerUnits, new QLabel(this)), row++, 2);
    }
    body->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* apply = Add(kShapeApply, new utTaskPanelButton(QStringLiteral("Apply"), this));
    auto* close = Add(kShapeClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(apply);
    buttons->addWidget(close);
    body->addLayout(buttons);
    // Checks the text of both boxes on every change, because m_width and m_height are not updated
    // until the next UpdateData(true).
    for (int id : {kShapeWidth, kShapeHeight})
        connect(Item<QLineEdit>(id), &QLineEdit::textChanged, this, [this] {
            GetDlgItem(kShapeApply)
                ->setEnabled(utGetEditDouble(Item<QLineEdit>(kShapeWidth)) > 0.0 &&
                             utGetEditDouble(Item<QLineEdit>(kShapeHeight)) > 0.0);
        });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(close, &QPushButton::clicked, this, [this] {
        // The form stops following the selection before it closes.
        Detach();
        CloseShownAlone();
    });
}

bool RectangleEllipseForm::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    const QString unit = JobInMM() ? QStringLiteral("mm") : QStringLiteral("inches");
    // The corner unit label is missing on the ellipse form, hence the null check.
    for (int id : {kShapeWidthUnits, kShapeHeightUnits, kShapeCornerUnits})
        if (auto* label = Item<QLabel>(id))
            label->setText(unit);
    UpdateData(false);
    UpdateControls();
    if (m_document) {
        m_document->ActivateTool(QString::fromLatin1(ToolName()));
        geBox2 box;
        double radius = 0.0;
        // A selected shape of this form's kind is loaded for editing. Any other selection is
        // dropped, so the form starts ready to create.
        if (GetSelectedShape(box, radius)) {
            OnSelectionChanged();
        } else if (!m_document->GetSelectionList()->IsEmpty()) {
            m_document->ClearSelection();
            m_document->RedrawDrawingView(true);
        }
    }
    return true;
}

void RectangleEllipseForm::OnDestroy() {
    Detach();
    // The select tool comes back only if this form's tool is still the active one; a different
    // tool started since then keeps running.
    if (m_document && m_document->IsToolActive(QString::fromLatin1(ToolName())))
        m_document->ActivateSelectTool(false, false);
}

void RectangleEllipseForm::DoDataExchange(bool save) {
    const bool inMM = JobInMM();
    auto edit = [this](int id) { return Item<QLineEdit>(id); };
    if (!save) {
        Item<QRadioButton>(RectangleEllipseAnchorId(m_anchor))->setChecked(true);
        utSetEditDouble(edit(kShapeAnchorX), m_anchorPoint.x, inMM, -1);
        utSetEditDouble(edit(kShapeAnchorY), m_anchorPoint.y, inMM, -1);
        utSetEditDouble(edit(kShapeWidth), m_width, inMM, -1);
        utSetEditDouble(edit(kShapeHeight), m_height, inMM, -1);
        if (m_rectangle) {
            utSetEditDouble(edit(kShapeCornerRadius), m_cornerRadius, inMM, -1);
            const int corner[] = {kShapeSquareCorners, kShapeExternalCorners, kShapeInternalCorners};
            // The clamp keeps the index inside the three-entry array: 0 is square, 1 external and
            // 2 internal.
            Item<QRadioButton>(corner[std::clamp(m_cornerType, 0, 2)])->setChecked(true);
        }
        return;
    }
    // If no radio is checked, the previous anchor stays.
    for (int k = 0; k < 5; ++k)
        if (Item<QRadioButton>(kAnchorRadioIds[k])->isChecked())
            m_anchor = k;
    m_anchorPoint = gePoint2(utGetEditDouble(edit(kShapeAnchorX)), utGetEditDouble(edit(kShapeAnchorY)));
    m_width = utGetEditDouble(edit(kShapeWidth));
    m_height = utGetEditDouble(edit(kShapeHeight));
    if (m_rectangle) {
        // The sign is dropped because direction is held by the corner type: a typed -5 is stored
        // as 5.
        m_cornerRadius = std::fabs(utGetEditDouble(edit(kShapeCornerRadius)));
        m_cornerType = Item<QRadioButton>(kShapeSquareCorners)->isChecked()     ? 0
                       : Item<QRadioButton>(kShapeExternalCorners)->isChecked() ? 1
                                                                                : 2;
    }
}

bool RectangleEllipseForm::UpdateControls() {
    // Square corners have no use for a radius, so its box and labels are greyed out.
    if (m_rectangle)
        for (int id : {kShapeCornerRadius, kShapeCornerRadiusLabel, kShapeCornerUnits})
            GetDlgItem(id)->setEnabled(m_cornerType != 0);
    geBox2 box;
    double radius = 0.0;
    auto* apply = Item<QPushButton>(kShapeApply);
    // The caption tells which path OnApply will take: changing the selected shape or adding a new
    // one.
    apply->setText(GetSelectedShape(box, radius) ? QStringLiteral("Apply") : QStringLiteral("Create"));
    apply->setEnabled(m_width > 0.0 && m_height > 0.0);
    return true;
}

// Packs type and size into one number, taking the type from the radios and the size from the
// member. With 5 stored, external gives 5, internal gives -5 and square gives 0. An ellipse
// returns before the radios are reached, since it doesn't have them.
double RectangleEllipseForm::GetSignedCornerRadius() const {
    if (!m_rectangle)
        return 0.0;
    if (Item<QRadioButton>(kShapeExternalCorners)->isChecked())
        return m_cornerRadius;
    if (Item<QRadioButton>(kShapeInternalCorners)->isChecked())
        return -m_cornerRadius;
    return 0.0;
}

bool RectangleEllipseForm::IsFormShape(const gxCadObject* object, double* signedRadius) const {
    // Cleared first, so a caller gets 0 when the object is refused, and also for an ellipse, whose
    // test reports no radius.
    if (signedRadius)
        *signedRadius = 0.0;
    const zdContour* contour = object ? object->GetContour() : nullptr;
    if (!contour || contour->IsEmpty())
        return false;
    return m_rectangle ? IsRectangleContour(*contour, signedRadius) : IsEllipseContour(*contour);
}

bool RectangleEllipseForm::CanEdit(const gxCadObject* object) const {
    return IsFormShape(object, nullptr);
}

// Succeeds only for a selection of exactly one object of this form's kind with a valid box.
// Callers should use the box and the radius only after a true result.
bool RectangleEllipseForm::GetSelectedShape(geBox2& box, double& signedRadius) const {
    if (!m_document || m_document->GetSelectionList()->GetCount() != 1)
        return false;
    const gxCadObject* object = *m_document->GetSelectionList()->Objects().begin();
    if (!IsFormShape(object, &signedRadius))
        return false;
    box = object->GetBoundingBox();
    return !box.IsInvalid();
}

void RectangleEllipseForm::OnSelectionChanged() {
    geBox2 box;
    double radius = 0.0;
    // If the new selection doesn't match, the fields keep their last values, ready for a new
    // shape, and just the button is brought up to date.
    if (GetSelectedShape(box, radius))
        SetFromBox(box, radius);
    UpdateControls();
    if (m_document)
        m_document->UpdateSelectionStatus();
}

void RectangleEllipseForm::SetFromBox(const geBox2& box, double signedCornerRadius) {
    if (box.IsInvalid())
        return;
    m_width = box.XLength();
    m_height = box.YLength();
    m_anchorPoint = calcShapeAnchorOf(box, m_anchor);
    // A radius of -5 becomes size 5 with type 2. Zero changes the type alone, so the last radius
    // is still there when a rounded type is picked again.
    if (signedCornerRadius != 0.0) {
        m_cornerRadius = std::fabs(signedCornerRadius);
        m_cornerType = signedCornerRadius > 0.0 ? 1 : 2;
    } else {
        m_cornerType = 0;
    }
    UpdateData(false);
    UpdateControls();
}

void RectangleEllipseForm::SetAnchor(const gePoint2& point) {
    // A point with either coordinate unset is ignored as a whole.
    if (point.x == kGeUnset || point.y == kGeUnset)
        return;
    m_anchorPoint = point;
    // Writes just the two position boxes; UpdateData(false) would also overwrite a width or height
    // that is still being typed.
    utSetEditDouble(Item<QLineEdit>(kShapeAnchorX), point.x, JobInMM(), -1);
    utSetEditDouble(Item<QLineEdit>(kShapeAnchorY), point.y, JobInMM(), -1);
}

// The corner is the bottom left one, as calcShapeBottomLeft supplies it. The radius is signed and
// has no effect on an ellipse.
std::unique_ptr<gxCadObject> RectangleEllipseForm::Build(const gePoint2& corner, double width, double height,
                                                         double radius) const {
    const utJobContext job = utJobContext::InUnits(JobInMM());
    if (m_rectangle)
        return BuildRectanglePolyline(width, height, corner, radius, job);
    return BuildEllipseContour(width, height, corner, job);
}

void RectangleEllipseForm::OnApply() {
    // Tests the text itself, before anything is stored. The negated form also turns away NaN.
    if (!(utGetEditDouble(Item<QLineEdit>(kShapeWidth)) > 0.0) ||
        !(utGetEditDouble(Item<QLineEdit>(kShapeHeight)) > 0.0)) {
        GetDlgItem(kShapeApply)->setEnabled(false);
        return;
    }
    UpdateData(true);
    // Writes the stored values straight back, so the user sees what will be used: a corner radius
    // typed as -5 now reads 5.
    UpdateData(false);
    if (!m_document)
        return;
    geBox2 box;
    double radius = 0.0;
    if (GetSelectedShape(box, radius)) {
        EditSelectedShape(box, radius);
        return;
    }
    // A centre anchor at (50, 25) with size 100 by 50 gives a bottom left corner of (0, 0).
    const gePoint2 corner = calcShapeBottomLeft(m_anchor, m_anchorPoint, m_width, m_height);
    // The values are remembered only once the shape has been added; editing an existing shape does
    // not save them.
    if (gxAddNewShape(*m_document, Build(corner, m_width, m_height, GetSignedCornerRadius()),
                      m_rectangle ? kRectangleUndoId : kEllipseUndoId, false))
        SaveSettings();
}

void RectangleEllipseForm::EditSelectedShape(const geBox2& box, double selectedRadius) {
    UpdateData(true);
    if (box.IsInvalid() || !m_document || m_document->GetSelectionList()->GetCount() != 1)
        return;
    // Fetched before the selection is cleared, because the list can't supply it afterwards.
    gxCadObject* old = *m_document->GetSelectionList()->Objects().begin();
    m_document->ClearSelection();
    const double t = calcShapeCompareTolerance(JobInMM());
    const bool widthChanged = std::fabs(m_width - box.XLength()) > t;
    const bool heightChanged = std::fabs(m_height - box.YLength()) > t;
    // Compares the anchor and not the corner, so a new width with an untouched anchor counts as a
    // resize and not as a move.
    const bool moved = calcShapePointMoved(calcShapeAnchorOf(box, m_anchor), m_anchorPoint, t);
    const double radius = GetSignedCornerRadius();
    if (!widthChanged && !heightChanged && !moved && std::fabs(radius - selectedRadius) <= t)
        return;
    // A size within tolerance is taken from the box, so moving a shape does not alter its width or
    // height by a rounding difference.
    const double width = widthChanged ? m_width : box.XLength();
    const double height = heightChanged ? m_height : box.YLength();
    // Worked out from the final size, which keeps the anchor in place. With a centre anchor at X
    // 50, widening from 100 to 120 moves the left edge from 0 to -10.
    const gePoint2 corner = calcShapeBottomLeft(m_anchor, m_anchorPoint, width, height);
    m_document->ReplaceShape(old, Build(corner, width, height, radius));
}

void RectangleEllipseForm::LoadSettings() {
    const QString s = Section();
    // Clamped because a stored index could lie outside the five anchors. The corner type is not
    // among the stored values, so it starts from the member's initial value.
    m_anchor = std::clamp(utGetProfileInt(s, QStringLiteral("AnchorIndex"), m_anchor), 0, 4);
    m_anchorPoint.x = utGetProfileDouble(s, QStringLiteral("AnchorXPos"), m_anchorPoint.x);
    m_anchorPoint.y = utGetProfileDouble(s, QStringLiteral("AnchorYPos"), m_anchorPoint.y);
    m_width = utGetProfileDouble(s, QStringLiteral("Width"), m_width);
    m_height = utGetProfileDouble(s, QStringLiteral("Height"), m_height);
    m_cornerRadius = std::fabs(utGetProfileDouble(s, QStringLiteral("CornerRadius"), m_cornerRadius));
}

// Section and key names must match LoadSettings. The radius is stored without a sign, as the
// member holds it.
void RectangleEllipseForm::SaveSettings() const {
    const QString s = Section();
    utWriteProfileInt(s, QStringLiteral("AnchorIndex"), m_anchor);
    utWriteProfileDouble(s, QStringLiteral("AnchorXPos"), m_anchorPoint.x);
    utWriteProfileDouble(s, QStringLiteral("AnchorYPos"), m_anchorPoint.y);
    utWriteProfileDouble(s, QStringLiteral("Width"), m_width);
    utWriteProfileDouble(s, QStringLiteral("Height"), m_height);
    utWriteProfileDouble(s, QStringLiteral("CornerRadius"), m_cornerRadius);
}
