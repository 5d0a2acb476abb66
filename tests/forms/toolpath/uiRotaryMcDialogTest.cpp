// The wrapped output dialog: the angle the job wraps around the cylinder, OK only for a
// diameter above 0, and the Z zero choice kept.
#include "forms/toolpath/uiRotaryMcDialog.h"
#include "support/AppTestHarness.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace uiRotaryMcDialogTest {

namespace {
// Builds the wrapped output dialog directly, types a diameter and reads back its labels, its OK
// button and its result. The harness has to start first, because the dialog takes its texts from
// the string table.
class RotaryDialog : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.Start()); }
    AppTestHarness harness; // the string table
};

struct AngleCase {
    const char* name;
    double length;
    double diameter;
    const char* text;
};

// The angle is length / (pi * diameter) * 360. A length of 314.159 goes once round a diameter of
// 100, giving 360.0, and half round 200, giving 180.0. At 0 or below there is no angle, so the
// text is empty.
const AngleCase kAngles[] = {
    {"FullTurn", 314.159, 100, "Model is wrapped 360.0 degrees around the cylinder"},
    {"HalfTurn", 314.159, 200, "Model is wrapped 180.0 degrees around the cylinder"},
    {"Zero", 314.159, 0, ""},
    {"Negative", 314.159, -5, ""},
};

class RotaryAngle : public RotaryDialog, public ::testing::WithParamInterface<AngleCase> {};
} // namespace

TEST_P(RotaryAngle, AngleTextAndOkFollowTheDiameter) {
    const AngleCase& c = GetParam();
    uiRotaryMcDialog dialog(true, 50, c.length, true, true);
    // The dialog starts with 50, a diameter none of the cases uses, so the text checked must come
    // from this change.
    dialog.Item<QLineEdit>(kIdRotaryDiameter)->setText(QString::number(c.diameter));
    EXPECT_EQ(dialog.Item<QLabel>(kIdRotaryAngle)->text(), QString::fromLatin1(c.text));
    EXPECT_EQ(dialog.Item<QPushButton>(kIdRotaryOK)->isEnabled(), c.diameter > 0);
}

INSTANTIATE_TEST_SUITE_P(Diameters, RotaryAngle, ::testing::ValuesIn(kAngles),
                         [](const ::testing::TestParamInfo<AngleCase>& info) {
                             // GoogleTest allows only letters, digits and underscores here, so the
                             // case names have no spaces.
                             return std::string(info.param.name);
                         });

TEST_F(RotaryDialog, ShowsAxisUnitsAndKeepsCentreChoiceOnOK) {
    uiRotaryMcDialog dialog(false, 40, 100, false, false);
    EXPECT_EQ(dialog.Item<QLabel>(kIdRotaryAxis)->text(), QStringLiteral("Y AXIS"));
    EXPECT_EQ(dialog.Item<QLabel>(kIdRotaryUnits)->text(), QStringLiteral("inches"));
    EXPECT_TRUE(dialog.Item<QRadioButton>(kIdRotaryZAtCentre)->isChecked());
    dialog.Item<QLineEdit>(kIdRotaryDiameter)->setText(QStringLiteral("12.5"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.IsZOnSurface());
    EXPECT_DOUBLE_EQ(dialog.GetDiameter(), 12.5);
}

TEST_F(RotaryDialog, OkIsRefusedWithoutADiameter) {
    uiRotaryMcDialog dialog(true, 0, 100, true, true);
    EXPECT_FALSE(dialog.Item<QPushButton>(kIdRotaryOK)->isEnabled());
    // Called directly, this gets past the disabled button, so the dialog itself has to refuse.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

} // namespace uiRotaryMcDialogTest
