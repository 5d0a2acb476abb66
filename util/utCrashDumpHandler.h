#pragma once
// Writes a crash report when the program dies of a fatal signal, and offers it at the next
// start.  The report goes to the program's data folder (never a fixed folder), to a path made
// before any crash: the handler itself uses only async-signal-safe calls (open, write, the C
// library's backtrace written straight to the file) and then lets the signal kill the process
// as it would have.
#include <QString>

class utCrashDumpHandler {
public:
    // Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT.  An empty name
    // becomes "Application"; it names the report and is the caption of the offer.
    explicit utCrashDumpHandler(const QString& productName);
    ~utCrashDumpHandler(); // restores the previous handlers
    utCrashDumpHandler(const utCrashDumpHandler&) = delete;
    utCrashDumpHandler& operator=(const utCrashDumpHandler&) = delete;

    // Where a crash writes its report, and where the report goes when the user keeps it.
    QString PendingReportPath() const { return m_pendingPath; }
    QString SavedReportPath() const { return m_savedPath; }

    // At start-up: when a crash left a report, asks whether to keep it.  Yes moves it to the
    // saved path and says where; any other answer deletes it.  True when a report was offered.
    bool OfferPendingReport();

    static QString QuestionText();

private:
    QString m_name;
    QString m_pendingPath;
    QString m_savedPath;
};

inline constexpr const char* kCrashSupportAddress = "support@tolvane.example";
inline constexpr const char* kCrashSavedMessage = "Saved dump file to '%1'";
inline constexpr const char* kCrashSaveFailedMessage = "Failed to save dump file to '%1' (error %2)";
