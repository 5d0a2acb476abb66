/*
 * Keeps the process-wide pointer to the hooks in force and supplies the answers used without a
 * GUI. The base class's defaults answer as if cancelled or do nothing, so an implementation must
 * supply only the message box. The shortcuts look the pointer up on each call, so newly installed
 * hooks take effect at once.
 */
#include "util/utUiHooks.h"

#include <QtGlobal>
#include <iterator>

namespace {
// Without a GUI: log the text and answer the default button, as Enter would.
class HeadlessUiHooks final : public utUiHooks {
public:
    int MessageBox(const QString& text, unsigned style, const QString& caption) override {
        qWarning("%s: %s", qPrintable(caption), qPrintable(text));
        return utDefaultButton(style);
    }
};

HeadlessUiHooks g_headless;
utUiHooks* g_hooks = &g_headless;
} // namespace

int utUiHooks::DoModal(QObject*) {
    return 0;
}
bool utUiHooks::ChooseColour(QObject*, int*) {
    return false;
}
void utUiHooks::Beep(int, int) {}
QString utUiHooks::ChooseFile(QObject*, const utFileDialogOptions&) {
    return QString();
}
QString utUiHooks::ChooseFolder(QObject*, const QString&, const QString&) {
    return QString();
}
int utUiHooks::TrackPopupMenu(QObject*, const QPoint&) {
    return 0;
}
bool utUiHooks::IsKeyDown(int) {
    return false;
}
QPoint utUiHooks::CursorPosition() {
    return QPoint();
}
bool utUiHooks::OpenDocument(const QString&) {
    return false;
}

void utBeep(int frequencyHz, int durationMs) {
    utGetUiHooks().Beep(frequencyHz, durationMs);
}
bool utIsKeyDown(int virtualKey) {
    return utGetUiHooks().IsKeyDown(virtualKey);
}

utUiHooks& utGetUiHooks() {
    return *g_hooks;
}

utUiHooks* utSetUiHooks(utUiHooks* hooks) {
    // The headless default is reported as null, and passing that null back later reinstalls it.
    utUiHooks* previous = g_hooks == &g_headless ? nullptr : g_hooks;
    g_hooks = hooks ? hooks : &g_headless;
    return previous;
}

int utDefaultButton(unsigned style) {
    // The row is the style's type value, so the row order is fixed; boxes with fewer buttons
    // repeat their last one.
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},            // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},    // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},  // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},       // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},           // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL}, // MB_RETRYCANCEL
    };
    const unsigned type = style & MB_TYPEMASK;
    if (type >= std::size(buttons))
        return IDOK;
    // MB_YESNO with MB_DEFBUTTON2 is 0x104: row 4, column 1, so IDNO.
    const unsigned which = (style & MB_DEFMASK) >> 8;
    return buttons[type][which > 2 ? 0 : which];
}
