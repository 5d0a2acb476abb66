/*
 * The constructor prepares paths, header text, an alternate stack and signal actions, a fatal
 * signal writes the report from them, and OfferPendingReport at a later start moves or deletes it.
 * A signal handler receives no object, so what it needs lives in file-level globals that one
 * instance fills and the destructor's restore releases. Work that allocates memory or uses Qt
 * belongs in the constructor, before the handlers are installed.
 */
#include "util/utCrashDumpHandler.h"

#include "util/utAppFolders.h"
#include "util/utAppServices.h"
#include "util/utMessageBox.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {
// A signal added here also needs a case in SignalName, or its report says "unknown signal".
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = int(std::size(kFatalSignals));
constexpr int kMaxFrames = 64;
constexpr size_t kPathCapacity = 4096;
constexpr size_t kHeaderCapacity = 512;
constexpr size_t kAltStackSize = 64 * 1024;

// Everything the handler needs, prepared before any crash.
char g_reportPath[kPathCapacity];
char g_header[kHeaderCapacity];
bool g_installed = false;
// Entry i belongs to kFatalSignals[i]; the constructor fills it and the destructor puts it back.
struct sigaction g_previous[kSignalCount];
stack_t g_previousStack;
// Static storage, because the system may use this memory for as long as the alternate stack is
// registered.
char g_altStack[kAltStackSize];

// write may take only part of the text: if it accepts 60 of 100 bytes, the next round offers the
// remaining 40.
void WriteAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0) {
            // An interrupted call is repeated. Any other failure, or a count of 0, gives up on the
            // rest, so that a full disk cannot keep the dying process in this loop.
            if (written < 0 && errno == EINTR)
                continue;
            return;
        }
        text += written;
        length -= size_t(written);
    }
}

void WriteText(int fd, const char* text) {
    WriteAll(fd, text, std::strlen(text));
}

// Decimal or hexadecimal digits without the C library's formatting (not async-signal-safe).
void WriteNumber(int fd, unsigned long long value, unsigned base) {
    // The largest 64-bit value has 20 decimal or 16 hexadecimal digits, so 32 places are enough
    // for both bases used here; `out` has two more for the "0x".
    char digits[32];
    int n = 0;
    // Digits come out lowest first and are reversed below: 26 in base 16 gives 'a', then '1', and
    // is written as 0x1a. The test stands at the end so that 0 still yields one digit.
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value && n < int(sizeof digits));
    char out[34];
    int k = 0;
    if (base == 16) {
        out[k++] = '0';
        out[k++] = 'x';
    }
    while (n)
        out[k++] = digits[--n];
    WriteAll(fd, out, size_t(k));
}

const char* SignalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
        return "SIGABRT (abort)";
    default:
        return "unknown signal";
    }
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    // O_TRUNC replaces a report still pending from an earlier crash, so the newest one is offered.
    // If the file cannot be opened, the signal is still raised below.
    const int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        WriteText(fd, g_header);
        WriteText(fd, "Signal: ");
        WriteNumber(fd, unsigned(signal), 10);
        WriteText(fd, " ");
        WriteText(fd, SignalName(signal));
        WriteText(fd, "\nAddress: ");
        WriteNumber(fd, info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0, 16);
        WriteText(fd, "\nTime: ");
        // Plain seconds since the epoch, because time() may be called in a signal handler while
        // the calendar functions may not.
        WriteNumber(fd, static_cast<unsigned long long>(::time(nullptr)), 10);
        WriteText(fd, "\nBacktrace:\n");
        // On a 64-bit system these 64 pointers take 512 bytes, little of the 64 KiB alternate
        // stack.
        void* frames[kMaxFrames];
        const int count = ::backtrace(frames, kMaxFrames);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    errno = savedErrno;
    // SA_RESETHAND put the default action back: the signal ends the process once we return
    // (a fault re-runs the faulting instruction; a raised signal is re-raised here).
    ::raise(signal);
}

// Cuts text that does not fit and always ends it with a zero byte: a header longer than 511 bytes
// keeps its first 511. The capacity must be at least 1.
void CopyInto(char* target, size_t capacity, const QByteArray& text) {
    const size_t length = std::min(size_t(text.size()), capacity - 1);
    std::memcpy(target, text.constData(), length);
    target[length] = '\0';
}
} // namespace

utCrashDumpHandler::utCrashDumpHandler(const QString& productName)
    : m_name(productName.isEmpty() ? QStringLiteral("Application") : productName) {
    const QString folder = utGetDataFolder();
    QDir().mkpath(folder);
    // The product name goes into the file name unchanged, so it must not contain a slash. Both
    // paths lie in one folder, which lets a plain rename turn the pending report into the saved
    // one.
    m_pendingPath = folder + QLatin1Char('/') + m_name + QStringLiteral(" crash report.pending");
    m_savedPath = folder + QLatin1Char('/') + m_name + QStringLiteral(" crash report.txt");

    // The paths are already set at this point, so a later object can still offer the report that
    // belongs to its own name.
    if (g_installed)
        return; // one handler per process: the first one stays in charge
    CopyInto(g_reportPath, sizeof g_reportPath, QFile::encodeName(m_pendingPath));
    CopyInto(g_header, sizeof g_header,
             QStringLiteral("%1 %2.%3 crash report\n")
                 .arg(m_name)
                 .arg(GetMajorVersion())
                 .arg(GetMinorVersion())
                 .toUtf8());

    // The first backtrace loads the unwinder; never let that happen inside the handler.
    void* frames[1];
    ::backtrace(frames, 1);

    // A stack overflow leaves no stack to run the handler on.
    stack_t altStack{};
    altStack.ss_sp = g_altStack;
    altStack.ss_size = sizeof g_altStack;
    ::sigaltstack(&altStack, &g_previousStack);

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_ONSTACK makes the handler run on the alternate stack registered above; without it that
    // stack would go unused. SA_SIGINFO selects the three-argument form, which delivers the
    // address.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kFatalSignals[i], &action, &g_previous[i]);
    g_installed = true;
}

utCrashDumpHandler::~utCrashDumpHandler() {
    // g_reportPath holds the path of the object that installed the handlers; an object with a
    // different path leaves them in place.
    if (!g_installed || std::strcmp(g_reportPath, QFile::encodeName(m_pendingPath).constData()) != 0)
        return;
    // sigaltstack acts on the calling thread, so the old stack comes back only if the object is
    // destroyed on the thread that built it.
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    ::sigaltstack(&g_previousStack, nullptr);
    // Lets a later object install the handlers afresh.
    g_installed = false;
}

QString utCrashDumpHandler::QuestionText() {
    return QStringLiteral("We're sorry but a fatal error has occured in the program\n\n"
                          "To help Tolvane identify this problem, please save a diagnostic 'dump' file\n"
                          " and send it to us at ") +
           QLatin1String(kCrashSupportAddress) +
           QStringLiteral("\n\nwould you like to save a diagnostic file?");
}

bool utCrashDumpHandler::OfferPendingReport() {
    if (!QFile::exists(m_pendingPath))
        return false;
    if (utMessageBox(QuestionText(), MB_YESNO, m_name) != IDYES) {
        QFile::remove(m_pendingPath);
        return true;
    }
    // rename() keeps the system's error code for the message.
    std::remove(QFile::encodeName(m_savedPath).constData());
    const QByteArray from = QFile::encodeName(m_pendingPath);
    const QByteArray to = QFile::encodeName(m_savedPath);
    // errno is read at once, before the message box can change it. When the rename fails the
    // pending file stays, so the next start asks again.
    const int error = std::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
    if (error == 0)
        utMessageBox(QString::fromLatin1(kCrashSavedMessage).arg(utHtmlEscape(m_savedPath)), MB_OK, m_name);
    else
        utMessageBox(QString::fromLatin1(kCrashSaveFailedMessage).arg(utHtmlEscape(m_savedPath)).arg(error),
                     MB_OK, m_name);
    return true;
}
