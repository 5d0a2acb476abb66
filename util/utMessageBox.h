#pragma once
// The program's message box: HTML text, the product name as default caption, the answer as a
// standard button id.  Goes through the modal seam, so it works headless and in tests.
#include "util/utUiHooks.h"

#include <QString>

class QObject;

// Shown first for a string id the string table lacks.
inline constexpr const char* kUnknownStringText = "UNKNOWN STRING REQUESTED";

int utMessageBox(const QString& text, unsigned style, const QString& caption = QString());
// With an owner window (a QWidget); null means the application's main window.
int utMessageBoxWnd(QObject* owner, const QString& text, unsigned style, const QString& caption = QString());
// The text is the string-table entry `stringId`; the caption is the product name.
int utMessageBoxRes(unsigned stringId, unsigned style);
int utMessageBoxWndRes(QObject* owner, unsigned stringId, unsigned style);

// `text` made safe to insert into a message's HTML (file paths, user names).
QString utHtmlEscape(const QString& text);
