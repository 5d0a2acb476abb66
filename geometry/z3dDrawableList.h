#pragma once
// The drawables of the 3D view in drawing order, and the view they are shown in.  The list
// does not own its drawables: their owners (document, toolpath manager) add and remove them,
// and a drawable leaves its list when destroyed.
#include "geometry/geBox3.h"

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
    struct AddOptions {
        bool visible = true;
        bool atHead = false; // owners add at the tail
        bool redraw = false; // redraw the view after adding
    };
    bool Add(z3dDrawable* drawable, const AddOptions& options);
    bool Remove(z3dDrawable* drawable);
    // With `redraw` the view is redrawn after removing.
    bool Remove(z3dDrawable* drawable, bool redraw);
    bool Contains(const z3dDrawable* drawable) const;
    int GetCount() const { return int(m_drawables.size()); }
    const std::vector<z3dDrawable*>& GetDrawables() const { return m_drawables; }

    // The view the list is shown in (not owned; null: none).
    void SetView(z3dGraphicsView* view) { m_view = view; }
    z3dGraphicsView* GetView() const { return m_view; }
    // Redraws the attached view, if any.
    void Invalidate();

    // The paint pass: with `drawSurfaces`, first the visible surfaces (or, when none was drawn,
    // the view's background), then every other visible drawable, each in list order.  A Draw
    // answering false ends the whole pass.
    void Draw(z3dGraphicsView* view, bool drawSurfaces);
    // The two halves of Draw: the surfaces (or the background), false when one of them ended
    // the pass; then the other drawables.
    bool DrawSurfaces(z3dGraphicsView* view);
    void DrawOthers(z3dGraphicsView* view);
    // The box of the visible drawables (surfaces only when asked); empty when none has bounds.
    // `count` (may be null) receives the number of drawables that contributed.
    geBox3 GetBounds(bool includeSurfaces, int* count = nullptr) const;
    // The 3D cursor: with `point` given, the model point of the first visible surface hit exactly
    // under the top-left pixel (x, y), else left invalid; without it, the status read-out of the
    // surfaces under the pixel.  Nothing in non-shaded mode.
    void PickPoint(z3dGraphicsView* view, int x, int y, gePoint3* point) const;

private:
    std::vector<z3dDrawable*> m_drawables;
    z3dGraphicsView* m_view = nullptr;
};
