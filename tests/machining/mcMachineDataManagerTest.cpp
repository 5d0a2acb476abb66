/*
 * Runs the machine manager against real folders in a temporary directory and checks which
 * machines, materials and tool database it ends up with. The fixture tests lay out a folder tree,
 * pass its path in the options to Initialise, then read back names, selection and paths; messages
 * to the user land in a recording sink. The selection is also kept in the settings, so the fixture
 * clears them before a test starts. The last three tests need no folders: they check a machine's
 * bed size, its archive record and its default values.
 */
#include "machining/mcMachineDataManager.h"
#include "machining/mcMachineProperties.h"
#include "mcToolDbTestSupport.h"
#include "platform/Archive.h"
#include "support/utTestFolders.h"
#include "util/utProfile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mcMachineDataManagerTest {

using namespace mcToolDbTestSupport;

// GoogleTest builds a new fixture object for each test, so the temporary folder and the recorded
// messages never carry over. The settings live outside the object, which is why SetUp has to clear
// them.
class mcMachines : public ::testing::Test {
protected:
    void SetUp() override { utClearSettings(); }
    // A machine folder, with its database when `withDatabase`, and its materials (each with
    // a database).
    void AddMachine(const QString& name, bool withDatabase, const QStringList& materials = {}) {
        // Folder and database share one name, as in Machines/Router/Router.tool_db, and materials
        // repeat the pattern one level down: Materials/Oak/Oak.tool_db. The manager's expected
        // paths below rely on this layout.
        const QString folder = dir.filePath(QStringLiteral("Machines/") + name);
        QDir().mkpath(folder);
        if (withDatabase)
            WriteFile(QDir(folder).filePath(name + QStringLiteral(".tool_db")), QByteArray("x"));
        for (const QString& material : materials) {
            const QString m = QDir(folder).filePath(QStringLiteral("Materials/") + material);
            QDir().mkpath(m);
            WriteFile(QDir(m).filePath(material + QStringLiteral(".tool_db")), QByteArray("x"));
        }
    }
    mcMachineInitOptions Options(int mode, const QString& machine = {}, const QString& material = {}) const {
        mcMachineInitOptions options;
        options.mode = mode;
        options.dataFolder = dir.path(); // no trailing separator: paths must not run together
        options.machineName = machine;
        options.materialName = material;
        return options;
    }
    QTemporaryDir dir;
    RecordingSink sink;
};

TEST_F(mcMachines, SingleDatabaseModeScansNothing) {
    // The folder is a valid machine, so the empty name list below shows that this mode does not
    // look for machines, not that there were none to find.
    AddMachine(QStringLiteral("Router"), true);
    mcMachineDataManager manager;
    ASSERT_TRUE(manager.Initialise(Options(MACHINE_SINGLE_DATABASE), &sink));
    EXPECT_EQ(manager.GetToolDatabasePath(), dir.filePath(QStringLiteral("ToolDatabase/tools.tool_db")));
    EXPECT_TRUE(manager.GetMachineNames().isEmpty());
    EXPECT_FALSE(manager.HasMachines());
    EXPECT_TRUE(manager.GetSelectedMachineName().isNull());
    EXPECT_TRUE(manager.CanEditToolDatabase());
}

TEST_F(mcMachines, FolderNamesSortByCodeUnits) {
    // By code unit, B is 0x42, a is 0x61 and b is 0x62, so the capital comes first. A locale-aware
    // or case-blind sort would put a first and fail here.
    QStringList names{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("B")};
    mcMachineDataManager::SortNames(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b")}));

    // Created out of order, so the sorted result cannot come from the order of creation.
    for (const char* name : {"b", "a", "B"})
        AddMachine(QString::fromLatin1(name), true);
    mcMachineDataManager manager;
    ASSERT_TRUE(manager.Initialise(Options(MACHINE_PER_MACHINE), &sink));
    EXPECT_EQ(manager.GetMachineNames(),
              (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(mcMachines, RegistrySelectionAndItsFallbacks) {
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        AddMachine(QString::fromLatin1(name), true);
    const QString section = QString::fromLatin1(kMachinesSection);
    const QString key = QString::fromLatin1(kSelectedMachineKey);
    struct Case {
        const char* name;
        const char* given;
        const char* stored;
        const char* selected;
    } const cases[] = {
        {"registry choice", "", " beta ", "Beta"},
        {"one-letter name ignored", "G", "Beta", "Beta"},
        {"given name wins", "gamma", "Beta", "Gamma"},
        {"missing machine selects the first", "", "Delta", "Alpha"},
        {"nothing stored selects the first", "", "", "Alpha"},
    };
    // In the first row the stored " beta " has spaces and a small letter, yet it selects Beta: the
    // match trims the text and ignores case. In the second, the one-letter G is passed over even
    // though Gamma begins with it, and the stored Beta is used.
    for (const Case& c : cases) {
        // Initialise writes its selection to the settings, so without this the choice of one row
        // would decide the next.
        utClearSettings();
        // An empty entry leaves the key unwritten, which tests a missing value and not a stored
        // empty one.
        if (*c.stored)
            utWriteProfileString(section, key, QString::fromLatin1(c.stored));
        mcMachineDataManager manager;
        ASSERT_TRUE(manager.Initialise(Options(MACHINE_PER_MACHINE, QString::fromLatin1(c.given)), &sink))
            << c.name;
        EXPECT_EQ(manager.GetSelectedMachineName(), QString::fromLatin1(c.selected)) << c.name;
        // The selection is written back in the folder's own spelling, also when it came from a
        // fallback: a stored Delta becomes Alpha.
        EXPECT_EQ(utGetProfileString(section, key, QString()), QString::fromLatin1(c.selected)) << c.name;
        EXPECT_EQ(manager.GetToolDatabasePath(),
                  dir.filePath(QStringLiteral("Machines/%1/%1.tool_db").arg(QString::fromLatin1(c.selected))))
            << c.name;
    }
}

TEST_F(mcMachines, MachineWithoutDatabaseIsDroppedWithAMessage) {
    AddMachine(QStringLiteral("Good"), true);
    AddMachine(QStringLiteral("Empty"), false);
    mcMachineDataManager manager;
    ASSERT_TRUE(manager.Initialise(Options(MACHINE_PER_MACHINE), &sink));
    EXPECT_EQ(manager.GetMachineNames(), QStringList{QStringLiteral("Good")});
    // Comparing the whole list also proves that the good machine caused no message.
    EXPECT_EQ(sink.Ids(), QStringList{"MachineNoDatabaseText"});
}

TEST_F(mcMachines, NoMachineLeftFallsBackToSingleDatabase) {
    AddMachine(QStringLiteral("Empty"), false);
    mcMachineDataManager manager;
    // A false result still leaves a usable manager: it has switched its mode and gives the path of
    // the single database, so a caller can carry on with it.
    EXPECT_FALSE(manager.Initialise(Options(MACHINE_PER_MACHINE), &sink));
    EXPECT_EQ(manager.GetMode(), MACHINE_SINGLE_DATABASE);
    EXPECT_TRUE(sink.Has("MachineNoDatabasesText"));
    EXPECT_EQ(manager.GetToolDatabasePath(), dir.filePath(QStringLiteral("ToolDatabase/tools.tool_db")));
}

TEST_F(mcMachines, MaterialModeGivesTheMaterialDatabasePath) {
    // Router has no database of its own. In material mode that does not drop it, because the
    // databases belong to its materials.
    AddMachine(QStringLiteral("Router"), false, {QStringLiteral("Oak"), QStringLiteral("MDF")});
    QDir().mkpath(dir.filePath(QStringLiteral("Machines/Router/Materials/Foam"))); // no database
    mcMachineDataManager manager;
    ASSERT_TRUE(manager.Initialise(
        Options(MACHINE_PER_MATERIAL, QStringLiteral("Router"), QStringLiteral(" oak")), &sink));
    // Foam is left out for lack of a database and reported, while the other two come back sorted,
    // not in the order they were created.
    EXPECT_EQ(manager.GetMaterialNames(), (QStringList{QStringLiteral("MDF"), QStringLiteral("Oak")}));
    EXPECT_TRUE(sink.Has("MaterialNoDatabaseText"));
    EXPECT_EQ(manager.GetSelectedMaterialName(), QStringLiteral("Oak"));
    EXPECT_EQ(manager.GetToolDatabasePath(),
              dir.filePath(QStringLiteral("Machines/Router/Materials/Oak/Oak.tool_db")));

    // With no material named, the first in sorted order is taken, so MDF is selected although the
    // manager above had just chosen Oak.
    mcMachineDataManager unnamed;
    ASSERT_TRUE(unnamed.Initialise(Options(MACHINE_PER_MATERIAL, QStringLiteral("Router")), &sink));
    EXPECT_EQ(unnamed.GetSelectedMaterialName(), QStringLiteral("MDF"));
}

TEST_F(mcMachines, DefinitionFileDecidesWhetherTheDatabaseMayBeEdited) {
    AddMachine(QStringLiteral("Locked"), true);
    AddMachine(QStringLiteral("Open"), true);
    // Locked gets a definition file and Open gets none, so the test covers both an explicit
    // refusal and the default, which allows editing.
    WriteFile(dir.filePath(QStringLiteral("Machines/Locked/Locked.cfg")),
              QByteArray("B|CanEditToolDatabase=0\n"));
    mcMachineDataManager manager;
    ASSERT_TRUE(manager.Initialise(Options(MACHINE_PER_MACHINE, QStringLiteral("Locked")), &sink));
    EXPECT_FALSE(manager.CanEditToolDatabase());
    // A command number is an offset from the base: 101 - 100 = 1 picks the second sorted name,
    // Open. With two machines, 102 gives index 2, past the end, and so a null pointer.
    manager.SelectMachine(manager.GetMachineByCommand(100, 101));
    EXPECT_EQ(manager.GetSelectedMachineName(), QStringLiteral("Open"));
    EXPECT_TRUE(manager.CanEditToolDatabase());
    EXPECT_EQ(manager.GetMachineByCommand(100, 102), nullptr);
    EXPECT_EQ(manager.FindMachine(QString()), -1);
}

TEST(mcMachineProperties, BedBoundsFollowTheJobUnits) {
    mcMachineProperties bed(QStringLiteral("Router 4x8"), 2500, 1200, true,
                            mcMachineProperties::kDefaultColour);
    bed.xOffset = 100;
    bed.yOffset = 50;
    // Passing false asks for inches from a bed held in millimetres. The offsets move the bed
    // towards negative: min x is -100 / 25.4 = -3.937 and max x is (2500 - 100) / 25.4 = 94.488.
    const geBox2 box = bed.GetBedBounds(false);
    EXPECT_NEAR(box.min.x, -3.937007874, 1e-9);
    EXPECT_NEAR(box.min.y, -1.968503937, 1e-9);
    EXPECT_NEAR(box.max.x, 94.488188976, 1e-9);
    EXPECT_NEAR(box.max.y, 45.275590551, 1e-9);
}

TEST(mcMachineProperties, ArchiveRoundTripAndWrongVersion) {
    // The colour, the box flag and the offset differ from a default machine's values, so a field
    // that Serialize skipped would show up after loading.
    mcMachineProperties bed(QStringLiteral("Router"), 2500, 1200, true, 255);
    bed.drawBedBox = false;
    bed.xOffset = 10;
    QByteArray bytes;
    {
        // The inner scope ends the writing archive before its bytes are read.
        Archive ar(bytes, Archive::Mode::Store);
        bed.Serialize(ar);
    }
    mcMachineProperties read;
    Archive in(bytes, Archive::Mode::Load);
    read.Serialize(in);
    EXPECT_EQ(read.name, bed.name);
    EXPECT_EQ(read.colour, 255);
    EXPECT_FALSE(read.drawBedBox);
    EXPECT_EQ(read.xOffset, 10);
    QByteArray wrong = bytes;
    // The record starts with its version, so changing the first byte is enough to make it one that
    // Serialize refuses.
    wrong[0] = 2;
    Archive bad(wrong, Archive::Mode::Load);
    EXPECT_THROW(read.Serialize(bad), WrongVersionError);
}

TEST(mcMachineProperties, DefaultMachine) {
    const mcMachineProperties bed;
    EXPECT_EQ(bed.name, QStringLiteral("Default"));
    EXPECT_TRUE(bed.InMM);
    EXPECT_EQ(bed.colour, 13158600);
    EXPECT_TRUE(bed.drawBedBox);
    EXPECT_TRUE(bed.secondFlag);
}

} // namespace mcMachineDataManagerTest
