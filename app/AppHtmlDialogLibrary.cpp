#include "app/AppHtmlDialogLibrary.h"

#include "util/utDiagnostics.h"
#include "util/utLibraryEntry.h"
#include "util/utUiHooks.h"

#include <QCoreApplication>
#include <QOpenGLContext>

// Qt's process-wide shared OpenGL context: QtGui exports these, its private headers declare them.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {
// The library's entry, C linkage: luaShowHtmlDialog of script/gui/luaHtmlDialogWindow.h.
constexpr const char* kEntryName = "luaShowHtmlDialog";
using Entry = bool (*)(luaHtmlDialogPage& page, const luaHtmlDialogServices& services);

// Qt WebEngine composes its pages in contexts shared with one process-wide context, which Qt makes
// in the application's constructor when WebEngine is linked (and which loads the OpenGL driver
// before the first window).  Loaded later, WebEngine needs it made before it starts.
QOpenGLContext*& WebEngineShareContext() {
    static QOpenGLContext* context = nullptr;
    return context;
}

void ShareOpenGLContextsForWebEngine() {
    if (qt_gl_global_share_context())
        return;
    WebEngineShareContext() = new QOpenGLContext;
    WebEngineShareContext()->create();
    qt_gl_set_global_share_context(WebEngineShareContext());
    qAddPostRoutine([] {
        qt_gl_set_global_share_context(nullptr);
        delete WebEngineShareContext();
        WebEngineShareContext() = nullptr;
    });
}

// The entry, loaded once and kept loaded (WebEngine cannot be unloaded); null and `why` when no
// place has a library that loads.
Entry LoadEntry(QString& why) {
    static Entry entry = nullptr;
    if (!entry) {
        ShareOpenGLContextsForWebEngine();
        entry = reinterpret_cast<Entry>(utResolveLibraryEntry(
            {GRAVIX_HTML_DIALOG_LIBRARY_NAME, GRAVIX_HTML_DIALOG_LIBRARY_BUILT, kEntryName}, &why));
    }
    return entry;
}
} // namespace

luaHtmlDialogShower AppHtmlDialogFromLibrary() {
    return [](luaHtmlDialogPage& page, const luaHtmlDialogServices& services) {
        QString why;
        const Entry entry = LoadEntry(why);
        if (!entry) {
            utSinkOrLog(services.sink)
                .Report({"HtmlDialogLibraryMissing",
                         {},
                         QStringLiteral("The HTML dialog cannot be shown: %1").arg(why),
                         MB_OK | MB_ICONEXCLAMATION});
            return false;
        }
        return entry(page, services);
    };
}
