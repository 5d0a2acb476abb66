// os.execute and io.popen of a gadget's script: the command is a child of its own, stopped with
// everything it started at the run's time limit, and answers as Lua's own functions do.
#include "luaTestSupport.h"

#include "script/luaChildCommands.h"
#include "support/utLiveChildren.h"

#include <QFile>
#include <QThread>

namespace luaChildCommandsTest {

namespace {
constexpr int64_t kTestTimeLimitMs = 300;
constexpr const char* kTimeLimit = "time limit of 0.3 seconds";
} // namespace

using ChildCommands = luaScriptTest;

TEST_F(ChildCommands, AnswerAsLuasOwn) {
    const struct {
        const char* script;
    } cases[] = {
        {"function main() return os.execute() == true end"},
        {"function main() local ok, how, code = os.execute('exit 0') return ok == true and how == 'exit' and "
         "code == 0 end"},
        {"function main() local ok, how, code = os.execute('exit 3') return ok == nil and how == 'exit' and "
         "code == 3 end"},
        {"function main() local ok, how, code = os.execute('kill -9 $$') return ok == nil and how == "
         "'signal' and "
         "code == 9 end"},
        {"function main() local f = io.popen('echo one; echo two') local t = f:read('*a') f:close() "
         "return t == 'one\\ntwo\\n' end"},
        {"function main() return not pcall(io.popen, 'cat', 'w') end"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.script), QString::fromLatin1(kScriptCallSucceeded))
            << c.script << hooks.Texts().join("|").toStdString();
}

// A command that never ends is stopped at the run's time limit, with what it started, and the
// interpreter goes on.
TEST_F(ChildCommands, ACommandPastTheRunsTimeIsKilledWithWhatItStarted) {
    luaScriptLimits limits;
    limits.maxRunMilliseconds = kTestTimeLimitMs;
    state.SetLimits(limits);
    const QString said = folder.filePath(QStringLiteral("pid"));
    for (const char* call : {"os.execute", "io.popen"}) {
        SCOPED_TRACE(call);
        QFile::remove(said);
        hooks.boxes.clear();
        const QByteArray script = QByteArray("function main() ") + call + "('sleep 300 & echo $! > \"" +
                                  said.toUtf8() + "\"; sleep 300') return true end";
        EXPECT_EQ(state.RunScriptText(script, "=forever.lua", QString()),
                  QString::fromLatin1(kScriptCallFailed));
        EXPECT_TRUE(state.WasStopped());
        ASSERT_EQ(hooks.boxes.size(), 1u) << hooks.Texts().join("|").toStdString();
        EXPECT_TRUE(hooks.boxes[0].text.contains(QString::fromLatin1(kTimeLimit)))
            << hooks.boxes[0].text.toStdString();
        QFile file(said);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const qint64 grandchild = file.readAll().trimmed().toLongLong();
        ASSERT_GT(grandchild, 0);
        for (int k = 0; k < 250 && utProcessRuns(grandchild); ++k)
            QThread::msleep(20);
        EXPECT_FALSE(utProcessRuns(grandchild));
        hooks.boxes.clear();
        EXPECT_EQ(Run("function main() return true end"), QString::fromLatin1(kScriptCallSucceeded));
    }
}

} // namespace luaChildCommandsTest
