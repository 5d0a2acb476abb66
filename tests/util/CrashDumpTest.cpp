#include "utRecordingHooks.h"
#include "utTestFolders.h"
#include "util/utAppFolders.h"
#include "util/utCrashDumpHandler.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdlib>

namespace {
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

[[gnu::noinline]] void WriteThroughNull(volatile int* p) {
    *p = 1;
}

class CrashReport : public ::testing::Test {
protected:
    void SetUp() override {
        utUseTemporaryHome();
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
    EXPECT_EQ(utCrashDumpHandler(QString()).SavedReportPath(),
              utGetDataFolder() + QStringLiteral("/Application crash report.txt"));
}

TEST_F(CrashReport, AFaultWritesTheReportAndStillKillsTheProcess) {
    utCrashDumpHandler handler(QStringLiteral("Fault Test"));
    QFile::remove(handler.PendingReportPath());
    EXPECT_EXIT(
        {
            utCrashDumpHandler inChild(QStringLiteral("Fault Test"));
            WriteThroughNull(nullptr);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const QByteArray report = ReadAll(handler.PendingReportPath());
    EXPECT_TRUE(report.startsWith("Fault Test 6.91 crash report\n")) << report.constData();
    EXPECT_TRUE(report.contains("Signal: 11 SIGSEGV")) << report.constData();
    EXPECT_TRUE(report.contains("Address: 0x0\n")) << report.constData();
    EXPECT_TRUE(report.contains("Backtrace:\n")) << report.constData();
    EXPECT_GT(report.count('\n'), 6);
}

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

TEST_F(CrashReport, NothingIsOfferedWithoutACrash) {
    utRecordingHooks hooks;
    utCrashDumpHandler handler(QStringLiteral("Quiet"));
    QFile::remove(handler.PendingReportPath());
    EXPECT_FALSE(handler.OfferPendingReport());
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(CrashReport, KeepingTheReportSaysWhereItIs) {
    utRecordingHooks hooks;
    hooks.answers = {IDYES};
    utCrashDumpHandler handler(QStringLiteral("Tom & Jerry"));
    QFile pending(handler.PendingReportPath());
    ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
    pending.write("report");
    pending.close();

    EXPECT_TRUE(handler.OfferPendingReport());
    ASSERT_EQ(hooks.boxes.size(), 2u);
    EXPECT_EQ(hooks.boxes[0].text, utCrashDumpHandler::QuestionText());
    EXPECT_TRUE(hooks.boxes[0].text.startsWith(QStringLiteral("We're sorry but a fatal error has occured")));
    EXPECT_EQ(hooks.boxes[0].style, unsigned(MB_YESNO));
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
    QDir(handler.SavedReportPath()).removeRecursively();
}
