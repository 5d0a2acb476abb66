// In a 1280 x 800 window the Job Setup form fits the width of its pane, both when a new job opens
// it in the start-up pane and when the command opens it in the drawing pane.
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "forms/drawing/SheetForm.h"
#include "forms/drawing/uiDrawingForms.h"
#include "support/AppTestHarness.h"
#include "support/FormPaneFit.h"
#include "util/utAppServices.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

namespace JobSetupFormFitTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kJobSetup = 32937;

class JobSetupFit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        uiRegisterDrawingForms(TolvaneApp::FormHost());
        harness.Frame().resize(1280, 800);
        harness.Frame().show();
        Settle();
    }
    void TearDown() override {
        for (TolvaneAppToolbox* toolbox :
             {harness.Frame().StartupToolbox(), harness.Frame().DrawingToolbox()})
            if (toolbox)
                toolbox->RemoveActiveForm();
        Settle();
    }

    // Layout requests travel up one level for each round of events.
    void Settle() {
        for (int i = 0; i < 10; ++i)
            harness.ProcessEvents();
    }

    AppTestHarness harness;
};
} // namespace

TEST_F(JobSetupFit, TheFormFitsItsPaneForANewJobAndFromTheCommand) {
    ASSERT_TRUE(harness.Run(kFileNew));
    Settle();
    auto* fresh = dynamic_cast<SheetForm*>(harness.Frame().StartupToolbox()->GetActiveForm());
    ASSERT_NE(fresh, nullptr) << "a new job starts with Job Setup";
    formpanefit::ExpectFitsItsPane(*fresh, "new job");
    harness.Frame().StartupToolbox()->RemoveActiveForm();
    Settle();

    ASSERT_TRUE(harness.Run(kJobSetup));
    Settle();
    auto* form = dynamic_cast<SheetForm*>(harness.Frame().DrawingToolbox()->GetActiveForm());
    ASSERT_NE(form, nullptr);
    formpanefit::ExpectFitsItsPane(*form, "command");
}

// Each choice shows its whole caption: none is narrower than its text asks, at the window sizes
// a user starts with.
TEST_F(JobSetupFit, EveryChoiceOfANewJobShowsItsWholeCaption) {
    for (const QSize window : {QSize(1280, 800), QSize(1024, 700), QSize(1600, 1000)}) {
        SCOPED_TRACE(std::to_string(window.width()) + " x " + std::to_string(window.height()));
        harness.Frame().resize(window);
        Settle();
        ASSERT_TRUE(harness.Run(kFileNew));
        Settle();
        auto* form = dynamic_cast<SheetForm*>(harness.Frame().StartupToolbox()->GetActiveForm());
        ASSERT_NE(form, nullptr);
        for (QAbstractButton* choice : form->findChildren<QAbstractButton*>()) {
            if (!choice->isVisibleTo(form) || choice->text().isEmpty())
                continue;
            EXPECT_GE(choice->width(), choice->sizeHint().width()) << choice->text().toStdString();
            const QRect inForm(choice->mapTo(form, QPoint(0, 0)), choice->size());
            EXPECT_LE(inForm.right(), form->width()) << choice->text().toStdString();
        }
        harness.Frame().StartupToolbox()->RemoveActiveForm();
        Settle();
    }
}

} // namespace JobSetupFormFitTest
