#include "app/TolvaneApp.h"
#include "support/AppTestHarness.h"
#include "support/ScopedEnvironmentVariable.h"
#include "util/utCrashDumpHandler.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

namespace FatalSignalTest {

// After a fatal signal the program writes its report and ends: nothing in the application
// catches the signal again and carries on.
TEST(FatalSignalDeathTest, ProgramEndsWithTheSignalAfterWritingTheReport) {
    // Forked, so that the child writes into this process's temporary home.
    GTEST_FLAG_SET(death_test_style, "fast");
    QString report;
    {
        AppTestHarness probe; // the same temporary home as the child's
        report = utCrashDumpHandler(QStringLiteral("Gravix Pro")).PendingReportPath();
    }
    QFile::remove(report);
    // The child dies by the signal and leaves its harness's program folder behind: made inside
    // a folder of this process's, it goes with that folder.
    QTemporaryDir childTemp;
    ASSERT_TRUE(childTemp.isValid());
    const ScopedEnvironmentVariable temp("TMPDIR", QFile::encodeName(childTemp.path()));
    EXPECT_EXIT(
        {
            AppTestHarness harness;
            utCrashDumpHandler handler(QStringLiteral("Gravix Pro"));
            if (!harness.Start())
                std::_Exit(3);
            std::raise(SIGSEGV);
            std::_Exit(4); // carried on
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_FALSE(QDir(childTemp.path()).isEmpty()) << "the child's program folder was made there";
    EXPECT_TRUE(QFile::exists(report));
    QFile::remove(report);
}

} // namespace FatalSignalTest
