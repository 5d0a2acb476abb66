// The small utility operations the forms, importers and toolpath output share: one row each,
// with the behaviour those callers rely on.
#include "platform/Archive.h"
#include "util/utParameterList.h"
#include "util/zdProgress.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UtilServicesTest {

namespace {
// Runs the given writes on a storing archive and returns the bytes, which the rows below then load
// again.
QByteArray Stored(const std::function<void(Archive&)>& write) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    write(ar);
    return bytes;
}

// One test: its name and the code that performs its checks.
struct Row {
    std::string operation;
    std::function<void()> check;
};

// GoogleTest finds this by argument lookup and prints the name of the row, where it would
// otherwise dump the bytes of the object.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.operation;
}

// Built on the first call, so the list is complete when the suite below is instantiated during
// static initialization.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"ReadingAParameterListObjectGivesTheListOrNull",
         [] {
             utParameterList list;
             list.SetDouble(QStringLiteral("Depth"), 2.5);
             list.SetString(QStringLiteral("ppToolpathName_1"), QStringLiteral("Profile 1"));
             const QByteArray bytes = Stored([&](Archive& ar) {
                 ar.WriteObject(&list);
                 ar.WriteObject(nullptr);
             });
             Archive ar(bytes, Archive::Mode::Load);
             // The second pointer starts out with a list, so the check shows that a stored null
             // reference clears it.
             std::unique_ptr<utParameterList> read, none = std::make_unique<utParameterList>();
             ar >> read >> none;
             // Leaves only this lambda, before the reads below could use a null pointer.
             ASSERT_NE(read, nullptr);
             EXPECT_EQ(read->GetCount(), 2);
             EXPECT_DOUBLE_EQ(read->GetDouble(QStringLiteral("Depth"), 0.0, false), 2.5);
             EXPECT_EQ(none, nullptr) << "a null reference";
             EXPECT_EQ(ar.BytesLeft(), 0u);
         }},
        {"ReadingAParameterListRefusesTheSameListTwice",
         [] {
             // Writing one object twice makes the second entry refer to the first. Loading it into
             // another unique_ptr would give one list two owners and delete it twice, so the read
             // throws and the second pointer stays null.
             utParameterList list;
             const QByteArray bytes = Stored([&](Archive& ar) {
                 ar.WriteObject(&list);
                 ar.WriteObject(&list);
             });
             Archive ar(bytes, Archive::Mode::Load);
             std::unique_ptr<utParameterList> first, second;
             ar >> first;
             EXPECT_THROW(ar >> second, ArchiveError);
             EXPECT_EQ(second, nullptr);
         }},
        {"DisplayOffScopesNestAndEndWithTheScope",
         [] {
             // Checked first, so that a scope left open elsewhere is not mistaken for this one.
             EXPECT_FALSE(zdProgress::IsDisplayOff());
             {
                 zdProgress::DisplayOffScope outer;
                 {
                     zdProgress::DisplayOffScope inner;
                     EXPECT_TRUE(zdProgress::IsDisplayOff());
                 }
                 // The inner scope has ended, but the outer one must still keep the display off.
                 EXPECT_TRUE(zdProgress::IsDisplayOff());
             }
             EXPECT_FALSE(zdProgress::IsDisplayOff());
         }},
    };
    return rows;
}

class UtilServicesTest : public ::testing::TestWithParam<Row> {};
} // namespace

TEST_P(UtilServicesTest, BehavesAsItsCallersRelyOn) {
    GetParam().check();
}

// The operation becomes part of the test name, so it must be unique in the list and hold no blanks
// or punctuation.
INSTANTIATE_TEST_SUITE_P(Operations, UtilServicesTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.operation; });

} // namespace UtilServicesTest
