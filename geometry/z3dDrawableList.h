#pragma once
// The drawables of the 3D view in drawing order, and the view they are shown in.  The list
// does not own its drawables: their owners (document, toolpath manager) add and remove them,
// and a drawable leaves its list when destroyed.
#include <vector>

class z3dDrawable;
class z3dGraphicsView;

class z3dDrawableList {
public:
    z3dDrawableList() = default;
    z3dDrawableList(const z3dDrawableList&) = delete;
    z3dDrawableList& operator=(const z3dDrawableList&) = delete;
    ~z3dDrawableList();

    // The application's list.
    static z3dDrawableList& GetGlobal();

    // Adds the drawable with its visible flag, at the head or the tail; false for null or when
    // it is already here.  A drawable in another list leaves that one first.
    bool Add(z3dDrawable* drawable, bool visible, bool atHead);
    bool Remove(z3dDrawable* drawable);
    bool Contains(const z3dDrawable* drawable) const;
    int GetCount() const { return int(m_drawables.size()); }
    const std::vector<z3dDrawable*>& GetDrawables() const { return m_drawables; }

    // The view the list is shown in (not owned; null: none).
    void SetView(z3dGraphicsView* view) { m_view = view; }
    z3dGraphicsView* GetView() const { return m_view; }
    // Redraws the attached view, if any.
    void Invalidate();

private:
    std::vector<z3dDrawable*> m_drawables;
    z3dGraphicsView* m_view = nullptr;
};
