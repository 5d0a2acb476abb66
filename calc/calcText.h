#pragma once
// The text form's calculation: reads a text block back into the form's record, and lays a text out as a text
// block from the form's record and puts it on the drawing, either as a new block on the active layer (one
// "Create Text" undo step) or in place of the block being edited, with its id and on its layer (one "Edit
// Text" step, through the undo batch guard).  A hidden target layer is shown.  Headless: the drawing, its
// undo list, the job's units and the single-line fonts are passed in.
#include "platform/Guid.h"
#include "util/utJobContext.h"

#include <QString>
#include <cstdint>

class gxCadDocument;
class gxCadObject;
class txtAutoLayoutData;
class txtSingleLineFontSource;
class umUndoRedoManager;

// Older blocks store lengths in their own units: inches per millimetre as they stored it.
inline constexpr double kCalcTextInchPerMM = 0.03937007874;
inline constexpr double kCalcTextMMPerInch = 25.4;

// Undo descriptions of the two steps (and the text mode's title).
inline constexpr int32_t kCalcEditTextUndoId = 365;   // "Edit Text"
inline constexpr int32_t kCalcCreateTextUndoId = 366; // "Create Text"

struct calcTextRequest {
    utJobContext job = utJobContext::Millimetres(); // the record's lengths are in its units
    const txtAutoLayoutData* record = nullptr;      // not owned
    QString text;
    const txtSingleLineFontSource* singleLineFonts = nullptr; // may be null
    GUID editedTextId{}; // the block to replace; nil, or not on the drawing: a new block
};

// The drawing the text goes onto; with a null document the text is only laid out.
struct calcTextTarget {
    gxCadDocument* document = nullptr;
    umUndoRedoManager* undo = nullptr; // the document's list, for the batch of a replacement
};

enum class calcTextOutcome {
    Created,       // a new block is on the drawing
    Replaced,      // the edited block was replaced in place
    NotLaidOut,    // nothing visible or a font could not make it (messageId says which)
    NoDocument,    // laid out, but there is no drawing to put it on
    NoActiveLayer, // a new block has no layer to go onto (nothing changed)
};

struct calcTextResult {
    calcTextOutcome outcome = calcTextOutcome::NotLaidOut;
    const char* messageId = "";   // why there is no block ("" with one)
    gxCadObject* block = nullptr; // the drawing's new block
};

calcTextResult calcPlaceText(const calcTextRequest& request, const calcTextTarget& target);

// Fills the record and the text from a text block: its record, else the single parameters of
// blocks made before the record was kept (converted from the block's units to the job's, with
// the defaults they lacked written into the block).  Box and anchor follow the block's transform.
// False for anything but a text block, or a record that does not read.
bool calcReadTextBlock(gxCadObject& object, txtAutoLayoutData& record, QString& text,
                       const utJobContext& job);
// Whether the text block was laid out in a box (true when its record does not read).
bool calcTextBlockIsLaidOutInBox(gxCadObject& object, const utJobContext& job);

// The record's justification code (0 left, 1 right, 2 centre) of an alignment radio index
// (0 Left, 1 Center, 2 Right) and back, as older blocks stored it; anything else gives 0.
int calcTextJustificationFromRadio(int radioIndex);
int calcTextRadioFromJustification(int justification);
