/*
 * Runs a panel that creates or edits one kind of regular shape, leaving the shape's own values,
 * building and editing to virtual methods of the derived form. The same values live in the boxes
 * and in m_count, m_centre and m_radius, and DoDataExchange moves them either way. The count
 * follows typing at once, but a typed centre or radius reaches its member only on a read, so the
 * boxes must be read before a shape is built from them. Selection changes arrive through the
 * monitor attached in the constructor, load the selected shape's values and switch the button
 * between Create and Apply.
 */
#include "forms/drawing/uiRegularShapeForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxCadObject.h"
#include "cad/gxNewShape.h"
#include "cad/gxSelectionList.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/gui/utUpDownButtons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
constexpr int kFewestSides = 3;
} // namespace

// The three strings are kept as bare pointers, not copied, so they must outlive the form, as
// string literals do: the headings are used in CreateControls and the tool name as late as
// OnDestroy.
uiRegularShapeForm::uiRegularShapeForm(TolvaneFormHost& host, TolvaneCadDoc* document, const char* toolName,
                                       const char* countHeading, const char* radiusHeading)
    : uiDrawingPanelDialog(host), m_document(document), m_toolName(toolName), m_countHeading(countHeading),
      m_radiusHeading(radiusHeading) {
    SetClearsCommandGroups(true);
    if (m_document) {
        m_document->ActivateSelectTool(true, false);
        Attach(m_document->GetSelectionList());
    }
    Host().AddFormAccelerators(*this);
}

uiRegularShapeForm::~uiRegularShapeForm() {
    Detach();
}

// The document is held through a QPointer, which turns null when the document is destroyed, so
// callers must test the result each time.
TolvaneCadDoc* uiRegularShapeForm::Document() const {
    return m_document;
}

// Without a document the form works in millimetres.
bool uiRegularShapeForm::JobInMM() const {
    return !m_document || m_document->IsJobInMM();
}

void uiRegularShapeForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(Add(kRegularCountHeading, new CBoldCtrl<QLabel>(QString::fromUtf8(m_countHeading), this)),
                    row++, 0, 1, 3);
    grid->addWidget(Add(kRegularCount, new QLineEdit(this)), row, 1);
    grid->addWidget(Add(kRegularCountSpin, new utUpDownButtons(this)), row++, 2);
    grid->addWidget(Add(1573, new CBoldCtrl<QLabel>(QStringLiteral("Center Point"), this)), row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("X:"), this), row, 0);
    grid->addWidget(Add(kRegularCentreX, new CCalcEdit(this)), row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Y:"), this), row, 0);
    grid->addWidget(Add(kRegularCentreY, new CCalcEdit(this)), row++, 1);
    grid->addWidget(Add(1574, new CBoldCtrl<QLabel>(QString::fromUtf8(m_radiusHeading), this)), row++, 0, 1,
                    3);
    grid->addWidget(Add(kRegularRadius, new CCalcEdit(this)), row, 1);
    grid->addWidget(Add(kRegularUnits, new QLabel(this)), row++, 2);
    // The row is passed by reference and stands at the next free one, 7, after the seven rows (0
    // to 6) laid out above.
    AddOwnControls(grid, row);
    body->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* create = Add(kRegularCreate, new utTaskPanelButton(QStringLiteral("Create"), this));
    auto* close = Add(kRegularClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(create);
    buttons->addWidget(close);
    body->addLayout(buttons);

    // Keeps m_count current while typing, since the arrows step from it. A typed 2 gives m_count
    // 3, and the box changes to match only if RewritesRaisedCount() allows it.
    connect(Item<QLineEdit>(kRegularCount), &QLineEdit::textChanged, this, [this] {
        auto* box = Item<QLineEdit>(kRegularCount);
        m_count = utGetEditInt(box);
        if (m_count < kFewestSides) {
            m_count = kFewestSides;
            if (RewritesRaisedCount()) {
                // Without the blocker, writing the box would run this same handler again.
                const QSignalBlocker quiet(box);
                utSetEditInt(box, m_count);
            }
        }
    });
    connect(Item<utUpDownButtons>(kRegularCountSpin), &utUpDownButtons::Stepped, this,
            [this](int direction) { OnCountSpin(direction); });
    // Tests the text itself, because m_radius still holds the value of the last read while the
    // user types.
    connect(Item<QLineEdit>(kRegularRadius), &QLineEdit::textChanged, this, [this] {
        GetDlgItem(kRegularCreate)->setEnabled(utGetEditDouble(Item<QLineEdit>(kRegularRadius)) > 0.0);
    });
    connect(create, &QPushButton::clicked, this, [this] { OnCreate(); });
    // Detaching first keeps selection changes during the closing from reaching the form.
    connect(close, &QPushButton::clicked, this, [this] {
        Detach();
        CloseShownAlone();
    });
}

// The boxes are filled with the current members first, so they hold usable values even when no
// shape is loaded. The form's tool is then started, and a selected shape of the form's kind
// replaces those values; a selection that can't be loaded is cleared instead.
bool uiRegularShapeForm::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    Item<QLabel>(kRegularUnits)->setText(JobInMM() ? QStringLiteral("mm") : QStringLiteral("inches"));
    UpdateData(false);
    UpdateControls();
    if (m_document) {
        m_document->ActivateTool(QString::fromLatin1(m_toolName));
        if (LoadSelected()) {
            UpdateData(false);
            UpdateControls();
        } else if (!m_document->GetSelectionList()->IsEmpty()) {
            m_document->ClearSelection();
            m_document->RedrawDrawingView(true);
        }
    }
    return true;
}

void uiRegularShapeForm::OnDestroy() {
    Detach();
    // The select tool comes back only if this form's tool is still the active one, so a tool
    // chosen in the meantime is left running.
    if (m_document && m_document->IsToolActive(QString::fromLatin1(m_toolName)))
        m_document->ActivateSelectTool(false, false);
}

void uiRegularShapeForm::DoDataExchange(bool save) {
    const bool inMM = JobInMM();
    auto* count = Item<QLineEdit>(kRegularCount);
    if (!save) {
        // Only the count box is silenced. Writing the radius still runs its textChanged handler,
        // which sets the Create button by the new number.
        const QSignalBlocker quiet(count);
        utSetEditInt(count, m_count);
        utSetEditDouble(Item<QLineEdit>(kRegularCentreX), m_centre.x, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kRegularCentreY), m_centre.y, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kRegularRadius), m_radius, inMM, -1);
        WriteOwnFields();
        return;
    }
    m_count = utGetEditInt(count);
    // The same minimum as in the textChanged handler, applied again because this read has just
    // replaced m_count with the raw number from the box.
    if (m_count < kFewestSides) {
        m_count = kFewestSides;
        if (RewritesRaisedCount()) {
            const QSignalBlocker quiet(count);
            utSetEditInt(count, m_count);
        }
    }
    m_centre = gePoint2(utGetEditDouble(Item<QLineEdit>(kRegularCentreX)),
                        utGetEditDouble(Item<QLineEdit>(kRegularCentreY)));
    m_radius = utGetEditDouble(Item<QLineEdit>(kRegularRadius));
    ReadOwnFields();
}

// Null unless the count is exactly 1, which also makes taking the first object valid.
gxCadObject* uiRegularShapeForm::SingleSelected() const {
    if (!m_document || m_document->GetSelectionList()->GetCount() != 1)
        return nullptr;
    return *m_document->GetSelectionList()->Objects().begin();
}

bool uiRegularShapeForm::UpdateControls() {
    auto* create = Item<QPushButton>(kRegularCreate);
    create->setText(SelectedIsOwnShape() ? QStringLiteral("Apply") : QStringLiteral("Create"));
    create->setEnabled(m_radius > 0.0);
    return true;
}

void uiRegularShapeForm::OnSelectionChanged() {
    if (LoadSelected())
        UpdateData(false);
    UpdateControls();
}

// Steps from m_count, not from the text: 5 goes to 6 or 4, and at 3 a step down is ignored.
void uiRegularShapeForm::OnCountSpin(int direction) {
    const int count = m_count + (direction > 0 ? 1 : -1);
    if (count < kFewestSides)
        return;
    m_count = count;
    // The box must show the new count before UpdateData(true), which reads the boxes back and
    // would otherwise restore the old number.
    auto* box = Item<QLineEdit>(kRegularCount);
    {
        const QSignalBlocker quiet(box);
        utSetEditInt(box, m_count);
    }
    UpdateData(true);
}

void uiRegularShapeForm::SetCentreAndRadiusFields(const gePoint2& centre, double radius) {
    // An unset coordinate or a radius that isn't positive leaves members and boxes as they were.
    // Written as !(radius > 0.0), the test turns away NaN as well.
    if (centre.x == kGeUnset || centre.y == kGeUnset || !(radius > 0.0))
        return;
    m_centre = centre;
    m_radius = radius;
    UpdateData(false);
    UpdateControls();
}

// Builds from the members as they stand, without reading the boxes. Returns false without a
// document or when no shape was added.
bool uiRegularShapeForm::CreateShapeAt(const gePoint2& point, bool selectNew) {
    if (!m_document)
        return false;
    return gxAddNewShape(*m_document, Build(point), CreateUndoId(), selectNew) != nullptr;
}

// Reads the boxes first, so that the saved settings and the shape both use what is typed now. The
// selection then decides between replacing and creating; a shape created here is not left
// selected, as selectNew is false.
void uiRegularShapeForm::OnCreate() {
    UpdateData(true);
    SaveSettings();
    if (SelectedIsOwnShape())
        EditSelected();
    else
        CreateShapeAt(m_centre, false);
}
