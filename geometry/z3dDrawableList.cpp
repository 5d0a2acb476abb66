/*
 * Keeps an ordered set of drawables without duplicates and runs painting, bounds and picking over
 * it. Membership is recorded twice, in the vector and in the drawable's m_list, and Add, Remove
 * and the destructor change both sides together. Draw paints in two walks, surfaces first, and a
 * drawable can stop the pass. GetBounds and PickPoint walk the same order and leave the list as it
 * is.
 */
#include "geometry/z3dDrawableList.h"

#include "geometry/z3dDrawable.h"
#include "geometry/z3dGraphicsView.h"

#include <algorithm>

// Drawables may outlive the list, so their back pointers are cleared to keep them from reaching a
// destroyed list.
z3dDrawableList::~z3dDrawableList() {
    for (z3dDrawable* drawable : m_drawables)
        drawable->m_list = nullptr;
}

z3dDrawableList& z3dDrawableList::GetGlobal() {
    // Built on the first call and destroyed at program exit.
    static z3dDrawableList list;
    return list;
}

bool z3dDrawableList::Add(z3dDrawable* drawable, bool visible, bool atHead) {
    if (!drawable || Contains(drawable))
        return false;
    // This must come before m_list is set below: Remove on the old list resets m_list to null and
    // would wipe out the new membership.
    if (drawable->m_list)
        drawable->m_list->Remove(drawable);
    m_drawables.insert(atHead ? m_drawables.begin() : m_drawables.end(), drawable);
    drawable->m_list = this;
    drawable->m_visible = visible;
    return true;
}

bool z3dDrawableList::Add(z3dDrawable* drawable, const AddOptions& options) {
    if (!Add(drawable, options.visible, options.atHead))
        return false;
    // A refused add returns above, so it triggers no redraw.
    if (options.redraw)
        Invalidate();
    return true;
}

bool z3dDrawableList::Remove(z3dDrawable* drawable, bool redraw) {
    if (!Remove(drawable))
        return false;
    if (redraw)
        Invalidate();
    return true;
}

bool z3dDrawableList::Remove(z3dDrawable* drawable) {
    const auto it = std::find(m_drawables.begin(), m_drawables.end(), drawable);
    if (it == m_drawables.end())
        return false;
    m_drawables.erase(it);
    drawable->m_list = nullptr;
    return true;
}

bool z3dDrawableList::Contains(const z3dDrawable* drawable) const {
    return std::find(m_drawables.begin(), m_drawables.end(), drawable) != m_drawables.end();
}

void z3dDrawableList::Invalidate() {
    if (m_view)
        m_view->Invalidate();
}

void z3dDrawableList::Draw(z3dGraphicsView* view, bool drawSurfaces) {
    if (drawSurfaces && !DrawSurfaces(view))
        return;
    DrawOthers(view);
}

// Each walk copies the list first: a drawable may leave the list while it draws.
bool z3dDrawableList::DrawSurfaces(z3dGraphicsView* view) {
    bool drawnSurface = false;
    const std::vector<z3dDrawable*> surfaces = m_drawables;
    for (z3dDrawable* drawable : surfaces) {
        // Contains compares addresses without dereferencing, so it has to be tested first: a
        // drawable that left the list during this walk may no longer exist.
        if (!Contains(drawable) || !drawable->IsVisible() || !drawable->IsSurface())
            continue;
        if (!drawable->Draw(view))
            return false;
        drawnSurface = true;
    }
    // Hidden surfaces do not count as drawn, so a list holding just hidden ones still gets the
    // background.
    if (!drawnSurface)
        view->DrawBackground();
    return true;
}

void z3dDrawableList::DrawOthers(z3dGraphicsView* view) {
    const std::vector<z3dDrawable*> others = m_drawables;
    for (z3dDrawable* drawable : others) {
        if (!Contains(drawable) || !drawable->IsVisible() || drawable->IsSurface())
            continue;
        if (!drawable->Draw(view))
            return;
    }
}

geBox3 z3dDrawableList::GetBounds(bool includeSurfaces, int* count) const {
    geBox3 box;
    int contributed = 0;
    for (z3dDrawable* drawable : m_drawables) {
        if (!drawable->IsVisible() || (drawable->IsSurface() && !includeSurfaces))
            continue;
        const geBox3& bounds = drawable->GetBounds();
        // An invalid box is neither merged nor counted, so count can be lower than the number of
        // visible drawables.
        if (bounds.IsInvalid())
            continue;
        box.Merge(bounds);
        ++contributed;
    }
    if (count)
        *count = contributed;
    return box;
}

void z3dDrawableList::PickPoint(z3dGraphicsView* view, int x, int y, gePoint3* point) const {
    // Invalidated before the early return, so the caller never reads a stale point.
    if (point)
        point->SetInvalid();
    const z3dModifierKeys keys = view->GetModifierKeys();
    if (!view->IsShaded() || m_drawables.empty()) {
        view->ClearCoordinates();
        return;
    }
    bool answered = false;
    for (z3dDrawable* drawable : m_drawables) {
        if (!drawable->IsVisible() || !drawable->IsSurface())
            continue;
        gePoint3 hit;
        int column = 0, row = 0;
        if (drawable->HitTest(view, x, y, hit, column, row, nullptr)) {
            // The caller wants a point, so the first exact hit in list order ends the search and
            // the status read-out stays untouched.
            if (point) {
                *point = hit;
                return;
            }
            // Shift+Ctrl shows the grid column and row in place of the model x and y.
            if (keys.shift && keys.ctrl)
                view->ShowCoordinates(column, row, hit.z, false);
            else
                view->ShowCoordinates(hit.x, hit.y, hit.z, false);
            answered = true;
            continue;
        }
        bool nearest = false;
        if (drawable->HitTest(view, x, y, hit, column, row, &nearest)) {
            if (keys.shift && keys.ctrl)
                view->ShowCoordinates(column, row, 0.0, true);
            else
                view->ShowCoordinates(hit.x, hit.y, 0.0, true);
            answered = true;
            continue;
        }
        // The first miss clears the read-out once; later misses leave it alone, while a later hit
        // still overwrites it. With several surfaces hit, the last one in list order stays shown.
        if (!answered) {
            view->ClearCoordinates();
            answered = true;
        }
    }
    // Reached with nothing answered when the list has no visible surface.
    if (!answered)
        view->ClearCoordinates();
}
