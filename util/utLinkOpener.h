#pragma once
// Opening a web address or a document with the desktop's program for it, and the reasons it can
// fail.  The desktop (through utUiHooks::OpenDocument) is asked first; when it cannot open the
// target and a browser command is known, the browser is started with the target as one more
// argument.  Nothing is ever run through a shell: the target stays one argument whatever
// quotes or separators it holds, and a local file (or a target starting with "-") goes as the
// "file:" address of its absolute path, never as a name a browser could read as an option.
#include <QString>
#include <QStringList>

#include <functional>

// Result codes: above kLinkOpenedCode is success; below it one of the reasons of
// utLinkErrorText.
inline constexpr int kLinkOpenedCode = 33;
inline constexpr int kLinkFileNotFoundCode = 2;
inline constexpr int kLinkPathNotFoundCode = 3;
inline constexpr int kLinkNoAssociationCode = 31;

struct utLinkOpenOptions {
    // A browser command line with an optional placeholder ("%1", "%s", or either in quotes):
    // the arguments from the placeholder on are dropped and the target appended.  Empty: no
    // fallback.
    QString browserCommand;
    // Starts a program with an argument list, not waiting for it; utStartHandedOverProgram when
    // empty (a browser outlives this program).
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
};

// The result code of opening `target`.
int utOpenLink(const QString& target, const utLinkOpenOptions& options);

// "Unable to open hyperlink:\n\n" followed by the reason for `code`.
QString utLinkErrorText(int code);
// The error text in a message box with the exclamation icon.
void utReportLinkError(int code);
