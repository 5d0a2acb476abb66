#pragma once
// The system clipboard as the document's clipboard: blocks under MIME types through QClipboard,
// so that copies reach other running copies of the program and other programs' text is seen
// (never pasted: the document pastes only its own format, and runs only a marked script).
#include "app/document/TolvaneDocClipboard.h"

class AppSystemClipboard : public TolvaneDocClipboard {
public:
    bool HasData(const QString& mimeType) const override;
    QByteArray Data(const QString& mimeType) const override;
    bool SetData(const QString& mimeType, const QByteArray& block) override;
    QString Text() const override;
};
