// The job's part of the window layout kept between sessions: where its notes dialog stood.
#include "app/document/TolvaneCadDoc.h"
#include "util/AppDefaults.h"

namespace {
// SaveDialogLayout and RestoreDialogLayout both look the entry up by this name, so changing it
// orphans a placement saved earlier.
constexpr const char* kNoteEditingDialogName = "NoteEditingDialog";

// A default QRect has right and bottom at -1, so it counts as not set.
bool IsPlacementSet(const QRect& placement) {
    return placement.right() > placement.left() && placement.bottom() > placement.top();
}
} // namespace

void TolvaneCadDoc::SaveDialogLayout(zwmStateList& store) const {
    if (!AppDefaults::GetWindowPreserveDialogLayout())
        return;
    zwmState notes(QString::fromLatin1(kNoteEditingDialogName));
    // Qt's right() is left + width - 1: a dialog at x 10, 400 wide, is stored as 10 and 409, and
    // the two-point QRect in RestoreDialogLayout gives the width 400 back.
    if (IsPlacementSet(m_notesPlacement))
        notes.rectangle = {m_notesPlacement.left(), m_notesPlacement.top(), m_notesPlacement.right(),
                           m_notesPlacement.bottom()};
    store.Update(notes);
}

void TolvaneCadDoc::RestoreDialogLayout(zwmStateList& store) {
    if (!AppDefaults::GetWindowPreserveDialogLayout())
        return;
    const zwmState* notes = store.Find(QString::fromLatin1(kNoteEditingDialogName));
    if (!notes || notes->rectangle.right <= notes->rectangle.left ||
        notes->rectangle.bottom <= notes->rectangle.top)
        return;
    SetNotesPlacement(QRect(QPoint(notes->rectangle.left, notes->rectangle.top),
                            QPoint(notes->rectangle.right, notes->rectangle.bottom)));
}
