// The small machining operations the forms, templates and toolpath drivers share: one row each,
// with the behaviour those callers rely on.
#include "PostTestSupport.h"
#include "mcToolDbTestSupport.h"

#include "machining/mcToolDatabase.h"
#include "machining/mcToolpathWriter.h"
#include "util/utParameterList.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace MachiningServicesTest {

using namespace mcToolDbTestSupport;

namespace {
// One case of the parameterised test below. The operation text also becomes the suffix of the
// test's name, so it must be unique among the rows and hold only characters GoogleTest accepts in
// a name.
struct Row {
    std::string operation;
    std::function<void()> check;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row by its operation;
// without it the row would be dumped as raw bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.operation;
}

// The rows are a function-local static, built on the first call, so the suite registered during
// static initialisation can't meet them unconstructed.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"FindToolCopyByNameIgnoresCaseAndCopies",
         [] {
             QTemporaryDir dir;
             mcToolDatabase database(dir.filePath(QStringLiteral("tools.vtdb")));
             database.Entries().push_back(Start(QStringLiteral("Mills")));
             database.Entries().push_back(Mill(6.0, 1));
             database.Entries().back()->SetName(QStringLiteral("End Mill (6 mm)"));
             database.Entries().push_back(End());
             const std::unique_ptr<mcTool> copy =
                 database.FindToolCopyByName(QStringLiteral("end mill (6 MM)"));
             ASSERT_NE(copy, nullptr);
             // Index 0 is the start entry, so index 1 is the mill. A different address shows the
             // caller owns a separate tool.
             EXPECT_NE(copy.get(), database.Entries()[1].get());
             EXPECT_EQ(copy->GetName(), QStringLiteral("End Mill (6 mm)"));
             EXPECT_EQ(copy->GetData().ToolNumber, 1);
             EXPECT_EQ(database.FindToolCopyByName(QStringLiteral("Ball Nose")), nullptr);
             EXPECT_EQ(database.FindToolCopyByName(QString()), nullptr);
         }},
        {"FirstToolpathToSaveWithoutVisibleOnlyIsTheCurrentOneAndTheNextSkipsHidden",
         [] {
             mcMoveListSource first = MakeSource(QStringLiteral("First"), 1);
             mcMoveListSource hidden = MakeSource(QStringLiteral("Hidden"), 1);
             hidden.SetVisible(false);
             mcMoveListSource last = MakeSource(QStringLiteral("Last"), 1);
             utParameterList postParameters;
             // The 1 beside the list is the index of the current toolpath, here the hidden one.
             mcToolpathWriter writer({{&first, &hidden, &last}, 1}, postParameters, nullptr, nullptr,
                                     QString(), GetAppMaterialBlock());
             EXPECT_EQ(writer.GetFirstToolpath(false), &hidden) << "the current toolpath, visible or not";
             EXPECT_EQ(writer.GetFirstToolpath(true), &first);
             EXPECT_EQ(writer.GetNextToolpath(&first, true), &last);
             EXPECT_EQ(writer.GetNextToolpath(&last, true), nullptr);
             // Without visible-only the current toolpath is the whole job, so nothing follows even
             // though two more are listed.
             EXPECT_EQ(writer.GetNextToolpath(&first, false), nullptr);
             // An index of -1 means no toolpath is current, so there is none to save.
             mcToolpathWriter none({{&first}, -1}, postParameters, nullptr, nullptr, QString(),
                                   GetAppMaterialBlock());
             EXPECT_EQ(none.GetFirstToolpath(false), nullptr);
         }},
    };
    return rows;
}

class MachiningServicesTest : public ::testing::TestWithParam<Row> {};
} // namespace

TEST_P(MachiningServicesTest, BehavesAsItsCallersRelyOn) {
    // A failed ASSERT returns from the row's lambda only; nothing follows the call, so the test
    // ends there too.
    GetParam().check();
}

INSTANTIATE_TEST_SUITE_P(Operations, MachiningServicesTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.operation; });

} // namespace MachiningServicesTest
