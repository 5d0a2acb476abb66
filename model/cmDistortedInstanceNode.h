#pragma once
// A placed component bent into an envelope: the referenced model's surface, cut into two
// triangles a cell, is carried through the envelope and rasterised into a grid of its own in job
// coordinates, which the tree evaluates directly.  The model itself is only read.  A node
// without an envelope is invalid (groups and the tree refuse it, Clone gives null).
//
// Archive (after the instance's record): int32 version 1, the envelope as an object reference
// (zdEnvelopeDistorter or null), the resolution (double), the mapping (9 doubles), a has-grid
// byte and, when it is 1, the grid record.
//
// It is the target of its component distorter's content: the 2D envelope edits reach it there.
#include "cad/gxDistortableObject.h"
#include "geometry/geMatrix3.h"
#include "model/cmInstanceNode.h"

#include <memory>

class cmMeshModel;
class zdEnvelopeDistorter;

class cmDistortedInstanceNode : public cmInstanceNode, public gxComponentEnvelopeTarget {
    GX_DECLARE_SERIAL(cmDistortedInstanceNode)
public:
    static constexpr int32_t kVersion = 1;
    static constexpr double kDefaultResolution = 0.1;
    // Samples per edge of the starting envelope.
    static constexpr int kEnvelopeResolution = 100;

    cmDistortedInstanceNode();
    // The distorted form of a placed instance: its properties (not its id), and an envelope over its
    // bounds grown to whole cells of `resolution` (job units) with a two-cell margin.  Without a
    // tree, a resolution above 0 or bounds the node stays invalid.
    cmDistortedInstanceNode(const cmInstanceNode& source, double resolution);
    ~cmDistortedInstanceNode() override;

    void Serialize(Archive& ar) override;
    bool IsInvalid() const override { return !m_distorter; }
    float CombineHeightAt(const gePoint2& p, float current, uint32_t* colourOut, bool includeHidden,
                          bool markedOnly, const int* cell) const override;
    void ApplyTransform(const geMatrix3& m, bool notify) override;
    std::unique_ptr<cmObjectNode> Clone() const override;
    bool CanTakeTexture() const override { return false; }
    void ComputeBounds(geBox2& out) override;
    bool GetRealWorldBounds(geBox2& box, geMatrix3& ancestors) const override;
    int64_t GetMemorySize() const override;

    // False for an invalid node; true, changing nothing, for an envelope equal to the node's.
    bool SetEnvelope(const zdEnvelopeDistorter& envelope) override;
    bool RebuildDistortedGrid();

    const zdEnvelopeDistorter* GetEnvelope() const { return m_distorter.get(); }
    const cmMeshModel* GetDistortedGrid() const { return m_grid.get(); }
    double GetResolution() const { return m_resolution; }

private:
    // The tree the model is looked up in: the node's own, or the source's while it is made.
    bool Rebuild(const cmModelTree* tree);
    bool RasteriseModel(const cmModelTree* tree);

    std::unique_ptr<zdEnvelopeDistorter> m_distorter;
    double m_resolution = kDefaultResolution;
    std::unique_ptr<cmMeshModel> m_grid;
    geMatrix3 m_mapping; // node-local point to the unit square of the starting envelope's box
};
