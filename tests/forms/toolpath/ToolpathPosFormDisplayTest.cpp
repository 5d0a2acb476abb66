// Material setup in the 3D view: the origin (and, with a job document, the block) shows while
// the form is open and goes back to how it was when the form closes.
#include "ToolpathFormTestSupport.h"

#include "forms/toolpath/ToolpathPosForm.h"

namespace ToolpathPosFormDisplayTest {

using namespace toolpathformtest;

namespace {
class MaterialSetupDisplay : public ToolpathFormTest {
protected:
    ToolpathPosForm* Open() {
        EXPECT_TRUE(harness.Run(kSetupMaterialCommand));
        return Active<ToolpathPosForm>();
    }
};
} // namespace

TEST_F(MaterialSetupDisplay, OriginShowsWhileOpenAndIsHiddenAgainAfterOkOrCancel) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        AppDefaults::Set3dViewDrawOrigin(false);
        ToolpathPosForm* form = Open();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(AppDefaults::Get3dViewDrawOrigin());
        if (ok)
            form->OnOK();
        else
            form->OnCancel();
        harness.ProcessEvents();
        EXPECT_EQ(Active<ToolpathPosForm>(), nullptr);
        EXPECT_FALSE(AppDefaults::Get3dViewDrawOrigin());
    }
}

TEST_F(MaterialSetupDisplay, OriginAlreadyShownStaysShown) {
    AppDefaults::Set3dViewDrawOrigin(true);
    ToolpathPosForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->OnCancel();
    harness.ProcessEvents();
    EXPECT_TRUE(AppDefaults::Get3dViewDrawOrigin());
}

} // namespace ToolpathPosFormDisplayTest
