#pragma once
// The job's views are tabs of the main frame's MDI area, each shown maximised.  Activating one
// tab restores the one before it to its normal geometry, which would be the tiny size it was
// made with: its view is then resized away and back on every switch, and an OpenGL view
// re-renders (and remakes its framebuffer) each time.  A tab's normal geometry is therefore the
// whole area, the size it has maximised.
class QMdiSubWindow;

// Shows `child` maximised (when it is not already), its normal geometry set to the area's first.
void AppShowMaximisedTab(QMdiSubWindow& child);
