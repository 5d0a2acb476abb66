/*
 * Runs the distortion envelope form: it judges the current selection, wraps it in an envelope and
 * later bakes the envelope back to plain geometry. The form listens to the document's selection,
 * and each change leads to UpdateControls, which recomputes the status text and the enabled
 * buttons from the selection and m_mode. OnApply sends vectors through a
 * gxContourEnvelopeDistorter and components through ApplyToComponents; both end with the envelope
 * selected and its nodes being edited. While a command rearranges the selection, m_busy holds back
 * those refreshes, so each command calls UpdateControls itself once m_busy has been put back.
 */
#include "forms/drawing/uiDistortComponentDialog.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxEnvelopeDistorter.h"
#include "cad/gxSelectionList.h"
#include "cad/umUndoRedoManager.h"
#include "cad/umVectorUndoRedoState.h"
#include "model/TolvaneModelManager.h"
#include "model/cmInstanceNode.h"
#include "util/gui/utTaskPanelButton.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The form's envelope content is polygonized at this many default tolerances.
constexpr double kDistortToleranceFactor = 10.0;

// A copy of the list, so the caller can go on using it while the selection itself is emptied or
// refilled.
std::vector<gxCadObject*> SelectedObjects(TolvaneCadDoc& document) {
    gxSelectionList* selection = document.GetSelectionList();
    const auto& objects = selection->Objects();
    return std::vector<gxCadObject*>(objects.begin(), objects.end());
}

// Only an envelope selected alone counts. With an envelope and a guide curve selected together the
// result is null, so the form stays in its create state and the envelope can be distorted again.
const gxEnvelopeDistorter* TheSelectedEnvelope(const std::vector<gxCadObject*>& selected) {
    return selected.size() == 1 ? dynamic_cast<const gxEnvelopeDistorter*>(selected.front()) : nullptr;
}

// The components the selected previews show (none when one shows no component).
std::vector<GUID> SelectedComponents(TolvaneCadDoc& document) {
    // A false return drops whatever was put into ids, so callers can take an empty list to mean
    // "treat the selection as vectors".
    std::vector<GUID> ids;
    if (!document.GetModelManager().GetSelectedPreviewComponents(ids, nullptr))
        ids.clear();
    return ids;
}

// The guide curve's contour when the object is one, else null.
const zdContour* GuideCurve(const gxCadObject* object) {
    return IsEnvelopeCurve(object) ? object->GetContour() : nullptr;
}
} // namespace

uiDistortComponentDialog::uiDistortComponentDialog(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiDrawingPanelDialog(host), m_document(document) {
    SetClearsCommandGroups(true);
    if (m_document) {
        m_document->ActivateSelectTool(true, false);
        // From here on selection changes arrive in OnSelectionChanged, possibly before the
        // controls exist; UpdateControls checks for the Apply button for that reason.
        Attach(m_document->GetSelectionList());
    }
    Host().AddFormAccelerators(*this);
}

uiDistortComponentDialog::~uiDistortComponentDialog() {
    // OnDestroy detaches too, so this can be the second Detach for the same form.
    Detach();
    // The sticky handles and the envelope's node editing were the form's: after it the select
    // tool picks plainly again, as after every other form.
    if (m_document && (m_document->IsSelectToolActive() || m_document->IsHandleEditToolActive()))
        m_document->ActivateSelectTool(false, false);
}

void uiDistortComponentDialog::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    body->addWidget(Add(kDistortCreateGroup, new QLabel(QStringLiteral("<b>Create Envelope</b>"), this)));
    auto* note =
        new QLabel(QStringLiteral("Select the object to distort and (optionally) one or two open vectors "
                                  "to define the bottom and top of the inital distortion envelope"),
                   this);
    note->setWordWrap(true);
    body->addWidget(note);
    auto* modes = new QButtonGroup(this);
    // The position in this table is the mode number: row 0 is the bounding box, row 1 above a
    // curve, row 2 between two curves. SetMode receives the loop index, so reordering the rows
    // would change what m_mode means everywhere else.
    const struct {
        int id;
        const char* text;
    } radios[] = {{kDistortBoundingBox, "Bounding Box"},
                  {kDistortAboveCurve, "Above a Single Curve"},
                  {kDistortBetweenCurves, "Between Two Curves"}};
    for (int i = 0; i < 3; ++i) {
        auto* radio = Add(radios[i].id, new QRadioButton(QString::fromLatin1(radios[i].text), this));
        modes->addButton(radio, i);
        body->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this, i] { SetMode(i); });
    }
    // The status and its mark keep their room whatever they say, so that the buttons below stay
    // under the mouse as the selection changes.
    auto* status = Add(kDistortStatus, new QLabel(this));
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Three lines is the longest status, reached in mode 2: the verdict, the top curve and the
    // bottom curve.
    status->setMinimumHeight(3 * status->fontMetrics().lineSpacing());
    body->addWidget(status);
    auto* marks = new QHBoxLayout;
    for (const auto& [id, mark] :
         {std::pair{kDistortValidPicture, u'\u2714'}, {kDistortInvalidPicture, u'\u2716'}}) {
        auto* label = Add(id, new QLabel(QString(QChar(mark)), this));
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
        marks->addWidget(label);
    }
    marks->addStretch(1);
    body->addLayout(marks);
    auto* apply = Add(kDistortApply, new utTaskPanelButton(QStringLiteral("Apply"), this));
    body->addWidget(apply);
    body->addWidget(Add(kDistortEditGroup, new QLabel(QStringLiteral("<b>Edit Envelope</b>"), this)));
    // A second button group keeps the two questions apart. Radio buttons with the same parent are
    // otherwise exclusive among themselves, and picking "Edit Envelope" would clear the chosen
    // envelope type.
    auto* tools = new QButtonGroup(this);
    auto* transform =
        Add(kDistortTransformObject, new QRadioButton(QStringLiteral("Transform Object"), this));
    auto* edit = Add(kDistortEditEnvelope, new QRadioButton(QStringLiteral("Edit Envelope"), this));
    tools->addButton(transform);
    tools->addButton(edit);
    body->addWidget(transform);
    body->addWidget(edit);
    auto* editNote = Add(
        kDistortEditNote,
        new QLabel(QStringLiteral("Use the standard node editing options to modify the distortion envelope."),
                   this));
    editNote->setWordWrap(true);
    body->addWidget(editNote);
    auto* bake = Add(kDistortBake, new utTaskPanelButton(QStringLiteral("Bake Distortion"), this));
    body->addWidget(bake);
    auto* close = Add(kDistortClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    body->addWidget(close);

    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(transform, &QRadioButton::clicked, this, [this] { OnTransformObjectClicked(); });
    connect(edit, &QRadioButton::clicked, this, [this] { OnEditEnvelopeClicked(); });
    connect(bake, &QPushButton::clicked, this, [this] { OnBakeDistortion(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseShownAlone(); });
}

bool uiDistortComponentDialog::OnInitDialog() {
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    // Starts with moving the object rather than editing nodes. The radio buttons are used without
    // a null check there, so the controls have to exist by now.
    OnTransformObjectClicked();
    Item<QRadioButton>(kDistortBoundingBox)->setChecked(true);
    UpdateControls();
    return true;
}

void uiDistortComponentDialog::OnDestroy() {
    Detach();
}

// Changes made by the form's own commands are skipped: halfway through one, the selection may be
// empty or hold only part of the result.
void uiDistortComponentDialog::OnSelectionChanged() {
    if (!m_busy)
        UpdateControls();
}

// Leaves the radio buttons alone; a caller other than their click handlers has to check the
// matching one itself.
void uiDistortComponentDialog::SetMode(int mode) {
    m_mode = std::clamp(mode, 0, 2);
    UpdateControls();
}

// Works in two states. With a lone envelope selected only the edit half is enabled; otherwise the
// create half is, and the selection is checked against m_mode, counting guide curves from the end
// of the selection.
bool uiDistortComponentDialog::UpdateControls() {
    if (!m_document || !Item<QWidget>(kDistortApply))
        return true;
    const std::vector<gxCadObject*> selected = SelectedObjects(*m_document);
    const bool editing = TheSelectedEnvelope(selected) != nullptr;
    for (int id : {kDistortBoundingBox, kDistortAboveCurve, kDistortBetweenCurves, kDistortApply})
        Item<QWidget>(id)->setEnabled(!editing);
    for (int id : {kDistortTransformObject, kDistortEditEnvelope, kDistortBake})
        Item<QWidget>(id)->setEnabled(editing);
    if (editing) {
        Item<QLabel>(kDistortStatus)->setText(QStringLiteral(" "));
        Item<QWidget>(kDistortValidPicture)->hide();
        Item<QWidget>(kDistortInvalidPicture)->hide();
        return true;
    }
    // Becomes the number of objects left to distort once the guide curves are taken off. In mode 2
    // with three objects selected, the last is the bottom curve, the one before it the top curve,
    // and s ends as 1.
    int s = int(selected.size());
    bool valid = true;
    bool bottomOk = false;
    bool topOk = false;
    if (m_mode == 0) {
        valid = s > 0;
    } else if (m_mode == 1) {
        // A single object cannot be both guide curve and content, so one selected vector is
        // invalid in mode 1.
        if (s > 1) {
            bottomOk = IsEnvelopeCurve(selected.back());
            s -= 1;
        }
        valid = bottomOk;
    } else {
        // The two curves are checked separately so the status can name the one that fails. With
        // two objects selected the bottom may read OK while the top is invalid, as nothing would
        // be left to distort.
        if (s > 1)
            bottomOk = IsEnvelopeCurve(selected.back());
        if (s > 2)
            topOk = IsEnvelopeCurve(selected[selected.size() - 2]);
        valid = bottomOk && topOk;
        if (valid)
            s -= 2;
    }
    valid = valid && s > 0;
    // Components are distorted alone, never mixed with vectors.
    const size_t components = SelectedComponents(*m_document).size();
    // Both counts must agree: two components and one guide curve in mode 1 give s = 2 and
    // components = 2, which passes. One component, one vector and a guide curve give 2 against 1,
    // which does not.
    if (components > 0 && components != size_t(s))
        valid = false;
    QString text = valid ? QStringLiteral("Selected vectors are valid") : QStringLiteral("INVALID SELECTION");
    if (m_mode == 2)
        text += QLatin1Char('\n') +
                (topOk ? QStringLiteral("Top Edge Curve - OK") : QStringLiteral("Top Edge Curve - Invalid"));
    if (m_mode >= 1)
        text += QLatin1Char('\n') + (bottomOk ? QStringLiteral("Bottom Edge Curve - OK")
                                              : QStringLiteral("Bottom Edge Curve - Invalid"));
    Item<QLabel>(kDistortStatus)->setText(text);
    Item<QWidget>(kDistortValidPicture)->setVisible(valid);
    Item<QWidget>(kDistortInvalidPicture)->setVisible(!valid);
    Item<QWidget>(kDistortApply)->setEnabled(valid);
    return true;
}

// Checks the selection again instead of relying on the button state. A single component in the
// selection is enough to send everything down the component path.
void uiDistortComponentDialog::OnApply() {
    if (!m_document)
        return;
    std::vector<gxCadObject*> selected = SelectedObjects(*m_document);
    if (selected.empty() || TheSelectedEnvelope(selected))
        return;
    if (std::vector<GUID> components = SelectedComponents(*m_document); !components.empty()) {
        ApplyToComponents(selected, std::move(components));
        return;
    }
    gxCadLayerManager* layers = m_document->GetLayerManager();
    // The envelope goes onto the first selected object's layer (the selection may span layers).
    gxCadLayer* layer = layers->GetLayerWithId(selected.front()->GetLayerId());
    if (!layer)
        layer = layers->GetActiveLayer();
    if (!layer)
        return;
    // With a default tolerance of 0.01, for instance, the content is polygonized at 0.1.
    const double tolerance = kDistortToleranceFactor * m_document->GetDefaultTolerance();
    auto distorter = std::make_unique<gxContourEnvelopeDistorter>(
        selected, tolerance, m_mode, utJobContext::InUnits(m_document->IsJobInMM()));
    // Tested before the undo batch opens and anything is deleted, so a selection that gives no
    // usable envelope leaves the drawing as it was.
    if (!distorter->Mapper() || !distorter->Distortable())
        return;
    // release() below empties the unique_ptr; this pointer still reaches the object for the undo
    // state and the selection, or for deleting it when the layer refuses it.
    gxCadObject* made = distorter.get();
    {
        // Covers the removals, the deletion and the final Add, and ends with this block, before
        // UpdateControls is called.
        QScopedValueRollback busy(m_busy, true);
        // The guide curves stay in the drawing.
        gxSelectionList* selection = m_document->GetSelectionList();
        // Takes at most m_mode guide curves off the tail so that DeleteSelection spares them. With
        // A, top, bottom selected in mode 2, bottom and then top come off and only A is deleted.
        // The count test keeps at least one object in the selection.
        for (int i = 0; i < m_mode && selection->GetCount() > 1; ++i) {
            if (!IsEnvelopeCurve(selection->GetTail()))
                break;
            selection->Remove(selection->GetTail(), false);
        }
        // The deletion and the creation share this batch, so one undo brings the original vectors
        // back and takes the envelope away.
        umUndoBatch batch(m_document->GetUndoManager(), kDistortUndoId);
        m_document->DeleteSelection();
        // An envelope on a hidden layer could not be seen or edited, so the layer is shown first.
        if (!layer->IsVisible()) {
            layer->SetVisible(true);
            layer->NotifyChanged();
        }
        if (!layer->AddObject(distorter.release(), true)) {
            delete made;
            return;
        }
        m_document->AddUndoState(std::make_unique<umVectorCreateState>(kDistortUndoId, made));
        // The envelope is now what TheSelectedEnvelope looks for, which is how the refresh below
        // switches the form to its edit half.
        selection->Add(made, true, false);
    }
    OnEditEnvelopeClicked();
    UpdateControls();
    m_document->RedrawDrawingView(true);
}

// Needs at least one id and one selected object, since it reads the front of both; OnApply has
// checked this.
void uiDistortComponentDialog::ApplyToComponents(const std::vector<gxCadObject*>& selected,
                                                 std::vector<GUID> ids) {
    TolvaneModelManager& models = m_document->GetModelManager();
    cmDistortOptions options;
    options.layerId = selected.front()->GetLayerId();
    options.select = true;
    options.job = utJobContext::InUnits(m_document->IsJobInMM());
    // The guide curves come off the end of the selection: mode 1 the last, mode 2 the one before
    // it (bottom) and the last (top).
    if (m_mode > 0 && selected.size() > ids.size()) {
        const size_t last = selected.size() - 1;
        options.bottomCurve = GuideCurve(selected[m_mode == 2 && last > 0 ? last - 1 : last]);
        if (m_mode == 2)
            options.topCurve = GuideCurve(selected[last]);
    }
    // One plain component is distorted directly. Several, or a selection holding a distorted one,
    // are first baked to a single component whose id takes over.
    const bool distorted = std::any_of(selected.begin(), selected.end(), [](const gxCadObject* object) {
        return dynamic_cast<const gxComponentEnvelopeDistorter*>(object) != nullptr;
    });
    {
        QScopedValueRollback busy(m_busy, true);
        umUndoBatch batch(m_document->GetUndoManager(), kDistortUndoId);
        GUID id = ids.front();
        if (ids.size() > 1 || distorted) {
            // On failure the form returns with the selection untouched and the tool unchanged.
            const cmInstanceNode* baked = models.BakeComponents(ids, cmBakeOptions{});
            if (!baked)
                return;
            id = baked->GetId();
        }
        // Deselects the components and guide curves, so that only the new envelope, selected
        // through options.select, remains.
        m_document->ClearSelection();
        if (!models.DistortComponent(id, options))
            return;
    }
    OnEditEnvelopeClicked();
    UpdateControls();
    m_document->RedrawDrawingView(true);
}

// Also called from code, not just by a click. setChecked does not emit clicked, so this cannot
// call itself again.
void uiDistortComponentDialog::OnTransformObjectClicked() {
    Item<QRadioButton>(kDistortTransformObject)->setChecked(true);
    Item<QRadioButton>(kDistortEditEnvelope)->setChecked(false);
    if (m_document)
        m_document->ActivateSelectTool(true, true);
}

void uiDistortComponentDialog::OnEditEnvelopeClicked() {
    Item<QRadioButton>(kDistortEditEnvelope)->setChecked(true);
    Item<QRadioButton>(kDistortTransformObject)->setChecked(false);
    if (m_document)
        m_document->ActivateHandleEditTool();
}

// Needs one envelope selected alone. Afterwards the form is back in its starting state: mode 0 and
// the object being moved.
void uiDistortComponentDialog::OnBakeDistortion() {
    if (!m_document || !TheSelectedEnvelope(SelectedObjects(*m_document)))
        return;
    {
        QScopedValueRollback busy(m_busy, true);
        // A distorted component becomes a plain one; distorted vectors plain vectors.
        if (const std::vector<GUID> components = SelectedComponents(*m_document); !components.empty()) {
            TolvaneModelManager& models = m_document->GetModelManager();
            const cmInstanceNode* baked = models.BakeComponents(components, cmBakeOptions{});
            if (!baked)
                return;
            // The baked component stays selected, as the distorted one was.
            models.SelectNode(baked->GetId(), true);
        } else {
            m_document->ConvertSelectionEnvelopesToCurves();
        }
    }
    // The guide curves are no longer part of the selection: the status tells of the baked
    // result alone, which can be distorted afresh.
    Item<QRadioButton>(kDistortBoundingBox)->setChecked(true);
    // Set by hand because checking the radio button from code does not emit clicked and so never
    // reaches SetMode.
    m_mode = 0;
    OnTransformObjectClicked();
    UpdateControls();
    m_document->RedrawDrawingView(true);
}
