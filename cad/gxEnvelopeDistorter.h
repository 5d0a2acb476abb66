#pragma once
// Envelope distortion as a drawing object: a closed contour object whose contour is the envelope
// (four edges split at four corner spans) and which owns the bent content and the mapping that
// carries the content's box into the envelope.  Node edits of the envelope rebuild the mapping
// and re-map the content; edits that would break the four edges are refused.
//
// gxContourEnvelopeDistorter bends vectors; gxComponentEnvelopeDistorter bends a 3D component
// through the component's distorted node, the target of its content.
//
// Archive forms (schema 1 each): "gxEnvelopeDistorter": the gxCadContour record, int32 version 1,
// the show-grid byte, the content as an object reference (null allowed), four int32 corners and the
// mapping as an object reference (null allowed).  The two subclasses append their own int32
// version 1.
#include "cad/gxCadContour.h"
#include "cad/gxDistortableObject.h"
#include "util/utJobContext.h"

#include <array>
#include <memory>

class gxCadBitmap;
class gxSelectionList;
class zdEnvelopeDistorter;

using gxEnvelopeCorners = std::array<int, 4>;

class gxEnvelopeDistorter : public gxCadContour {
    GX_DECLARE_SERIAL(gxEnvelopeDistorter)
public:
    static constexpr int32_t kVersion = 1;

    gxEnvelopeDistorter();
    explicit gxEnvelopeDistorter(std::unique_ptr<gxDistortableObject> distortable);
    ~gxEnvelopeDistorter() override;

    // Takes the content; the envelope becomes the rectangle of the box (or of the content's own box
    // when the given one is invalid).  False, leaving the object empty, for empty content or a
    // box smaller than kGxDistortSmallestBoxSide both ways.
    bool SetDistortable(std::unique_ptr<gxDistortableObject> distortable, const geBox2& box = geBox2());
    void ClearDistortion();
    void ApplyDistortion();
    // False without a mapping or when the envelope no longer gives four edges.
    bool RebuildDistortion();
    const zdContour* GetEnvelope(gxEnvelopeCorners& corners) const;
    // False for an envelope of 3 spans or fewer, or without a mapping.
    bool SetEnvelope(const zdContour& boundary, const gxEnvelopeCorners& corners);

    const gxDistortableObject* Distortable() const { return m_distortable.get(); }
    const zdEnvelopeDistorter* Mapper() const { return m_mapper.get(); }
    const gxEnvelopeCorners& Corners() const { return m_corners; }
    bool SourcesComplete() const { return m_sourcesComplete; }
    bool IsEditing() const { return m_editing; }
    bool ShowsGrid() const { return m_showGrid; }

    // ---- gxCadObject / gxCadContour ---------------------------------------------------------------
    void Serialize(Archive& ar) override;
    std::unique_ptr<gxCadObject> Clone() const override;
    void Transform(const geMatrix3& m) override;
    void Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* parent) const override;
    void DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const override;
    bool HitTest(gxHitTestRequest& request) const override;
    bool IsInBox(const geBox2& box, bool crossing, gxViewCanvas* view) const override;
    // The distorted polylines, never the envelope.
    bool AddContourCopy(zdContourGroup& group, double tolerance, bool* allComplete) override;
    bool BeginNodeEdit() override;
    void EndNodeEdit() override;
    bool ApplyHandleEdits(gxHandleList& handles) override;
    zdSpan* ConvertSpanToBezier(zdSpanPosition span) override;
    bool ConvertSpanToLine(zdSpanPosition span) override;
    bool ConvertSpanToArc(zdSpanPosition span) override;
    void DrawHandles(gxViewCanvas& view, gxHandleList& handles, COLORREF colour) override;
    // A split inside a span moves the later corners up by one.
    bool CanInsertNode(const zdSpan* span, double t) override;
    void NodeInserted() override;
    // Corner nodes, the start node and any node of a 4-span envelope stay.
    bool CanDeleteNode(const zdSpan* spanBefore, const zdSpan* spanAfter) override;
    bool CanDeletePoints() override { return false; }
    bool CanCutVector() const override { return false; }
    bool CanDeleteSpan() const override { return false; }
    bool CanCloseVector() const override { return false; }

protected:
    bool CloneEnvelopeInto(gxEnvelopeDistorter& copy) const;
    void SetShowGrid(bool show) { m_showGrid = show; }
    void ClearSourcesComplete() { m_sourcesComplete = false; }
    gxDistortableObject* MutableDistortable() { return m_distortable.get(); }

private:
    void DrawEnvelopeGrid(gxViewCanvas& view, gxHandleList& handles, COLORREF colour) const;

    std::unique_ptr<gxDistortableObject> m_distortable;
    std::unique_ptr<zdEnvelopeDistorter> m_mapper;
    gxEnvelopeCorners m_corners{0, 1, 2, 3};
    bool m_sourcesComplete = true;
    bool m_editing = false;
    bool m_showGrid = false;
};

class gxContourEnvelopeDistorter : public gxEnvelopeDistorter {
    GX_DECLARE_SERIAL(gxContourEnvelopeDistorter)
public:
    static constexpr int32_t kVersion = 1;

    gxContourEnvelopeDistorter() = default;
    // The objects in selection order; with curveCount > 0 the last one (and with 2 the one before
    // it) may be open guide curves: they shape the envelope and are not distorted.  tolerance in
    // drawing units.
    gxContourEnvelopeDistorter(const std::vector<gxCadObject*>& objects, double tolerance, int curveCount,
                               const utJobContext& job);

    void Serialize(Archive& ar) override;
    std::unique_ptr<gxCadObject> Clone() const override;
};

class gxComponentEnvelopeDistorter : public gxEnvelopeDistorter {
    GX_DECLARE_SERIAL(gxComponentEnvelopeDistorter)
public:
    static constexpr int32_t kVersion = 1;

    // Shows its grid; without a component node to wrap it stays empty.
    gxComponentEnvelopeDistorter();

    // The component's preview picture when the content holds one (the tracing form traces it),
    // else null.
    gxCadBitmap* GetPreviewBitmap();
    // The wrapped preview of the component, null when the content is not a component's.
    gxCadObject* GetModelPreview();
    // The component is selected with its envelope (red in 3D, its picture in true colours).
    void SetSelected(bool selected) override;
    // A new id is the component's preview id too.
    void SetId(const UUID& id) override;
    void CreateNewId() override;

    void Serialize(Archive& ar) override;
    std::unique_ptr<gxCadObject> Clone() const override;
    void OnRestored() override { RebuildDistortion(); }

private:
    void LinkComponent();
};

// An open contour object (not an envelope) whose contour is not a single point.
bool IsEnvelopeCurve(const gxCadObject* object);
bool IsComponentPreviewObject(const gxCadObject* object);

// The envelope over curve A, to curve B or, without B, to A's offset by the distance (drawing
// units, above 0); corners are written.  Edge 0 is A, edge 1 the line from A's end to B's end,
// edge 2 B run backwards, edge 3 the closing line.  Null when it cannot be built.
std::unique_ptr<zdContour> BuildEnvelopeFromCurves(const zdContour* curveA, const zdContour* curveB,
                                                   double distance, gxEnvelopeCorners& corners,
                                                   const utJobContext& job);
