#pragma once
// The circular doubly linked list of a curve's input points, closed by a sentinel that carries the
// curve's end marker. The list owns its points; prev/next are its internal links, so a point's
// neighbours and the sentinel are reachable from any point without the list.
#include "offset/apx/ApxPoint.h"

#include <cstddef>
#include <memory>

namespace apx {

class ApxPointList {
public:
    explicit ApxPointList(int endMarker);
    ~ApxPointList();
    ApxPointList(const ApxPointList&) = delete;
    ApxPointList& operator=(const ApxPointList&) = delete;

    ApxPoint* first() const { return m_end->next; }
    ApxPoint* last() const { return m_end->prev; }
    ApxPoint* end() const { return m_end.get(); }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    ApxPoint* append(const Vec2& p);
    // Removes p and answers the point that followed it (possibly the sentinel).
    ApxPoint* erase(ApxPoint* p);
    void clear();

private:
    std::unique_ptr<ApxPoint> m_end;
    std::size_t m_size = 0;
};

} // namespace apx
