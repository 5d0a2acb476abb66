// The material setup and save forms draw themselves in the toolpath toolbox: each picture shows
// the panel's colour, never the red of an unhosted form.  With GRAVIX_FORM_SCREENSHOTS set to a
// folder the pictures are saved there (docs/screenshots/ is made so, under xvfb-run).
#include "ToolpathFormTestSupport.h"
#include "app/document/job/AppJob.h"

#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/ToolpathSaveForm.h"
#include "forms/toolpath/uiImportedToolpathForm.h"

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
        return FormPicture(*form, name, harness);
    }
};
} // namespace

TEST_F(FormPictures, MaterialSetupForm) {
    ASSERT_TRUE(harness.Run(kSetupMaterialCommand));
    const QImage image = Picture("material-setup-form.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(PictureColourCount(image), 4) << "controls drawn, not a plain fill";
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
    EXPECT_GT(PictureColourCount(image), 4);
    EXPECT_FALSE(HasUnhostedRed(image));
}

TEST_F(FormPictures, QuickEngraveInlayAndImportedToolpathForms) {
    for (int command : {kQuickEngraveCommand, kInlayCommand}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(harness.Run(command));
        const QImage image = Picture(command == kInlayCommand ? "inlay-form.png" : "quick-engrave-form.png");
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(PictureColourCount(image), 4);
        EXPECT_FALSE(HasUnhostedRed(image));
        CloseForms();
    }
    mcToolpath* holes = AddDrillToolpath(QStringLiteral("Holes"), *TestDrill(), TestDrillPosition());
    ASSERT_NE(holes, nullptr);
    auto* imported = new uiImportedToolpathForm(TolvaneApp::FormHost(), true);
    ASSERT_TRUE(imported->LoadFromToolpath(holes));
    ASSERT_TRUE(uiMachiningTemplateDialog::ShowInToolpathToolbox(
        TolvaneApp::FormHost(), imported, uiImportedToolpathForm::kDialogId,
        uiImportedToolpathForm::kTitleStringId, uiImportedToolpathForm::kDialogId));
    const QImage image = Picture("imported-toolpath-form.png");
    EXPECT_GT(PictureColourCount(image), 4);
    EXPECT_FALSE(HasUnhostedRed(image));
}

} // namespace ToolpathFormPicturesTest
