/*
 * Follows a crash report from the fatal signal to the question put to the user. A handler in a
 * forked child writes the pending report while the child dies, and the parent then reads that file
 * through a handler built with the same product name, since the name decides the paths. The later
 * tests write the pending file by hand and call OfferPendingReport, which asks whether to keep it
 * and then moves or deletes it. Message boxes go to recording hooks that supply the answers, so no
 * one has to click.
 */
#include "support/utRecordingHooks.h"
#include "support/utTestFolders.h"
#include "util/utAppFolders.h"
#include "util/utCrashDumpHandler.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdlib>
#include <sys/mman.h>

namespace CrashDumpTest {

namespace {
// A file that cannot be opened reads as empty, so a missing report shows up as a failed content
// check.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A page that may not be touched: writing to it is a genuine fault, not undefined behaviour
// that a sanitizer would stop first.
volatile int* ForbiddenPage() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap signals failure with MAP_FAILED, which is not null, so it is turned into null for the
    // caller's check. The volatile type keeps the compiler from dropping a write whose result is
    // never used.
    return page == MAP_FAILED ? nullptr : static_cast<volatile int*>(page);
}

class CrashReport : public ::testing::Test {
protected:
    void SetUp() override {
        utUseTemporaryHome();
        // In the fast style the child is a plain fork that goes straight into the statement. It
        // therefore inherits the temporary home and the forbidden page at the same address, which
        // the report check relies on.
        GTEST_FLAG_SET(death_test_style, "fast");
    }
};
} // namespace

TEST_F(CrashReport, GoesToTheDataFolderNamedAfterTheProduct) {
    utCrashDumpHandler handler(QStringLiteral("Gravix Pro"));
    EXPECT_EQ(handler.PendingReportPath(),
              utGetDataFolder() + QStringLiteral("/Gravix Pro crash report.pending"));
    EXPECT_EQ(handler.SavedReportPath(), utGetDataFolder() + QStringLiteral("/Gravix Pro crash report.txt"));
    EXPECT_TRUE(QDir(utGetDataFolder()).exists());
    // An empty product name falls back to Application, so the file name never begins with a blank.
    EXPECT_EQ(utCrashDumpHandler(QString()).SavedReportPath(),
              utGetDataFolder() + QStringLiteral("/Application crash report.txt"));
}

TEST_F(CrashReport, AFaultWritesTheReportAndStillKillsTheProcess) {
    utCrashDumpHandler handler(QStringLiteral("Fault Test"));
    // Removes any earlier report, so what is read after the crash can only come from the child.
    QFile::remove(handler.PendingReportPath());
    volatile int* forbidden = ForbiddenPage();
    ASSERT_NE(forbidden, nullptr);
    // The child must die of SIGSEGV itself: a handler that wrote the report and then exited
    // normally would fail here.
    EXPECT_EXIT(
        {
            utCrashDumpHandler inChild(QStringLiteral("Fault Test"));
            *forbidden = 1;
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const QByteArray report = ReadAll(handler.PendingReportPath());
    EXPECT_TRUE(report.startsWith("Fault Test 6.91 crash report\n")) << report.constData();
    EXPECT_TRUE(report.contains("Signal: 11 SIGSEGV")) << report.constData();
    // The write goes to the first int of the page, so the reported fault address must equal the
    // page's start, in lower-case hex.
    const QByteArray address = "Address: 0x" + QByteArray::number(quintptr(forbidden), 16) + "\n";
    EXPECT_TRUE(report.contains(address)) << report.constData();
    munmap(const_cast<int*>(forbidden), 4096);
    EXPECT_TRUE(report.contains("Backtrace:\n")) << report.constData();
    EXPECT_GT(report.count('\n'), 6);
}

// An abort comes from a raised signal and not from a bad memory access, so only the signal line is
// checked.
TEST_F(CrashReport, AnAbortIsReportedToo) {
    utCrashDumpHandler handler(QStringLiteral("Abort Test"));
    QFile::remove(handler.PendingReportPath());
    EXPECT_EXIT(
        {
            utCrashDumpHandler inChild(QStringLiteral("Abort Test"));
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(ReadAll(handler.PendingReportPath()).contains("Signal: 6 SIGABRT"));
}

// Without a pending file the call must return false and show no box at all.
TEST_F(CrashReport, NothingIsOfferedWithoutACrash) {
    utRecordingHooks hooks;
    utCrashDumpHandler handler(QStringLiteral("Quiet"));
    QFile::remove(handler.PendingReportPath());
    EXPECT_FALSE(handler.OfferPendingReport());
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(CrashReport, KeepingTheReportSaysWhereItIs) {
    utRecordingHooks hooks;
    // One answer is enough: it serves the yes/no question, while the second box only tells where
    // the file went.
    hooks.answers = {IDYES};
    utCrashDumpHandler handler(QStringLiteral("Tom & Jerry"));
    QFile pending(handler.PendingReportPath());
    ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
    pending.write("report");
    // Closing flushes the text, so the handler finds a complete file.
    pending.close();

    EXPECT_TRUE(handler.OfferPendingReport());
    ASSERT_EQ(hooks.boxes.size(), 2u);
    EXPECT_EQ(hooks.boxes[0].text, utCrashDumpHandler::QuestionText());
    EXPECT_TRUE(hooks.boxes[0].text.startsWith(QStringLiteral("We're sorry but a fatal error has occured")));
    EXPECT_EQ(hooks.boxes[0].style, unsigned(MB_YESNO));
    // The caption carries the product name as it is, while the message body escapes it for HTML,
    // so the ampersand appears there as &amp;.
    EXPECT_EQ(hooks.boxes[0].caption, QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(hooks.boxes[1].text,
              QStringLiteral("Saved dump file to '%1'").arg(handler.SavedReportPath().toHtmlEscaped()));
    EXPECT_TRUE(hooks.boxes[1].text.contains(QStringLiteral("Tom &amp; Jerry")));
    EXPECT_EQ(ReadAll(handler.SavedReportPath()), QByteArray("report"));
    EXPECT_FALSE(QFile::exists(handler.PendingReportPath()));
    EXPECT_FALSE(handler.OfferPendingReport()); // offered once
}

TEST_F(CrashReport, DecliningDeletesTheReport) {
    utRecordingHooks hooks;
    hooks.answers = {IDNO};
    utCrashDumpHandler handler(QStringLiteral("Decline"));
    QFile pending(handler.PendingReportPath());
    ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
    pending.close();
    // True means that a report was offered, not that it was kept. The pending file is empty here,
    // so an empty report is offered too.
    EXPECT_TRUE(handler.OfferPendingReport());
    EXPECT_EQ(hooks.boxes.size(), 1u);
    EXPECT_FALSE(QFile::exists(handler.PendingReportPath()));
}

TEST_F(CrashReport, AFailedSaveNamesThePathAndTheErrorCode) {
    utRecordingHooks hooks;
    hooks.answers = {IDYES};
    utCrashDumpHandler handler(QStringLiteral("Blocked"));
    QFile pending(handler.PendingReportPath());
    ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
    pending.close();
    // A non-empty folder where the saved report should go.
    QDir().mkpath(handler.SavedReportPath() + QStringLiteral("/inside"));
    EXPECT_TRUE(handler.OfferPendingReport());
    ASSERT_EQ(hooks.boxes.size(), 2u);
    EXPECT_EQ(hooks.boxes[1].text, QStringLiteral("Failed to save dump file to '%1' (error %2)")
                                       .arg(handler.SavedReportPath().toHtmlEscaped())
                                       .arg(EISDIR));
    // Clears the folder away so that it does not stay behind in the data folder.
    QDir(handler.SavedReportPath()).removeRecursively();
}

} // namespace CrashDumpTest
