#pragma once
// Node handles of a contour object: one per span start and, on an open contour, one at the end.
// Moving a node moves the ends of the spans that meet there (arcs keep their bulge).  The list
// keeps a working copy of the contour that shows the edit while the user drags; the object's
// own contour changes only when the edit is applied.
#include "cad/gxHandleList.h"

#include <memory>
#include <vector>

class gxCadContour;
class zdContour;

// Half size in pixels of a drawn node handle.
inline constexpr int kGxNodeHandleHalfSize = 3;

class gxContourHandleList : public gxHandleList {
public:
    // Handles at the nodes of `contour` (the object's own); the list does not keep the object's
    // contour, only a copy.
    gxContourHandleList(gxCadContour* object, const zdContour* contour);
    ~gxContourHandleList() override;

    int GetCount() const override { return int(m_handles.size()); }
    gePoint2 GetHandle(int index) const override;
    bool MoveHandle(int index, const gePoint2& position) override;
    void DrawHandles(gxCadView& view, COLORREF colour) const override;

    gxCadContour* GetObject() const { return m_object; }
    // Writes the handle positions into a contour of the same span structure; false when the
    // contour is null or its span count differs from the handles'.
    bool WritePositionsTo(zdContour* contour) const;
    // The working copy after WritePositionsTo(GetWorkingCopy()); null when the contour could not
    // be copied.
    zdContour* GetWorkingCopy() const { return m_working.get(); }
    bool UpdateWorkingCopy() { return WritePositionsTo(m_working.get()); }

private:
    gxCadContour* m_object;
    std::unique_ptr<zdContour> m_working;
    std::vector<gePoint2> m_handles;
    bool m_closed = false;
};
