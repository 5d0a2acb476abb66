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
QImage Picture(QWidget& widget, const char* name, AppTestHarness& harness) {
    widget.resize(widget.sizeHint().expandedTo(QSize(280, 0)));
    harness.ProcessEvents();
    widget.grab(); // a hidden widget's layouts place its controls only when it is drawn
    if (auto* form = dynamic_cast<utTaskPanelDlg*>(&widget))
        form->ApplyControlColours();
    const QImage image = widget.grab().toImage();
    const QString folder = qEnvironmentVariable("GRAVIX_FORM_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(QString::fromLatin1(name)));
    }
    return image;
}

int Colours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

bool HasUnhostedRed(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 0, 0))
                return true;
    return false;
}

std::unique_ptr<mcTool> EndMill(double diameter, const char* name) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = 3.0;
    data.Stepover = 0.4 * diameter;
    data.FeedRate = 1000.0;
    data.PlungeRate = 500.0;
    data.RateUnits = MM_MIN;
    data.SpindleSpeed = 18000;
    data.ToolNumber = 1;
    data.SetName(name);
    return std::make_unique<mcEndMillTool>(data);
}

class PocketPictures : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        uiPocketMachineForm::NameCounter().SetValue(1);
        uiDrillForm::NameCounter().SetValue(1);
    }
};
} // namespace

TEST_F(PocketPictures, PocketForm) {
    ASSERT_TRUE(harness.Run(kPocketToolpathCommand));
    auto* form = Active<uiPocketMachineForm>();
    ASSERT_NE(form, nullptr);
    form->UseTool(EndMill(6.0, "End Mill (6 mm)"));
    form->UseClearanceTool(EndMill(12.0, "End Mill (12 mm)"));
    harness.Control<QAbstractButton>(kIdPocketUseClearTool)->click();
    Type(kIdPocketCutDepth, QStringLiteral("6"));
    const QImage image = Picture(*form, "pocket-form.png", harness);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(Colours(image), 4) << "controls drawn, not a plain fill";
    EXPECT_FALSE(HasUnhostedRed(image));
}

TEST_F(PocketPictures, DrillingForm) {
    ASSERT_TRUE(harness.Run(kDrillingToolpathCommand));
    auto* form = Active<uiDrillForm>();
    ASSERT_NE(form, nullptr);
    form->UseTool(TestDrill());
    harness.Control<QAbstractButton>(kIdDrillPeck)->click();
    const QImage image = Picture(*form, "drilling-form.png", harness);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(Colours(image), 4);
    EXPECT_FALSE(HasUnhostedRed(image));
}

} // namespace PocketFormPicturesTest
