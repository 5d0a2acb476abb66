#include "app/App3dViewLibrary.h"

#include "util/utLibraryEntry.h"
#include "util/utMessageBox.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"

namespace {
// The entry, loaded once and kept loaded; null, the user told once, when no place has a library
// that loads.
z3dMakeGraphicsViewWidgetEntry LoadEntry() {
    static z3dMakeGraphicsViewWidgetEntry entry = nullptr;
    static bool reported = false;
    if (!entry && !reported) {
        QString why;
        entry = reinterpret_cast<z3dMakeGraphicsViewWidgetEntry>(utResolveLibraryEntry(
            {GRAVIX_3D_VIEW_LIBRARY_NAME, GRAVIX_3D_VIEW_LIBRARY_BUILT, kMakeGraphicsViewWidgetEntry}, &why));
        if (!entry) {
            reported = true;
            utMessageBox(QStringLiteral("The 3D view cannot be shown: %1").arg(why),
                         MB_OK | MB_ICONEXCLAMATION);
        }
    }
    return entry;
}
} // namespace

App3dViewMaker App3dViewFromLibrary() {
    return [](z3dDrawableList& list) -> z3dGraphicsViewWidget* {
        const z3dMakeGraphicsViewWidgetEntry entry = LoadEntry();
        return entry ? entry(&list) : nullptr;
    };
}
