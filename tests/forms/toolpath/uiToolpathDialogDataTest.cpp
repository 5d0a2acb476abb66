// The block a strategy form hands to its companion forms keeps the toolpath's identity and owns
// the tool until it is taken.
#include "forms/toolpath/uiToolpathDialogData.h"
#include "machining/mcEndMillTool.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

namespace uiToolpathDialogDataTest {

TEST(uiToolpathDialogData, CarriesTheToolpathAndOwnsTheToolUntilTaken) {
    GUID id{};
    utUuidCreate(&id);
    auto tool = std::make_unique<mcEndMillTool>();
    const mcTool* given = tool.get();
    uiToolpathDialogData data(id, QStringLiteral("Profile 3"), std::move(tool), 2);
    data.SetString(QStringLiteral("CutDepth"), QStringLiteral("6"));
    EXPECT_TRUE(utUuidEqual(&data.GetToolpathId(), &id));
    EXPECT_EQ(data.GetToolpathName(), QStringLiteral("Profile 3"));
    EXPECT_EQ(data.GetFormMode(), 2);
    EXPECT_EQ(data.GetTool(), given);
    std::unique_ptr<mcTool> taken = data.TakeTool();
    EXPECT_EQ(taken.get(), given);
    EXPECT_EQ(data.GetTool(), nullptr) << "the block no longer owns it";
    EXPECT_EQ(data.GetString(QStringLiteral("CutDepth"), QString(), false), QStringLiteral("6"));
}

} // namespace uiToolpathDialogDataTest
