/*
 * Shows messages through the installed UI hooks, filling in a default caption and hiding the
 * splash screen before a box opens. The string-id forms load their text and pass it to the plain
 * or the owned form. The remembered form asks the settings first and may return without a box.
 */
#include "util/utMessageBox.h"

#include "util/utAppServices.h"
#include "util/utProfile.h"

namespace {
QString CaptionOrProductName(const QString& caption) {
    // Only a null caption is replaced; an empty one that is not null is passed on as it is.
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

QString utDoNotShowAgainText() {
    // A blank entry also falls back here, since the check box would otherwise have no label.
    const QString text = LoadAppString(kDoNotShowAgainStringId);
    return text.isEmpty() ? QString::fromLatin1(kDoNotShowAgainText) : text;
}

int utMessageBoxRemembered(const QString& text, unsigned style, int messageNumber) {
    const QString section = QString::fromLatin1(kRememberedAnswersSection);
    const QString key = QString::number(messageNumber);
    // 0 stands for "nothing kept", so only positive answers count as remembered.
    if (const int kept = utGetProfileInt(section, key, 0); kept > 0)
        return kept;
    HideSplashScreen();
    bool checked = false;
    const int answer = utGetUiHooks().MessageBoxWithCheck(text, style, CaptionOrProductName(QString()),
                                                          utDoNotShowAgainText(), &checked);
    if (checked && answer != IDCANCEL)
        utWriteProfileInt(section, key, answer);
    return answer;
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
