#include "geometry/z3dDrawableList.h"

#include "geometry/z3dDrawable.h"
#include "geometry/z3dGraphicsView.h"

#include <algorithm>

z3dDrawableList::~z3dDrawableList() {
    for (z3dDrawable* drawable : m_drawables)
        drawable->m_list = nullptr;
}

z3dDrawableList& z3dDrawableList::GetGlobal() {
    static z3dDrawableList list;
    return list;
}

bool z3dDrawableList::Add(z3dDrawable* drawable, bool visible, bool atHead) {
    if (!drawable || Contains(drawable))
        return false;
    if (drawable->m_list)
        drawable->m_list->Remove(drawable);
    m_drawables.insert(atHead ? m_drawables.begin() : m_drawables.end(), drawable);
    drawable->m_list = this;
    drawable->m_visible = visible;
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
