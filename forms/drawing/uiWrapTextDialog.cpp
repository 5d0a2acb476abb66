/*
 * Wraps a selected line of text along a selected vector and lets the user try settings repeatedly.
 * The form watches the document's selection: a change made by the user resets the spacing and
 * decides which controls are usable. Control changes are read into the members through
 * UpdateControls, and Apply works from those members on a clone of the text, which then replaces
 * the original. The id of the undo step made by Apply is remembered, so that the next Apply can
 * undo it first, provided nothing else has happened since.
 */
#include "forms/drawing/uiWrapTextDialog.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxCadContour.h"
#include "cad/gxSelectionList.h"
#include "geometry/zdContour.h"
#include "text/txtBlock.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/utMessageBox.h"
#include "util/utUuid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kSpacingOne = 25; // the slider position of an unchanged spacing
// The controls of a usable selection, and those of scaling to fill.
constexpr int kUsableControls[] = {1473,
                                   kWrapMaintainSize,
                                   kWrapScaleToFill,
                                   1008,
                                   kWrapSpacingSlider,
                                   1483,
                                   1484,
                                   1465,
                                   kWrapAbove,
                                   kWrapOnCurve,
                                   kWrapBelow,
                                   kWrapOtherSide,
                                   1467,
                                   kWrapOffset,
                                   kWrapOffsetUnits,
                                   1478,
                                   kWrapLeft,
                                   kWrapMiddle,
                                   kWrapRight,
                                   kWrapAlignToCurve,
                                   kWrapKeepVertical,
                                   kWrapApply};
constexpr int kFillControls[] = {kWrapFillSlider, 1475, 1476, kWrapFillValue};
// Kerning follows the spacing a tenth as much.
constexpr double kKerningShare = 0.1;
} // namespace

// Two straight pieces meet at position 25, so that the unchanged spacing has a slider position of
// its own. Position 0 gives 0.5, position 10 gives 10 / 25 * 0.5 + 0.5 = 0.7, and position 100
// gives 75 / 75 * 2 + 1 = 3.
double uiWrapSpacingFactor(int position) {
    if (position <= kSpacingOne)
        return position / double(kSpacingOne) * 0.5 + 0.5;
    return (position - kSpacingOne) / 75.0 * 2.0 + 1.0;
}

// The inverse of uiWrapSpacingFactor, cut down to a whole position, so a factor may come back
// slightly smaller: 2.0 gives 25 + int(37.5) = 62, which reads back as about 1.987. Factors below
// 0.5 end at 0 and factors above 3 at 100. The factor 1.0 gives exactly 25 and reads back as
// exactly 1.0.
int uiWrapSpacingPosition(double factor) {
    if (factor <= 1.0)
        return std::max(0, int((factor - 0.5) * 50.0));
    return std::min(100, kSpacingOne + int(37.5 * (factor - 1.0)));
}

bool& uiWrapTextDialog::MaintainTextSize() {
    static bool maintain = true;
    return maintain;
}

uiWrapTextDialog::uiWrapTextDialog(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiDrawingPanelDialog(host), m_document(document) {
    SetClearsCommandGroups(true);
    utUuidCreateNil(&m_lastWrap);
    if (m_document) {
        // The tool is changed before the form attaches to the selection list, so a selection
        // change this causes does not reach the form while it has no controls yet.
        m_document->ActivateSelectTool(false, false);
        Attach(m_document->GetSelectionList());
    }
    Host().AddFormAccelerators(*this);
}

uiWrapTextDialog::~uiWrapTextDialog() {
    Detach();
}

void uiWrapTextDialog::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto* note =
        Add(1466,
            new QLabel(QStringLiteral("Select a SINGLE LINE of text and the curve to wrap it onto."), this));
    note->setWordWrap(true);
    body->addWidget(note);
    auto* grid = new QGridLayout;
    int row = 0;
    auto heading = [&](int id, const char* text) {
        grid->addWidget(Add(id, new CBoldCtrl<QLabel>(QString::fromUtf8(text), this)), row++, 0, 1, 3);
    };
    // Puts one row of radio buttons in a button group of its own, so the rows are exclusive
    // separately although they share a parent. A click on a button reads the whole form in through
    // UpdateControls.
    auto radios = [&](std::initializer_list<std::pair<int, const char*>> items) {
        auto* group = new QButtonGroup(this);
        int column = 0;
        for (auto [id, text] : items) {
            auto* radio = Add(id, new QRadioButton(QString::fromUtf8(text), this));
            group->addButton(radio);
            grid->addWidget(radio, row, column++);
            connect(radio, &QRadioButton::clicked, this, [this] { UpdateControls(); });
        }
        ++row;
    };
    heading(1473, "Text Size");
    radios({{kWrapMaintainSize, "Maintain text size"}});
    radios({{kWrapScaleToFill, "Scale text to fill curve"}});
    auto* fill = Add(kWrapFillSlider, new QSlider(Qt::Horizontal, this));
    fill->setRange(10, 100);
    grid->addWidget(Add(1475, new QLabel(QStringLiteral("10%"), this)), row, 0);
    grid->addWidget(fill, row, 1);
    grid->addWidget(Add(1476, new QLabel(QStringLiteral("100%"), this)), row, 2);
    grid->addWidget(Add(kWrapFillValue, new QLabel(this)), row++, 3);
    heading(1008, "Text Spacing");
    auto* spacing = Add(kWrapSpacingSlider, new QSlider(Qt::Horizontal, this));
    spacing->setRange(0, 100);
    grid->addWidget(Add(1483, new QLabel(QStringLiteral("-50%"), this)), row, 0);
    grid->addWidget(spacing, row, 1);
    grid->addWidget(Add(1484, new QLabel(QStringLiteral("300%"), this)), row++, 2);
    heading(1465, "Text Position");
    radios({{kWrapAbove, "Above Curve"}, {kWrapOnCurve, "On Curve"}, {kWrapBelow, "Below Curve"}});
    grid->addWidget(Add(kWrapOtherSide, new QCheckBox(QStringLiteral("Text on other side"), this)), row++, 0,
                    1, 3);
    grid->addWidget(Add(1467, new QLabel(QStringLiteral("Offset Distance"), this)), row, 0);
    grid->addWidget(Add(kWrapOffset, new CCalcEdit(this)), row, 1);
    grid->addWidget(Add(kWrapOffsetUnits, new QLabel(this)), row++, 2);
    heading(1478, "Text Alignment");
    radios({{kWrapLeft, "Left"}, {kWrapMiddle, "Middle"}, {kWrapRight, "Right"}});
    radios({{kWrapAlignToCurve, "Align to Curve"}, {kWrapKeepVertical, "Keep Vertical"}});
    body->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* apply = Add(kWrapApply, new utTaskPanelButton(QStringLiteral("Apply"), this));
    auto* close = Add(kWrapClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(apply);
    buttons->addWidget(close);
    body->addLayout(buttons);
    // The two size radios are one choice.
    auto* sizes = new QButtonGroup(this);
    // Each was placed on its own row and so in its own group. Adding a button to a second group
    // takes it out of the first, which leaves the two exclusive of each other.
    sizes->addButton(Item<QRadioButton>(kWrapMaintainSize));
    sizes->addButton(Item<QRadioButton>(kWrapScaleToFill));
    for (QSlider* slider : {fill, spacing})
        connect(slider, &QSlider::valueChanged, this, [this] { UpdateControls(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(close, &QPushButton::clicked, this, [this] {
        // Detached first, so that selection changes during closing no longer reach the form.
        Detach();
        CloseShownAlone();
    });
}

bool uiWrapTextDialog::OnInitDialog() {
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    Item<QLabel>(kWrapOffsetUnits)
        ->setText(!m_document || m_document->IsJobInMM() ? QStringLiteral("mm") : QStringLiteral("inches"));
    UpdateData(false);
    UpdateControls();
    return true;
}

void uiWrapTextDialog::DoDataExchange(bool save) {
    const bool inMM = !m_document || m_document->IsJobInMM();
    auto checked = [this](int id) { return Item<QAbstractButton>(id)->isChecked(); };
    if (!save) {
        Item<QRadioButton>(MaintainTextSize() ? kWrapMaintainSize : kWrapScaleToFill)->setChecked(true);
        // A slider's valueChanged runs UpdateControls, which reads the form back into the members.
        // Without the blockers the first setValue would overwrite members whose controls have not
        // been set yet.
        const QSignalBlocker quietFill(Item<QSlider>(kWrapFillSlider));
        const QSignalBlocker quietSpacing(Item<QSlider>(kWrapSpacingSlider));
        Item<QSlider>(kWrapFillSlider)->setValue(m_fillPercent);
        Item<QSlider>(kWrapSpacingSlider)->setValue(uiWrapSpacingPosition(m_spacing));
        Item<QRadioButton>(m_position == 0   ? kWrapAbove
                           : m_position == 2 ? kWrapOnCurve
                                             : kWrapBelow)
            ->setChecked(true);
        utSetEditDouble(Item<QLineEdit>(kWrapOffset), m_offset, inMM, -1);
        Item<QCheckBox>(kWrapOtherSide)->setChecked(m_otherSide);
        Item<QRadioButton>(m_alignment == 0   ? kWrapLeft
                           : m_alignment == 1 ? kWrapRight
                                              : kWrapMiddle)
            ->setChecked(true);
        Item<QRadioButton>(m_alignToCurve ? kWrapAlignToCurve : kWrapKeepVertical)->setChecked(true);
        return;
    }
    MaintainTextSize() = checked(kWrapMaintainSize);
    m_fillPercent = Item<QSlider>(kWrapFillSlider)->value();
    m_spacing = uiWrapSpacingFactor(Item<QSlider>(kWrapSpacingSlider)->value());
    // The stored codes do not follow the screen order: above, on and below are 0, 2 and 4, while
    // left, middle and right are 0, 2 and 1. With no button of a row checked, the member keeps its
    // value.
    if (checked(kWrapAbove))
        m_position = 0;
    else if (checked(kWrapOnCurve))
        m_position = 2;
    else if (checked(kWrapBelow))
        m_position = 4;
    m_offset = utGetEditDouble(Item<QLineEdit>(kWrapOffset));
    m_otherSide = checked(kWrapOtherSide);
    if (checked(kWrapLeft))
        m_alignment = 0;
    else if (checked(kWrapMiddle))
        m_alignment = 2;
    else if (checked(kWrapRight))
        m_alignment = 1;
    m_alignToCurve = checked(kWrapAlignToCurve);
}

// Accepts exactly two selected objects in either order: one text block of a single line and one
// vector. Two texts, two vectors, or a text of two lines fail. Either argument may be null when
// the caller wants only the answer; on failure the pointers that were passed are set to null, so
// no half result gets out.
bool uiWrapTextDialog::GetTextAndCurve(txtBlock** text, gxCadContour** curve) const {
    txtBlock* foundText = nullptr;
    gxCadContour* foundCurve = nullptr;
    if (m_document && m_document->GetSelectionList()->GetCount() == 2)
        for (gxCadObject* object : m_document->GetSelectionList()->Objects()) {
            if (auto* block = dynamic_cast<txtBlock*>(object))
                foundText = block;
            else if (auto* vector = dynamic_cast<gxCadContour*>(object))
                foundCurve = vector;
        }
    const bool ok = foundText && foundCurve && foundText->GetLineCount() == 1;
    if (text)
        *text = ok ? foundText : nullptr;
    if (curve)
        *curve = ok ? foundCurve : nullptr;
    return ok;
}

// Reads the controls first, because the state of the fill slider depends on the size choice just
// clicked. The fill controls need both a usable selection and scaling to fill. Close and the
// instruction text are in neither list and so stay enabled.
bool uiWrapTextDialog::UpdateControls() {
    UpdateData(true);
    const bool usable = GetTextAndCurve(nullptr, nullptr);
    for (int id : kUsableControls)
        GetDlgItem(id)->setEnabled(usable);
    for (int id : kFillControls)
        GetDlgItem(id)->setEnabled(usable && !MaintainTextSize());
    Item<QLabel>(kWrapFillValue)->setText(QStringLiteral("%1%").arg(m_fillPercent));
    return true;
}

// Changes made by Apply itself are ignored, or the form would forget the wrap it has just made.
// Any other change means a new start: the next Apply undoes nothing and the spacing returns to 1.
void uiWrapTextDialog::OnSelectionChanged() {
    if (m_applying)
        return;
    utUuidCreateNil(&m_lastWrap);
    m_spacing = 1.0;
    // Blocked so that the slider does not run UpdateControls a second time. The call below reads
    // position 25 back as exactly 1.0, so the reset value survives.
    const QSignalBlocker quiet(Item<QSlider>(kWrapSpacingSlider));
    Item<QSlider>(kWrapSpacingSlider)->setValue(uiWrapSpacingPosition(m_spacing));
    UpdateControls();
}

void uiWrapTextDialog::OnApply() {
    UpdateData(true);
    if (!m_document)
        return;
    UUID newest{};
    // The wrap is taken back only while it is still the newest undo step. After any other edit the
    // ids differ and the text is wrapped as it stands.
    if (!utUuidIsNil(&m_lastWrap) && m_document->GetLastUndoStateId(newest) && newest == m_lastWrap) {
        // The undo reselects and so resets the spacing: keep the one the user set.
        const double spacing = m_spacing;
        m_document->OnEditUndo(0);
        utUuidCreateNil(&m_lastWrap);
        m_spacing = spacing;
        const QSignalBlocker quiet(Item<QSlider>(kWrapSpacingSlider));
        Item<QSlider>(kWrapSpacingSlider)->setValue(uiWrapSpacingPosition(m_spacing));
    }
    txtBlock* text = nullptr;
    gxCadContour* curve = nullptr;
    // Looked up after the undo, since the undo may have put other objects into the selection than
    // those selected when the button was pressed.
    if (!GetTextAndCurve(&text, &curve))
        return;
    const zdContour* path = curve->GetContour();
    // Only text kept at its size can be too long for the vector; when scaling to fill, the length
    // is matched instead. A curve without a contour skips the test.
    if (MaintainTextSize() && path && text->GetMaxLineWidth() > path->Length()) {
        utMessageBoxRes(kWrapTextTooLongId, MB_OK);
        return;
    }
    // The wrapped text is a changed copy that takes the text's place (and UUID) in one step.
    std::unique_ptr<gxCadObject> copy = text->Clone();
    auto* wrapped = dynamic_cast<txtBlock*>(copy.get());
    if (!wrapped)
        return;
    wrapped->SetJustification(m_alignment);
    wrapped->SetFollowCurve(m_alignToCurve);
    // At exactly 1.0 the lines are left as they are. Above it, kerning grows by a tenth of the
    // extra spacing: a spacing of 2.0 passes a kerning of 1.0 + 1.0 * 0.1 = 1.1.
    if (m_spacing != 1.0) {
        const double kerning = m_spacing < 1.0 ? 1.0 - (m_spacing + 1.0) * kKerningShare
                                               : 1.0 + (m_spacing - 1.0) * kKerningShare;
        wrapped->ScaleLines({1.0, 1.0, kerning, m_spacing, m_spacing});
    }
    txtAlongVectorOptions options;
    options.fit = !MaintainTextSize();
    // The slider's percentage becomes a share: 80 gives 0.8. It is passed in both modes, with
    // `fit` saying whether the text is to be scaled.
    options.fitFactor = m_fillPercent / 100.0;
    options.reverse = m_otherSide;
    // This is the place above, on or below the curve. Left, middle and right went to
    // SetJustification instead.
    options.alignment = m_position;
    options.offset = m_offset;
    wrapped->PlaceAlongVector(curve, options);
    // Text and curve stay selected, so that the next Apply can take this one back.
    m_applying = true;
    // The copy is moved into the document here, so neither `copy` nor the old text pointer may be
    // used afterwards. The curve is added to the selection only when the replacement succeeded.
    if (m_document->ReplaceShape(text, std::move(copy), kWrapTextUndoId))
        m_document->GetSelectionList()->Add(curve, true, false);
    m_applying = false;
    m_document->RedrawDrawingView(true);
    m_document->GetLastUndoStateId(m_lastWrap);
}
