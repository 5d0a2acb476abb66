// The toolpath forms against a host of the test's own, with no application started: what a
// strategy form and the tab form ask of the application goes through the host they were given.
#include "app/document/TolvaneFormHost.h"
#include "app/TolvaneApp.h"
#include "app/document/job/AppJob.h"
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiTabForm.h"
#include "forms/toolpath/uiToolpathDialogData.h"
#include "machining/mcMaterialBlock.h"
#include "support/utGuiTestApp.h"
#include "support/utTestFolders.h"
#include "util/AppDefaults.h"
#include "util/utJobContext.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <memory>
#include <vector>

namespace TolvaneFormHostTest {

namespace {
// Records what the forms ask and keeps the forms it is given to show.
class RecordingFormHost : public TolvaneFormHost {
public:
    // One ShowToolpathForm call as it arrived, without the form. The call appends to both lists,
    // so shown[i] and forms[i] belong together.
    struct Shown {
        int dialogId = 0;
        int titleStringId = 0;
        int iconId = 0;
        bool hideCommandGroups = false;
    };
    std::vector<Shown> shown;
    // Owns the shown forms until the host is destroyed, so a raw pointer that a test keeps to its
    // form stays usable through the test body.
    std::vector<std::unique_ptr<utTaskPanelDlg>> forms;
    int toolpathFormsClosed = 0;

    bool ShowToolpathForm(std::unique_ptr<utTaskPanelDlg> form, int dialogId, int titleStringId, int iconId,
                          bool hideCommandGroups) override {
        shown.push_back({dialogId, titleStringId, iconId, hideCommandGroups});
        forms.push_back(std::move(form));
        return true;
    }
    // Only counts the request and deletes nothing: the form whose button is being handled stays
    // alive, and the test can go on using it.
    void CloseToolpathForm() override { ++toolpathFormsClosed; }
};

class FormHost : public ::testing::Test {
protected:
    void SetUp() override {
        utEnsureTestApp();
        utClearSettings();
        AppDefaults::ResetHeldValues();
        SetAppInMM(true);
        // The block is shared by the whole process, so a new one replaces whatever an earlier test
        // set up.
        GetAppMaterialBlock() = mcMaterialBlock(utJobContext::FromApp(), nullptr);
        ASSERT_EQ(TolvaneApp::Instance(), nullptr) << "the forms run without the application";
    }

    RecordingFormHost host;
};
} // namespace

TEST_F(FormHost, StrategyFormShowsAndClosesThroughItsHost) {
    auto* form = new uiDrillForm(host, true);
    ASSERT_TRUE(uiMachiningTemplateDialog::ShowInToolpathToolbox(
        host, form, uiDrillForm::kDialogId, uiDrillForm::kTitleStringId, uiDrillForm::kDialogId));
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].dialogId, uiDrillForm::kDialogId);
    EXPECT_EQ(host.shown[0].titleStringId, uiDrillForm::kTitleStringId);
    EXPECT_TRUE(host.shown[0].hideCommandGroups) << "a strategy form stands alone in the toolbox";
    ASSERT_EQ(host.forms.back().get(), form) << "the host owns the form it shows";

    // Create comes before the button is looked up, because the form's controls are looked up by
    // id.
    ASSERT_TRUE(form->Create(nullptr));
    auto* close = form->Item<QAbstractButton>(2);
    ASSERT_NE(close, nullptr);
    // click() runs the connected handlers before it returns, and no events are processed before
    // the count is checked.
    close->click();
    EXPECT_EQ(host.toolpathFormsClosed, 1) << "Close asks the host to take the form away";
}

TEST_F(FormHost, TabFormShowsUnderTheToolboxCommandsOfItsHost) {
    ASSERT_TRUE(uiTabForm::Show(new uiTabForm(host, nullptr)));
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].dialogId, uiTabForm::kDialogId);
    EXPECT_FALSE(host.shown[0].hideCommandGroups);
    // A null form gives false and never reaches the host: the count stays at the 1 left by the
    // first Show.
    EXPECT_FALSE(uiTabForm::Show(nullptr));
    EXPECT_EQ(host.shown.size(), 1u);
}

TEST_F(FormHost, TabFormHandsItsBlockBackOnClose) {
    // Only a block together with a hand-back is handed back; when either is missing, the form asks
    // its host to close it instead.
    struct Case {
        bool withBlock;
        bool withHandBack;
        bool handedBack;
    };
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << "block " << c.withBlock << ", hand-back " << c.withHandBack);
        RecordingFormHost caseHost;
        auto block = c.withBlock ? std::make_unique<uiToolpathDialogData>(GUID{}, QStringLiteral("Profile 1"),
                                                                          nullptr, 0)
                                 : nullptr;
        // The address is taken before the block is moved into the form, so the identity of the
        // returned block can be checked.
        const uiToolpathDialogData* sent = block.get();
        const uiToolpathDialogData* received = nullptr;
        uiTabForm::HandBack handBack;
        // Keeps the address alone. The block itself dies with the lambda's parameter, so received
        // may be compared but not dereferenced.
        if (c.withHandBack)
            handBack = [&received](std::unique_ptr<uiToolpathDialogData> back) { received = back.get(); };
        // Declared after caseHost and so destroyed before it, which keeps the form's host alive
        // for as long as the form is.
        uiTabForm form(caseHost, std::move(block), handBack);
        form.OnClose();
        EXPECT_EQ(received != nullptr, c.handedBack);
        if (c.handedBack) {
            EXPECT_EQ(received, sent) << "the form it came from gets the very block";
        }
        // The two ways out exclude each other: 0 closes when the block went back, 1 otherwise.
        EXPECT_EQ(caseHost.toolpathFormsClosed, c.handedBack ? 0 : 1)
            << "without a block to give back, Close leaves the toolbox to its commands";
    }
}

} // namespace TolvaneFormHostTest
