/*
 * Builds the tool database from its text table and checks the tools, the error messages and the
 * copy made for a user. The tests on the tools themselves start from a list that was built, turned
 * into bytes and read back, so they judge what survives storage and not just what the builder
 * made. The list is flat, with group start and end markers between the tools, and a helper filters
 * those out. The seeding tests write the built database into a temporary folder and copy it from
 * there to a user path.
 */
#include "machining/mcDefaultToolTable.h"
#include "machining/mcToolDatabaseFile.h"
#include "mcToolDbTestSupport.h"
#include "support/utTestFolders.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace mcDefaultToolTableTest {

using namespace mcToolDbTestSupport;
using namespace mcToolGroups;

// Metric and inch feeds of the same size may differ by this share after rounding.
constexpr double kFeedAgreement = 0.05;
// Step-downs may exceed the cutting depth by this much before the panel refuses them.
constexpr double kDepthSlack = 0.001;

// The path is fixed at compile time. A file that cannot be opened gives an empty string without a
// failure here, so the trouble shows up later, in the callers' checks.
QString Table() {
    QFile file(QStringLiteral(GRAVIX_DEFAULT_TOOLS_TABLE));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The database as the build writes it, read back as a user's program reads it.
mcToolEntries Shipped() {
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    // After a failure the test goes on with whatever was read.
    mcToolEntries built;
    const mcDefaultToolTableResult result = mcDefaultToolTable::Build(Table(), built);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    mcToolEntries read;
    EXPECT_TRUE(mcToolDatabaseFile::FromBytes(mcToolDatabaseFile::ToBytes(built), read).Complete());
    return read;
}

// The pointers belong to the entries, so the list must be kept in a variable for as long as they
// are used. The order of the list is preserved, which the pairing of metric and inch tools relies
// on.
std::vector<const mcTool*> ToolsOf(const mcToolEntries& entries) {
    std::vector<const mcTool*> tools;
    for (const auto& e : entries)
        if (!IsStart(e.get()) && !IsEnd(e.get()))
            tools.push_back(e.get());
    return tools;
}

TEST(mcDefaultToolTable, BuildsTheSameBytesEveryTime) {
    // Anything stored that changes from one build to the next, such as a random identifier or a
    // time, would break this. Both builds must succeed first, or two empty lists could compare
    // equal.
    mcToolEntries a, b;
    ASSERT_TRUE(mcDefaultToolTable::Build(Table(), a).ok);
    ASSERT_TRUE(mcDefaultToolTable::Build(Table(), b).ok);
    EXPECT_TRUE(mcToolDatabaseFile::ToBytes(a) == mcToolDatabaseFile::ToBytes(b));
}

TEST(mcDefaultToolTable, EveryToolValidatesWithinItsCuttingDepth) {
    const mcToolEntries entries = Shipped();
    const auto tools = ToolsOf(entries);
    ASSERT_EQ(tools.size(), 16u);
    for (const mcTool* tool : tools) {
        const bool drill = tool->GetType() == THROUGH_DRILL;
        QString errors;
        EXPECT_TRUE(tool->GetData().Validate(nullptr, !drill, !drill, &errors))
            << tool->GetName().toStdString() << ": " << errors.toStdString();
        // Asked in the tool's own units, to match the step-down it is compared with. A depth of
        // zero or less sets no limit, and the check is skipped.
        const double depth = tool->GetFullWidthDepth(tool->InMM());
        if (depth > 0) {
            EXPECT_LE(tool->GetData().Stepdown, depth + kDepthSlack) << tool->GetName().toStdString();
        }
        EXPECT_FALSE(tool->GetData().GetNotes().isEmpty());
        EXPECT_EQ(tool->GetData().SpindleSpeed, 18000);
        if (!drill) { // a drill's feed follows its plunge
            // The slack of 1 leaves room for a plunge rounded to a whole number: a feed of 1000
            // with a plunge of 333 gives 999 and passes.
            EXPECT_NEAR(tool->GetData().PlungeRate * 3, tool->GetData().FeedRate, 1.0)
                << "plunge is a third of the feed";
        }
    }
}

TEST(mcDefaultToolTable, NamesAreTheAutomaticOnes) {
    const mcToolEntries entries = Shipped();
    for (const mcTool* tool : ToolsOf(entries)) {
        // Cloned in its own units so that no conversion can alter the name. The rebuild needs a
        // copy because the listed tools are const.
        std::unique_ptr<mcTool> renamed = tool->Clone(tool->InMM());
        ASSERT_TRUE(renamed);
        renamed->RebuildName();
        EXPECT_EQ(tool->GetName(), renamed->GetName());
        EXPECT_FALSE(tool->GetName().isEmpty());
    }
}

TEST(mcDefaultToolTable, NumbersAndIdentifiersAreUnique) {
    const mcToolEntries entries = Shipped();
    QSet<int> numbers;
    QSet<QByteArray> ids;
    for (const auto& entry : entries) {
        const GUID& id = entry->GetId();
        // The raw bytes of the identifier serve as the set's key. Group markers are included here,
        // while tool numbers are collected from tools alone.
        ids.insert(QByteArray(reinterpret_cast<const char*>(&id), sizeof id));
        if (!IsStart(entry.get()) && !IsEnd(entry.get()))
            numbers.insert(entry->GetData().ToolNumber);
    }
    // A set drops duplicates, so equal sizes mean that no identifier occurs twice.
    EXPECT_EQ(ids.size(), qsizetype(entries.size()));
    EXPECT_EQ(numbers.size(), 16);
}

TEST(mcDefaultToolTable, MetricAndInchFeedsAgree) {
    const mcToolEntries entries = Shipped();
    // Tools paired by their place in their unit's group: "Metric (mm) | End Mills" #1 with
    // "Imperial (inches) | End Mills" #1.
    std::map<QString, std::vector<const mcTool*>> byGroup;
    for (const mcTool* tool : ToolsOf(entries)) {
        const QString path = tool->GetData().GetGroupPath();
        EXPECT_TRUE(path.contains(QStringLiteral(" | "))) << path.toStdString();
        byGroup[path].push_back(tool);
    }
    int pairs = 0;
    for (const auto& [path, metric] : byGroup) {
        if (!path.startsWith(QStringLiteral("Metric (mm) | ")))
            continue;
        const QString kind = path.mid(QStringLiteral("Metric (mm) | ").size());
        // A missing inch group is inserted here as an empty vector, and the size check then fails.
        // Inserting into a std::map while looping over it leaves the iterators and the reference
        // to the metric group valid.
        const auto& inch = byGroup[QStringLiteral("Imperial (inches) | ") + kind];
        ASSERT_EQ(inch.size(), metric.size()) << kind.toStdString();
        for (size_t i = 0; i < metric.size(); ++i, ++pairs) {
            EXPECT_TRUE(metric[i]->InMM());
            EXPECT_FALSE(inch[i]->InMM());
            EXPECT_EQ(metric[i]->GetType(), inch[i]->GetType());
            for (auto rate : {&mcToolData::FeedRate, &mcToolData::PlungeRate}) {
                // Both rates are brought to mm per minute before they are compared. For example,
                // 40 inches per minute is 1016, which against 1000 gives a ratio of 1.016 and
                // passes.
                const double mm = mcToolData::ConvertRate(metric[i]->GetData().*rate,
                                                          metric[i]->GetData().RateUnits, MM_MIN);
                const double in =
                    mcToolData::ConvertRate(inch[i]->GetData().*rate, inch[i]->GetData().RateUnits, MM_MIN);
                EXPECT_NEAR(in / mm, 1.0, kFeedAgreement) << metric[i]->GetName().toStdString();
            }
        }
    }
    // Eight pairs account for all 16 tools, so none is left without a partner.
    EXPECT_EQ(pairs, 8);
}

TEST(mcDefaultToolTable, BadLinesAreReportedWithTheirNumber) {
    const struct {
        const char* name;
        const char* table;
        const char* error;
    } cases[] = {
        {"unknown kind", "group \"G\"\nspoon 1 mm 3 1 1 1 1\nend\n", "line 2: not a tool line"},
        {"missing field", "vbit 1 mm 12 3 0.5 1080 360\n", "line 1: not a tool line"},
        {"bad unit", "endmill 1 cm 3 1 1 1 1\n", "line 1: bad number or unit"},
        {"stray end", "end\n", "line 1: \"end\" with no open group"},
        {"open group", "group \"G\"\n", "a group is not closed"},
    };
    for (const auto& c : cases) {
        mcToolEntries entries;
        const mcDefaultToolTableResult result =
            mcDefaultToolTable::Build(QString::fromLatin1(c.table), entries);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.error)))
            << c.name << ": " << result.error.toStdString();
        // A failed build must leave the output empty, even when a valid group line came before the
        // bad one, as in the first case.
        EXPECT_TRUE(entries.empty()) << c.name;
    }
}

class mcDefaultToolSeed : public ::testing::Test {
protected:
    void SetUp() override {
        utClearSettings();
        mcToolEntries built;
        ASSERT_TRUE(mcDefaultToolTable::Build(Table(), built).ok);
        // Both paths lie in the temporary folder. Only the shipped file is written here; the
        // user's path is just a name until a test fills it.
        shipped = dir.filePath(QStringLiteral("program/data/ToolDatabase/tools.tool_db"));
        user = dir.filePath(QStringLiteral("user/ToolDatabase/tools.tool_db"));
        ASSERT_EQ(mcToolDatabaseFile::WriteBytes(mcToolDatabaseFile::ToBytes(built), shipped).status,
                  mcToolDbStatus::Ok);
    }
    QString FirstGroup() {
        mcToolEntries read;
        // Reads the user's copy, not the shipped file, so the order seen is the one that seeding
        // produced.
        EXPECT_TRUE(mcToolDatabaseFile::Load(user, read, &sink).Complete());
        return read.empty() ? QString() : read[0]->GetName();
    }
    QTemporaryDir dir;
    QString shipped;
    QString user;
    RecordingSink sink;
};

TEST_F(mcDefaultToolSeed, FirstStartCopiesWithTheLocaleUnitFirst) {
    EXPECT_EQ(mcSeedToolDatabase(shipped, user, true, &sink), mcToolDbSeedResult::Copied);
    EXPECT_EQ(FirstGroup(), QStringLiteral("Metric (mm)"));
    // With the first copy still in place the second call would keep it, so it is removed to make
    // another first start.
    ASSERT_TRUE(QFile::remove(user));
    EXPECT_EQ(mcSeedToolDatabase(shipped, user, false, &sink), mcToolDbSeedResult::Copied);
    EXPECT_EQ(FirstGroup(), QStringLiteral("Imperial (inches)"));
}

TEST_F(mcDefaultToolSeed, UsersFileIsNeverReplaced) {
    ASSERT_TRUE(WriteFile(shipped + QStringLiteral(".mine"), QByteArray()));
    QDir().mkpath(QFileInfo(user).absolutePath());
    // These bytes are no tool database, so the file has to be kept because it exists, not because
    // it loads.
    ASSERT_TRUE(WriteFile(user, QByteArray("my own tools")));
    EXPECT_EQ(mcSeedToolDatabase(shipped, user, true, &sink), mcToolDbSeedResult::UserFileKept);
    EXPECT_EQ(FileBytes(user), QByteArray("my own tools"));
    EXPECT_EQ(mcSeedToolDatabase(dir.filePath(QStringLiteral("none.tool_db")),
                                 dir.filePath(QStringLiteral("x.tool_db")), true, &sink),
              mcToolDbSeedResult::NoShippedFile);
}

} // namespace mcDefaultToolTableTest
