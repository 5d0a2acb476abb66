// Default toolpath names: the counter of a form class only goes up, skips names in the job
// (letter case ignored) and stops at 98.
#include "forms/toolpath/uiToolpathNameCounter.h"
#include "machining/mcToolpathManager.h"

#include <gtest/gtest.h>

namespace uiToolpathNameCounterTest {

namespace {
const QString kTemplate = QStringLiteral("Profile %d");

class NameCounter : public ::testing::Test {
protected:
    // The assertion stops only this helper, not the test that called it, but the test is still
    // marked as failed.
    void Add(const QString& name) {
        auto toolpath = std::make_unique<mcToolpath>();
        toolpath->SetName(name);
        ASSERT_TRUE(toolpaths.AddToolpath(std::move(toolpath)));
    }
    mcToolpathManager toolpaths;
    uiToolpathNameCounter counter;
};
} // namespace

TEST_F(NameCounter, SkipsTakenNamesAndNeverGoesBack) {
    for (const char* name : {"Profile 1", "Profile 2", "Profile 3"})
        Add(QString::fromLatin1(name));
    EXPECT_EQ(counter.MakeName(kTemplate, toolpaths), QStringLiteral("Profile 4"));
    EXPECT_EQ(counter.GetValue(), 4);
    toolpaths.DeleteToolpathAt(1); // "Profile 2" is free again
    // The search starts at the counter's present value, 4, and not at 1, so the freed 2 is not
    // found. Nobody added "Profile 4", so asking again gives the same name.
    EXPECT_EQ(counter.MakeName(kTemplate, toolpaths), QStringLiteral("Profile 4"))
        << "the counter stays where it stopped";
}

TEST_F(NameCounter, NamesDifferingOnlyInCaseAreTaken) {
    Add(QStringLiteral("PROFILE 1"));
    EXPECT_EQ(counter.MakeName(kTemplate, toolpaths), QStringLiteral("Profile 2"));
}

TEST_F(NameCounter, AllNamesTakenOffersTheLastThenNothing) {
    // Starting at 97 saves adding 96 toolpaths. The search finds 97 taken, reaches 98 and offers
    // it although it is taken too. The next call gives an empty string, so a caller must be ready
    // for no name at all.
    counter.SetValue(97);
    Add(QStringLiteral("Profile 97"));
    Add(QStringLiteral("Profile 98"));
    EXPECT_EQ(counter.MakeName(kTemplate, toolpaths), QStringLiteral("Profile 98"))
        << "taken, offered anyway";
    EXPECT_EQ(counter.GetValue(), uiToolpathNameCounter::kLimit);
    EXPECT_EQ(counter.MakeName(kTemplate, toolpaths), QString());
}

} // namespace uiToolpathNameCounterTest
