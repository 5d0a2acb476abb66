// The string table and the texts the headless libraries fall back on must never drift apart:
// every text a library answers without the table must be what it answers with it.
#include "app/AppStringTable.h"
#include "app/document/ProjectFile.h"
#include "app/document/TolvaneDocStrings.h"
#include "cad/gxCadLayerManager.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcDiamondDragTool.h"
#include "machining/mcDrillTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcEngravingTool.h"
#include "machining/mcFormTool.h"
#include "machining/mcRadiusedEndMillTool.h"
#include "machining/mcRadiusedEngravingTool.h"
#include "machining/mcSaverTexts.h"
#include "machining/mcToolData.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcToolText.h"
#include "machining/mcVBitTool.h"
#include "model/cmComponentMessages.h"
#include "support/utGuiTestApp.h"
#include "util/gui/TolvaneOptions.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace StringTableAgreementTest {

namespace {
// Ids are below this; the table's largest command ids are in the 57000s.
constexpr unsigned kIdLimit = 65536;

// Holds the loaded table and switches the libraries between their own texts and the table's. The
// loader is set through a global function, so each step that sets it also clears it again.
class StringTableAgreement : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(table.Load(QString::fromLatin1(kAppStringTablePath)));
        SetAppStringLoader(nullptr);
    }
    // The loader set in BothWays captures this fixture, so it must not stay set once the fixture
    // and its table are gone.
    void TearDown() override { SetAppStringLoader(nullptr); }

    // f's text without the table and with it.
    std::pair<QString, QString> BothWays(const std::function<QString()>& f) {
        // Calls f twice, so f has to fetch or build its text afresh each time. An object made
        // outside f that keeps its text would give the same answer both ways and prove nothing.
        SetAppStringLoader(nullptr);
        const QString fallback = f();
        SetAppStringLoader([this](unsigned id) { return table.Text(id); });
        const QString loaded = f();
        SetAppStringLoader(nullptr);
        return {fallback, loaded};
    }

    // Every id f has a fallback for is in the table with the same text.
    int CheckIdKeyed(const char* what, const std::function<QString(unsigned)>& f) {
        // Tries ids 1 to 65535 and skips those without a fallback. The returned count matters as
        // much as the comparisons: if f answered nothing at all, no comparison would run and only
        // the caller's check of the count would fail.
        int checked = 0;
        for (unsigned id = 1; id < kIdLimit; ++id) {
            // Whether an id counts is decided without the table, so that the table's own texts
            // cannot bring in ids the library has no fallback for.
            SetAppStringLoader(nullptr);
            if (f(id).isEmpty())
                continue;
            ++checked;
            EXPECT_TRUE(table.Contains(id)) << what << " id " << id << " is missing from the table";
            const auto [fallback, loaded] = BothWays([&] { return f(id); });
            EXPECT_EQ(loaded, fallback) << what << " id " << id;
        }
        return checked;
    }

    AppStringTable table;
};
} // namespace

TEST_F(StringTableAgreement, SaverTexts) {
    // The exact count means that a fallback added or removed in the library has to be matched here
    // as well.
    EXPECT_EQ(CheckIdKeyed("saver", [](unsigned id) { return mcSaverText(mcSaverTextId(id)); }), 10);
}

TEST_F(StringTableAgreement, ProjectFileMessages) {
    EXPECT_EQ(CheckIdKeyed("project file",
                           [](unsigned id) {
                               // Ids for which ProjectFileOwnText is null become empty text, so
                               // the scan skips them and counts only the messages the project file
                               // code owns.
                               return ProjectFileOwnText(id).isNull() ? QString() : ProjectFileText(id);
                           }),
              6);
}

TEST_F(StringTableAgreement, LayerAndSheetNames) {
    EXPECT_EQ(CheckIdKeyed("layers", [](unsigned id) { return gxCadString(id); }), 5);
}

TEST_F(StringTableAgreement, TheMessageBoxesCheckBox) {
    const auto [fallback, loaded] = BothWays([] { return utDoNotShowAgainText(); });
    EXPECT_EQ(fallback, QString::fromLatin1(kDoNotShowAgainText));
    EXPECT_EQ(loaded, fallback);
}

TEST_F(StringTableAgreement, DocumentMessages) {
    EXPECT_EQ(CheckIdKeyed("document", [](unsigned id) { return TolvaneDocString(id); }), 33);
}

TEST_F(StringTableAgreement, OptionsDialogTexts) {
    // Only a lower bound, so further option texts can be added without touching this number.
    EXPECT_GT(CheckIdKeyed("options", [](unsigned id) { return TolvaneOptions::Text(id); }), 25);
}

TEST_F(StringTableAgreement, ToolDescriptionsUnitsAndRates) {
    std::vector<std::unique_ptr<mcTool>> tools;
    tools.push_back(std::make_unique<mcEndMillTool>());
    tools.push_back(std::make_unique<mcBallNoseTool>());
    tools.push_back(std::make_unique<mcVBitTool>());
    tools.push_back(std::make_unique<mcEngravingTool>());
    tools.push_back(std::make_unique<mcDrillTool>());
    tools.push_back(std::make_unique<mcFormTool>());
    tools.push_back(std::make_unique<mcDiamondDragTool>());
    tools.push_back(std::make_unique<mcRadiusedEndMillTool>());
    tools.push_back(std::make_unique<mcRadiusedEngravingTool>());
    for (const auto& tool : tools) {
        const auto [fallback, loaded] = BothWays([&] { return tool->GetDescription(); });
        // typeid through the reference gives the object's own class, so a failure names the kind
        // of tool.
        const mcTool& kind = *tool;
        EXPECT_FALSE(fallback.isEmpty()) << typeid(kind).name();
        EXPECT_EQ(loaded, fallback) << typeid(kind).name();
    }
    {
        // A group marker takes its name when it is made.
        const auto [fallback, loaded] =
            BothWays([] { return mcToolGroupMarker(TOOL_GROUP_START, mcToolData()).GetName(); });
        // The expected name is spelled out because two empty names would also agree with each
        // other.
        EXPECT_EQ(fallback, QStringLiteral("New Group"));
        EXPECT_EQ(loaded, fallback);
    }
    for (bool inMM : {true, false}) {
        const auto [fallback, loaded] = BothWays([&] { return mcNameUnit(inMM, false); });
        EXPECT_EQ(loaded, fallback);
    }
    for (int units = 0; units < 6; ++units) {
        const auto [fallback, loaded] = BothWays([&] { return mcToolData::RateUnitsText(units); });
        // A "?" would be the same with and without the table, so the comparison below could not
        // notice it.
        EXPECT_NE(fallback, QStringLiteral("?"));
        EXPECT_EQ(loaded, fallback) << "rate units " << units;
    }
}

TEST_F(StringTableAgreement, ToolValidationMessages) {
    // Six fields are out of range, and the check below expects six line ends, one for each. A
    // stepover of -1 is used where the other fields are zero.
    mcToolData invalid;
    invalid.ToolDia = 0.0;
    invalid.Stepdown = 0.0;
    invalid.Stepover = -1.0;
    invalid.FeedRate = 0.0;
    invalid.PlungeRate = 0.0;
    invalid.SpindleSpeed = 0;
    const auto [fallback, loaded] = BothWays([&] {
        QString errors;
        invalid.Validate(nullptr, true, false, &errors);
        return errors;
    });
    EXPECT_EQ(fallback.count(QLatin1Char('\n')), 6) << qPrintable(fallback);
    EXPECT_EQ(loaded, fallback);
    // The clearance stepover of 7 is larger than the tool diameter of 6, while the ordinary
    // stepover of 1 fits. Validate's third argument is true this time, and only the presence of
    // the clearance message is checked, not the number of lines.
    mcToolData clearance;
    clearance.ToolDia = 6.0;
    clearance.Stepover = 1.0;
    clearance.ClearStepover = 7.0;
    const auto [clearFallback, clearLoaded] = BothWays([&] {
        QString errors;
        clearance.Validate(nullptr, true, true, &errors);
        return errors;
    });
    EXPECT_TRUE(clearFallback.contains(QStringLiteral("Clearance stepover")));
    EXPECT_EQ(clearLoaded, clearFallback);
}

TEST_F(StringTableAgreement, ComponentTexts) {
    EXPECT_EQ(CheckIdKeyed("component", [](unsigned id) { return cmComponentText(int(id)); }), 22);
}

} // namespace StringTableAgreementTest
