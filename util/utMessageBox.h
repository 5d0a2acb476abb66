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
// A box the user may silence with the check box "Do not show this message again" (string 243):
// ticked with any answer but Cancel, that answer is kept in the settings under `messageNumber`
// and given from then on without a box.  A ticked Cancel is not kept, so a silenced question
// never refuses work unseen.
int utMessageBoxRemembered(const QString& text, unsigned style, int messageNumber);
inline constexpr unsigned kDoNotShowAgainStringId = 243;
inline constexpr const char* kDoNotShowAgainText = "Do not show this message again";
// The check box's text: the string table's entry, else the text above.
QString utDoNotShowAgainText();
// Where the kept answers live: this section of the settings, one value per message number.
inline constexpr const char* kRememberedAnswersSection = "DoNotShowAgain";

// The text is the string-table entry `stringId`; the caption is the product name.
int utMessageBoxRes(unsigned stringId, unsigned style);
int utMessageBoxWndRes(QObject* owner, unsigned stringId, unsigned style);

// `text` made safe to insert into a message's HTML (file paths, user names).
QString utHtmlEscape(const QString& text);
