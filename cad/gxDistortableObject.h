#pragma once
// The content an envelope distorter bends.  gxDistortableContours keeps vectors as polylines whose
// nodes remember their place in the unit square of the content's box, so every change of the
// envelope re-maps them from there (only the latest mapping is stored).  A 3D component's content
// (gxDistortableComponentPreview) hands the envelope to the component's distorted node through
// gxComponentEnvelopeTarget, which the model library's node implements.
//
// Archive forms:
// - "gxDistortableObject" (schema 1): int32 version 1.
// - "gxDistortedContour" (schema 1): int32 version 1, int32 node count, count x 4 float32 (u, v, x, y).
// - "gxDistortableContours" (schema 1): the base record, int32 version 1, int32 count, each
//   distorted contour as an object reference.
// - "gxDistortableComponentPreview" (schema 1): the base record, int32 version 1, the model preview
//   and the owning distorter as object references.
#include "cad/gxColour.h"
#include "geometry/geBox2.h"
#include "geometry/geMatrix3.h"
#include "platform/SerialObject.h"

#include <memory>
#include <vector>

class gxCadContour;
class gxCadLayer;
class gxCadObject;
class gxViewCanvas;
class zdContour;
class zdContourGroup;
class zdMapper;
struct gxHitTestRequest;

// Boxes narrower and lower than this cannot carry content.
inline constexpr double kGxDistortSmallestBoxSide = 0.00001;
// Polygonized content is split into pieces no longer than this many tolerances, so lines can bend.
inline constexpr double kGxDistortPieceLengthFactor = 100.0;

class gxDistortableObject : public SerialObject {
    GX_DECLARE_SERIAL(gxDistortableObject)
public:
    static constexpr int32_t kVersion = 1;

    gxDistortableObject() = default;
    ~gxDistortableObject() override = default;

    void Serialize(Archive& ar) override;
    virtual bool IsEmpty() const { return false; }
    virtual std::unique_ptr<gxDistortableObject> Clone() const { return nullptr; }
    virtual bool GetBounds(geBox2& box) const;
    virtual void Transform(const geMatrix3& m);
    virtual bool Distort(const zdMapper* mapper);
    virtual void DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const;
    virtual void Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* owner,
                      bool noPen) const;
    virtual bool AddContourCopy(zdContourGroup* group, double tolerance, bool* allComplete) const;
    virtual bool HitTest(gxHitTestRequest& request, const gxCadContour* owner) const;
    virtual bool IsInBox(const geBox2& box, bool crossing) const;
    virtual bool GetBoundingBox(geBox2& box) const { return GetBounds(box); }
};

// One distorted polyline: each node's place in the unit square (u, v) and in the drawing (x, y).
class gxDistortedContour : public SerialObject {
    GX_DECLARE_SERIAL(gxDistortedContour)
public:
    static constexpr int32_t kVersion = 1;
    struct Node {
        float u = 0.0f;
        float v = 0.0f;
        float x = 0.0f;
        float y = 0.0f;
    };

    gxDistortedContour() = default;
    // Node 0 is the start point, node k the end of span k; a single node keeps none.
    explicit gxDistortedContour(const zdContour& contour);

    void Serialize(Archive& ar) override;
    int Count() const { return int(m_nodes.size()); }
    const std::vector<Node>& Nodes() const { return m_nodes; }
    std::vector<Node>& Nodes() { return m_nodes; }

private:
    std::vector<Node> m_nodes;
};

class gxDistortableContours : public gxDistortableObject {
    GX_DECLARE_SERIAL(gxDistortableContours)
public:
    static constexpr int32_t kVersion = 1;

    gxDistortableContours() = default;
    // Contour copies of the objects at the tolerance (tolerance in drawing units); the content's
    // box is passed out and *allComplete cleared when an object is not complete.  Stays empty for no
    // objects, a tolerance of 0 or less, or a box smaller than kGxDistortSmallestBoxSide both ways.
    gxDistortableContours(const std::vector<gxCadObject*>& objects, double tolerance, bool* allComplete,
                          geBox2* box);

    void Serialize(Archive& ar) override;
    bool IsEmpty() const override { return m_contours.empty(); }
    std::unique_ptr<gxDistortableObject> Clone() const override;
    bool GetBounds(geBox2& box) const override;
    void Transform(const geMatrix3& m) override;
    bool Distort(const zdMapper* mapper) override;
    void DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const override;
    void Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* owner,
              bool noPen) const override;
    bool AddContourCopy(zdContourGroup* group, double tolerance, bool* allComplete) const override;
    bool HitTest(gxHitTestRequest& request, const gxCadContour* owner) const override;
    bool IsInBox(const geBox2& box, bool crossing) const override;

    // Appends the group's contours, polygonized at the tolerance (drawing units) and put into the
    // unit square of the box.
    virtual bool BuildFromGroup(const zdContourGroup& group, const geBox2& box, double tolerance);

    const std::vector<std::unique_ptr<gxDistortedContour>>& Contours() const { return m_contours; }

private:
    std::vector<std::unique_ptr<gxDistortedContour>> m_contours;
};

// What an envelope edit of a component reaches: the component's distorted node (in the model
// library, above this one), which rebuilds its heights from the envelope.
class zdEnvelopeDistorter;

class gxComponentEnvelopeTarget {
public:
    virtual ~gxComponentEnvelopeTarget() = default;
    virtual bool SetEnvelope(const zdEnvelopeDistorter& envelope) = 0;
};

// A 3D component's shaded preview (a bitmap object) as distortable content.  Distort hands the
// envelope to the component's distorted node (the target when one is set, else the registered
// component host by the preview's component id, so copies restored by undo still reach it) and
// renders the picture of the bent component again.
class gxDistortableComponentPreview : public gxDistortableObject {
    GX_DECLARE_SERIAL(gxDistortableComponentPreview)
public:
    static constexpr int32_t kVersion = 1;

    gxDistortableComponentPreview() = default;
    // Takes the preview (null allowed: an empty wrapper).
    explicit gxDistortableComponentPreview(std::unique_ptr<gxCadObject> modelPreview);
    ~gxDistortableComponentPreview() override;

    void Serialize(Archive& ar) override;
    bool IsEmpty() const override { return !m_modelPreview; }
    std::unique_ptr<gxDistortableObject> Clone() const override;
    bool GetBounds(geBox2& box) const override;
    void Transform(const geMatrix3& m) override;
    // Hands an envelope to the target; false without a target or for another kind of mapper.
    bool Distort(const zdMapper* mapper) override;
    bool AddContourCopy(zdContourGroup*, double, bool*) const override { return false; }
    void Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* owner,
              bool noPen) const override;
    bool HitTest(gxHitTestRequest& request, const gxCadContour* owner) const override;
    bool IsInBox(const geBox2& box, bool crossing) const override;

    const gxCadObject* ModelPreview() const { return m_modelPreview.get(); }
    gxCadObject* ModelPreview() { return m_modelPreview.get(); }
    gxCadObject* GetOwner() const { return m_owner; }
    void SetOwner(gxCadObject* owner) { m_owner = owner; }
    // Not kept with the object: whoever places or reads the distorter attaches its node.
    void SetTarget(gxComponentEnvelopeTarget* target) { m_target = target; }
    gxComponentEnvelopeTarget* GetTarget() const { return m_target; }

private:
    std::unique_ptr<gxCadObject> m_modelPreview;
    gxCadObject* m_owner = nullptr;                // the distorter holding this object
    gxComponentEnvelopeTarget* m_target = nullptr; // not owned
};
