/*
 * Opens a link through the desktop's hook first and, if that fails, through the configured browser
 * command. The desktop's failure code is worked out before the browser is tried and is returned
 * only when no browser command is set. Codes are turned into message text through a table, and
 * reporting that text in a message box is a separate call left to the caller.
 */
#include "util/utLinkOpener.h"

#include "util/utChildProcess.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

struct LinkErrorReason {
    int code;
    const char* text;
};

// Searched by code, so gaps are allowed; a code without a row gets the "Unknown Error" text.
constexpr LinkErrorReason kLinkErrorReasons[] = {
    {0, "The operating system is out\nof memory or resources."},
    {2, "The specified file was not found."},
    {3, "The specified path was not found."},
    {5, "The operating system denied\naccess to the specified file."},
    {8, "There was not enough memory to complete the operation."},
    {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
    {26, "A sharing violation occurred."},
    {27, "The filename association is\nincomplete or invalid."},
    {28, "The DDE transaction could not\nbe completed because the request timed out."},
    {29, "The DDE transaction failed."},
    {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
    {31, "There is no application associated\nwith the given filename extension."},
    {32, "The specified dynamic-link library was not found."},
};

// A target naming a local file: an absolute or relative path, or a "file:" address.
QString LocalPathOf(const QString& target) {
    const QUrl url(target);
    if (url.isLocalFile())
        return url.toLocalFile();
    // "C:/a.txt" parses with the one-letter scheme "c" and goes on to be returned as a path, while
    // "mailto:" yields an empty string, meaning not a local file.
    if (url.scheme().size() > 1) // "http:", "mailto:" ...; a one-letter scheme is a drive
        return QString();
    return target;
}

// Why the desktop could not open the target.
int DesktopFailureCode(const QString& target) {
    const QString path = LocalPathOf(target);
    // An address, or a file that does exist, leaves a missing association as the reason. Otherwise
    // the parent folder decides: if it exists only the file is missing, else the path is.
    if (path.isEmpty() || QFileInfo::exists(path))
        return kLinkNoAssociationCode;
    return QFileInfo(path).absoluteDir().exists() ? kLinkFileNotFoundCode : kLinkPathNotFoundCode;
}

// What the browser is given: an address as it is; a local file, and anything starting with "-"
// that a browser would read as an option, as the "file:" address of its absolute path.
QString BrowserTarget(const QString& target) {
    const QString path = LocalPathOf(target);
    // A relative path is resolved against the current folder here, so the browser does not depend
    // on its own. A path to a missing file that does not start with "-" is passed on unchanged.
    if (target.startsWith(QLatin1Char('-')) || (!path.isEmpty() && QFileInfo::exists(path)))
        return QUrl::fromLocalFile(QFileInfo(path.isEmpty() ? target : path).absoluteFilePath()).toString();
    return target;
}

bool IsPlaceholder(const QString& argument) {
    return argument.contains(QLatin1String("%1")) || argument.contains(QLatin1String("%s"));
}

} // namespace

int utOpenLink(const QString& target, const utLinkOpenOptions& options) {
    // An empty target skips the desktop, yet a configured browser is still started, with an empty
    // last argument.
    if (!target.isEmpty() && utGetUiHooks().OpenDocument(target))
        return kLinkOpenedCode;
    const int desktopCode = target.isEmpty() ? kLinkFileNotFoundCode : DesktopFailureCode(target);
    // Splits on spaces while honouring double quotes, so a program path containing spaces must be
    // quoted in the command.
    QStringList arguments = QProcess::splitCommand(options.browserCommand);
    if (arguments.isEmpty())
        return desktopCode;
    const QString program = arguments.takeFirst();
    for (int i = 0; i < arguments.size(); ++i)
        if (IsPlaceholder(arguments[i])) {
            // The placeholder and everything after it are dropped, because the target is appended
            // last: "browser -n %1 -x" runs browser with "-n" and the target.
            arguments.erase(arguments.begin() + i, arguments.end());
            break;
        }
    arguments << BrowserTarget(target);
    // A caller's startProgram replaces the real launch when it is set.
    const bool started = options.startProgram ? options.startProgram(program, arguments)
                                              : utStartHandedOverProgram(program, arguments);
    // A browser that fails to start is reported as a missing file, whatever the desktop's code
    // was.
    return started ? kLinkOpenedCode : kLinkFileNotFoundCode;
}

QString utLinkErrorText(int code) {
    // Stands unless the table has the code: 1 gives "Unknown Error (1) occurred.", while 2 is
    // replaced by its row's text.
    QString reason = QStringLiteral("Unknown Error (%1) occurred.").arg(code);
    for (const LinkErrorReason& known : kLinkErrorReasons)
        if (known.code == code)
            reason = QString::fromLatin1(known.text);
    return QStringLiteral("Unable to open hyperlink:\n\n") + reason;
}

void utReportLinkError(int code) {
    utMessageBox(utLinkErrorText(code), MB_ICONEXCLAMATION);
}
