// The Gadgets menu as a user meets it: scripts and programs dropped into the gadget folder
// appear in the menu, a click runs one on the open job as one undo step, a waited program's
// script runs once the program ended, and a script's os.exit leaves the program and the job.
#include "app/AppGadgetCommands.h"
#include "app/AppHtmlDialogLibrary.h"
#include "app/AppScriptRunner.h"
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMachineDataManager.h"
#include "machining/mcPostPInfo.h"
#include "machining/mcToolDatabaseFile.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathWriter.h"
#include "script/gui/luaHtmlDialogWindow.h"
#include "support/AppTestHarness.h"
#include "support/Rs274Runner.h"
#include "support/utLiveChildren.h"
#include "util/gui/utProgressWidget.h"
#include "util/utAppServices.h"
#include "util/utParameterList.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <memory>

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace GadgetRoadTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kEditUndo = 57643;

// A circle of radius 5 on the layer named by `layer`.
QByteArray CircleScript(const char* layer, const char* tail = "return true") {
    // The first line of the script is what lets a clipboard text run as a script, so the same text
    // also serves as clipboard bait. `tail` follows the drawing: with "os.exit(3)" the circle is
    // already on its layer when the script ends. `layer` goes unescaped between single quotes in
    // Lua, so it must hold no quote or backslash.
    return QByteArray("-- TOLVANE LUA SCRIPT\n"
                      "function main(argument)\n"
                      "  local d = CadDocument()\n"
                      "  local c = CreateCircle(50, 50, 5, 0, 0)\n"
                      "  d.LayerManager:GetLayerWithName('") +
           layer + "'):AddObject(CreateCadContour(c), true)\n  " + tail + "\nend\n";
}

// Fills the gadget folder before the application starts, since the menu and the command ids come
// from what Start finds there. The tests run gadgets by id: A is 32000, B c 32001, T 32002, Z
// 32003 and the two in z_Gone 32004 and 32005. A file added or renamed here can shift those
// numbers and the expected menu texts.
class GadgetRoad : public ::testing::Test {
protected:
    void SetUp() override {
        gadgets = QDir(harness.DataFolder()).filePath(QStringLiteral("Gadgets"));
        Write(QStringLiteral("A.lua"), CircleScript("Gadget"));
        // The program writes a circle script into its private file, slowly enough to be waited for.
        Write(QStringLiteral("B_c-wait.sh"),
              "sleep 0.2\ncat > \"$GRAVIX_GADGET_SCRIPT\" <<'END'\n" + CircleScript("Program") + "END\n");
        // Draws its circle first and then calls os.exit, so a test can tell work kept from work
        // lost. The "02_" of the folder does not appear in the menu, where it reads "Tools".
        Write(QStringLiteral("02_Tools/T.lua"), CircleScript("Gadget", "os.exit(3)"));
        Write(QStringLiteral("_Gadgets/Z.lua"), "function main() return true end\n");
        // A folder without gadgets must leave no trace in the menu; the expected list of entries
        // has no "Empty".
        ASSERT_TRUE(QDir().mkpath(gadgets + QStringLiteral("/Empty")));
        // Programs removed after start-up: they can no longer be started.
        for (const char* name : {"z_Gone/Gone", "z_Gone/Gone_Too-wait"}) {
            Write(QString::fromLatin1(name), "#!/bin/sh\n");
            // These two names carry no extension, so the execute bit is set on them; B_c-wait.sh
            // is written without one and still runs. setPermissions replaces the whole set,
            // leaving the owner read and execute.
            QFile(gadgets + u'/' + QString::fromLatin1(name))
                .setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        ASSERT_TRUE(harness.Start());
        // Must come after Start: the menu has its entries and ids for both programs by then, and
        // running them meets a missing file. Removed earlier, they would not be listed and 32004
        // and 32005 would mean something else.
        ASSERT_TRUE(QDir(gadgets + QStringLiteral("/z_Gone")).removeRecursively());
        harness.Frame().resize(1280, 800);
        harness.Frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&harness.Frame()));
    }
    // Returns nothing because ASSERT macros may only stand in a function returning void. Missing
    // parent folders are made, so "02_Tools/T.lua" brings its own folder. The file is flushed and
    // closed as `file` goes out of scope, before Start reads it.
    void Write(const QString& relativePath, const QByteArray& text) {
        const QString path = gadgets + u'/' + relativePath;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Uses EXPECT, as a function that returns a value cannot ASSERT; callers check the pointer for
    // null themselves before they use it.
    TolvaneCadDoc* NewJob() {
        EXPECT_TRUE(harness.Run(kFileNew));
        harness.ProcessEvents();
        return harness.App().GetTolvaneCadDoc();
    }
    // A missing layer counts as 0, the same as an empty one, so a test can ask before the gadget
    // has made its layer. Where the difference matters, as after undo, the test looks the layer up
    // itself.
    static int ObjectsOn(TolvaneCadDoc& document, const char* layerName) {
        gxCadLayer* layer = document.GetLayerManager()->FindLayerWithName(layerName);
        return layer ? layer->GetCount() : 0;
    }
    QMenu* GadgetsMenu() {
        return harness.Frame().menuBar()->findChild<QMenu*>(QStringLiteral("GadgetsMenu"));
    }
    // Joins the texts of the boxes recorded so far with '|'. Comparing the result with one message
    // therefore also proves that no second box came up; with no box the text is empty.
    QString BoxTexts() {
        QStringList texts;
        for (const utRecordingHooks::Box& box : harness.Hooks().boxes)
            texts << box.text;
        return texts.join(u'|');
    }

    AppTestHarness harness;
    QString gadgets;
};
} // namespace

TEST_F(GadgetRoad, TheFolderTreeBecomesTheMenuBeforeHelp) {
    QMenu* menu = GadgetsMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Gadgets"));
    const QList<QAction*> bar = harness.Frame().menuBar()->actions();
    ASSERT_GE(bar.size(), 2);
    // With n entries the last has index n - 1, so n - 2 is the one just before it; the size check
    // above keeps that index from going negative.
    EXPECT_EQ(bar[bar.size() - 2]->menu(), menu) << "inserted before the last menu";
    QStringList texts;
    // A submenu's text is put in brackets, so that one list shows both the order and which entries
    // are folders.
    for (QAction* action : menu->actions())
        texts << (action->menu() ? u'[' + action->text() + u']' : action->text());
    // "B_c-wait.sh" reads "B c": extension and "-wait" go and the underscore becomes a space.
    // "02_Tools" loses its number. The gadgets in the root stand before the submenus.
    EXPECT_EQ(texts, QStringList({"A", "B c", "[Tools]", "[z Gone]"}));
    ASSERT_NE(menu->actions()[2]->menu(), nullptr);
    const QList<QAction*> tools = menu->actions()[2]->menu()->actions();
    ASSERT_EQ(tools.size(), 2);
    EXPECT_EQ(tools[0]->text(), QStringLiteral("T"));
    EXPECT_EQ(tools[1]->text(), QStringLiteral("Z"))
        << "\"_Gadgets\" is the root word: no submenu of its own";
    // Ids count on through the submenus: A and B c take 32000 and 32001, T takes 32002, and so Z,
    // the second entry of Tools, has 32003.
    EXPECT_EQ(harness.App().Registry().FindAction(32003), tools[1]);

    // Eight records route 32000..32007; the folders' ids have no gadget.
    EXPECT_TRUE(harness.IsEnabled(32007));
    // The id is routed and enabled although no gadget stands behind it, so running it succeeds as
    // a command and answers with the not-found message.
    EXPECT_TRUE(harness.Run(32007));
    EXPECT_EQ(BoxTexts(), QString::fromLatin1(kGadgetNotFoundText));
    EXPECT_FALSE(harness.IsEnabled(32008)) << "beyond the list nothing is routed";
}

TEST_F(GadgetRoad, AProgramThatCannotStartIsNamedWaitedOrNot) {
    const struct {
        int id;
        const char* file;
    } cases[] = {{32004, "Gone"}, {32005, "Gone_Too-wait"}};
    for (const auto& c : cases) {
        // The hooks keep collecting boxes, and BoxTexts joins them all; without this the second
        // case would be compared with both messages.
        harness.Hooks().boxes.clear();
        // True means that the command was routed and handled, not that the program started. The
        // failure shows in the message box alone.
        EXPECT_TRUE(harness.Run(c.id));
        const QString path = gadgets + QStringLiteral("/z_Gone/") + QString::fromLatin1(c.file);
        EXPECT_EQ(BoxTexts().toStdString(),
                  QStringLiteral("Failed to execute program\n\n%1\n").arg(path).toStdString())
            << c.file;
        // Matters most for the "-wait" program: the application must not stay in its working state
        // for a program that never ran, as that state keeps the gadget commands disabled.
        EXPECT_FALSE(IsAppWorking());
    }
}

TEST_F(GadgetRoad, ClickingAGadgetDrawsOnTheJobAsOneUndoStep) {
    TolvaneCadDoc* document = NewJob();
    ASSERT_NE(document, nullptr);
    QMenuBar* bar = harness.Frame().menuBar();
    QMenu* menu = GadgetsMenu();
    ASSERT_NE(menu, nullptr);
    // Goes through the menu bar and the popup with mouse clicks rather than by command id, so the
    // link from menu entry to gadget is tested too.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // The popup must be on the screen before the position of its first entry is asked for and
    // clicked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* first = menu->actions().front();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(first).center());
    harness.ProcessEvents();

    EXPECT_EQ(ObjectsOn(*document, "Gadget"), 1);
    EXPECT_TRUE(harness.Hooks().boxes.empty()) << BoxTexts().toStdString();
    // A single undo has to take back both the circle and the new layer. The count alone could not
    // show this, as ObjectsOn gives 0 for an emptied layer too; hence the lookup of the layer
    // itself.
    ASSERT_TRUE(harness.Run(kEditUndo));
    EXPECT_EQ(ObjectsOn(*document, "Gadget"), 0);
    EXPECT_EQ(document->GetLayerManager()->FindLayerWithName("Gadget"), nullptr)
        << "the layer the gadget made goes in the same step";
}

TEST_F(GadgetRoad, OsExitEndsTheScriptAndLeavesTheProgramAndTheJob) {
    TolvaneCadDoc* document = NewJob();
    ASSERT_NE(document, nullptr);
    // 32002 is T.lua, which draws and then calls os.exit(3). The job must be the very same object
    // afterwards, and the exit is not reported as an error.
    EXPECT_TRUE(harness.Run(32002));
    EXPECT_EQ(harness.App().GetTolvaneCadDoc(), document);
    EXPECT_EQ(ObjectsOn(*document, "Gadget"), 1) << "the work before os.exit stays";
    EXPECT_TRUE(harness.Hooks().boxes.empty()) << BoxTexts().toStdString();
}

TEST_F(GadgetRoad, AWaitedProgramsScriptRunsAfterItEndedAndTheClipboardNever) {
    TolvaneCadDoc* document = NewJob();
    ASSERT_NE(document, nullptr);
    // A complete script with its marker line, of the kind Ctrl+V runs in the drawing view. If the
    // gadget road fell back on the clipboard, a circle would appear on the layer "Clipboard".
    QGuiApplication::clipboard()->setText(QString::fromLatin1(CircleScript("Clipboard")));
    // Returns while the program is still in its 0.2 second sleep, so the three checks that follow
    // see the waiting state. They have to stay ahead of anything that waits or takes time.
    ASSERT_TRUE(harness.Run(32001));
    EXPECT_TRUE(IsAppWorking()) << "the window stays live while the program runs";
    EXPECT_EQ(ObjectsOn(*document, "Program"), 0) << "nothing runs before the program ended";
    EXPECT_FALSE(harness.IsEnabled(32000));
    // qWaitFor handles events while it waits, which is how the program's end gets through. The 20
    // seconds are an upper limit, not a delay.
    ASSERT_TRUE(QTest::qWaitFor([] { return !IsAppWorking(); }, 20'000));
    harness.ProcessEvents();
    EXPECT_EQ(ObjectsOn(*document, "Program"), 1);
    EXPECT_EQ(ObjectsOn(*document, "Clipboard"), 0);
    EXPECT_TRUE(harness.Hooks().boxes.empty()) << BoxTexts().toStdString();
}

// The waits given short: a waited program still running when its wait is over is left alone
// and its script never runs; a script that runs past its time shows Cancel in the status bar,
// and a click on it stops the script.
TEST(GadgetTimings, AProgramPastItsWaitIsLeftAndALongScriptStopsOnCancel) {
    AppHarnessOptions options;
    // The program sleeps 1000 ms and is waited for 200 ms, so the wait ends well before the
    // program does. Bringing the two numbers closer together would make the checks on the file
    // "ended" depend on the load of the machine.
    options.scriptTimings.programWaitMs = 200;
    options.scriptTimings.scriptCancelAfterMs = 100;
    AppTestHarness harness(options);
    const QDir gadgets(QDir(harness.DataFolder()).filePath(QStringLiteral("Gadgets")));
    ASSERT_TRUE(QDir().mkpath(gadgets.path()));
    const struct {
        const char* name;
        QByteArray text;
    } files[] = {
        // Bounded, so that a Cancel that does nothing fails instead of hanging.
        {"Endless.lua", "function main()\n  local t = os.clock()\n  while os.clock() - t < 20 do end\nend\n"},
        {"Slow-wait.sh", "sleep 1\ncat > \"$GRAVIX_GADGET_SCRIPT\" <<'END'\n" + CircleScript("Program") +
                             "END\ntouch ended\n"},
    };
    for (const auto& file : files) {
        QFile out(gadgets.filePath(QString::fromLatin1(file.name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.text);
    }
    // Here Endless.lua gets 32000 and Slow-wait.sh 32001, so the numbers mean other gadgets than
    // in the GadgetRoad fixture. Both files must be written before this call.
    ASSERT_TRUE(harness.Start());
    harness.Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&harness.Frame()));
    ASSERT_TRUE(harness.Run(57600));
    harness.ProcessEvents();
    TolvaneCadDoc* document = harness.App().GetTolvaneCadDoc();
    ASSERT_NE(document, nullptr);

    ASSERT_TRUE(harness.Run(32001));
    EXPECT_TRUE(IsAppWorking());
    ASSERT_TRUE(QTest::qWaitFor([] { return !IsAppWorking(); }, 20'000));
    // The program makes this file by a relative name as its last act, so it also relies on being
    // run with the gadget folder as its working folder.
    const QString ended = gadgets.filePath(QStringLiteral("ended"));
    EXPECT_FALSE(QFileInfo::exists(ended)) << "the wait is over before the program";
    // The file turning up later shows that the program was left running when its wait ended, and
    // was not killed. From then on its script text is complete, so a late run of it would be
    // noticed below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(ended); }, 20'000));
    QTest::qWait(500); // the program's end reaches us
    // Either outcome is right: the layer was never made, or it holds nothing.
    gxCadLayer* program = document->GetLayerManager()->FindLayerWithName("Program");
    EXPECT_TRUE(!program || program->GetCount() == 0) << "a script left after the wait never runs";

    // Run does not return before the script has ended, so nothing written after it could press
    // Cancel. The timer fires during the run, from the events handled while the script works.
    QTimer pressCancel;
    QObject::connect(&pressCancel, &QTimer::timeout, [&] {
        auto* bar = harness.Frame().statusBar()->findChild<utProgressWidget*>();
        // The bar is missing before the script starts and its button may not show yet, since
        // Cancel is offered after 100 ms. Until then a tick does nothing and the next one, 20 ms
        // later, looks again.
        if (bar && bar->CancelButton() && bar->CancelButton()->isVisible())
            QTest::mouseClick(bar->CancelButton(), Qt::LeftButton);
    });
    pressCancel.start(20);
    ASSERT_TRUE(harness.Run(32000));
    pressCancel.stop();
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_TRUE(harness.Hooks().boxes[0].text.contains(QStringLiteral("was cancelled at line 3")))
        << harness.Hooks().boxes[0].text.toStdString();
    EXPECT_EQ(harness.Frame().statusBar()->findChild<utProgressWidget*>(), nullptr)
        << "the bar goes with the script";
}

// A gadget's program ends with everything it started: a waited one on Cancel, one that runs
// beside the program when the program closes.
TEST(GadgetTimings, CancelAndClosingEndAGadgetProgramWithWhatItStarted) {
    AppHarnessOptions options;
    options.scriptTimings.programWaitMs = 60'000;
    options.scriptTimings.scriptCancelAfterMs = 100;
    // Taken before the harness exists, so that processes already running under the test program
    // are not counted against the gadgets at the end.
    const std::vector<utLiveProcess> before = utLiveDescendants();
    // Held by pointer, so that the test can close the whole application in the middle of its body
    // and then look at what is still running.
    auto harness = std::make_unique<AppTestHarness>(options);
    const QDir gadgets(QDir(harness->DataFolder()).filePath(QStringLiteral("Gadgets")));
    ASSERT_TRUE(QDir().mkpath(gadgets.path()));
    for (const char* name : {"Beside.sh", "Spawn-wait.sh"}) {
        QFile out(gadgets.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The script starts a sleep in the background, notes that process's id in a file named
        // after the gadget, and then sleeps itself. That makes two processes per gadget, and 300
        // seconds outlast the waits of this test, so neither ends of its own accord while it is
        // watched.
        out.write(QByteArray("sleep 300 & echo $! > '") + name + ".pid'\nsleep 300\n");
    }
    ASSERT_TRUE(harness->Start());
    harness->Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&harness->Frame()));
    ASSERT_TRUE(harness->Run(57600)); // the status bar shows with a job
    // Waits for content and not just for the file, because the shell creates the file empty before
    // echo writes into it. A file that cannot be opened or read as a number gives 0, which the
    // callers refuse before using it as a process id.
    const auto grandchildOf = [&gadgets](const char* name) {
        QFile said(gadgets.filePath(QString::fromLatin1(name) + QStringLiteral(".pid")));
        EXPECT_TRUE(QTest::qWaitFor([&said] { return said.size() > 0; }, 20'000)) << name;
        return said.open(QIODevice::ReadOnly) ? said.readAll().trimmed().toLongLong() : 0;
    };
    // A killed process takes a moment to disappear, so its end is polled for up to 5 seconds
    // instead of being checked once.
    const auto gone = [](qint64 pid) {
        return QTest::qWaitFor([pid] { return !utProcessRuns(pid); }, 5'000);
    };

    QTimer pressCancel;
    QObject::connect(&pressCancel, &QTimer::timeout, [&] {
        auto* bar = harness->Frame().statusBar()->findChild<utProgressWidget*>();
        if (bar && bar->CancelButton() && bar->CancelButton()->isVisible())
            QTest::mouseClick(bar->CancelButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(harness->Run(32001));
    EXPECT_TRUE(IsAppWorking());
    const qint64 waited = grandchildOf("Spawn-wait.sh");
    ASSERT_GT(waited, 0);
    // Started once the child's id is known. Pressed sooner, Cancel could end the script before it
    // had started its child, and there would be nothing to show that the child ends too.
    pressCancel.start(20);
    ASSERT_TRUE(QTest::qWaitFor([] { return !IsAppWorking(); }, 20'000));
    // The timer's function reaches the application through `harness`, so it has to be quiet before
    // the reset below empties that pointer.
    pressCancel.stop();
    EXPECT_TRUE(gone(waited)) << "Cancel kills the program's whole group";

    // Beside.sh has no "-wait" in its name, so the application does not wait for it and it runs on
    // next to the program.
    ASSERT_TRUE(harness->Run(32000));
    const qint64 beside = grandchildOf("Beside.sh");
    ASSERT_GT(beside, 0);
    QTest::qWait(200);
    EXPECT_TRUE(utProcessRuns(beside)) << "a program beside this one has no time limit";
    harness.reset();
    EXPECT_TRUE(gone(beside)) << "it ends when the program closes";
    // The pid checks cover the background sleeps; this one also catches the shells and whatever
    // else the application started. On failure the processes left over are listed.
    EXPECT_TRUE(QTest::qWaitFor([&before] { return utNewDescendants(before).empty(); }, 5'000))
        << utDescribe(utNewDescendants(before));
}

namespace {
// A gadget that fails or must be cancelled: its file name (the menu entry), its text, a part of
// the one message it must give, and whether Cancel is pressed while it runs.  "%P" stands for
// the precompiled gadget's path.
struct HostileGadget {
    const char* file;
    // Null marks the one gadget that is not text: its bytes come from PrecompiledGadget.
    const char* text;
    // Looked for anywhere in the box's text. In the cancel cases it names the line on which the
    // script was stopped.
    const char* message;
    // True for a script that would otherwise run for a long time; false for one that must be
    // refused without help.
    bool cancel;
};

// What used to ignore Cancel is bounded (tens of seconds), so that a Cancel that does nothing
// fails instead of hanging.
const HostileGadget kHostileGadgets[] = {
    {"Endless_Finalizer.lua",
     "function main()\n"
     "  setmetatable({}, {__gc = function() local t = os.clock() while os.clock() - t < 30 do end end})\n"
     "  collectgarbage()\n"
     "  return true\n"
     "end\n",
     "was cancelled at line 2", true},
    {"Catastrophic_Pattern.lua",
     "function main()\n"
     "  return string.find(string.rep('a', 20) .. 'b', string.rep('a*', 12) .. 'c') == nil\n"
     "end\n",
     "was cancelled at line 2", true},
    {"Precompiled.lua", nullptr, "is a precompiled chunk", false},
    {"Load_Binary.lua", "function main()\n  assert(load(string.dump(main), 'x', 'b'))\n  return true\nend\n",
     "binary chunk", false},
    {"Load_Patched.lua",
     "function main()\n  assert(load((string.dump(main):gsub('\\1', '\\255'))))()\n  return true\nend\n",
     "binary chunk", false},
    {"Loadstring_Binary.lua",
     "function main()\n  assert(loadstring(string.dump(main)))\n  return true\nend\n", "binary chunk", false},
    {"Dofile_Binary.lua", "function main()\n  dofile('%P')\n  return true\nend\n", "binary chunk", false},
    {"Loadfile_Binary.lua", "function main()\n  assert(loadfile('%P'))\n  return true\nend\n", "binary chunk",
     false},
    {"Require_Binary.lua",
     "function main(folder)\n  package.path = folder .. '/?.lua'\n  require('Precompiled')\n  return "
     "true\nend\n",
     "binary chunk", false},
};

// Compiles a chunk that, when run, defines a global main, just as the text of a gadget does. It
// would thus be a working gadget if binary chunks were accepted, and the refusal cannot come from
// a missing main. Gives an empty array if Lua reports an error.
QByteArray PrecompiledGadget() {
    std::unique_ptr<lua_State, decltype(&lua_close)> L(luaL_newstate(), &lua_close);
    luaL_openlibs(L.get());
    if (luaL_dostring(L.get(), "return string.dump(function() function main() return true end end)") !=
        LUA_OK)
        return {};
    size_t size = 0;
    // The bytes belong to the Lua state, so they are copied into the array before `L` closes it.
    // The length is taken from Lua because bytecode holds zero bytes, at which a plain C string
    // would end.
    const char* bytes = lua_tolstring(L.get(), -1, &size);
    return QByteArray(bytes, qsizetype(size));
}
} // namespace

// Gadgets run from the menu that used to hang past Cancel or take the program down: each stops
// with its message, Cancel is honoured within half a second, and the job stays as it was.
TEST(GadgetHostile, StopOnCancelOrRefuseBinaryChunksAndKeepTheJob) {
    AppHarnessOptions options;
    options.scriptTimings.scriptCancelAfterMs = 100;
    AppTestHarness harness(options);
    const QDir gadgets(QDir(harness.DataFolder()).filePath(QStringLiteral("Gadgets")));
    ASSERT_TRUE(QDir().mkpath(gadgets.path()));
    // Used twice: as the file of the precompiled gadget itself, and in place of "%P" in the
    // gadgets that try to load that file from inside a script.
    const QString precompiled = gadgets.filePath(QStringLiteral("Precompiled.lua"));
    auto write = [](const QString& path, const QByteArray& text) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    };
    // An ordinary gadget, run first to put one circle on the layer "Job". That circle is what the
    // hostile gadgets must leave alone.
    write(gadgets.filePath(QStringLiteral("Circle.lua")), CircleScript("Job"));
    for (const HostileGadget& gadget : kHostileGadgets)
        write(gadgets.filePath(QString::fromLatin1(gadget.file)),
              gadget.text ? QByteArray(gadget.text).replace("%P", precompiled.toUtf8())
                          : PrecompiledGadget());
    ASSERT_TRUE(harness.Start());
    harness.Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&harness.Frame()));
    ASSERT_TRUE(harness.Run(kFileNew));
    harness.ProcessEvents();
    TolvaneCadDoc* document = harness.App().GetTolvaneCadDoc();
    ASSERT_NE(document, nullptr);
    // Finds a gadget by its menu text, so the table can grow without fixed ids. "Load_Binary.lua"
    // loses its last four characters and its underscore and is looked for as "Load Binary". The
    // search covers 20 ids, enough for the ten gadgets here; a much longer table needs a wider
    // range. 0 means not found.
    auto commandOf = [&harness](const char* file) {
        const QString name = QString::fromLatin1(file).chopped(4).replace(u'_', u' ');
        for (int id = luaGadgetList::kFirstCommandId; id < luaGadgetList::kFirstCommandId + 20; ++id)
            if (QAction* action = harness.App().Registry().FindAction(id); action && action->text() == name)
                return id;
        return 0;
    };
    ASSERT_TRUE(harness.Run(commandOf("Circle.lua")));
    gxCadLayer* job = document->GetLayerManager()->FindLayerWithName("Job");
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(job->GetCount(), 1);

    // Does two jobs: it times the stop, and as long as it is invalid it says that Cancel has not
    // been pressed for the current gadget.
    QElapsedTimer sinceCancel;
    bool pressing = false;
    QTimer pressCancel;
    QObject::connect(&pressCancel, &QTimer::timeout, [&] {
        auto* bar = harness.Frame().statusBar()->findChild<utProgressWidget*>();
        // Lets Cancel be pressed once per gadget, and only for gadgets that are to be cancelled. A
        // second click would restart the clock and hide a slow stop.
        if (!pressing || sinceCancel.isValid() || !bar || !bar->CancelButton() ||
            !bar->CancelButton()->isVisible())
            return;
        // Started before the click, so that the time the click itself takes counts as well.
        sinceCancel.start();
        QTest::mouseClick(bar->CancelButton(), Qt::LeftButton);
    });
    pressCancel.start(20);
    for (const HostileGadget& gadget : kHostileGadgets) {
        SCOPED_TRACE(gadget.file);
        const int id = commandOf(gadget.file);
        ASSERT_NE(id, 0);
        harness.Hooks().boxes.clear();
        // Both values are set ahead of Run, because the timer reads them while Run is still busy
        // with the script.
        sinceCancel.invalidate();
        pressing = gadget.cancel;
        ASSERT_TRUE(harness.Run(id));
        if (gadget.cancel) {
            // Without a press the clock never started, and the time compared next would mean
            // nothing.
            ASSERT_TRUE(sinceCancel.isValid()) << "Cancel was offered and pressed";
            EXPECT_LT(sinceCancel.elapsed(), 500) << "Cancel is honoured within half a second";
        }
        // Exactly one box: the gadget neither ends silently nor reports its failure twice.
        ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
        EXPECT_TRUE(harness.Hooks().boxes[0].text.contains(QString::fromLatin1(gadget.message)))
            << harness.Hooks().boxes[0].text.toStdString();
        EXPECT_EQ(harness.App().GetTolvaneCadDoc(), document);
        EXPECT_EQ(job->GetCount(), 1) << "the job stays as it was";
    }
    pressCancel.stop();
}

namespace {
// Opens `path` in the menu bar one menu after the other with the mouse and clicks the last.
bool ClickMenuPath(QMenuBar& bar, const QStringList& path) {
    // Null stands for the menu bar itself; after each click it becomes the menu just opened, or
    // null again once a plain entry was clicked.
    QMenu* menu = nullptr;
    for (const QString& text : path) {
        const QList<QAction*> actions = menu ? menu->actions() : bar.actions();
        auto found = std::find_if(actions.begin(), actions.end(),
                                  [&](QAction* action) { return action->text() == text; });
        if (found == actions.end()) {
            // Marks the test as failed with the entry that was missing, and the false lets the
            // caller stop there instead of checking what a gadget that never ran has done.
            ADD_FAILURE() << "no menu entry " << text.toStdString();
            return false;
        }
        if (menu && (*found)->menu()) {
            // A submenu opens from its entry with the arrow key, as a user keeps it open.
            QTest::mouseMove(menu, menu->actionGeometry(*found).center());
            // The arrow key acts on the active entry, so the entry is made active first; moving
            // the mouse alone may not have done so yet.
            menu->setActiveAction(*found);
            QTest::keyClick(menu, Qt::Key_Right);
        } else if (menu)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(*found).center());
        else
            QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(*found).center());
        menu = (*found)->menu();
        if (menu && !QTest::qWaitForWindowExposed(menu)) {
            ADD_FAILURE() << "menu " << text.toStdString() << " did not open";
            return false;
        }
    }
    AppTestHarness::ProcessEvents();
    // True only if the last text was an entry without a submenu. A path that stops at a submenu
    // has run nothing and gives false.
    return menu == nullptr;
}
} // namespace

namespace {
// Chromium's first start in the process takes seconds; later pages load in well under one.
constexpr int kPageLoadMs = 60'000;
constexpr int kPageAnswerMs = 10'000;

// Runs `code` in the page's own world and gives its value.
QVariant RunInPage(luaHtmlDialogWindow& window, const QString& code) {
    // The page answers later through a callback, so the call is turned into a blocking one by
    // handling events until the answer is there. If none comes in time the test fails and the
    // value stays invalid.
    QVariant result;
    // Kept apart from the value, because a script may well answer with nothing and that must not
    // look like no answer.
    bool answered = false;
    window.View()->page()->runJavaScript(code, [&](const QVariant& value) {
        result = value;
        answered = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, kPageAnswerMs)) << code.toStdString();
    return result;
}
// Types `text` into the page's field `id` and clicks the element `clickId`, as the page's own
// script would see a user do it.
void TypeAndClick(luaHtmlDialogWindow& window, const QString& id, const QString& text,
                  const QString& clickId) {
    // The texts are pasted between single quotes in JavaScript, so they must hold no quote or
    // backslash. Giving all three to one arg call fills the places in a single pass, so a "%1"
    // inside `text` would stay as it is.
    RunInPage(window, QStringLiteral("document.getElementById('%1').value = '%2';"
                                     "document.getElementById('%3').click(); true")
                          .arg(id, text, clickId));
}

// Shows a script's HTML dialog through the window the program registers: `onPage` gets the
// loaded page, and the modal run ends when the window closes.
void DriveHtmlDialogs(AppTestHarness& harness, std::function<void(luaHtmlDialogWindow&)> onPage) {
    // CI containers may offer Chromium no sandbox even when not run as root.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Set for the whole application, not for one harness, so whoever calls this has to set an
    // empty one afterwards, as TearDown does.
    SetAppHtmlDialog(AppHtmlDialogFromLibrary());
    // Stands in for the modal loop: what it returns is the dialog's result for the script.
    // `onPage` is held by value, since the hook is called long after this function has returned.
    harness.Hooks().onModal = [onPage](QObject* dialog) -> int {
        auto* window = qobject_cast<luaHtmlDialogWindow*>(dialog);
        if (!window) {
            ADD_FAILURE() << "not an HTML dialog";
            return 0;
        }
        window->show();
        if (!QTest::qWaitFor([window] { return window->IsPageReady(); }, kPageLoadMs)) {
            ADD_FAILURE() << "the page did not load";
            return 0;
        }
        onPage(*window);
        // `onPage` is expected to close the dialog by a button or by the window. The closing may
        // arrive with later events, hence the wait.
        if (!QTest::qWaitFor([window] { return !window->isVisible(); }, kPageAnswerMs)) {
            ADD_FAILURE() << "the dialog stayed open";
            // Closes the dialog as refused, so that the script can go on and the test ends with a
            // failure rather than hanging.
            window->reject();
        }
        return window->result();
    };
}

class HtmlDialogRoad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.Start()); }
    void TearDown() override { SetAppHtmlDialog({}); }
    // Runs a gadget whose main declares on `d` (the dialog of page.html) what `body` says, with
    // `page` as the page; the texts of the message boxes shown.
    QStringList RunGadget(const QByteArray& body, const QByteArray& page,
                          std::function<void(luaHtmlDialogWindow&)> onPage) {
        // The page lies beside the script because main is given the script's folder as its
        // argument and builds the page's path from it.
        WriteFile(QStringLiteral("page.html"), page);
        const QString script = WriteFile(
            QStringLiteral("gadget.lua"),
            "function main(folder)\n  local d = HTML_Dialog(folder .. '/page.html', 420, 320, 'Test')\n" +
                body + "\n  return true\nend\n");
        DriveHtmlDialogs(harness, std::move(onPage));
        // Drops the boxes of earlier runs in the same test, so the texts returned belong to this
        // gadget alone.
        harness.Hooks().boxes.clear();
        // Comes back when the script has ended, dialogs included. An error in the script is seen
        // through its message box, so the text returned here is not needed.
        harness.App().RunScriptFile(script);
        QStringList texts;
        for (const utRecordingHooks::Box& box : harness.Hooks().boxes)
            texts << box.text;
        return texts;
    }
    // Gives the full path. The file is closed as `file` goes out of scope, so its content is on
    // the disk before the script or the page is read.
    QString WriteFile(const QString& name, const QByteArray& text) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }

    AppTestHarness harness;
    QTemporaryDir folder;
};
} // namespace

// One Chromium start serves both pages.
TEST_F(HtmlDialogRoad, ClosingByTheWindowGivesFalseAndOkTakesThePagesValuesCheckedAndNamesAsText) {
    // A page without "ButtonOK" can only be closed by its window (or its Cancel, which takes no
    // value); each showing loads the page again with the values held.
    int showing = 0;
    const QStringList closed = RunGadget(
        "  d:AddTextField('T', 'x')\n  MessageBox(tostring(d:ShowDialog()))\n"
        "  MessageBox(tostring(d:ShowDialog()) .. ' ' .. d:GetTextField('T'))\n  d:GetTextField('nope')",
        "<p>Nothing to press here.</p><input id='T'><button id='ButtonCancel'>Cancel</button>",
        [&showing](luaHtmlDialogWindow& window) {
            // The script shows the dialog twice. The first showing is closed by its window; the
            // second goes on to type into the field and press Cancel.
            if (showing++ == 0) {
                window.close();
                return;
            }
            EXPECT_EQ(RunInPage(window, QStringLiteral("document.getElementById('T').value")).toString(),
                      QStringLiteral("x"));
            TypeAndClick(window, QStringLiteral("T"), QStringLiteral("typed"),
                         QStringLiteral("ButtonCancel"));
        });
    EXPECT_EQ(showing, 2);
    // The first box is the result of closing the window. The second is Cancel's, with "x" and not
    // "typed", as Cancel takes no value. The third comes from asking for a field that was never
    // declared, which ends the script.
    EXPECT_EQ(closed, QStringList({"false", "false x",
                                   "HTML_Dialog:GetTextField - No text field with id\n\nnope\n\nhas been "
                                   "defined with a call to AddTextField()"}));

    // The folder's name is text in the page, never markup.
    const QString oddFolder = folder.filePath(QStringLiteral("a<b"));
    ASSERT_TRUE(QDir().mkpath(oddFolder));
    // Queued as the answer to the next folder dialog, which the page's Pick button opens further
    // down.
    harness.Hooks().folderAnswers.push_back(oddFolder);
    // A picker's default tool comes from the current tool database, its name matched without case.
    mcToolEntries database;
    // The stored name is "Cutter 6" while the script asks for 'CUTTER 6', so the default tool is
    // found only if case is ignored.
    mcToolData cutter;
    cutter.SetName("Cutter 6");
    cutter.ToolDia = 6.0;
    database.push_back(std::make_unique<mcEndMillTool>(cutter));
    const QString databasePath = GetAppMachineDataManager().GetToolDatabasePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(databasePath).path()));
    QFile databaseFile(databasePath);
    ASSERT_TRUE(databaseFile.open(QIODevice::WriteOnly));
    databaseFile.write(mcToolDatabaseFile::ToBytes(database));
    // Closed by hand because `databaseFile` lives to the end of the test, and the bytes must be on
    // the disk before the script looks for its default tool.
    databaseFile.close();
    std::vector<int> offeredTypes;
    int toolChoices = 0;
    // Takes the place of the tool choice: it notes which tool types were offered and how often it
    // was asked, and hands back a tool whose name would open a tag if put into the page as markup.
    // It refers to local variables, so it has to be unset before the test returns.
    SetAppToolPicker(
        [&offeredTypes, &toolChoices](const std::vector<int>& allowedTypes) -> std::unique_ptr<mcTool> {
            offeredTypes = allowedTypes;
            ++toolChoices;
            mcToolData data;
            data.SetName("a<b mill");
            data.ToolDia = 6.0;
            return std::make_unique<mcEndMillTool>(data);
        });
    const QStringList boxes = RunGadget(
        "  d:AddRadioGroup('g', 0)\n  d:AddDoubleField('D', 1.5)\n  d:AddLabelField('Folder', '')\n"
        "  d:AddDirectoryPicker('Pick', 'Folder', false)\n  d:AddLabelField('ToolName', '')\n"
        "  d:AddToolPicker('PickTool', 'ToolName', '')\n  d:AddToolPickerValidToolType('PickTool', 1)\n"
        "  d:AddLabelField('DefaultName', '')\n  d:AddToolPicker('Default', 'DefaultName', 'CUTTER 6')\n"
        "  d:AddToolEditor('EditTool', 'PickTool')\n"
        "  local ok = d:ShowDialog()\n"
        "  MessageBox(tostring(ok) .. ' ' .. d:GetRadioIndex('g') .. ' ' .. d:GetDoubleField('D') .. ' ' .."
        "             d:GetTool('PickTool').Name .. ' ' .. d:GetTool('Default').Name)",
        "<input type='radio' name='g'><input type='radio' name='g' id='second'>"
        "<input id='D' type='text'><span id='Folder'></span><p><b>end</b></p>"
        "<button id='Pick' class='DirectoryPicker'>...</button><span id='ToolName'></span>"
        "<button id='PickTool' class='ToolPicker'>tool</button><button id='EditTool' "
        "class='ToolEditor'>edit</button>"
        "<button id='ButtonOK'>OK</button>",
        [&](luaHtmlDialogWindow& window) {
            // The radio group was declared with index 0, which leaves both buttons unchecked, and
            // the number field shows its default. The indices of the buttons therefore start at 1.
            EXPECT_EQ(RunInPage(window, QStringLiteral(
                                            "document.querySelectorAll('input[name=g]:checked').length + '|'"
                                            " + document.getElementById('D').value"))
                          .toString(),
                      QStringLiteral("0|1.5"));
            RunInPage(window, QStringLiteral("document.getElementById('Pick').click(); true"));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return RunInPage(window, QStringLiteral("document.getElementById('Folder').textContent"))
                               .toString() == oddFolder;
                },
                kPageAnswerMs));
            // The editor opens the choice of the picker it names.
            RunInPage(window, QStringLiteral("document.getElementById('EditTool').click(); true"));
            // Waited for before the picker is clicked, so this first choice can only have come
            // from the editor button. The picker then brings the count to 2.
            EXPECT_TRUE(QTest::qWaitFor([&] { return toolChoices == 1; }, kPageAnswerMs));
            RunInPage(window, QStringLiteral("document.getElementById('PickTool').click(); true"));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return RunInPage(window,
                                     QStringLiteral("document.getElementById('ToolName').textContent"))
                               .toString() == QStringLiteral("a<b mill");
                },
                kPageAnswerMs));
            // The page has one b element of its own. Had "a<b" been inserted as markup, the
            // browser would have opened another and the count would be higher.
            EXPECT_EQ(RunInPage(window, QStringLiteral("document.getElementsByTagName('b').length")).toInt(),
                      1)
                << "the folder's and the tool's '<' opened no element";

            // A comma is not taken as the decimal sign, so "1,5" holds no number: OK brings a
            // message and the dialog stays open for the correction.
            TypeAndClick(window, QStringLiteral("D"), QStringLiteral("1,5"), QStringLiteral("ButtonOK"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !harness.Hooks().boxes.empty(); }, kPageAnswerMs));
            EXPECT_TRUE(window.isVisible()) << "OK is refused while a number field holds no number";
            RunInPage(window, QStringLiteral("document.getElementById('second').click(); true"));
            TypeAndClick(window, QStringLiteral("D"), QStringLiteral("2.5"), QStringLiteral("ButtonOK"));
        });
    // One box from the refused "1,5", naming the field, and one from the script after the dialog
    // closed.
    ASSERT_EQ(boxes.size(), 2) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("\"D\""))) << boxes[0].toStdString();
    // True for OK, 2 for the second radio button, 2.5 as typed the second time, then the picked
    // tool and the default tool under its name from the database, not as the script spelled it.
    EXPECT_EQ(boxes[1], QStringLiteral("true 2 2.5 a<b mill Cutter 6"));
    EXPECT_EQ(harness.Hooks().folderDialogs.size(), 1u);
    EXPECT_EQ(offeredTypes, std::vector<int>({1}));
    EXPECT_EQ(toolChoices, 2);
    SetAppToolPicker({});
}

// A gadget's page loads the files of its own folder and none other: not by XMLHttpRequest or
// fetch, not in a frame, not as a script, whether the file lies anywhere or in a sibling folder.
TEST_F(HtmlDialogRoad, APageLoadsItsOwnFolderAndNoOtherLocalFile) {
    // A second temporary folder outside the gadget's own, so a rule that let through more than the
    // page's folder would show here.
    QTemporaryDir sibling;
    ASSERT_TRUE(sibling.isValid());
    // Writes a file and gives its file URL, ready to be put into the page's source.
    auto writeSibling = [&sibling](const char* name, const QByteArray& text) {
        QFile file(sibling.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return QUrl::fromLocalFile(file.fileName()).toString().toUtf8();
    };
    // Posts a message to the page around it, so the page can tell whether the frame's content
    // really ran and not just whether the frame exists.
    const QByteArray siblingPage =
        writeSibling("secret.html", "<script>parent.postMessage('sibling frame', '*')</script>");
    const QByteArray siblingScript = writeSibling("secret.js", "window.siblingScript = true;");
    WriteFile(QStringLiteral("own.js"), "window.ownScript = true;");
    WriteFile(QStringLiteral("own.html"), "<script>parent.postMessage('own frame', '*')</script>");
    // The page records its own findings: the request and the fetch store a length if they got
    // content and 'blocked' if they failed, frames announce themselves by message, and scripts set
    // a flag on the window. Its own files are loaded in the same ways, so a page that loads
    // nothing at all does not pass.
    const QByteArray page =
        "<script>\n"
        "window.results = {frames: []};\n"
        "window.addEventListener('message', function (e) { results.frames.push(String(e.data)); });\n"
        "try { var x = new XMLHttpRequest(); x.open('GET', 'file:///etc/passwd', false); x.send();\n"
        "      results.xhr = x.responseText.length; } catch (e) { results.xhr = 'blocked'; }\n"
        "fetch('file:///etc/passwd').then(function (r) { return r.text(); })\n"
        "  .then(function (t) { results.fetch = t.length; }, function () { results.fetch = 'blocked'; });\n"
        "</script>\n"
        "<script src='own.js'></script><script src='" +
        siblingScript +
        "'></script>\n"
        "<iframe src='own.html'></iframe><iframe src='" +
        siblingPage +
        "'></iframe>\n"
        "<iframe id='passwd' src='file:///etc/passwd'></iframe>\n";
    QString results;
    const QStringList boxes = RunGadget("  d:ShowDialog()", page, [&results](luaHtmlDialogWindow& window) {
        // Waits for the two things sure to come: the fetch has ended one way or the other, and the
        // page's own frame has reported.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return RunInPage(window, QStringLiteral("results.fetch !== undefined && "
                                                        "results.frames.indexOf('own frame') >= 0"))
                    .toBool();
            },
            kPageAnswerMs));
        QTest::qWait(500); // what was refused has had its time to arrive
        // Puts the findings into one text with the keys in a fixed order, so that they can be
        // compared at once. The double negation turns a flag that was never set into false.
        results = RunInPage(window, QStringLiteral("JSON.stringify({xhr: results.xhr, fetch: results.fetch, "
                                                   "frames: results.frames, own: !!window.ownScript, "
                                                   "sibling: !!window.siblingScript})"))
                      .toString();
        window.close();
    });
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_EQ(results.toStdString(), "{\"xhr\":\"blocked\",\"fetch\":\"blocked\",\"frames\":[\"own frame\"],"
                                     "\"own\":true,\"sibling\":false}");
}

// Our own gadgets, seeded into the user's empty gadget folder at the first start.
TEST(ShippedGadgetRoad, BoltCircleThenProfileSelectionGiveAProgramLinuxCncAccepts) {
    AppTestHarness harness;
    const QString shipped = QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/Gadgets");
    // The copy goes under the program's folder, not into the user's gadget folder, which stays
    // empty so that the start has to fill it. It must therefore be complete before Start.
    const QString copy = harness.ProgramFolder() + QStringLiteral("/data/Gadgets");
    QDirIterator files(shipped, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        // The path relative to the shipped folder is kept, since the subfolders become the
        // submenus "Drawing" and "Toolpaths" clicked below.
        const QString to = copy + u'/' + QDir(shipped).relativeFilePath(from);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(to).path()));
        ASSERT_TRUE(QFile::copy(from, to));
    }
    ASSERT_TRUE(harness.Start());
    harness.Frame().resize(1280, 800);
    harness.Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&harness.Frame()));
    ASSERT_TRUE(harness.Run(57600));
    harness.ProcessEvents();
    TolvaneCadDoc* document = harness.App().GetTolvaneCadDoc();
    ASSERT_NE(document, nullptr);

    QMenuBar& bar = *harness.Frame().menuBar();
    // Its settings page: filled in and OK.
    QString units;
    // The answers stand ready before the gadget is clicked, as its dialog opens and closes within
    // the click.
    DriveHtmlDialogs(harness, [&units](luaHtmlDialogWindow& window) {
        units =
            RunInPage(window, QStringLiteral("document.getElementById('PitchUnits').textContent")).toString();
        RunInPage(window, QStringLiteral("document.getElementById('Holes').value = '8';"
                                         "document.getElementById('PitchDiameter').value = '80';"
                                         "document.getElementById('HoleDiameter').value = '6'; true"));
        RunInPage(window, QStringLiteral("document.getElementById('ButtonOK').click(); true"));
    });
    ASSERT_TRUE(ClickMenuPath(bar, {"Gadgets", "Drawing", "Bolt Circle"}));
    SetAppHtmlDialog({});
    EXPECT_EQ(units, QStringLiteral("mm"));
    gxCadLayer* holes = document->GetLayerManager()->FindLayerWithName("Bolt Circle");
    ASSERT_NE(holes, nullptr);
    // One circle for each of the 8 holes entered in the page.
    EXPECT_EQ(holes->GetCount(), 8);

    // Both toolpath gadgets run on this selection: the eight circles in an otherwise new job.
    document->SelectAllVectors(true, true, true);
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    // Counts are compared with this start value, so toolpaths already in the manager would not
    // disturb the test.
    const int before = toolpaths.GetCount();
    ASSERT_TRUE(ClickMenuPath(bar, {"Gadgets", "Toolpaths", "Profile Selection"}));
    ASSERT_EQ(toolpaths.GetCount(), before + 1);
    mcToolpath* profile = toolpaths.GetToolpath(toolpaths.GetCount() - 1);
    EXPECT_EQ(profile->GetName(), QStringLiteral("Profile 1"));
    ASSERT_TRUE(ClickMenuPath(bar, {"Gadgets", "Toolpaths", "Engrave At Depth"}));
    EXPECT_EQ(toolpaths.GetCount(), before + 2);
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(harness.Hooks().boxes.empty()) << harness.Hooks().boxes.front().text.toStdString();

    QTemporaryDir output;
    mcPostPInfo post;
    post.name = QStringLiteral("LinuxCNC_mm.pp");
    post.definitionPath = QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/PostP/") + post.name;
    const QString program = output.filePath(QStringLiteral("bolt-circle.ngc"));
    mcToolpathOutputInfo record;
    utParameterList postParameters;
    // Only the profile toolpath is written out; the engraving was made to show that its gadget
    // adds one.
    ASSERT_TRUE(
        mcToolpathWriter({{profile}, 0}, postParameters, nullptr, nullptr, QString(), GetAppMaterialBlock())
            .RunPostProcessor(program, post, true, record));
    QFile table(output.filePath(QStringLiteral("tools.tbl")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // A small tool table for the interpreter, with tools 0 and 1 both 6 in diameter.
    table.write("T0 P0 Z0 D6\nT1 P1 Z0 D6\n");
    table.close();
    const Rs274Runner runner(output.path(), table.fileName());
    // A machine without the interpreter fails the test here rather than skipping it, so a pass
    // means that the program was really read.
    ASSERT_TRUE(runner.Available()) << "rs274 (linuxcnc-uspace) is needed";
    const Rs274Runner::Result result = runner.Run(program);
    EXPECT_TRUE(result.accepted) << result.messages.toStdString();
    // Guards against a program that is accepted because it does next to nothing: for eight holes
    // the interpreter must report more than eight actions.
    EXPECT_GT(Rs274Runner::ParseCanonical(result.canonical).size(), 8u);

    // Leaves the application's toolpath manager empty. `profile` points at one of the toolpaths
    // deleted here and must not be used after this.
    toolpaths.DeleteAllToolpaths();
}

} // namespace GadgetRoadTest
