/*
 * Checks an edit field that works out the expression typed into it when the equals key is
 * released, and the calculator and dispatcher behind it. The tests set the text, send a key
 * release and read the text back. Failures and questions arrive as message boxes, which the hooks
 * member collects and answers. The last test drives the calculator through the dispatcher on a
 * plain QLineEdit instead.
 */
#include "util/gui/CCalcEdit.h"
#include "support/utGuiTestApp.h"
#include "support/utRecordingHooks.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

namespace CCalcEditTest {

namespace {
// Sends the release alone, which inserts no character, so the text must already hold its "="
// before this is called.
void TypeEquals(QWidget* edit) {
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Equal, Qt::NoModifier, QStringLiteral("="));
    QApplication::sendEvent(edit, &release);
}

class CalcEdit : public ::testing::Test {
protected:
    void SetUp() override { utEnsureTestApp(); }
    // The provider is static and would otherwise still supply its material to later tests.
    void TearDown() override { CFL_Calc::SetMaterialProvider(nullptr); }
    utRecordingHooks hooks;
    CCalcEdit edit;
};
} // namespace

TEST_F(CalcEdit, EqualsAtTheEndShowsTheResult) {
    edit.setText(QStringLiteral("2+3*4="));
    TypeEquals(&edit);
    EXPECT_EQ(edit.text(), QStringLiteral("14"));
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(CalcEdit, OtherKeysAndEqualsInsideLeaveTheText) {
    edit.setText(QStringLiteral("2+3"));
    // The right key, but the text does not end in "=", so nothing is worked out. Below it is the
    // other way round: the text is ready, but the key is plus.
    TypeEquals(&edit);
    EXPECT_EQ(edit.text(), QStringLiteral("2+3"));
    edit.setText(QStringLiteral("2+3="));
    QKeyEvent plus(QEvent::KeyRelease, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
    QApplication::sendEvent(&edit, &plus);
    EXPECT_EQ(edit.text(), QStringLiteral("2+3="));
}

TEST_F(CalcEdit, FailureExplainsAndKeepsWhatWasTyped) {
    edit.setText(QStringLiteral("1/0="));
    TypeEquals(&edit);
    EXPECT_EQ(edit.text(), QStringLiteral("1/0="));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, QStringLiteral("Divizion by zero!"));
    EXPECT_EQ(hooks.boxes[0].caption, QStringLiteral("Calculation error"));
    // The mask keeps only the icon bits of the style, so the check does not depend on the buttons.
    EXPECT_EQ(hooks.boxes[0].style & 0xF0, unsigned(MB_ICONSTOP));
    // A number directly before a bracket counts as a syntax error, not as a multiplication.
    edit.setText(QStringLiteral("2(3)="));
    TypeEquals(&edit);
    ASSERT_EQ(hooks.boxes.size(), 2u);
    EXPECT_EQ(hooks.boxes[1].text, QStringLiteral("Error in expression!"));
    EXPECT_EQ(hooks.boxes[1].caption, QStringLiteral("Syntax error"));
    EXPECT_EQ(hooks.boxes[1].style & 0xF0, unsigned(MB_ICONEXCLAMATION));
}

TEST_F(CalcEdit, LongFactorialAsksAndNoKeepsTheText) {
    // Queued before the key is sent, because the question is asked and answered while the release
    // is being handled.
    hooks.answers = {IDNO};
    edit.setText(QStringLiteral("1000!="));
    TypeEquals(&edit);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text,
              QStringLiteral("This operation can take long time.\nAre You sure You want to continue?"));
    EXPECT_EQ(hooks.boxes[0].caption, QStringLiteral("Confirm operation"));
    EXPECT_EQ(hooks.boxes[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(edit.text(), QStringLiteral("1000!="));
}

TEST_F(CalcEdit, MaterialLettersComeFromTheProvider) {
    // W takes the first value and T the third: 300 / 2 + 12 = 162.
    CFL_Calc::SetMaterialProvider([] { return utCalcMaterial{300.0, 200.0, 12.0}; });
    edit.setText(QStringLiteral("W/2+T="));
    TypeEquals(&edit);
    EXPECT_EQ(edit.text(), QStringLiteral("162"));
}

TEST_F(CalcEdit, DispatcherReachesOnlyItsController) {
    FL_ControlDisp dispatcher;
    CFL_Calc calculator;
    dispatcher.AddController(&calculator);
    QLineEdit line;
    line.setText(QStringLiteral("1+1="));
    dispatcher.Dispatch(CFL_Calc::kId, FLbase_Controller::kEvaluate);
    EXPECT_EQ(line.text(), QStringLiteral("1+1=")) << "no window set yet";
    dispatcher.SetWindow(&line);
    dispatcher.Dispatch(7, FLbase_Controller::kEvaluate);
    EXPECT_EQ(line.text(), QStringLiteral("1+1=")) << "no controller 7";
    // Now the window is set and the id matches, so the result replaces the text. The clear command
    // below empties the same field.
    dispatcher.Dispatch(CFL_Calc::kId, FLbase_Controller::kEvaluate);
    EXPECT_EQ(line.text(), QStringLiteral("2"));
    dispatcher.Dispatch(CFL_Calc::kId, FLbase_Controller::kClear);
    EXPECT_TRUE(line.text().isEmpty());
}

} // namespace CCalcEditTest
