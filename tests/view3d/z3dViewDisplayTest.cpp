// The 3D view's process-wide background colours: flat, gradient and the options.
#include "view3d/z3dViewDisplay.h"

#include "support/utTestFolders.h"
#include "util/AppDefaults.h"

#include <gtest/gtest.h>

namespace z3dViewDisplayTest {

namespace {

// The options are shared by the whole process, so each test starts from cleared settings and two
// known, different colours, and drops the held values afterwards to keep them out of later tests.
class ViewDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        utClearSettings();
        AppDefaults::ResetHeldValues();
        AppDefaults::Set3dViewTopShadedBackgroundColour(0x00112233);
        AppDefaults::Set3dViewBottomShadedBackgroundColour(0x00445566);
    }
    void TearDown() override { AppDefaults::ResetHeldValues(); }
};

} // namespace

TEST_F(ViewDisplay, GradientToggleAlternatesFlatAndTheTwoOptions) {
    AppDefaults::Set3dViewUseShadedBackground(false);
    z3dViewDisplay display;
    display.ResetFromSettings();
    // With the flat option both ends take the configured top colour, so there is no gradient.
    EXPECT_FALSE(display.HasGradient());
    EXPECT_EQ(display.topColour, 0x00112233u);
    display.ToggleGradient();
    EXPECT_TRUE(display.HasGradient()) << "the configured colours even though the option says flat";
    EXPECT_EQ(display.bottomColour, 0x00445566u);
    EXPECT_FALSE(AppDefaults::Get3dViewUseShadedBackground()) << "the option is the options dialog's to save";
    display.ToggleGradient();
    // Going back to flat copies the top colour down: the bottom changes from 0x445566 to 0x112233.
    EXPECT_FALSE(display.HasGradient());
    EXPECT_EQ(display.bottomColour, 0x00112233u);
}

TEST_F(ViewDisplay, OptionsApplyTopAndBottomOrFlat) {
    z3dViewDisplay display;
    AppDefaults::Set3dViewUseShadedBackground(true);
    display.ApplyBackgroundSettings();
    EXPECT_EQ(display.topColour, 0x00112233u);
    EXPECT_EQ(display.bottomColour, 0x00445566u);
    AppDefaults::Set3dViewUseShadedBackground(false);
    display.ApplyBackgroundSettings();
    EXPECT_EQ(display.bottomColour, 0x00112233u);
    // This colour belongs to neither option, so it is still there after the reset only if the
    // reset leaves the bottom colour alone.
    display.bottomColour = 0x00ABCDEF;
    AppDefaults::Set3dViewUseShadedBackground(true);
    display.ResetFromSettings();
    EXPECT_EQ(display.bottomColour, 0x00ABCDEFu)
        << "with the gradient option on a new view keeps the colours";
}

} // namespace z3dViewDisplayTest
