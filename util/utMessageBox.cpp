#include "util/utMessageBox.h"

#include "util/utAppServices.h"

namespace {
QString CaptionOrProductName(const QString& caption) {
    return caption.isNull() ? GetProductName() : caption;
}

QString StringOrUnknown(unsigned stringId) {
    const QString text = LoadAppString(stringId);
    return text.isNull() ? QString::fromLatin1(kUnknownStringText) : text;
}
} // namespace

int utMessageBox(const QString& text, unsigned style, const QString& caption) {
    // The splash screen is top-most: a box opened now would hide behind it.
    HideSplashScreen();
    return utGetUiHooks().MessageBox(text, style, CaptionOrProductName(caption));
}

int utMessageBoxWnd(QObject* owner, const QString& text, unsigned style, const QString& caption) {
    HideSplashScreen();
    return utGetUiHooks().MessageBoxOwned(owner, text, style, CaptionOrProductName(caption));
}

int utMessageBoxRes(unsigned stringId, unsigned style) {
    return utMessageBox(StringOrUnknown(stringId), style);
}

int utMessageBoxWndRes(QObject* owner, unsigned stringId, unsigned style) {
    return utMessageBoxWnd(owner, StringOrUnknown(stringId), style);
}

QString utHtmlEscape(const QString& text) {
    return text.toHtmlEscaped();
}
