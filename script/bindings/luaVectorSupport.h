#pragma once
// What the vector modules share: which script objects own their span, contour or group, the
// tolerance a contour operation may use, and the positions scripts walk lists with.
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdLineSpan.h"
#include "geometry/zdSpan.h"
#include "geometry/zdTabLineSpan.h"
#include "script/luaBindingPolicy.h"
#include "script/luaPosition.h"

#include <algorithm>

// The script owns the span (made by it, or handed over adopted).
inline bool luaScriptOwnsSpan(lua_State* L, const zdSpan* span) {
    return luaScriptOwns<zdSpan, zdLineSpan, zdArcSpan, zdBezierSpan, zdTabLineSpan>(L, span);
}
inline bool luaScriptOwnsContour(lua_State* L, const zdContour* contour) {
    return luaScriptOwns<zdContour>(L, contour);
}
inline bool luaScriptOwnsGroup(lua_State* L, const zdContourGroup* group) {
    return luaScriptOwns<zdContourGroup>(L, group);
}

// The tolerance an operation of `contour` works at: `tol` when positive, else the contour's own;
// never below the floor a new contour gets, however the script set its Tolerance (a zero
// tolerance would facet an arc without end).
inline double luaUsableTolerance(const zdContour& contour, double tol) {
    const double wanted = tol > 0.0 ? tol : contour.Tolerance();
    if (!(wanted > 0.0))
        return kZdContourMinToleranceMM;
    return std::max(wanted, kZdContourSmallestTolerance);
}

// A script's POSITION is the address of the element it stands on; it is looked up in the list
// before use, so a stale or foreign position finds nothing (nil) instead of memory.
template <class T> luaPosition* luaPositionOf(const T* element) {
    return reinterpret_cast<luaPosition*>(const_cast<T*>(element));
}
template <class T> const T* luaElementOf(const luaPosition* position) {
    return reinterpret_cast<const T*>(position);
}

// Where the last step of a walk over a contour or a group ended, so that the next step resumes
// there instead of searching the list from its head: a walk is linear.  The remembered position
// is trusted only while its list has the same address and stamp (no element has left it since)
// and the position still holds the element asked for; anything else is searched as before.
template <class List, class Element, class Position> class luaWalkMemo {
public:
    // `search` (list, element) finds the element's position from the head.
    template <class Search> Position Find(const List& list, const Element* element, Search search) {
        if (element && m_list == &list && m_stamp == list.GetListStamp() && m_element == element &&
            list.GetAt(m_position) == element)
            return m_position;
        return search(list, element);
    }
    void Remember(const List& list, Position position) {
        m_list = &list;
        m_stamp = list.GetListStamp();
        m_position = position;
        m_element = position ? list.GetAt(position) : nullptr;
    }

private:
    const List* m_list = nullptr;
    uint64_t m_stamp = 0; // stamps are never 0
    const Element* m_element = nullptr;
    Position m_position;
};
