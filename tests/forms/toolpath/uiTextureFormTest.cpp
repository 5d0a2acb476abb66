// The texture form as a user runs it: sliders and their readouts, Calculate over the whole job
// without a selection, the texture saved and loaded through the file dialog with another tool,
// and Edit Toolpath reopening the texture on its values.
#include "ToolpathFormTestSupport.h"

#include "calc/calcTexture.h"
#include "forms/toolpath/uiStrategyFormTable.h"
#include "forms/toolpath/uiTextureForm.h"

#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace uiTextureFormTest {

using namespace toolpathformtest;

class TextureForm : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        // The counter outlives a single form, so it is set back to make "Texture 1" the expected
        // name whichever test runs first.
        uiTextureForm::NameCounter().SetValue(1);
        // A default tool file left on disk by an earlier run is removed, so the form starts from
        // the same state each time.
        QFile::remove(calcDefaultToolPath(kTextureFormTraits.defaultToolFile));
        harness.Frame().resize(1280, 1000);
        harness.Frame().show();
    }
    uiTextureForm* OpenWithEndMill(double diameter = 6.0) {
        // Gives null when the command fails or another form is active, so callers check the result
        // before using the controls.
        if (!harness.Run(kTextureToolpathCommand))
            return nullptr;
        auto* form = Active<uiTextureForm>();
        if (form) {
            form->UseTool(TestEndMill(diameter, "End Mill"));
            form->UpdateControls();
        }
        return form;
    }
    void SlideTo(int id, Qt::Key key, int steps = 1) {
        // The keys act on the slider as a user's would: Home and End go to its limits and an arrow
        // moves it one step.
        auto* slider = harness.Control<QSlider>(id);
        slider->setFocus();
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(slider, key);
    }
    QString Label(int id) { return harness.Control<QLabel>(id)->text(); }
    QString Text(int id) { return harness.Control<QLineEdit>(id)->text(); }
};

TEST_F(TextureForm, SlidersSetTheVariationAndCalculateCoversTheJob) {
    uiTextureForm* form = OpenWithEndMill();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(kIdStrategyName), QStringLiteral("Texture 1"));
    Type(kIdTextureLength, QStringLiteral("20"));
    Type(kIdTextureDepth, QStringLiteral("2"));
    Type(kIdTextureStepover, QStringLiteral("8"));
    SlideTo(kIdTextureLengthSlider, Qt::Key_End);
    SlideTo(kIdTextureStepoverSlider, Qt::Key_End);
    // Home first makes the start independent of where the slider stood; 30 single steps then lead
    // to the 30 % expected below.
    SlideTo(kIdTextureOverlapSlider, Qt::Key_Home);
    SlideTo(kIdTextureOverlapSlider, Qt::Key_Right, 30);
    EXPECT_EQ(Label(kIdTextureLengthReadout), QStringLiteral("1.000 mm")) << "20 at 5 %";
    EXPECT_EQ(Label(kIdTextureOverlapReadout), QStringLiteral("30 %"));
    // The stepover is 8 and its slider stands at the upper end, 50 %, so the readout is 8 x 0.5 =
    // 4 to either side.
    EXPECT_EQ(Label(kIdTextureStepoverReadout), QChar(0xB1) + QStringLiteral("4.000 mm"));

    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
    // The record holds ratios, not lengths: 0.05 matches the 5 % readout. Overlap is stored the
    // other way round, 30 % giving a minimum of 1 - 0.3 = 0.7.
    EXPECT_DOUBLE_EQ(form->Record().Length.MinRatio(), 0.05);
    EXPECT_DOUBLE_EQ(form->Record().Stepover.MaxRatio(), 0.5);
    EXPECT_DOUBLE_EQ(form->Record().Overlap.MinRatio(), 0.7);
    mcToolpath* made = GetAppToolpathManager().GetToolpath(0);
    EXPECT_GE(made->GetStatistics().minZ, -2.0 - 1e-6) << "no stroke deeper than the depth";
    const geBox3& box = made->GetBounds();
    EXPECT_GT(box.max.x - box.min.x, 150.0) << "the whole 200 x 100 job without a selection";
}

TEST_F(TextureForm, ASavedTextureLoadsScaledToAnotherToolAndEditingReopensIt) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Bark.ztexture"));
    ASSERT_NE(OpenWithEndMill(6.0), nullptr);
    Type(kIdTextureLength, QStringLiteral("12"));
    harness.Hooks().fileAnswers.push_back(path);
    Click(kIdTextureSave);
    ASSERT_TRUE(QFile::exists(path)) << Boxes();
    // The first form is closed so that the next one starts anew and its length can come from the
    // file alone.
    CloseForms();

    ASSERT_NE(OpenWithEndMill(3.0), nullptr);
    harness.Hooks().fileAnswers.push_back(path);
    Click(kIdTextureLoad);
    // The texture was saved with length 12 for a 6 mm tool; loaded with a 3 mm tool it becomes 12
    // x 3 / 6 = 6.
    EXPECT_DOUBLE_EQ(Text(kIdTextureLength).toDouble(), 6.0) << "half the tool, half the stroke";
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
    // Copied by value, because the toolpath it is read from is replaced when the edited form
    // calculates again.
    const GUID id = GetAppToolpathManager().GetToolpath(0)->GetId();
    CloseForms();

    ASSERT_EQ(EditToolpath(GetAppToolpathManager(), 0, calcAppEditingForms(), calcEditOptions{}),
              calcEditOutcome::FormOpened);
    harness.ProcessEvents();
    ASSERT_NE(Active<uiTextureForm>(), nullptr);
    // No file is loaded this time, so the 6 must come from the toolpath being edited.
    EXPECT_DOUBLE_EQ(Text(kIdTextureLength).toDouble(), 6.0);
    Click(kIdCalculate);
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << "replaced, not added";
    // The replacement keeps the id, so whatever refers to the toolpath by id still finds it.
    EXPECT_TRUE(utUuidEqual(&GetAppToolpathManager().GetToolpath(0)->GetId(), &id));
}

// Each slider's readout stands on the slider's own row: a percentage beside the overlap's edit
// would read as a second, different overlap.
TEST_F(TextureForm, EachReadoutStandsBesideItsSliderNotBesideAnEdit) {
    ASSERT_NE(OpenWithEndMill(), nullptr);
    harness.ProcessEvents();
    // Heights are measured in the window's coordinates, because controls with different parents
    // could not be compared in their own.
    const auto middle = [&](int id) {
        QWidget* control = harness.FindControl(id);
        return control->mapTo(control->window(), control->rect().center()).y();
    };
    struct Row {
        int slider, readout, edit;
    };
    for (const Row& row : {Row{kIdTextureOverlapSlider, kIdTextureOverlapReadout, kIdTextureOverlap},
                           Row{kIdTextureStepoverSlider, kIdTextureStepoverReadout, kIdTextureStepover},
                           Row{kIdTextureLengthSlider, kIdTextureLengthReadout, kIdTextureLength}}) {
        const int readout = middle(row.readout);
        // Up to 4 pixels of difference still counts as the same row, which allows for controls of
        // unequal height; more than 8 from the edit counts as another row.
        EXPECT_LE(std::abs(readout - middle(row.slider)), 4) << "readout " << row.readout;
        EXPECT_GT(std::abs(readout - middle(row.edit)), 8) << "readout " << row.readout;
    }
}

} // namespace uiTextureFormTest
