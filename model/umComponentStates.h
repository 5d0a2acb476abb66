#pragma once
// Undo states of the component operations.  They reach the component tree through the model
// manager they were made with (as the toolpath states reach theirs) and keep what they take out
// of the tree themselves (nodes and models move, never copied or written), so an undo can always
// be redone.  Every successful step rebuilds the composite and redraws the drawing.
#include "cad/umUndoRedoState.h"
#include "platform/Guid.h"

#include <array>
#include <memory>
#include <vector>

class TolvaneModelManager;
struct cmHeldDrawingObject;
class gxComponentEnvelopeDistorter;
class zdContour;
class cmObjectNode;
class cmGroupNode;

// The previews of components while their components are out of the tree (or stand for others):
// the objects themselves with their places, put back last first so each finds its neighbour.
class umHeldPreviews {
public:
    umHeldPreviews();
    ~umHeldPreviews();
    umHeldPreviews(umHeldPreviews&&) noexcept;
    umHeldPreviews& operator=(umHeldPreviews&&) noexcept;

    void Take(TolvaneModelManager& manager, const std::vector<GUID>& nodeIds);
    void PutBack(TolvaneModelManager& manager);
    int GetSize() const;

private:
    std::vector<cmHeldDrawingObject> m_held;
};

// A component made (created, baked, split off or edited).  Undo takes it out with its model when
// no other component uses that model; redo puts both back after the component that preceded it.
class umComponentCreate : public umUndoRedoState {
public:
    // Made after the instance was placed.  renderOnUndo: the undo first renders the component
    // alone into the working model.
    umComponentCreate(int32_t descriptionId, TolvaneModelManager* manager, const cmObjectNode& instance,
                      bool renderOnUndo);
    ~umComponentCreate() override;

    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
    int GetSize() const override;

private:
    TolvaneModelManager* m_manager;
    GUID m_instanceId{};
    GUID m_modelId{};
    GUID m_predecessor{}; // nil: it was first
    bool m_renderOnUndo;
    std::unique_ptr<cmObjectNode> m_instance; // held while undone
    std::unique_ptr<cmObjectNode> m_model;    // held while undone, when nothing else used it
    umHeldPreviews m_preview;
};

// Top-level components leaving the tree and coming back to their places.
class umComponentMover {
public:
    explicit umComponentMover(std::vector<GUID> nodeIds) : m_nodeIds(std::move(nodeIds)) {}
    ~umComponentMover();
    umComponentMover(const umComponentMover&) = delete;
    umComponentMover& operator=(const umComponentMover&) = delete;

    // Takes the recorded nodes out (each noting the node before it) and the models left unused.
    bool TakeOut(TolvaneModelManager& manager);
    // Puts the models back, then the nodes, last first, each after its noted predecessor.
    bool PutBack(TolvaneModelManager& manager);
    int GetSize() const;

private:
    std::vector<GUID> m_nodeIds;
    std::vector<GUID> m_predecessors;
    std::vector<std::unique_ptr<cmObjectNode>> m_nodes;
    std::vector<std::unique_ptr<cmObjectNode>> m_models;
    umHeldPreviews m_previews;
};

// Deleting components: the constructor takes them out.
class umComponentDelete : public umUndoRedoState {
public:
    umComponentDelete(TolvaneModelManager* manager, std::vector<GUID> nodeIds);

    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
    int GetSize() const override;
    bool HasTakenOut() const { return m_takenOut; }

private:
    TolvaneModelManager* m_manager;
    umComponentMover m_mover;
    bool m_takenOut = false;
};

// Components added beside others (the copies a paste makes for its pictures): undo takes them out
// with their pictures, redo puts both back.
class umComponentsAdded : public umUndoRedoState {
public:
    // Made once the components stand in the tree.
    umComponentsAdded(int32_t descriptionId, TolvaneModelManager* manager, std::vector<GUID> nodeIds);

    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
    int GetSize() const override;

private:
    TolvaneModelManager* m_manager;
    umComponentMover m_mover;
};

// Grouping components: undo ungroups and restores the former top-level order and the members'
// previews.
class umComponentGroupState : public umUndoRedoState {
public:
    // Made once the group stands, before it has a preview, with the previews the members had.
    umComponentGroupState(TolvaneModelManager* manager, const GUID& groupId, std::vector<GUID> nodeIds,
                          std::vector<GUID> formerOrder, umHeldPreviews memberPreviews);

    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
    int GetSize() const override;

private:
    TolvaneModelManager* m_manager;
    GUID m_groupId{};
    std::vector<GUID> m_nodeIds;
    std::vector<GUID> m_formerOrder;
    umHeldPreviews m_memberPreviews; // while grouped
    umHeldPreviews m_groupPreview;   // while ungrouped
};

// Ungrouping a group: undo makes it again, with its properties, after the same predecessor.
class umComponentUnGroupState : public umUndoRedoState {
public:
    // Made before the tree changes: takes the group's preview.
    umComponentUnGroupState(TolvaneModelManager* manager, const cmGroupNode& group, const GUID& predecessor);
    ~umComponentUnGroupState() override;

    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
    int GetSize() const override;

private:
    TolvaneModelManager* m_manager;
    GUID m_groupId{};
    GUID m_predecessor{};
    std::vector<GUID> m_childIds;
    std::unique_ptr<cmGroupNode> m_saved; // the group's properties, transform reset
    umHeldPreviews m_groupPreview;        // while ungrouped
    umHeldPreviews m_childPreviews;       // while grouped
};

// A component wrapped in an envelope: undo removes the distorted node and its envelope object,
// redo wraps again with the recorded ids on the recorded layer and gives the envelope object the
// envelope it had when recorded (guide curves shape it only the first time).
class umEnvelopeDistortComponent : public umUndoRedoState {
public:
    umEnvelopeDistortComponent(TolvaneModelManager* manager, const GUID& distortedId, const GUID& wrappedId,
                               const gxComponentEnvelopeDistorter& distorter);
    ~umEnvelopeDistortComponent() override;

    bool Undo(gxCadDocument* document) override;
    bool Redo(gxCadDocument* document) override;
    int GetSize() const override { return 96; }

private:
    TolvaneModelManager* m_manager;
    GUID m_distortedId{};
    GUID m_wrappedId{};
    GUID m_distorterId{};
    GUID m_layerId{};
    std::unique_ptr<zdContour> m_boundary;
    std::array<int, 4> m_corners{};
};

// A node edit of a component distorter's envelope: undo and redo both swap the saved envelope
// with the distorter's current one (which rebuilds the distorted node through its content).
class umModelEnvelopeEditState : public umUndoRedoState {
public:
    // Made before the edit changes the envelope.
    explicit umModelEnvelopeEditState(const gxComponentEnvelopeDistorter& distorter);
    ~umModelEnvelopeEditState() override;

    bool Undo(gxCadDocument* document) override { return Swap(document); }
    bool Redo(gxCadDocument* document) override { return Swap(document); }
    int GetSize() const override { return kBaseSize; }

private:
    bool Swap(gxCadDocument* document);

    GUID m_distorterId{};
    std::unique_ptr<zdContour> m_boundary;
    std::array<int, 4> m_corners{};
};
