/*
 * Supplies the texts and default behaviour of undo steps. A plain step refuses both directions,
 * counts a fixed base size and looks its text up when first asked; a composite passes undo and
 * redo to its members in opposite orders and adds up their sizes.
 */
#include "cad/umUndoRedoState.h"

#include "util/utAppServices.h"
#include "util/utUuid.h"

namespace {
// Process-wide numbering of states in the order they were made.
int32_t g_nextUndoSerial = 0;
} // namespace

// The string table comes first, so a loaded text replaces the built-in one. With nothing loaded,
// id 302 gives "Nudge", and an id outside the switch gives a null QString.
QString umDescriptionText(int32_t descriptionId) {
    const QString loaded = LoadAppString(unsigned(descriptionId));
    if (!loaded.isNull())
        return loaded;
    switch (descriptionId) {
    case kUmNudgeId:
        return QStringLiteral("Nudge");
    case kUmMoveId:
        return QStringLiteral("Move");
    case kUmRotateId:
        return QStringLiteral("Rotate");
    case kUmGroupVectorsId:
        return QStringLiteral("Group Vectors");
    case kUmUngroupVectorsId:
        return QStringLiteral("Ungroup Vectors");
    case kUmUngroupAllId:
        return QStringLiteral("Ungroup All");
    case kUmCreateVectorsId:
        return QStringLiteral("Create Vector(s)");
    case kUmUndoPlainId:
        return QStringLiteral("Undo");
    case kUmRedoPlainId:
        return QStringLiteral("Redo");
    case kUmUndoFormatId:
        return QStringLiteral("Undo %s");
    case kUmRedoFormatId:
        return QStringLiteral("Redo %s");
    case kUmAlignObjectsId:
        return QStringLiteral("Align Objects");
    case kUmMirrorVectorsId:
        return QStringLiteral("Mirror Vectors");
    case kUmDeleteVectorsId:
        return QStringLiteral("Delete Vectors");
    case kUmCopyToolpathPreviewId:
        return QStringLiteral("Copy Toolpath Preview");
    case kUmCreateLayerId:
        return QStringLiteral("Create Layer");
    case kUmImportImageId:
        return QStringLiteral("Import Image");
    case kUmImportFileId:
        return QStringLiteral("Import File");
    case kUmDeleteLayerId:
        return QStringLiteral("Delete Layer");
    case kUmNestingId:
        return QStringLiteral("Nesting");
    default:
        return {};
    }
}

// ---- umUndoRedoState ----------------------------------------------------------------------------

umUndoRedoState::umUndoRedoState(int32_t descriptionId)
    : m_descriptionId(descriptionId), m_serialNumber(g_nextUndoSerial++) {
    // A composite is built from members that already exist, so its serial number is higher than
    // theirs although it stands for their changes.
    utUuidCreate(&m_id);
}

umUndoRedoState::~umUndoRedoState() = default;

// A state that does not override this counts as failed when undone. Batch markers keep this
// version.
bool umUndoRedoState::Undo(gxCadDocument*) {
    return false;
}

bool umUndoRedoState::Redo(gxCadDocument*) {
    return false;
}

int umUndoRedoState::GetSize() const {
    return kBaseSize;
}

// The flag, not the text, records that the lookup was done, so an id without a text is not looked
// up again on each call.
const QString& umUndoRedoState::GetDescription() const {
    if (!m_descriptionLoaded) {
        m_description = umDescriptionText(m_descriptionId);
        if (m_description.isNull())
            m_description = QStringLiteral("");
        m_descriptionLoaded = true;
    }
    return m_description;
}

// ---- umCompositeUndoRedoState -------------------------------------------------------------------

umCompositeUndoRedoState::umCompositeUndoRedoState(int32_t descriptionId,
                                                   std::vector<std::unique_ptr<umUndoRedoState>> members)
    : umUndoRedoState(descriptionId), m_members(std::move(members)) {}

// A later member may build on an earlier one, so members A, B, C are undone as C, B, A. After a
// failure the members already undone stay undone, which is why the manager then drops its lists.
bool umCompositeUndoRedoState::Undo(gxCadDocument* document) {
    for (auto it = m_members.rbegin(); it != m_members.rend(); ++it) {
        if (!(*it)->Undo(document))
            return false;
    }
    return true;
}

bool umCompositeUndoRedoState::Redo(gxCadDocument* document) {
    for (auto& member : m_members) {
        if (!member->Redo(document))
            return false;
    }
    return true;
}

// Summed on each call because members change size as they are undone and redone. Two members of
// the base size give 32 + 32 + 32 = 96.
int umCompositeUndoRedoState::GetSize() const {
    int size = kBaseSize;
    for (const auto& member : m_members)
        size += member->GetSize();
    return size;
}

// ---- umBatchUndoRedoState -----------------------------------------------------------------------

umBatchUndoRedoState::umBatchUndoRedoState(int32_t descriptionId, bool begin)
    : umUndoRedoState(descriptionId), m_begin(begin) {}
