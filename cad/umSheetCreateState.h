#pragma once
// Undo state of laying out a number of sheets (nesting).  Undo goes back to one sheet.  Objects
// still on the other sheets at that moment were drawn there after the sheets were made and are
// recorded by no other state: the state keeps them and redo brings them back onto their sheets,
// so an undo followed by a redo loses nothing.
#include "cad/umUndoRedoState.h"
#include "geometry/geBox2.h"

#include <QByteArray>
#include <memory>

class umSheetCreateState : public umUndoRedoState {
public:
    // `materialBox`: the job block's XY extent the sheets were laid out on.
    umSheetCreateState(int32_t descriptionId, int sheetCount, const geBox2& materialBox);

    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
    // Base size + the bytes of the objects kept.
    int GetSize() const override;
    int GetSheetCount() const { return m_sheetCount; }
    bool HoldsLaterObjects() const { return m_laterObjects != nullptr; }

private:
    int32_t m_sheetCount;
    geBox2 m_materialBox;
    std::unique_ptr<QByteArray> m_laterObjects;
};
