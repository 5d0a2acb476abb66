/*
 * Runs real programs through PScriptShellProcessor and checks how their ends are reported. Each
 * test calls Start, which gives 0 once the program runs and 1 when it cannot, then Wait, and reads
 * ExitCode and Output after that. The programs and the /proc lookup belong to a Linux system.
 */
#include "util/utConsolePipe.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace utConsolePipeTest {

TEST(utConsolePipe, ArgumentsReachTheProgramAsTheyAreNeverThroughAShell) {
    PScriptShellProcessor echo;
    // A shell would act on the semicolon, the `$(id)` and the backquotes. Getting them back
    // unchanged proves that the list reaches the program as plain arguments.
    ASSERT_EQ(echo.Start(QStringLiteral("/bin/echo"), {QStringLiteral("a; rm -rf x $(id) `id`")}), 0);
    EXPECT_EQ(echo.Wait(), utConsoleEnd::Finished);
    EXPECT_EQ(echo.ExitCode(), 0);
    EXPECT_EQ(echo.Output(), QStringLiteral("a; rm -rf x $(id) `id`\n"));
}

TEST(utConsolePipe, TheDoneFlagIsSetWhenTheOutputEnds) {
    // Starts as true so that the next check proves the constructor clears the flag.
    bool done = true;
    PScriptShellProcessor child(&done);
    EXPECT_FALSE(done);
    ASSERT_EQ(child.Start(QStringLiteral("/bin/true"), {}), 0);
    EXPECT_EQ(child.Wait(), utConsoleEnd::Finished);
    EXPECT_TRUE(done);
}

// A child past its time limit is killed with the programs it started (a converter's interpreter
// would otherwise spin on as an orphan).
TEST(utConsolePipe, AChildPastItsTimeLimitIsKilledWithWhatItStarted) {
    PScriptShellProcessor shell;
    ASSERT_EQ(shell.Start(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("sleep 300 & echo $!; wait")}, {500, 0}),
              0);
    EXPECT_EQ(shell.Wait(), utConsoleEnd::TimedOut);
    bool ok = false;
    const int grandchild = shell.Output().trimmed().toInt(&ok);
    ASSERT_TRUE(ok) << shell.Output().toStdString();
    // Gone, or a zombie waiting for its reaper.
    auto alive = [grandchild] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(grandchild));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        // The program name stands in parentheses and may itself hold spaces or `)`, so the state
        // letter is counted from the last `)`. In `4711 (sleep) Z 1` that is index 11, and index
        // 13 holds `Z`.
        const qsizetype close = text.lastIndexOf(')');
        return close < 0 || text.mid(close + 2, 1) != "Z";
    };
    for (int k = 0; k < 100 && alive(); ++k)
        QThread::msleep(20);
    EXPECT_FALSE(alive());
}

TEST(utConsolePipe, TheAddressSpaceLimitStopsALargeAllocation) {
    // Asks for 512 MiB. The run without a limit shows that the allocation itself works, so the
    // failure under 128 MiB below comes from the limit.
    const QStringList allocate = {QStringLiteral("-c"), QStringLiteral("bytearray(1 << 29)")};
    PScriptShellProcessor unlimited;
    ASSERT_EQ(unlimited.Start(QStringLiteral("/usr/bin/python3"), allocate), 0);
    EXPECT_EQ(unlimited.Wait(), utConsoleEnd::Finished);
    EXPECT_EQ(unlimited.ExitCode(), 0);

    PScriptShellProcessor limited;
    ASSERT_EQ(limited.Start(QStringLiteral("/usr/bin/python3"), allocate, {30000, uint64_t(128) << 20}), 0);
    limited.Wait();
    EXPECT_NE(limited.ExitCode(), 0);
    // Python writes its traceback to standard error, so Output has to hold that stream too.
    EXPECT_TRUE(limited.Output().contains(QStringLiteral("MemoryError"))) << limited.Output().toStdString();
}

TEST(utConsolePipe, NothingToRunOrAMissingProgramDoesNotStart) {
    PScriptShellProcessor pipe;
    EXPECT_EQ(pipe.Start(QString(), {}), 1);
    EXPECT_EQ(pipe.Start(QStringLiteral("/nonexistent/program"), {}), 1);
    EXPECT_EQ(pipe.Wait(), utConsoleEnd::NotRun);
}

} // namespace utConsolePipeTest
