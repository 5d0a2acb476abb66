// The machining time form: every toolpath's time and the total from the entered rapid rate and
// scale factor, "Close" refused while they are out of range, a blank without toolpaths.
#include "ToolpathFormTestSupport.h"
#include "app/document/job/AppJob.h"

#include "forms/toolpath/ToolpathSummaryForm.h"
#include "util/utNumberText.h"

#include <QComboBox>
#include <QPlainTextEdit>

namespace ToolpathSummaryFormTest {

using namespace toolpathformtest;

// Most tests make the form directly, without its command, and read its controls by id. Form()
// creates it on first use, so a test that needs toolpaths in it adds them before it touches a
// control.
class SummaryForm : public ToolpathFormTest {
protected:
    ToolpathSummaryForm& Form() {
        if (!form) {
            form =
                std::make_unique<ToolpathSummaryForm>(TolvaneApp::FormHost(), GetAppToolpathManager(), true);
            EXPECT_TRUE(form->Create(nullptr));
        }
        return *form;
    }
    QLineEdit* Edit(int id) { return Form().Item<QLineEdit>(id); }
    QString Total() { return Form().Item<QLabel>(kIdSummaryTotal)->text(); }
    QString List() { return Form().Item<QPlainTextEdit>(kIdSummaryList)->toPlainText(); }
    bool CloseEnabled() { return Form().Item<QPushButton>(kIdSummaryClose)->isEnabled(); }
    void TearDown() override {
        // The form was given the toolpath manager and the host, so it goes before the base class
        // takes the application down.
        form.reset();
        ToolpathFormTest::TearDown();
    }
    std::unique_ptr<ToolpathSummaryForm> form;
};

TEST_F(SummaryForm, NoToolpathsShowABlank) {
    // A single blank, not an empty text, in both controls.
    EXPECT_EQ(Total(), QStringLiteral(" "));
    EXPECT_EQ(List(), QStringLiteral(" "));
}

TEST_F(SummaryForm, TimesFollowTheEnteredRapidRateAndScale) {
    // A real calculated toolpath is needed for a time to estimate: the rectangle is selected, the
    // strategy form opened by its command, and Calculate clicked.
    document.Select(document.AddRectangle(10, 10, 30, 30));
    ASSERT_TRUE(harness.Run(kTestStrategyCommand));
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
    CloseForms();
    mcToolpath& toolpath = *GetAppToolpathManager().GetToolpath(0);
    Edit(kIdSummaryRapidRate)->setText(QStringLiteral("100"));
    Form().Item<QComboBox>(kIdSummaryRapidUnits)->setCurrentIndex(MM_SEC);
    Edit(kIdSummaryScale)->setText(QStringLiteral("1"));
    // The same values as typed into the form, so the estimate made here must agree with the one
    // shown.
    const mcEstimateSettings once{100.0, MM_SEC, 1.0};
    const int onceSeconds = EstimateToolpathTime(toolpath, once);
    EXPECT_EQ(Total(), utFormatTime(onceSeconds));
    EXPECT_TRUE(List().startsWith(toolpath.GetName())) << List().toStdString();
    Edit(kIdSummaryScale)->setText(QStringLiteral("3"));
    EXPECT_EQ(Form().Settings().scaleFactor, 3.0);
    // Estimated anew instead of tripling `onceSeconds`, which is already in whole seconds and
    // would carry its rounding along.
    EXPECT_EQ(Total(), utFormatTime(EstimateToolpathTime(toolpath, mcEstimateSettings{100.0, MM_SEC, 3.0})));
}

TEST_F(SummaryForm, CloseIsRefusedWhileTheValuesAreOutOfRange) {
    struct Case {
        const char *rapid, *scale;
        bool closable;
    };
    // A rapid rate of 0 and a scale below 1 are refused, while a scale of exactly 1 is accepted.
    // The last row also shows that Close comes back after a refusal.
    const Case cases[] = {{"100", "2", true}, {"0", "2", false}, {"100", "0.5", false}, {"20", "1", true}};
    for (const Case& c : cases) {
        Edit(kIdSummaryRapidRate)->setText(QString::fromLatin1(c.rapid));
        Edit(kIdSummaryScale)->setText(QString::fromLatin1(c.scale));
        EXPECT_EQ(CloseEnabled(), c.closable) << c.rapid << " " << c.scale;
    }
}

// "Toolpath Timing" opens the form in the toolpath toolbox; without a job it beeps instead.
TEST_F(SummaryForm, TheTimingCommandOpensIt) {
    ASSERT_TRUE(harness.Run(kToolpathSummaryCommand));
    harness.ProcessEvents();
    EXPECT_NE(Active<ToolpathSummaryForm>(), nullptr);
    CloseForms();

    harness.App().SetCadDoc(nullptr);
    // Earlier beeps may be in the list, so only the increase is checked.
    const size_t beeps = harness.Hooks().beeps.size();
    harness.Run(kToolpathSummaryCommand);
    harness.ProcessEvents();
    EXPECT_EQ(Active<ToolpathSummaryForm>(), nullptr);
    ASSERT_EQ(harness.Hooks().beeps.size(), beeps + 1);
    EXPECT_EQ(harness.Hooks().beeps.back().frequencyHz, 3000);
    EXPECT_EQ(harness.Hooks().beeps.back().durationMs, 250);
}

} // namespace ToolpathSummaryFormTest
