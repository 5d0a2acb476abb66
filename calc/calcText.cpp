/*
 * Turns a form's text record into a text block on the drawing, and a block back into a record.
 * Placing lays the text out before it touches the drawing, then picks the layer, takes out the
 * block being edited if there is one, and adds the new block with its undo step. Reading takes one
 * of two ways: a block that carries the full record is read through it, an older one from single
 * parameters converted to the job's units. The older way can write missing defaults into the
 * block, so reading may change the object it is given.
 */
#include "calc/calcText.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxSelectionList.h"
#include "cad/umUndoRedoManager.h"
#include "cad/umVectorUndoRedoState.h"
#include "text/txtAutoLayoutData.h"
#include "text/txtBlock.h"
#include "util/utParameter.h"
#include "util/utUuid.h"

#include <cmath>
#include <memory>
#include <optional>

namespace {
// The block's older parameters: a default appended when missing where the stored form did so.
bool OlderBool(gxCadObject& o, const QString& key, bool def, bool add) {
    if (add && !o.ParameterExists(key, UTP_BOOL))
        o.SetBool(key, def);
    return o.GetBool(key, def);
}
double OlderDouble(gxCadObject& o, const QString& key, double def, bool add) {
    if (add && !o.ParameterExists(key, UTP_DOUBLE))
        o.SetDouble(key, def);
    return o.GetDouble(key, def);
}

// The block the request edits, when it is still on the drawing.
gxCadObject* FindEditedText(const calcTextRequest& request, gxCadLayerManager& layers) {
    GUID id = request.editedTextId;
    return utUuidIsNil(&id) ? nullptr : layers.FindObjectById(id);
}

// Takes the edited block off the drawing (recording it) and hands its id on to the new one.
void TakeOutEditedText(gxCadDocument& document, gxCadObject& old, txtBlock& made) {
    // The id is copied before the delete state is made, and old is not used after that: the caller
    // goes on to test its pointer only for null.
    const UUID oldId = old.GetId();
    document.AddUndoState(std::make_unique<umVectorDeleteState>(kCalcEditTextUndoId, &document, &old));
    made.SetId(oldId);
}
} // namespace

calcTextResult calcPlaceText(const calcTextRequest& request, const calcTextTarget& target) {
    calcTextResult result;
    if (!request.record) {
        result.messageId = kTxtFailedToCreateTextMessageId;
        return result;
    }
    // The layout comes before any change to the drawing, so a text that cannot be laid out leaves
    // the block being edited where it was.
    txtCreateResult made =
        request.record->CreateTextBlock(request.text, request.job, request.singleLineFonts);
    if (!made.block) {
        // The form says "Failed to create text" whatever the layout's reason.
        result.messageId = kTxtFailedToCreateTextMessageId;
        return result;
    }
    // Without a drawing the laid out block is dropped on return; the outcome alone tells the
    // caller that the layout worked.
    if (!target.document) {
        result.outcome = calcTextOutcome::NoDocument;
        return result;
    }
    gxCadDocument& document = *target.document;
    gxCadLayerManager& layers = *document.GetLayerManager();
    gxCadLayer* layer = layers.GetActiveLayer();
    if (!layer) {
        result.outcome = calcTextOutcome::NoActiveLayer;
        return result;
    }

    gxCadObject* old = FindEditedText(request, layers);
    // Declared outside the if below so that the batch stays open until the function returns and
    // takes in both the delete and the create step.
    std::optional<umUndoBatch> batch;
    if (old) {
        // The old block's layer is looked up before the block is taken out. If it is not found,
        // the active layer serves instead.
        if (gxCadLayer* oldLayer = layers.GetLayerWithId(old->GetLayerId()))
            layer = oldLayer;
        if (target.undo)
            batch.emplace(*target.undo, kCalcEditTextUndoId);
        TakeOutEditedText(document, *old, *made.block);
    }
    if (!layer->IsVisible()) {
        layer->SetVisible(true);
        layer->NotifyChanged();
    }
    // release() empties made.block, so the pointer that the undo state and the result need is
    // taken first. The caller gets it without ownership.
    gxCadObject* block = made.block.get();
    layer->AddObject(made.block.release(), true); // the layer owns it either way
    document.AddUndoState(
        std::make_unique<umVectorCreateState>(old ? kCalcEditTextUndoId : kCalcCreateTextUndoId, block));
    result.outcome = old ? calcTextOutcome::Replaced : calcTextOutcome::Created;
    result.block = block;
    return result;
}

bool calcReadTextBlock(gxCadObject& object, txtAutoLayoutData& record, QString& text,
                       const utJobContext& job) {
    const auto* block = dynamic_cast<const txtBlock*>(&object);
    if (!block)
        return false;
    const geMatrix3* transform = block->IsTransformed() ? &block->GetTransform() : nullptr;
    if (txtAutoLayoutData::HasAutoLayoutData(object)) {
        if (!record.ReadFromObject(object, text, job))
            return false;
        if (transform) {
            if (record.autoLayout) {
                if (!record.textBox.IsInvalid())
                    record.textBox = geBox2(*transform * record.textBox.min, *transform * record.textBox.max);
            } else {
                record.textAnchor = *transform * record.textAnchor;
                // The height is measured between two moved points, so a shift cancels out and a
                // rotation changes nothing. Height 10 under a scale of 2 and a shift of (5, 5)
                // gives (5, 25) less (5, 5), so 20. A transform that flattens it to 0 leaves the
                // stored height.
                const gePoint2 top = *transform * gePoint2(0.0, record.height);
                const gePoint2 origin = *transform * gePoint2(0.0, 0.0);
                const double height = std::hypot(top.x - origin.x, top.y - origin.y);
                if (height > 0.0)
                    record.height = height;
            }
        }
        return true;
    }

    // Blocks made before the record was kept carry their settings as single parameters.
    gxCadObject& o = object;
    record.autoLayout = OlderBool(o, QStringLiteral("altdAutoLayout"), true, true);
    // A block that does not tell its units is taken to be in the job's, which keeps the factor at
    // 1.
    const bool blockInMM = OlderBool(o, QStringLiteral("altdUnitsInMM"), job.InMM(), true);
    double factor = 1.0;
    if (blockInMM && !job.InMM())
        factor = kCalcTextInchPerMM;
    else if (!blockInMM && job.InMM())
        factor = kCalcTextMMPerInch;
    // The default goes through the radio code and back, so a block without the parameter keeps the
    // record's justification, as 2 becomes 1 and then 2 again.
    record.justification = calcTextJustificationFromRadio(o.GetInt(
        QStringLiteral("altdJustifyRadioIndex"), calcTextRadioFromJustification(record.justification)));
    const QString fontName = o.GetString(QStringLiteral("altdFontName"), record.fontName);
    // An empty name leaves the record's font and its TrueType flag together as they were, since
    // the flag only makes sense with its font.
    if (!fontName.isEmpty()) {
        record.fontName = fontName;
        record.useTrueTypeFont = OlderBool(o, QStringLiteral("altdIsTrueTypeFont"), true, true);
    }
    record.bold = o.GetBool(QStringLiteral("altdFontBold"), false);
    record.italic = o.GetBool(QStringLiteral("altdFontItalic"), false);
    text = o.GetString(QStringLiteral("altdText"), text);
    if (record.autoLayout) {
        record.marginSpacing = o.GetInt(QStringLiteral("altdSpacingRadioIndex"), record.marginSpacing);
        record.verticalConstraint =
            o.GetInt(QStringLiteral("altdVerticalRadioIndex"), record.verticalConstraint);
        record.horizontalConstraint =
            o.GetInt(QStringLiteral("altdHorizontalRadioIndex"), record.horizontalConstraint);
        gePoint2 a(o.GetDouble(QStringLiteral("altdTextBoxBLC_X"), kGeUnset),
                   o.GetDouble(QStringLiteral("altdTextBoxBLC_Y"), kGeUnset));
        gePoint2 b(o.GetDouble(QStringLiteral("altdTextBoxTRC_X"), kGeUnset),
                   o.GetDouble(QStringLiteral("altdTextBoxTRC_Y"), kGeUnset));
        record.textBox.SetInvalid();
        // The corners are tested before they are scaled, because the factor would turn the unset
        // mark into an ordinary number. Without both corners the box stays invalid and the size
        // below becomes 0.
        if (!a.IsInvalid() && !b.IsInvalid()) {
            a = gePoint2(a.x * factor, a.y * factor);
            b = gePoint2(b.x * factor, b.y * factor);
            if (transform) {
                a = *transform * a;
                b = *transform * b;
            }
            record.textBox = geBox2(a, b);
        }
        const bool empty = record.textBox.IsInvalid();
        record.width = empty ? 0.0 : record.textBox.max.x - record.textBox.min.x;
        record.height = empty ? 0.0 : record.textBox.max.y - record.textBox.min.y;
    } else {
        gePoint2 anchor(OlderDouble(o, QStringLiteral("altdAnchorPoint_X"), 0.0, true) * factor,
                        OlderDouble(o, QStringLiteral("altdAnchorPoint_y"), 0.0, true) * factor);
        if (transform)
            anchor = *transform * anchor;
        record.textAnchor = anchor;
        record.height = OlderDouble(o, QStringLiteral("altdTextHeight"), record.height, true) * factor;
    }
    return true;
}

// Reads into a record of its own, so nothing of the caller's changes. An older block is answered
// from its single flag, which is appended as true when it is missing.
bool calcTextBlockIsLaidOutInBox(gxCadObject& object, const utJobContext& job) {
    if (!txtAutoLayoutData::HasAutoLayoutData(object))
        return OlderBool(object, QStringLiteral("altdAutoLayout"), true, true);
    txtAutoLayoutData record;
    QString text;
    return record.ReadFromObject(object, text, job) ? record.autoLayout : true;
}

// Swaps 1 and 2, which makes it its own inverse: radio 1 gives code 2, and code 2 gives radio 1. A
// stray value such as 7 falls to 0.
int calcTextJustificationFromRadio(int radioIndex) {
    switch (radioIndex) {
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}

int calcTextRadioFromJustification(int justification) {
    switch (justification) {
    case 2:
        return 1;
    case 1:
        return 2;
    default:
        return 0;
    }
}
