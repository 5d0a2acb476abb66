#pragma once
// One change the user can take back: a state knows how to undo its change on the document and
// how to make it again.  States live on the undo manager's lists (umUndoRedoManager) and are
// never stored in a file.
//
// umCompositeUndoRedoState holds the states of one user action (oldest first) and undoes them
// newest first; umBatchUndoRedoState is the marker pair that opens and closes such an action
// (umUndoBatch is the guard that places both).  Markers are never undoable themselves.
#include "platform/Guid.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class gxCadDocument;

// Description ids of the undo states made by the drawing code, with their built-in texts.
inline constexpr int32_t kUmNudgeId = 302;               // "Nudge"
inline constexpr int32_t kUmMoveId = 303;                // "Move"
inline constexpr int32_t kUmRotateId = 304;              // "Rotate"
inline constexpr int32_t kUmGroupVectorsId = 306;        // "Group Vectors"
inline constexpr int32_t kUmUngroupVectorsId = 307;      // "Ungroup Vectors"
inline constexpr int32_t kUmUngroupAllId = 308;          // "Ungroup All"
inline constexpr int32_t kUmCreateVectorsId = 293;       // "Create Vector(s)"
inline constexpr int32_t kUmUndoFormatId = 316;          // "Undo %s"
inline constexpr int32_t kUmRedoFormatId = 317;          // "Redo %s"
inline constexpr int32_t kUmUndoPlainId = 314;           // "Undo"
inline constexpr int32_t kUmRedoPlainId = 315;           // "Redo"
inline constexpr int32_t kUmAlignObjectsId = 319;        // "Align Objects"
inline constexpr int32_t kUmMirrorVectorsId = 325;       // "Mirror Vectors"
inline constexpr int32_t kUmDeleteVectorsId = 326;       // "Delete Vectors"
inline constexpr int32_t kUmCopyToolpathPreviewId = 378; // "Copy Toolpath Preview"
inline constexpr int32_t kUmCreateLayerId = 457;         // "Create Layer"
inline constexpr int32_t kUmDeleteLayerId = 458;         // "Delete Layer"
inline constexpr int32_t kUmImportImageId = 416;         // "Import Image"
inline constexpr int32_t kUmImportFileId = 500;          // "Import File"
inline constexpr int32_t kUmNestingId = 538;             // "Nesting"

// The text of an undo description id: the string table's, else the built-in one above, else "".
QString umDescriptionText(int32_t descriptionId);

class umUndoRedoState {
public:
    // Base figure of GetSize, bytes.
    static constexpr int kBaseSize = 32;

    explicit umUndoRedoState(int32_t descriptionId);
    virtual ~umUndoRedoState();
    umUndoRedoState(const umUndoRedoState&) = delete;
    umUndoRedoState& operator=(const umUndoRedoState&) = delete;

    // Take the change back / make it again.  False when the document no longer matches.
    virtual bool Undo(gxCadDocument* document);
    virtual bool Redo(gxCadDocument* document);
    // The bytes the state accounts for against the manager's size limit.
    virtual int GetSize() const;
    // Batch markers are bookkeeping for the manager, not changes.
    virtual bool IsBatchMarker() const { return false; }

    int32_t GetDescriptionId() const { return m_descriptionId; }
    // Loaded on first use and kept.
    const QString& GetDescription() const;
    const UUID& GetId() const { return m_id; }
    int32_t GetSerialNumber() const { return m_serialNumber; }

private:
    int32_t m_descriptionId;
    mutable QString m_description;
    mutable bool m_descriptionLoaded = false;
    UUID m_id{};
    int32_t m_serialNumber;
};

class umCompositeUndoRedoState : public umUndoRedoState {
public:
    // Members oldest first.
    umCompositeUndoRedoState(int32_t descriptionId, std::vector<std::unique_ptr<umUndoRedoState>> members);

    // Newest member first; stops at the first failure.
    bool Undo(gxCadDocument* document) override;
    // Oldest member first; stops at the first failure.
    bool Redo(gxCadDocument* document) override;
    int GetSize() const override;

    int GetMemberCount() const { return int(m_members.size()); }
    const umUndoRedoState* GetMember(int i) const { return m_members[size_t(i)].get(); }

private:
    std::vector<std::unique_ptr<umUndoRedoState>> m_members;
};

class umBatchUndoRedoState : public umUndoRedoState {
public:
    umBatchUndoRedoState(int32_t descriptionId, bool begin);

    bool IsBatchMarker() const override { return true; }
    bool IsBegin() const { return m_begin; }

private:
    bool m_begin;
};
