// The material setup and save forms draw themselves in the toolpath toolbox: each picture shows
// the panel's colour, never the red of an unhosted form.  With GRAVIX_FORM_SCREENSHOTS set to a
// folder the pictures are saved there (docs/screenshots/ is made so, under xvfb-run).
#include "ToolpathFormTestSupport.h"

#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/ToolpathSaveForm.h"

#include <QDir>
#include <QImage>
#include <set>

namespace ToolpathFormPicturesTest {

using namespace toolpathformtest;

namespace {
class FormPictures : public ToolpathFormTest {
protected:
    // The hosted form's picture, saved under `name` when asked for.
    QImage Picture(const char* name) {
        utTaskPanelDlg* form = ActiveForm();
        EXPECT_NE(form, nullptr);
        if (!form)
            return QImage();
        form->resize(form->sizeHint().expandedTo(QSize(280, 0)));
        harness.ProcessEvents();
        form->grab(); // a hidden form's layouts place its controls only when it is drawn
        form->ApplyControlColours();
        const QImage image = form->grab().toImage();
        const QString folder = qEnvironmentVariable("GRAVIX_FORM_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(QDir(folder).filePath(QString::fromLatin1(name)));
        }
        return image;
    }

    static int Colours(const QImage& image) {
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        return int(colours.size());
    }
    static bool HasUnhostedRed(const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(255, 0, 0))
                    return true;
        return false;
    }
};
} // namespace

TEST_F(FormPictures, MaterialSetupForm) {
    ASSERT_TRUE(harness.Run(kSetupMaterialCommand));
    const QImage image = Picture("material-setup-form.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(Colours(image), 4) << "controls drawn, not a plain fill";
    EXPECT_FALSE(HasUnhostedRed(image));
}

TEST_F(FormPictures, SaveForm) {
    document.Select(document.AddRectangle(10, 10, 30, 30));
    ASSERT_TRUE(harness.Run(kTestStrategyCommand));
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
    CloseForms();
    ASSERT_TRUE(harness.Run(kSaveToolpathCommand));
    const QImage image = Picture("save-toolpaths-form.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(Colours(image), 4);
    EXPECT_FALSE(HasUnhostedRed(image));
}

} // namespace ToolpathFormPicturesTest
