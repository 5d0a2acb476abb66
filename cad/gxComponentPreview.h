#pragma once
// How drawing objects that stand for 3D components reach them.  The components live in the model
// library, above this one: the document hands its component host to the previews through
// gxComponentHost::SetCurrent, and a preview knows its component only by UUID.
#include "cad/umUndoRedoState.h"
#include "geometry/geBox2.h"
#include "geometry/geMatrix3.h"
#include "platform/Guid.h"

#include <memory>

class gxBitmapImage;
class gxCadBitmap;
class gxCadObject;
class gxComponentEnvelopeDistorter;
class zdEnvelopeDistorter;

class gxComponentHost {
public:
    virtual ~gxComponentHost() = default;

    virtual bool HasComponent(const UUID& id) = 0;
    // The component's shaded picture (about `pixels` pixels, `border` empty pixels round it; palette
    // index 0 transparent) and the XY box it covers (job units); null when it shows nothing.
    virtual std::unique_ptr<gxBitmapImage> RenderComponent(const UUID& id, int pixels, int border,
                                                           geBox2& box) = 0;
    // Moves the component by the matrix (job units) and rebuilds the composite; false without it.
    virtual bool TransformComponent(const UUID& id, const geMatrix3& m) = 0;
    virtual void SelectComponent(const UUID& id, bool selected) = 0;
    // Records the drawing object that shows the component.
    virtual void LinkPreview(const UUID& componentId, const UUID& previewId) = 0;
    // A copy of the component beside it (same parent), shown by the preview; nil when none.
    virtual UUID DuplicateComponent(const UUID& id, const UUID& previewId) = 0;
    // DuplicateComponent can make a copy: the component is there, or the host kept one of it.
    virtual bool CanDuplicateComponent(const UUID& id) { return HasComponent(id); }
    // The picture of the component being edited, or null.
    virtual const gxCadBitmap* GetActiveComponentPicture() = 0;
    // The job's default tolerance (job units), for the frames of pictures.
    virtual double DefaultTolerance() = 0;
    // Bends the distorted component into the envelope and rebuilds the composite; false when the
    // id names no distorted component.
    virtual bool SetComponentEnvelope(const UUID& /*id*/, const zdEnvelopeDistorter& /*envelope*/) {
        return false;
    }
    // The undo step of a node edit of the envelope, made before the edit; null: the editing tool
    // records the object itself.
    virtual std::unique_ptr<umUndoRedoState> MakeEnvelopeEditState(const gxComponentEnvelopeDistorter&) {
        return nullptr;
    }

    // The open job's host, null while none is registered.
    static gxComponentHost* Current();
    static void SetCurrent(gxComponentHost* host);
};

// What every drawing object showing a component offers the component code.
class gxComponentPreview {
public:
    virtual ~gxComponentPreview() = default;

    virtual gxCadObject* GetCadObject() = 0;
    const UUID& GetComponentId() const { return m_componentId; }
    void ClearComponentId() { m_componentId = UUID{}; }
    void SetComponentId(const UUID& id) { m_componentId = id; }
    // The id is set and the registered host has the component.
    bool HasComponent() const;
    // Gives the object a component of its own (a copy of the one it shows); false without one.
    virtual bool DuplicateComponent();
    // Renders the component again; false without one.
    virtual bool RefreshPreview() = 0;
    // Drops the picture (and its frame).
    virtual void ReleaseImage() = 0;

protected:
    UUID m_componentId{};
};

// The component-preview side of a drawing object, or null.  Defined with the envelopes that
// bend previews (gxEnvelopeDistorter.cpp), which it looks through.
gxComponentPreview* GetComponentPreview(gxCadObject* object);
