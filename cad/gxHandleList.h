#pragma once
// The draggable handles the node-edit tool shows on the object it edits.  A handle keeps where it
// is now and where it was at the last commit: a drag moves the selected handles from their start
// positions (offsets never accumulate), a click puts them back, a commit makes the current
// positions the new starts.  An object makes its own kind of list (gxCadObject::CreateHandleList)
// and writes the moved handles back into itself (ApplyHandleEdits).
#include "cad/gxColour.h"
#include "geometry/geBox2.h"
#include "geometry/gePoint2.h"

#include <QPoint>
#include <memory>
#include <vector>

class gxCadObject;
class gxViewCanvas;
class gxHandleEditTool;
class gxHandleList;
class zCursorHitInfo;

// Half size in pixels of a drawn handle.
inline constexpr int kGxNodeHandleHalfSize = 3;
inline constexpr COLORREF kGxHandleOutlineColour = gxRGB(20, 120, 120);
inline constexpr COLORREF kGxSelectedHandleFill = gxRGB(200, 0, 0);
// FindNearest starts from this squared distance.
inline constexpr double kGxHandleSearchStartSq = 9999999.999;

class gxHandle {
public:
    // handleId: the subclass's reference (contour handles: the index of their span).
    gxHandle(const gePoint2& position, int handleId);
    virtual ~gxHandle();
    gxHandle(const gxHandle&) = delete;
    gxHandle& operator=(const gxHandle&) = delete;

    // A square of kGxNodeHandleHalfSize pixels: filled red when selected and not dragging, else
    // an outline, XOR while dragging.
    virtual void Draw(gxViewCanvas& view, bool dragging) const;
    // position = start + (dx, dy); `several` tells that more than one handle moves, so dependent
    // handles stay put.
    virtual void MoveBy(double dx, double dy, bool several, gxHandleList* list);
    // withNeighbours: a subclass may select handles that belong with this one.
    virtual void SetSelected(bool selected, gxHandleList* list, bool withNeighbours);
    virtual bool IsArcMidHandle() const { return false; }
    // The handle's menu and keys; true when the object's nodes changed and the list must be
    // rebuilt.
    virtual bool OnRButtonDown(gxHandleEditTool& tool, gxHandleList& list, gxViewCanvas& view, unsigned flags,
                               const QPoint& pixel, const gePoint2& point);
    virtual bool OnKeyDown(gxHandleEditTool& tool, gxHandleList& list, gxViewCanvas& view, int key,
                           unsigned flags);

    const gePoint2& Position() const { return m_position; }
    void SetPosition(const gePoint2& p) { m_position = p; }
    const gePoint2& StartPosition() const { return m_startPosition; }
    void SetStartPosition(const gePoint2& p) { m_startPosition = p; }
    int HandleId() const { return m_handleId; }
    bool IsSelected() const { return m_selected; }

private:
    friend class gxHandleList;
    gePoint2 m_position;
    gePoint2 m_startPosition;
    int m_handleId;
    bool m_selected = false;
    int m_listIndex = -1; // the place in its list: neighbour look-ups stay constant-time
};

class gxHandleList {
public:
    // editedObject: not owned.
    explicit gxHandleList(gxCadObject* editedObject);
    virtual ~gxHandleList();
    gxHandleList(const gxHandleList&) = delete;
    gxHandleList& operator=(const gxHandleList&) = delete;

    // True when the list cannot stand for its object any more.
    virtual bool IsInvalid() const { return false; }
    virtual void MoveSelectedBy(double dx, double dy);
    // Only with two or more selected: moves them onto x = value (alongX) or y = value, relative to
    // their start positions.
    virtual void AlignSelected(bool alongX, double value);
    virtual void DrawAll(gxViewCanvas& view, bool dragging) const;
    // The XOR picture of the handles a drag moves (drawing it twice removes it): the selected
    // handles only, so a drag costs the same on a contour of any size.
    virtual void DrawDragged(gxViewCanvas& view) const;
    virtual void StoreStartPositions();
    virtual void RestoreStartPositions();
    // Forgets the object and deletes the handles.
    virtual void Detach();
    // The object's menu and keys for a click on its outline between handles; true when its nodes
    // changed.
    virtual bool OnSpanRButtonDown(gxHandleEditTool& tool, const zCursorHitInfo& hit, gxViewCanvas& view,
                                   unsigned flags, const QPoint& pixel, const gePoint2& point);
    virtual bool OnSpanKeyDown(gxHandleEditTool& tool, const zCursorHitInfo& hit, gxViewCanvas& view, int key,
                               unsigned flags);
    virtual bool DeleteSelectedNodes() { return false; }
    virtual bool SmoothSelectedNodes() { return false; }

    // The handle nearest the point (the earlier of equals), null when farther than tolerance.
    gxHandle* FindNearest(const gePoint2& point, double tolerance) const;
    void DeselectAll();
    // Handles strictly inside the box are selected (toggled with `toggle`; without it the others
    // are deselected first); true when any changed.
    bool SelectInBox(const geBox2& box, bool toggle);
    bool HasSeveralSelected() const;
    int CountSelected() const;
    // Union of the handle positions (selected ones only when asked); empty when none.
    geBox2 GetBounds(bool selectedOnly) const;
    // Constant time: a handle knows its place.
    int IndexOf(const gxHandle* handle) const;
    gxHandle* HandleAt(int index) const;
    gxHandle* FirstSelected() const;
    void Append(std::unique_ptr<gxHandle> handle);
    int Count() const { return int(m_handles.size()); }
    bool IsEmpty() const { return m_handles.empty(); }
    gxCadObject* EditedObject() const { return m_editedObject; }

protected:
    void DeleteHandles() { m_handles.clear(); }
    void ForgetObject() { m_editedObject = nullptr; }

private:
    std::vector<std::unique_ptr<gxHandle>> m_handles;
    gxCadObject* m_editedObject;
};
