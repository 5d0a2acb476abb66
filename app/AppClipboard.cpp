/*
 * Passes each request straight to Qt's clipboard and keeps no copy of its own. The methods get the
 * clipboard through SystemClipboard, which is null without an application object; reads then come
 * back empty and SetData fails.
 */
#include "app/AppClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {
QClipboard* SystemClipboard() {
    return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}
} // namespace

bool AppSystemClipboard::HasData(const QString& mimeType) const {
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasFormat(mimeType);
}

QByteArray AppSystemClipboard::Data(const QString& mimeType) const {
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data ? data->data(mimeType) : QByteArray();
}

bool AppSystemClipboard::SetData(const QString& mimeType, const QByteArray& block) {
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard)
        return false;
    auto* data = new QMimeData;
    data->setData(mimeType, block);
    clipboard->setMimeData(data); // the clipboard takes the data over
    // setMimeData reports no result, so success is judged by asking the clipboard whether it now
    // offers the format.
    return HasData(mimeType);
}

QString AppSystemClipboard::Text() const {
    QClipboard* clipboard = SystemClipboard();
    return clipboard ? clipboard->text() : QString();
}
