// The end of every child: at its time limit, on Cancel, and with this program however that ends,
// always with everything the child started.
#include "util/utChildProcess.h"

#include "support/utLiveChildren.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace utChildProcessTest {

// Waits a while for a process to go; true when it has.
bool Gone(qint64 pid) {
    for (int k = 0; k < 250 && utProcessRuns(pid); ++k)
        QThread::msleep(20);
    return !utProcessRuns(pid);
}

// A shell that starts `sleep 300` in the background and says its id first.
const QStringList kShellWithGrandchild = {QStringLiteral("-c"),
                                          QStringLiteral("sleep 300 & echo $!; sleep 300")};

qint64 ReadGrandchild(utChildProcess& child) {
    QElapsedTimer clock;
    clock.start();
    while (!child.Process().canReadLine() && clock.elapsed() < 10000)
        child.Process().waitForReadyRead(100);
    return child.Process().readLine().trimmed().toLongLong();
}

// Cancel (the object's stop, and its going) kills the child and what it started.
TEST(utChildProcess, CancelKillsTheWholeGroup) {
    for (const bool byDestruction : {false, true}) {
        auto child = std::make_unique<utChildProcess>();
        ASSERT_TRUE(child->Start(QStringLiteral("/bin/sh"), kShellWithGrandchild));
        const qint64 shell = child->Process().processId();
        const qint64 grandchild = ReadGrandchild(*child);
        ASSERT_GT(grandchild, 0);
        if (byDestruction)
            child.reset();
        else
            child->KillGroup();
        EXPECT_TRUE(Gone(shell)) << byDestruction;
        EXPECT_TRUE(Gone(grandchild)) << byDestruction;
    }
}

// A wait asked to stop while the child runs (Cancel during a conversion) kills the child and what
// it started, long before the time limit; a child that ends by itself is never reported stopped.
TEST(utChildProcess, AWaitStoppedMidwayKillsTheWholeGroup) {
    utChildProcess child;
    ASSERT_TRUE(child.Start(QStringLiteral("/bin/sh"), kShellWithGrandchild));
    const qint64 shell = child.Process().processId();
    const qint64 grandchild = ReadGrandchild(child);
    ASSERT_GT(grandchild, 0);
    int asked = 0;
    EXPECT_EQ(child.WaitForEnd(600000, [&asked] { return ++asked == 3; }), utConsoleEnd::Stopped);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(Gone(shell));
    EXPECT_TRUE(Gone(grandchild));

    utChildProcess quick;
    ASSERT_TRUE(quick.Start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")}));
    EXPECT_EQ(quick.WaitForEnd(10000, [] { return false; }), utConsoleEnd::Finished);
}

// A child that ended by itself leaves nothing it started running.
TEST(utChildProcess, WhatAFinishedChildLeftRunningIsKilled) {
    utChildProcess child;
    ASSERT_TRUE(child.Start(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), QStringLiteral("sleep 300 & echo $!")}));
    const qint64 grandchild = ReadGrandchild(child);
    ASSERT_GT(grandchild, 0);
    EXPECT_EQ(child.WaitForEnd(10000), utConsoleEnd::Finished);
    EXPECT_EQ(child.Process().exitCode(), 0);
    EXPECT_TRUE(Gone(grandchild));
}

// A program killed outright (no destructor, no exit handler) takes its child and its child's
// child along: the child by the parent-death signal, the grandchild by the reaper.
TEST(utChildProcess, AKilledProgramTakesItsChildrenAndTheirsAlong) {
    utChildProcess starter;
    ASSERT_TRUE(starter.Start(QStringLiteral(GRAVIX_CHILD_STARTER), {}));
    const qint64 grandchild = ReadGrandchild(starter);
    ASSERT_GT(grandchild, 0);
    const std::vector<utLiveProcess> below = utLiveDescendants(starter.Process().processId());
    ASSERT_GE(below.size(), 2u) << utDescribe(below); // the shell and its sleep (and the reaper)
    ::kill(pid_t(starter.Process().processId()), SIGKILL);
    for (const utLiveProcess& process : below)
        EXPECT_TRUE(Gone(process.pid)) << process.name.toStdString();
    EXPECT_TRUE(Gone(grandchild));
}

// A program the user works in has no time limit but ends with this program, with its group.
TEST(utChildProcess, ALastingProgramEndsWithTheProgram) {
    QTemporaryDir folder;
    const QString said = folder.filePath(QStringLiteral("pid"));
    ASSERT_TRUE(utStartLastingProgram(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("sleep 300 & echo $! > pid; sleep 300")}, folder.path()));
    QFile file(said);
    for (int k = 0; k < 250 && file.size() == 0; ++k)
        QThread::msleep(20);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const qint64 grandchild = file.readAll().trimmed().toLongLong();
    ASSERT_GT(grandchild, 0);
    QThread::msleep(200);
    EXPECT_TRUE(utProcessRuns(grandchild)) << "no time limit";
    utEndLastingPrograms();
    EXPECT_TRUE(Gone(grandchild));
    EXPECT_TRUE(utLiveDescendants().empty()) << utDescribe(utLiveDescendants());
}

TEST(utChildProcess, AProgramThatCannotStartIsNoChild) {
    utChildProcess child;
    EXPECT_FALSE(child.Start(QString(), {}));
    EXPECT_FALSE(child.Start(QStringLiteral("/nonexistent/program"), {}));
    EXPECT_EQ(child.WaitForEnd(1000), utConsoleEnd::NotRun);
}

} // namespace utChildProcessTest
