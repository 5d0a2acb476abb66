#pragma once
// Removes the piece of a vector between the two crossings nearest the clicked point, as a
// draughtsman trims overhanging lines: crossings with other visible vectors, with itself, the
// ends of pieces kept by earlier trims and the free ends of open vectors all cut.  Ctrl-click only
// marks the two cuts "Left" and "Right"; Shift-click also deletes a closed vector without
// crossings.  Each trim is one undo step "Trim Vector".  With auto-join on, the pieces cut back to
// a common point are joined again when the tool is left: only vectors that were joined are
// replaced, they keep their layer and attributes, locked ones are left alone, and the join is one
// undo step.
#include "cad/gxSelectTool.h"

#include <memory>
#include <vector>

class gxCadContour;
class zdContour;

inline constexpr int kGxUndoTrimVector = 882;
inline constexpr int kGxUndoJoinVectors = 371;

struct gxTrimToolOptions {
    bool autoJoin = false; // join the pieces cut back to a common point when the tool is left
};

// A cut found on one side of the click.
struct gxTrimCut {
    bool found = false;
    double distance = 0.0; // along the piece from the click
    gePoint2 point;
};

class gxTrimTool : public gxSelectTool {
public:
    explicit gxTrimTool(gxCadDocument* document, gxTrimToolOptions options = {});
    ~gxTrimTool() override;

    bool Activate(gxViewCanvas* view) override;
    void Deactivate(gxViewCanvas* view) override;
    void Draw(gxViewCanvas& view, bool beforeObjects) override;
    void OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                       const gePoint2& point) override;
    void OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnRButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                       const gePoint2& point) override;
    void OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags, const QPoint& pixel,
                   const gePoint2& point) override;

    // The markers of Ctrl-clicks: the cut points and their texts ("Left", "Right").
    struct Marker {
        gePoint2 point;
        QString text;
    };
    const std::vector<Marker>& GetMarkers() const { return m_markers; }
    const std::vector<gePoint2>& GetCutPoints() const { return m_cutPoints; }
    void SetOptions(gxTrimToolOptions options) { m_trimOptions = options; }

    // Trims the vector at the click; false when nothing changed.
    bool TrimAt(gxViewCanvas& view, gxCadContour* object, int spanIndex, double parameter, unsigned flags);
    // Joins the open vectors whose ends meet at the cut points; true when any changed.
    bool JoinAtCutPoints(gxViewCanvas& view);

private:
    double TrimTolerance() const;
    gxTrimCut FindCut(const zdContour& piece, const zdContour* otherPiece, const gxCadContour* object) const;

    gxTrimToolOptions m_trimOptions;
    std::vector<gePoint2> m_cutPoints;
    std::vector<gePoint2> m_freeEnds;
    std::vector<Marker> m_markers;
};
