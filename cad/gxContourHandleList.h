#pragma once
// The handles of a contour object: a node handle at the start of every span (and at the end of
// an open contour), an arc's mid point and a Bezier span's two control points.  The list keeps a
// working copy of the contour that follows the handles during a drag, writes the handles into
// the object's contour on commit, keeps Bezier tangents continuous through smooth nodes, and
// holds the node and span editing commands of the node-edit tool.
//
// Handle order, for span i in span order: its start node, then its control handles; after the
// last span of an open contour its end node.  On a closed contour the handle before the first
// is the last one and the handle after the last the first (wrap-around); an open contour has
// none there.
//
// Every command that changes the node structure keeps the object's tabs at their world
// positions (the span indexes they store change) and leaves the list stale: the tool builds a
// new one.
#include "cad/gxHandleList.h"

#include <functional>
#include <memory>
#include <vector>

class gxCadContour;
class gxCadLayerManager;
class gxContourHandleList;
class umUndoRedoState;
class zdContour;
class zdSpan;

inline constexpr COLORREF kGxSmoothNodeColour = gxRGB(0, 0, 220);
inline constexpr COLORREF kGxStartNodeFill = gxRGB(0, 220, 0);
// |t1 + t2|^2 of two unit tangents above this: the node is smooth (under about 1.15 degrees).
inline constexpr double kGxSmoothTangentSumSq = 3.99960001;
// Positions closer than this are the same in ApplyToContour.
inline constexpr double kGxHandleMovedEpsilon = 1e-8;
// Finding a handle again from a contour point.
inline constexpr double kGxHandleMatchTolerance = 0.00001;

// What a contour handle stands for.
enum gxNodeKind : int {
    kGxFirstNode = 0,    // start of the first span
    kGxNode = 1,         // start of any other span
    kGxEndNode = 2,      // end of an open contour's last span
    kGxArcMidPoint = 3,  // on the arc, half way along
    kGxFirstControl = 4, // a Bezier span's first control point (belongs to its start node)
    kGxSecondControl = 5 // its second control point (belongs to its end node)
};

// Undo texts of the node and span commands.
enum gxNodeEditText : int {
    kGxUndoSmoothPoint = 290,
    kGxUndoDeletePoint = 291,
    kGxUndoCutVector = 292,
    kGxUndoCreateVectors = 293,
    kGxUndoInsertPoint = 294,
    kGxUndoRemoveSpan = 295,
    kGxUndoSpanToBezier = 296,
    kGxUndoSpanToLine = 297,
    kGxUndoSpanToArc = 298,
    kGxUndoNodeEditing = 299,
    kGxUndoNudgeNode = 300,
    kGxUndoMakeStartPoint = 358,
    kGxUndoAlignNodesY = 423,
    kGxUndoAlignNodesX = 424,
    kGxUndoEditNodePosition = 499,
};

// Commands of the node menu (a right click on a node) and the span menu (on the outline).
enum gxNodeMenuCommand : int {
    kGxCmdSpanToLine = 32811,
    kGxCmdSpanToArc = 32812,
    kGxCmdSpanToBezier = 32813,
    kGxCmdInsertPoint = 32990,
    kGxCmdDeletePoint = 33051,
    kGxCmdSmoothPoint = 33052,
    kGxCmdCutAtPoint = 33053,
    kGxCmdMakeStartPoint = 33070,
    kGxCmdCutVector = 33072,
    kGxCmdDeleteSpan = 33073,
    kGxCmdCloseWithCurve = 33095,
    kGxCmdCloseWithLine = 33096,
    kGxCmdCloseMoveEnds = 33097,
    kGxCmdExitNodeEditing = 33098,
    kGxCmdNodeProperties = 33140,
};
// The menus open this many pixels right of and below the click.
inline constexpr int kGxNodeMenuOffset = 2;

// Asks the user for a node's exact position (the node properties dialog, which the forms library
// registers at start-up): true when the position was changed and accepted.  Empty: no dialog.
using gxNodePositionEditor = std::function<bool(gePoint2& position)>;
void gxSetNodePositionEditor(gxNodePositionEditor editor);

class gxContourHandle : public gxHandle {
public:
    // objectSpan and copySpan: the handle's span in the object's contour and in the working copy.
    gxContourHandle(const gePoint2& position, int spanIndex, int kind, zdSpan* objectSpan, zdSpan* copySpan);

    // Unselected nodes: filled black, or blue when smooth; the rest as the base.
    void Draw(gxViewCanvas& view, bool dragging) const override;
    // A smooth control point moved alone turns the opposite control about its node.
    void MoveBy(double dx, double dy, bool several, gxHandleList* list) override;
    void SetSelected(bool selected, gxHandleList* list, bool withNeighbours) override;
    bool IsArcMidHandle() const override { return m_kind == kGxArcMidPoint; }
    // The node menu: delete, smooth, cut, make start, close, leave node editing, properties.
    bool OnRButtonDown(gxHandleEditTool& tool, gxHandleList& list, gxViewCanvas& view, unsigned flags,
                       const QPoint& pixel, const gePoint2& point) override;
    // Node keys: C cut, D delete, P make start, S smooth, X the position dialog.
    bool OnKeyDown(gxHandleEditTool& tool, gxHandleList& list, gxViewCanvas& view, int key,
                   unsigned flags) override;

    int Kind() const { return m_kind; }
    bool IsNode() const { return m_kind >= kGxFirstNode && m_kind <= kGxEndNode; }
    bool IsControlPoint() const { return m_kind == kGxFirstControl || m_kind == kGxSecondControl; }
    bool IsSmooth() const { return m_smooth; }
    void SetSmooth(bool smooth) { m_smooth = smooth; }
    zdSpan* ObjectSpan() const { return m_objectSpan; }
    zdSpan* CopySpan() const { return m_copySpan; }

    // A node between two spans that can carry a common tangent (not at an arc, not at an open end).
    bool CanSmooth(const gxContourHandleList& list) const;
    // Toggles smoothness: clears the flags of a smooth node, else makes the tangents continuous
    // (Ctrl held: a neighbouring line stays a line).  True for every node.
    bool SmoothNode(gxViewCanvas& view, gxContourHandleList& list, bool keepLines);
    // The node's position typed in the dialog: one undo step, the vector follows.  False when
    // cancelled or unchanged.
    bool EditPosition(gxViewCanvas& view, gxContourHandleList& list);
    // Turns the opposite control (a kind-5 `in`, a kind-4 `out`) about `node` so that it lines up
    // with the moved one and keeps its distance.
    static void KeepTangent(gxContourHandle* in, const gxContourHandle* node, gxContourHandle* out,
                            const gxContourHandle* moved);

private:
    int m_kind;
    bool m_smooth = false;
    zdSpan* m_objectSpan;
    zdSpan* m_copySpan;
};

class gxContourHandleList : public gxHandleList {
public:
    // contour: the object's own (not owned).
    gxContourHandleList(gxCadContour* object, zdContour* contour);
    ~gxContourHandleList() override;

    bool IsInvalid() const override { return m_workingCopy == nullptr; }
    void DrawAll(gxViewCanvas& view, bool dragging) const override;
    // The selected handles with their control lines.
    void DrawDragged(gxViewCanvas& view) const override;
    void StoreStartPositions() override;
    void Detach() override;
    // The span menu: convert, insert a node, cut, delete the span, close, leave node editing.
    bool OnSpanRButtonDown(gxHandleEditTool& tool, const zCursorHitInfo& hit, gxViewCanvas& view,
                           unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    // Span keys: A arc, B Bezier, L line, C cut, D delete span, I insert, P insert a start node.
    bool OnSpanKeyDown(gxHandleEditTool& tool, const zCursorHitInfo& hit, gxViewCanvas& view, int key,
                       unsigned flags) override;
    bool DeleteSelectedNodes() override;
    bool SmoothSelectedNodes() override;
    // A node selected with its neighbours takes its control points along.
    void OnHandleSelected(gxContourHandle* handle, bool selected, bool withNeighbours);

    // Deletes the handles and the working copy and builds both again; false without handles.
    bool BuildHandles();
    // Writes the moved handles into the working copy or the object's contour.
    bool ApplyToContour(bool toWorkingCopy);
    void RefreshArcMidHandles();
    // The neighbours in list order, wrapping round on a closed contour only.
    gxContourHandle* PreviousHandle(const gxHandle* handle) const;
    gxContourHandle* NextHandle(const gxHandle* handle) const;
    // A handle, and for a control point the arm to the node it belongs to.
    void DrawHandleWithArm(gxViewCanvas& view, const gxContourHandle& handle, bool dragging) const;
    gxContourHandle* ContourHandleAt(int index) const;
    // The spans meeting at a node (null where there is none); false for a handle that is no node.
    bool GetNodeSpans(const gxContourHandle* node, zdSpan*& previous, zdSpan*& next, bool fromObject) const;
    // The working copy's spans that the selected handles move, each once, in list order.
    std::vector<const zdSpan*> DraggedCopySpans() const;
    bool IsSmoothNode(const gxContourHandle* node) const;
    void RefreshSmoothFlags();
    // Lines up the node's controls on one tangent; the node (maybe a rebuilt one) or null.
    gxContourHandle* MakeSmooth(gxContourHandle* node, bool bothSidesCurved, gxViewCanvas& view);

    // ---- Node and span commands on the object's contour (the list is stale afterwards) ----------
    bool DeleteNode(const gxContourHandle* node);
    // A closed contour opens at the node (null returned); an open one is split there into a new
    // object on the object's layer, returned.
    gxCadContour* CutAtNode(const gxContourHandle* node, gxCadLayerManager* layers);
    bool MakeStartPoint(const gxContourHandle* node);
    // Splits the span of the hit at its parameter; secondSpan receives the second half.
    bool InsertNode(const zCursorHitInfo& hit, bool makeStart, zdSpan** secondSpan);
    // Converts the hit span, pushing undo first; false for another object or no span.
    bool ConvertSpanAt(gxViewCanvas& view, const zCursorHitInfo& hit, int undoText);
    // The close commands apply: the selection is this one open vector, more than one straight span.
    bool CanCloseSelection(gxHandleEditTool& tool) const;

    gxCadContour* ContourObject() const { return m_object; }
    zdContour* ObjectContour() const { return m_objectContour; }
    zdContour* WorkingCopy() const { return m_workingCopy.get(); }
    bool IsClosed() const { return m_closed; }

private:
    // The span the hit names when it is on this list's object, else null.
    zdSpan* SpanOfHit(const zCursorHitInfo& hit, double* parameter) const;
    bool IsHandleSelectedAt(const gePoint2& point) const;

    gxCadContour* m_object;
    zdContour* m_objectContour;
    std::unique_ptr<zdContour> m_workingCopy;
    bool m_closed = false;
};

// Keeps a contour object's tabs at their world positions across an edit that renumbers its
// spans: the positions are read at construction and the tabs put back on the nearest point of
// the contour at Restore (or destruction).  With a split-off piece, tabs nearer the piece move
// onto it.
class gxTabsInPlace {
public:
    explicit gxTabsInPlace(gxCadContour* object);
    ~gxTabsInPlace();
    gxTabsInPlace(const gxTabsInPlace&) = delete;
    gxTabsInPlace& operator=(const gxTabsInPlace&) = delete;
    void Restore(gxCadContour* splitOff = nullptr);

private:
    gxCadContour* m_object;
    std::vector<gePoint2> m_positions;
    bool m_restored = false;
};
