/*
 * Builds the panel, keeps its settings in step with the controls and makes the copies. Reading the
 * controls repairs unusable sizes, CanCopy judges whether the current selection fits the chosen
 * mode, and OnCopy turns every path into a list of placements that the document duplicates in one
 * undo batch. Selection order matters throughout: when an object is copied, the first selected
 * object is the pattern and the rest are paths. m_working marks a copy in progress and blocks
 * re-entry, closing and selection callbacks, while m_lastResult holds the undo state that the next
 * Copy may take back.
 */
#include "forms/drawing/uiPasteAlongVectors.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxSelectionList.h"
#include "cad/gxShapeBuilders.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/gui/utUpDownButtons.h"
#include "util/utProfile.h"
#include "util/utUuid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
QString CopyAlongSection() {
    return QStringLiteral("uiPasteAlongVectors");
}

// A vector, or a non-empty group made of vectors and such groups.
bool IsPath(const gxCadObject* object) {
    // Groups are checked recursively and one bad member rejects the whole path. A group holding a
    // vector and an empty group fails, because the inner group has no members.
    if (dynamic_cast<const gxCadContour*>(object))
        return true;
    const auto* group = dynamic_cast<const gxCadObjectGroup*>(object);
    if (!group || group->Members().empty())
        return false;
    for (const auto& member : group->Members())
        if (!IsPath(member.get()))
            return false;
    return true;
}

// The vectors of a path, groups opened, in order.
void CollectVectors(const gxCadObject* object, std::vector<const gxCadContour*>& vectors) {
    // Appends to the caller's list, so results from nested groups keep their member order.
    // Anything that is neither a vector nor a group is passed over without an error.
    if (const auto* vector = dynamic_cast<const gxCadContour*>(object)) {
        vectors.push_back(vector);
        return;
    }
    if (const auto* group = dynamic_cast<const gxCadObjectGroup*>(object))
        for (const auto& member : group->Members())
            CollectVectors(member.get(), vectors);
}
} // namespace

uiPasteAlongVectors::uiPasteAlongVectors(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiDrawingPanelDialog(host), m_document(document) {
    SetClearsCommandGroups(true);
    utUuidCreateNil(&m_lastResult);
    // The defaults depend on the job's units and must be set before LoadSettings, which uses the
    // present member values as fallbacks for settings not stored yet.
    const bool inMM = JobInMM();
    m_circleDiameter = inMM ? 2.5 : 0.1;
    m_spacing.distance = inMM ? 25.0 : 1.0;
    LoadSettings();
    if (m_document) {
        m_document->ActivateSelectTool(false, false);
        Attach(m_document->GetSelectionList());
    }
    Host().AddFormAccelerators(*this);
}

uiPasteAlongVectors::~uiPasteAlongVectors() {
    // The Close button detaches as well, so on that path this is the second call.
    Detach();
}

bool uiPasteAlongVectors::JobInMM() const {
    // Without a document, or once the guarded pointer has gone null, millimetres are assumed.
    return !m_document || m_document->IsJobInMM();
}

void uiPasteAlongVectors::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto* grid = new QGridLayout;
    int row = 0;
    // Makes two radio buttons that exclude each other. Each pair needs its own button group
    // because all four share this form as parent, and Qt would otherwise let only one of the four
    // be checked. The buttons are placed in the grid later, through GetDlgItem, since other rows
    // come between them.
    auto radios = [this](int first, const char* firstText, int second, const char* secondText) {
        auto* group = new QButtonGroup(this);
        auto* a = Add(first, new QRadioButton(QString::fromUtf8(firstText), this));
        auto* b = Add(second, new QRadioButton(QString::fromUtf8(secondText), this));
        group->addButton(a);
        group->addButton(b);
        // The clicked signal comes from the user and not from setChecked, so filling the controls
        // in DoDataExchange does not lead back into reading them.
        for (QRadioButton* radio : {a, b})
            connect(radio, &QRadioButton::clicked, this, [this] {
                UpdateData(true);
                UpdateControls();
            });
    };
    radios(kCopyAlongObject, "Copy object", kCopyAlongCircles, "Copy Circles");
    grid->addWidget(GetDlgItem(kCopyAlongObject), row++, 0, 1, 3);
    auto* text =
        Add(kCopyAlongObjectText,
            new QLabel(QStringLiteral("Select object to copy followed by one or more vectors to create "
                                      "copies along."),
                       this));
    text->setWordWrap(true);
    grid->addWidget(text, row++, 0, 1, 3);
    grid->addWidget(GetDlgItem(kCopyAlongCircles), row++, 0, 1, 3);
    grid->addWidget(Add(kCopyAlongDiameterLabel, new QLabel(QStringLiteral("Diameter"), this)), row, 0);
    grid->addWidget(Add(kCopyAlongDiameter, new CCalcEdit(this)), row, 1);
    grid->addWidget(Add(kCopyAlongDiameterUnits, new QLabel(this)), row++, 2);
    grid->addWidget(Add(kCopyAlongSpecify, new QLabel(QStringLiteral("Specify ..."), this)), row++, 0, 1, 3);
    radios(kCopyAlongByDistance, "Distance between copies", kCopyAlongByCount, "Number of copies");
    grid->addWidget(GetDlgItem(kCopyAlongByDistance), row++, 0, 1, 3);
    grid->addWidget(Add(kCopyAlongDistance, new CCalcEdit(this)), row, 1);
    grid->addWidget(Add(kCopyAlongDistanceUnits, new QLabel(this)), row++, 2);
    grid->addWidget(Add(kCopyAlongEven, new QCheckBox(QStringLiteral("Force even spacing"), this)), row++, 0,
                    1, 3);
    grid->addWidget(GetDlgItem(kCopyAlongByCount), row++, 0, 1, 3);
    grid->addWidget(Add(kCopyAlongCount, new QLineEdit(this)), row, 1);
    grid->addWidget(Add(kCopyAlongCountSpin, new utUpDownButtons(this)), row++, 2);
    grid->addWidget(Add(kCopyAlongAlign, new QCheckBox(QStringLiteral("Align vectors to curve"), this)),
                    row++, 0, 1, 3);
    grid->addWidget(
        Add(kCopyAlongNewLayer, new QCheckBox(QStringLiteral("Create copies on new layer"), this)), row++, 0,
        1, 3);
    body->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* copy = Add(kCopyAlongCopy, new utTaskPanelButton(QStringLiteral("Copy"), this));
    auto* close = Add(kCopyAlongClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(copy);
    buttons->addWidget(close);
    body->addLayout(buttons);
    connect(Item<utUpDownButtons>(kCopyAlongCountSpin), &utUpDownButtons::Stepped, this,
            [this](int direction) { OnCountSpin(direction); });
    connect(copy, &QPushButton::clicked, this, [this] { OnCopy(); });
    connect(close, &QPushButton::clicked, this, [this] {
        // A close request during a copy is ignored, since OnCopy is still using the form's
        // members.
        if (m_working)
            return;
        // Detached first, so that selection changes made while the form closes no longer reach it.
        Detach();
        CloseOverFoldedGroups();
    });
}

bool uiPasteAlongVectors::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    const QString unit = JobInMM() ? QStringLiteral("mm") : QStringLiteral("inches");
    Item<QLabel>(kCopyAlongDistanceUnits)->setText(unit);
    Item<QLabel>(kCopyAlongDiameterUnits)->setText(unit);
    UpdateData(false);
    UpdateControls();
    return true;
}

// With save false the members go to the controls; with save true the controls go to the members,
// and values that cannot be used are replaced on both sides.
void uiPasteAlongVectors::DoDataExchange(bool save) {
    const bool inMM = JobInMM();
    auto edit = [this](int id) { return Item<QLineEdit>(id); };
    auto check = [this](int id) { return Item<QAbstractButton>(id); };
    if (!save) {
        // Checking one button of a pair is enough, as its button group clears the other.
        check(m_copyObject ? kCopyAlongObject : kCopyAlongCircles)->setChecked(true);
        utSetEditDouble(edit(kCopyAlongDiameter), m_circleDiameter, inMM, -1);
        check(m_spacing.useDistance ? kCopyAlongByDistance : kCopyAlongByCount)->setChecked(true);
        utSetEditDouble(edit(kCopyAlongDistance), m_spacing.distance, inMM, -1);
        check(kCopyAlongEven)->setChecked(m_spacing.evenSpacing);
        utSetEditInt(edit(kCopyAlongCount), m_spacing.copies);
        check(kCopyAlongAlign)->setChecked(m_align);
        check(kCopyAlongNewLayer)->setChecked(m_newLayer);
        return;
    }
    m_copyObject = check(kCopyAlongObject)->isChecked();
    // Sizes that make nothing fall back to the defaults, and the boxes say so.
    m_circleDiameter = utGetEditDouble(edit(kCopyAlongDiameter));
    // Written as a negated comparison so that a value that is not a number is caught along with
    // zero and negative ones. A diameter of 0 in a millimetre job becomes 2.5, and the box is
    // rewritten to match.
    if (!(m_circleDiameter > 0.0)) {
        m_circleDiameter = inMM ? 2.5 : 0.1;
        utSetEditDouble(edit(kCopyAlongDiameter), m_circleDiameter, inMM, -1);
    }
    m_spacing.useDistance = check(kCopyAlongByDistance)->isChecked();
    m_spacing.distance = utGetEditDouble(edit(kCopyAlongDistance));
    if (!(m_spacing.distance > 0.0)) {
        m_spacing.distance = inMM ? 25.0 : 1.0;
        utSetEditDouble(edit(kCopyAlongDistance), m_spacing.distance, inMM, -1);
    }
    m_spacing.evenSpacing = check(kCopyAlongEven)->isChecked();
    m_spacing.copies = utGetEditInt(edit(kCopyAlongCount));
    // At least one copy is asked for: 0, or a negative count, becomes 1 in both the member and the
    // box.
    if (m_spacing.copies < 1) {
        m_spacing.copies = 1;
        utSetEditInt(edit(kCopyAlongCount), 1);
    }
    m_align = check(kCopyAlongAlign)->isChecked();
    m_newLayer = check(kCopyAlongNewLayer)->isChecked();
}

// Tells whether Copy has what it needs. When copying an object, two or more selected objects are
// required; the first may be of any kind and the rest must be paths. When copying circles, one
// path is enough, but the first object is tested too. A text block followed by a vector therefore
// passes in object mode and fails in circle mode.
bool uiPasteAlongVectors::CanCopy() const {
    if (!m_document)
        return false;
    const gxSelectionList* selection = m_document->GetSelectionList();
    if (selection->IsEmpty() || (m_copyObject && selection->GetCount() < 2))
        return false;
    bool first = true;
    for (const gxCadObject* object : selection->Objects()) {
        // Skips the path test for the pattern object alone; first is cleared straight after, so
        // each later object is tested.
        const bool skip = first && m_copyObject;
        first = false;
        if (!skip && !IsPath(object))
            return false;
    }
    return true;
}

bool uiPasteAlongVectors::UpdateControls() {
    GetDlgItem(kCopyAlongObjectText)->setEnabled(m_copyObject);
    for (int id : {kCopyAlongDiameterLabel, kCopyAlongDiameter, kCopyAlongDiameterUnits})
        GetDlgItem(id)->setEnabled(!m_copyObject);
    // The spacing controls and the Copy button follow the selection first. When copying is
    // possible, the second step below narrows them to the chosen way of spacing, distance or
    // count. Doing it in the other order would enable both sets again.
    const bool can = CanCopy();
    for (int id : {kCopyAlongSpecify, kCopyAlongByDistance, kCopyAlongByCount, kCopyAlongDistance,
                   kCopyAlongDistanceUnits, kCopyAlongCount, kCopyAlongCountSpin, kCopyAlongCopy})
        GetDlgItem(id)->setEnabled(can);
    if (can) {
        for (int id : {kCopyAlongDistance, kCopyAlongDistanceUnits, kCopyAlongEven})
            GetDlgItem(id)->setEnabled(m_spacing.useDistance);
        for (int id : {kCopyAlongCount, kCopyAlongCountSpin})
            GetDlgItem(id)->setEnabled(!m_spacing.useDistance);
    }
    return true;
}

// OnCopy clears and refills the selection itself, and those changes are ignored here. A change
// from elsewhere forgets the last result, so the next Copy adds to the drawing instead of
// replacing the earlier copies.
void uiPasteAlongVectors::OnSelectionChanged() {
    if (m_working)
        return;
    utUuidCreateNil(&m_lastResult);
    UpdateControls();
}

void uiPasteAlongVectors::OnCountSpin(int direction) {
    // Reads the boxes first, so a count typed a moment ago is the one stepped: 7 typed and one
    // step up gives 8. Stepping down from 1 stays at 1.
    UpdateData(true);
    m_spacing.copies = std::max(1, m_spacing.copies + (direction > 0 ? 1 : -1));
    utSetEditInt(Item<QLineEdit>(kCopyAlongCount), m_spacing.copies);
}

// Takes back the previous result if it is still the newest step, gathers pattern and paths,
// computes the placements, duplicates, and then restores the selection so that another Copy can
// follow directly. Each early return after m_working is set must clear it again, or the form would
// stay blocked and could not even be closed.
void uiPasteAlongVectors::OnCopy() {
    if (m_working)
        return;
    UpdateData(true);
    if (!CanCopy() || !m_document)
        return;
    TolvaneCadDoc& document = *m_document;
    // A Copy right after a Copy takes the first result back.
    m_working = true;
    // The undo runs only when the document's newest undo state is the one remembered from the last
    // Copy. If another edit has been made since, the ids differ and the earlier copies stay.
    UUID newest{};
    if (!utUuidIsNil(&m_lastResult) && document.GetLastUndoStateId(newest) && newest == m_lastResult)
        document.OnEditUndo(0);
    // Forgotten before the checks below, so that leaving early does not keep an id whose step has
    // just been undone.
    utUuidCreateNil(&m_lastResult);
    gxSelectionList* selection = document.GetSelectionList();
    // Checked again because the undo above may have changed the selection since CanCopy looked at
    // it.
    if (selection->IsEmpty()) {
        m_working = false;
        return;
    }

    // The pointers are copied out because the selection is cleared before the duplication and
    // rebuilt from this list afterwards.
    std::vector<gxCadObject*> paths;
    for (gxCadObject* object : selection->Objects())
        paths.push_back(object);
    gxCadObject* object = nullptr;
    std::unique_ptr<gxCadObject> circle;
    if (m_copyObject) {
        // The first selected object is the pattern and is taken off the list, so no copies are
        // laid along it.
        object = paths.front();
        paths.erase(paths.begin());
    } else {
        // The circle is a temporary pattern centred on the origin and never selected; the
        // unique_ptr frees it when the function returns.
        circle = CreateCircleObject(m_circleDiameter, gePoint2(0.0, 0.0), utJobContext::InUnits(JobInMM()));
        object = circle.get();
    }
    const geBox2 box = object ? object->GetBoundingBox() : geBox2();
    // A pattern without a valid box has no centre to place copies by, so the drawing is left as it
    // is after any undo.
    if (!object || box.IsInvalid()) {
        m_working = false;
        return;
    }
    document.ClearSelection();
    {
        // The inner block sets the life of the batch: the new layer and the copies fall inside it,
        // while restoring the selection and reading the undo state come after it has ended.
        umUndoBatch batch(document.GetUndoManager(), kCopyAlongUndoId);
        gxCadLayer* layer = nullptr;
        if (m_newLayer) {
            const QString name = document.NextFreeLayerName();
            // An empty name means no layer is made, and the code goes on with layer still null.
            if (!name.isEmpty())
                layer = document.CreateLayer(name, 0, true, false);
        }
        // The temporary circle has no layer of its own in the drawing, so its copies go to the
        // active layer. For a copied object, layer stays null and the choice is left to
        // DuplicateObjects.
        if (!layer && !m_copyObject)
            layer = document.GetLayerManager()->GetActiveLayer();
        // An object with no width gives no copies (the new layer stays, inside the step).
        if (box.XLength() > 0.0) {
            // Placements from all paths are collected into one list, so a single DuplicateObjects
            // call makes every copy. Three vectors giving 4, 5 and 6 placements lead to one call
            // with 15.
            std::vector<geMatrix3> placements;
            for (const gxCadObject* path : paths) {
                std::vector<const gxCadContour*> vectors;
                CollectVectors(path, vectors);
                for (const gxCadContour* vector : vectors)
                    if (const zdContour* contour = vector->GetContour()) {
                        // The centre of the pattern's box is the reference point handed over with
                        // each contour, whether the pattern is an object or the circle.
                        const auto along =
                            calcCopyAlongPlacements(*contour, box.Centre(), m_spacing, m_align);
                        placements.insert(placements.end(), along.begin(), along.end());
                    }
            }
            gxCadObjectList sources(false);
            sources.AddTail(object);
            TolvaneDuplicateOptions options;
            options.layer = layer;
            options.undoDescriptionId = kCopyAlongUndoId;
            // The copies are left unselected because the selection is put back by hand below.
            options.selectCopies = false;
            if (!placements.empty())
                document.DuplicateObjects(sources, placements, options);
        }
    }
    // Puts the selection back as it was, pattern first and then the paths in their old order.
    // CanCopy and the next OnCopy take the first selected object as the pattern, so another order
    // would copy a path instead.
    document.ClearSelection();
    if (m_copyObject)
        selection->Add(object, true, false);
    for (gxCadObject* path : paths)
        selection->Add(path, true, false);
    document.RedrawDrawingView(true);
    SaveSettings();
    // Kept for the comparison at the start of the next OnCopy.
    document.GetLastUndoStateId(m_lastResult);
    m_working = false;
}

// Each member's present value serves as the fallback, so a missing entry leaves the default from
// the constructor. Nothing is range-checked here; that happens when DoDataExchange reads the
// controls back.
void uiPasteAlongVectors::LoadSettings() {
    const QString s = CopyAlongSection();
    m_copyObject = utGetProfileInt(s, QStringLiteral("CopyObject"), m_copyObject) != 0;
    m_circleDiameter = utGetProfileDouble(s, QStringLiteral("CircleDia"), m_circleDiameter);
    m_spacing.useDistance = utGetProfileInt(s, QStringLiteral("UseDistance"), m_spacing.useDistance) != 0;
    m_spacing.distance = utGetProfileDouble(s, QStringLiteral("Distance"), m_spacing.distance);
    m_spacing.evenSpacing = utGetProfileInt(s, QStringLiteral("EvenSpacing"), m_spacing.evenSpacing) != 0;
    m_spacing.copies = utGetProfileInt(s, QStringLiteral("NumCopies"), m_spacing.copies);
    m_align = utGetProfileInt(s, QStringLiteral("AlignCopies"), m_align) != 0;
    m_newLayer = utGetProfileInt(s, QStringLiteral("CreateOnNewLayer"), m_newLayer) != 0;
}

// Called at the end of a finished OnCopy, so settings changed and then closed without copying are
// not remembered. The key names must match those in LoadSettings.
void uiPasteAlongVectors::SaveSettings() const {
    const QString s = CopyAlongSection();
    utWriteProfileInt(s, QStringLiteral("CopyObject"), m_copyObject ? 1 : 0);
    utWriteProfileDouble(s, QStringLiteral("CircleDia"), m_circleDiameter);
    utWriteProfileInt(s, QStringLiteral("UseDistance"), m_spacing.useDistance ? 1 : 0);
    utWriteProfileDouble(s, QStringLiteral("Distance"), m_spacing.distance);
    utWriteProfileInt(s, QStringLiteral("EvenSpacing"), m_spacing.evenSpacing ? 1 : 0);
    utWriteProfileInt(s, QStringLiteral("NumCopies"), m_spacing.copies);
    utWriteProfileInt(s, QStringLiteral("AlignCopies"), m_align ? 1 : 0);
    utWriteProfileInt(s, QStringLiteral("CreateOnNewLayer"), m_newLayer ? 1 : 0);
}
