// The pocket and drilling forms in the toolpath toolbox draw their controls.  With
// GRAVIX_FORM_SCREENSHOTS set to a folder the pictures are saved there (docs/screenshots/ is made
// so, under xvfb-run).
#include "ToolpathFormTestSupport.h"

#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "machining/mcEndMillTool.h"

#include <QDir>
#include <QImage>
#include <set>

namespace PocketFormPicturesTest {

using namespace toolpathformtest;

namespace {
// Each test opens a form by its toolbox command, gives it a tool, switches on an option and then
// judges a single picture by its pixels. Nothing is calculated, so the forms are seen as they
// stand before Calculate.
class PocketPictures : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        // The counters belong to the form classes, not to a form, so values could carry over from
        // earlier tests in the same process. Starting at 1 keeps a numbered name in the picture
        // independent of test order.
        uiPocketMachineForm::NameCounter().SetValue(1);
        uiDrillForm::NameCounter().SetValue(1);
    }
};
} // namespace

TEST_F(PocketPictures, PocketForm) {
    ASSERT_TRUE(harness.Run(kPocketToolpathCommand));
    auto* form = Active<uiPocketMachineForm>();
    ASSERT_NE(form, nullptr);
    form->UseTool(TestEndMill(6.0, "End Mill (6 mm)"));
    form->UseSecondTool(TestEndMill(12.0, "End Mill (12 mm)"));
    harness.Control<QAbstractButton>(kIdPocketUseClearTool)->click();
    Type(kIdStrategyCutDepth, QStringLiteral("6"));
    const QImage image = FormPicture(*form, "pocket-form.png", harness);
    // Stops here on a null image, which has no pixels for the checks below.
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(PictureColourCount(image), 4) << "controls drawn, not a plain fill";
    EXPECT_FALSE(HasUnhostedRed(image));
}

TEST_F(PocketPictures, DrillingForm) {
    ASSERT_TRUE(harness.Run(kDrillingToolpathCommand));
    auto* form = Active<uiDrillForm>();
    ASSERT_NE(form, nullptr);
    form->UseTool(TestDrill());
    harness.Control<QAbstractButton>(kIdDrillPeck)->click();
    const QImage image = FormPicture(*form, "drilling-form.png", harness);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(PictureColourCount(image), 4);
    EXPECT_FALSE(HasUnhostedRed(image));
}

} // namespace PocketFormPicturesTest
