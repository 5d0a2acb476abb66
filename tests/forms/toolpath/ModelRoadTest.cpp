// The 3D road through the program's commands: a job whose composite model is a dome, the Rough
// Machine and Finish Machine commands' forms set by clicks and keys, Calculate, each toolpath in
// the toolpath list, and a double click (or Edit Toolpath) reopening its form on the values it
// calculated with.  GRAVIX_FORM_SCREENSHOTS set: the main window after each step, and the job, are
// saved there.
#include "ToolpathFormTestSupport.h"

#include "app/document/NewDocumentRequest.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneProjectionModel.h"
#include "forms/toolpath/uiFinishMachineForm.h"
#include "forms/toolpath/uiRoughMachineForm.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcRoughMachineData.h"
#include "model/TolvaneModelManager.h"
#include "model/cmMeshModel.h"
#include "support/CancelPastProgress.h"
#include "support/FormPaneFit.h"

#include <QComboBox>
#include <QToolButton>

#include <cmath>
#include <functional>

namespace ModelRoadTest {

using namespace toolpathformtest;

constexpr double kThickness = 25.0;  // mm, Z zero on the top
constexpr double kDomeRadius = 20.0; // mm, about the job's centre (30, 30)
constexpr double kDomeHeight = 12.0; // mm

class ModelRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        uiRegisterToolpathForms(TolvaneApp::FormHost());
        AppDefaults::SetSwapTo3dWhenCalcToolpath(false);
        uiRoughMachineForm::NameCounter().SetValue(1);
        uiFinishMachineForm::NameCounter().SetValue(1);
        harness.Frame().resize(1280, 800);
        harness.Frame().show();
        mcMaterialBlock block;
        block.Setup(true, 60, 60, kThickness, BLC, gePoint2(0, 0), Z_TOP);
        NewDocumentRequest pending(QString(), block);
        ASSERT_TRUE(harness.Run(kFileNewCommand));
        harness.ProcessEvents();
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        // The new job stands its components on the material's bottom.
        EXPECT_EQ(document->GetModelManager().GetModelingPlaneHeight(), -kThickness);
        cmMeshModel dome(120, 120, 60.0, 60.0);
        dome.SetOrigin(0.0f, 0.0f, 0.0f);
        for (int j = 0; j < 120; ++j)
            for (int i = 0; i < 120; ++i) {
                const double x = (i + 0.5) * 0.5 - 30.0, y = (j + 0.5) * 0.5 - 30.0;
                const double d2 = kDomeRadius * kDomeRadius - x * x - y * y;
                dome.SetHeight(i, j, float(d2 > 0.0 ? std::sqrt(d2) * kDomeHeight / kDomeRadius : 0.0));
            }
        ASSERT_NE(document->GetModelManager().CreateComponent(dome, cmCreateComponentOptions{}), nullptr);
        ASSERT_NE(TolvaneProjectionModel(document), nullptr) << "the job has a composite model";
    }
    void TearDown() override {
        if (harness.Frame().ToolpathToolbox())
            harness.Frame().ToolpathToolbox()->RemoveActiveForm();
        harness.ProcessEvents();
        GetAppToolpathManager().DeleteAllToolpaths();
    }
    // A command as the menu gives it, its form shown once the event loop has run.
    bool Run(int command) {
        const bool ran = harness.Run(command);
        harness.ProcessEvents();
        return ran;
    }
    utTaskPanelDlg* ActiveForm() { return harness.Frame().ToolpathToolbox()->GetActiveForm(); }
    // The form's own "Close".
    void CloseForm() { Click(kIdClose); }
    // The open form's control (a closed form lingers until the event loop deletes it, and the two
    // forms share ids).
    template <class W> W* Control(int id) { return ActiveForm() ? ActiveForm()->Item<W>(id) : nullptr; }
    // A left click near the control's left edge, where a radio button takes it.
    void Click(int id) {
        auto* button = Control<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        harness.ProcessEvents();
    }
    // The edit's text replaced as typed.
    void Type(int id, const char* text) {
        auto* edit = Control<QLineEdit>(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::fromLatin1(text));
        harness.ProcessEvents();
    }
    QString Text(int id) { return Control<QLineEdit>(id)->text(); }
    void Picture(const char* name) {
        const QString folder = qEnvironmentVariable("GRAVIX_FORM_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        harness.Frame().grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
    }
    std::string Boxes() {
        std::string all;
        for (const auto& box : harness.Hooks().boxes)
            all += box.text.toStdString() + "\n---\n";
        return all;
    }

    static constexpr int kFileNewCommand = 57600;
    AppTestHarness harness;
    TolvaneCadDoc* document = nullptr;
};

TEST_F(ModelRoad, RoughAndFinishCalculateListAndReopenOnTheirValues) {
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    // Roughing: Z levels cleared by offset passes, 0.5 mm left on the dome.
    ASSERT_TRUE(Run(kRoughMachineCommand));
    auto* rough = dynamic_cast<uiRoughMachineForm*>(ActiveForm());
    ASSERT_NE(rough, nullptr);
    EXPECT_EQ(Text(kIdStrategyName), QStringLiteral("3D Roughing 1"));
    rough->UseTool(std::make_unique<mcEndMillTool>(TestCutterData(6.0, "6 mm End Mill", 6.0)));
    rough->UpdateControls();
    auto* strategy = Control<QComboBox>(kIdRoughZLevelStrategy);
    Click(kIdRoughRaster);
    EXPECT_FALSE(strategy->isEnabled()) << "the Z level lists follow the strategy";
    Click(kIdRoughZLevel);
    ASSERT_TRUE(strategy->isEnabled());
    strategy->setFocus();
    strategy->setCurrentIndex(0);
    QTest::keyClick(strategy, Qt::Key_Down);
    QTest::keyClick(strategy, Qt::Key_Down);
    EXPECT_EQ(strategy->currentText(), QStringLiteral("Offset"));
    Type(kIdRoughAllowance, "0.5");
    Picture("rough-machining-form.png");
    Click(kIdCalculate);
    ASSERT_EQ(toolpaths.GetCount(), 1) << Boxes();
    mcToolpath* roughed = toolpaths.GetToolpath(0);
    mcRoughMachineData stored(utJobContext::Millimetres());
    ASSERT_TRUE(stored.ReadParameters(roughed));
    EXPECT_EQ(stored.ZLevelStrategy, 2);
    EXPECT_DOUBLE_EQ(stored.RoughingAllowance, 0.5);
    // It clears beside the dome down towards its base and stays in the material.
    EXPECT_LT(roughed->GetBounds().min.z, -kThickness + 6.0);
    EXPECT_GT(roughed->GetBounds().min.z, -kThickness);
    CloseForm();

    // Finishing: raster passes with a ball nose under the first name the form proposes.
    ASSERT_TRUE(Run(kFinishMachineCommand));
    auto* finish = dynamic_cast<uiFinishMachineForm*>(ActiveForm());
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(Text(kIdStrategyName), QStringLiteral("3D Finish 1 "));
    finish->UseTool(std::make_unique<mcBallNoseTool>(TestCutterData(6.0, "6 mm Ball Nose", 3.0)));
    finish->UpdateControls();
    Click(kIdFinishRaster);
    EXPECT_TRUE(Control<QLineEdit>(kIdFinishRasterAngle)->isEnabled());
    Type(kIdFinishRasterAngle, "90");
    Picture("finish-machining-form.png");
    Click(kIdCalculate);
    ASSERT_EQ(toolpaths.GetCount(), 2) << Boxes();
    mcToolpath* finished = toolpaths.GetToolpath(1);
    EXPECT_EQ(finished->GetName(), QStringLiteral("3D Finish 1 "));
    // The ball nose reaches the base beside the dome and never goes below it.
    EXPECT_GT(finished->GetBounds().min.z, -kThickness - 0.01);
    EXPECT_LT(finished->GetBounds().min.z, -kThickness + 0.5);
    CloseForm();

    CListCtrlEx* list = harness.Frame().ToolpathList();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("3D Roughing 1"));
    DoubleClickToolpathRow(harness, 0);
    ASSERT_NE(dynamic_cast<uiRoughMachineForm*>(ActiveForm()), nullptr) << Boxes();
    EXPECT_DOUBLE_EQ(Text(kIdRoughAllowance).toDouble(), 0.5);
    EXPECT_EQ(Control<QComboBox>(kIdRoughZLevelStrategy)->currentText(), QStringLiteral("Offset"));
    CloseForm();
    DoubleClickToolpathRow(harness, 1);
    ASSERT_NE(dynamic_cast<uiFinishMachineForm*>(ActiveForm()), nullptr) << Boxes();
    EXPECT_TRUE(Control<QAbstractButton>(kIdFinishRaster)->isChecked());
    EXPECT_DOUBLE_EQ(Text(kIdFinishRasterAngle).toDouble(), 90.0);
    EXPECT_EQ(Text(kIdStrategyName), QStringLiteral("3D Finish 1 "));
    CloseForm();

    // Edit Toolpath on the roughing: another tool, Calculate, and it is replaced in its row.
    toolpaths.SetCurrentToolpath(0);
    ASSERT_TRUE(Run(kEditToolpathCommand));
    rough = dynamic_cast<uiRoughMachineForm*>(ActiveForm());
    ASSERT_NE(rough, nullptr) << Boxes();
    rough->UseTool(std::make_unique<mcEndMillTool>(TestCutterData(6.0, "6 mm End Mill", 4.0)));
    rough->UpdateControls();
    Click(kIdCalculate);
    ASSERT_EQ(toolpaths.GetCount(), 2) << Boxes();
    EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("3D Roughing 1"));
    EXPECT_DOUBLE_EQ(toolpaths.GetToolpath(0)->GetTool()->GetData().Stepdown, 4.0);
    Picture("model-road-after-calculate.png");
    // The job itself, for pictures of its 3D view taken from outside the program.
    if (const QString folder = qEnvironmentVariable("GRAVIX_FORM_SCREENSHOTS"); !folder.isEmpty()) {
        EXPECT_TRUE(document->WriteNativeFile(QDir(folder).filePath(QStringLiteral("model-road.gvx"))));
    }
    EXPECT_TRUE(harness.Hooks().boxes.empty()) << Boxes();

    // A tool whose stepdown passes the whole block cuts nothing: the user is told why, and the
    // stored roughing stays as it was.
    rough->UseTool(std::make_unique<mcEndMillTool>(TestCutterData(6.0, "6 mm End Mill", 40.0)));
    rough->UpdateControls();
    Click(kIdCalculate);
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u) << Boxes();
    EXPECT_EQ(harness.Hooks().boxes.front().text, QString::fromUtf8(kCalcNoZLevelRoughingText));
    ASSERT_EQ(toolpaths.GetCount(), 2);
    EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("3D Roughing 1"));
    EXPECT_DOUBLE_EQ(toolpaths.GetToolpath(0)->GetTool()->GetData().Stepdown, 4.0);
}

// The toolpath toolbox holds a button with its own picture for each 3D command; a click on it
// opens the command's form.
// Cancel pressed once roughing or finishing has reported more than a fifth done stops it: no
// toolpath, no message, the form stays.  Prints how long the work went on after the press.
TEST_F(ModelRoad, CancelPastAFifthStopsRoughingAndFinishing) {
    const auto cancelPastAFifth = [this](const char* what) {
        CancelPastProgress cancel(20);
        Click(kIdCalculate);
        const double seconds = cancel.SecondsSincePress();
        ASSERT_TRUE(cancel.Pressed()) << what << ": no progress past 20 % was reported";
        std::printf("%s: Cancel at %d %%, returned %.3f s later\n", what, cancel.PressedAtPercent(), seconds);
        EXPECT_LT(seconds, 2.0) << what << ": the calculation went on after Cancel";
        EXPECT_EQ(GetAppToolpathManager().GetCount(), 0) << what;
        EXPECT_TRUE(harness.Hooks().boxes.empty()) << what << ": " << Boxes();
        EXPECT_NE(ActiveForm(), nullptr) << what;
    };
    ASSERT_TRUE(Run(kRoughMachineCommand));
    auto* rough = dynamic_cast<uiRoughMachineForm*>(ActiveForm());
    ASSERT_NE(rough, nullptr);
    rough->UseTool(std::make_unique<mcEndMillTool>(TestCutterData(3.0, "3 mm End Mill", 1.0)));
    rough->UpdateControls();
    Click(kIdRoughZLevel);
    Type(kIdRoughAllowance, "0.2");
    cancelPastAFifth("roughing");
    CloseForm();

    ASSERT_TRUE(Run(kFinishMachineCommand));
    auto* finish = dynamic_cast<uiFinishMachineForm*>(ActiveForm());
    ASSERT_NE(finish, nullptr);
    finish->UseTool(std::make_unique<mcBallNoseTool>(TestCutterData(1.0, "1 mm Ball Nose", 0.5)));
    finish->UpdateControls();
    Click(kIdFinishRaster);
    cancelPastAFifth("finishing");
}

TEST_F(ModelRoad, TheToolboxButtonsOpenTheRoughAndFinishForms) {
    const std::pair<int, std::function<bool(utTaskPanelDlg*)>> cases[] = {
        {kRoughMachineCommand,
         [](utTaskPanelDlg* f) { return dynamic_cast<uiRoughMachineForm*>(f) != nullptr; }},
        {kFinishMachineCommand,
         [](utTaskPanelDlg* f) { return dynamic_cast<uiFinishMachineForm*>(f) != nullptr; }},
    };
    for (const auto& [command, isItsForm] : cases) {
        harness.Frame().ShowToolpathsPane(false);
        ASSERT_TRUE(harness.Frame().ShowToolpathCommands(true));
        harness.ProcessEvents();
        auto* button =
            harness.Frame().ToolpathToolbox()->findChild<QToolButton*>(QStringLiteral("item%1").arg(command));
        ASSERT_NE(button, nullptr) << command;
        EXPECT_FALSE(button->icon().isNull()) << command;
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << command;
        QTest::mouseClick(button, Qt::LeftButton);
        harness.ProcessEvents();
        ASSERT_TRUE(isItsForm(ActiveForm())) << command;
        harness.ProcessEvents(); // the pane lays the new form out
        CloseForm();
    }
}

// A large allowance asks whether to go on; ticking "Do not show this message again" with OK keeps
// the answer in the settings, so the next Calculate goes on without asking.  (The tool's 40 mm
// stepdown makes nothing, so each Calculate ends quickly on its "no toolpath" box.)
TEST_F(ModelRoad, ALargeAllowanceAsksUntilTheUserSaysNotToAgain) {
    ASSERT_TRUE(Run(kRoughMachineCommand));
    auto* rough = dynamic_cast<uiRoughMachineForm*>(ActiveForm());
    ASSERT_NE(rough, nullptr);
    rough->UseTool(std::make_unique<mcEndMillTool>(TestCutterData(1.0, "1 mm End Mill", 40.0)));
    rough->UpdateControls();
    Type(kIdRoughAllowance, "0.3");
    const QString large = QString::fromUtf8(kCalcLargeAllowanceText);
    const QString nothing = QString::fromUtf8(kCalcNoZLevelRoughingText);
    auto& hooks = harness.Hooks();
    hooks.answers = {IDOK};
    hooks.checkAnswers = {true};
    Click(kIdCalculate);
    ASSERT_EQ(hooks.boxes.size(), 2u) << Boxes();
    EXPECT_EQ(hooks.boxes[0].text, large);
    EXPECT_EQ(hooks.boxes[0].checkText, QStringLiteral("Do not show this message again"));
    EXPECT_EQ(hooks.boxes[1].text, nothing) << "OK went on to the calculation";
    Click(kIdCalculate);
    ASSERT_EQ(hooks.boxes.size(), 3u) << Boxes();
    EXPECT_EQ(hooks.boxes[2].text, nothing) << "not asked again";
}

// The large-allowance question comes before the work starts, not with the progress running;
// Cancel starts nothing.
TEST_F(ModelRoad, TheLargeAllowanceIsAskedBeforeTheWorkStarts) {
    ASSERT_TRUE(Run(kRoughMachineCommand));
    auto* rough = dynamic_cast<uiRoughMachineForm*>(ActiveForm());
    ASSERT_NE(rough, nullptr);
    rough->UseTool(std::make_unique<mcEndMillTool>(TestCutterData(1.0, "1 mm End Mill", 40.0)));
    rough->UpdateControls();
    Type(kIdRoughAllowance, "0.3");
    const QString large = QString::fromUtf8(kCalcLargeAllowanceText);
    auto& hooks = harness.Hooks();
    std::vector<bool> workingAtBox;
    hooks.onBox = [&](const utRecordingHooks::Box&) { workingAtBox.push_back(IsAppWorking()); };
    for (const int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        hooks.boxes.clear();
        workingAtBox.clear();
        hooks.answers = {answer};
        Click(kIdCalculate);
        ASSERT_FALSE(hooks.boxes.empty());
        EXPECT_EQ(hooks.boxes[0].text, large);
        EXPECT_FALSE(workingAtBox[0]) << "asked before the work started";
        EXPECT_EQ(hooks.boxes.size(), answer == IDOK ? 2u : 1u) << Boxes();
    }
    hooks.onBox = nullptr;
}

// In a 1280 x 800 window both 3D forms fit their pane, and each shows the drawn picture of the
// strategy chosen by clicks and keys, and only that one.
TEST_F(ModelRoad, FormsFitTheirPaneAndPictureTheChosenStrategy) {
    const auto settle = [&] {
        for (int i = 0; i < 10; ++i)
            harness.ProcessEvents(); // layout requests travel up one level a round
    };
    const auto expectDrawn = [&](const std::vector<int>& ids) {
        std::vector<QImage> drawn;
        for (int id : ids) {
            const utTaskPanelDlgImage* image = ActiveForm()->FindImage(id);
            ASSERT_NE(image, nullptr) << id;
            drawn.push_back(image->pixmap.toImage());
            EXPECT_GT(PictureColourCount(drawn.back()), 3) << id;
            for (size_t i = 0; i + 1 < drawn.size(); ++i)
                EXPECT_NE(drawn[i], drawn.back()) << ids[i] << " and " << id;
        }
    };
    const auto expectShown = [&](const std::vector<int>& ids, int shown, const char* step) {
        for (int id : ids)
            EXPECT_EQ(ActiveForm()->FindImage(id)->visible, id == shown) << step << ": " << id;
    };
    const auto key = [&](int list, Qt::Key k) {
        QTest::keyClick(Control<QComboBox>(list), k);
        harness.ProcessEvents();
    };

    ASSERT_TRUE(Run(kRoughMachineCommand));
    settle();
    ASSERT_NE(dynamic_cast<uiRoughMachineForm*>(ActiveForm()), nullptr);
    formpanefit::ExpectFitsItsPane(*ActiveForm(), "roughing");
    EXPECT_LE(ActiveForm()->sizeHint().width(), formpanefit::ScrollerOf(ActiveForm())->viewport()->width());
    const std::vector<int> rough = {kIdRoughRasterXPicture, kIdRoughRasterYPicture, kIdRoughLevelsXPicture,
                                    kIdRoughLevelsYPicture, kIdRoughLevelsOffsetPicture};
    expectDrawn(rough);
    Click(kIdRoughZLevel);
    key(kIdRoughZLevelStrategy, Qt::Key_Home);
    expectShown(rough, kIdRoughLevelsXPicture, "levels along X");
    key(kIdRoughZLevelStrategy, Qt::Key_Down);
    expectShown(rough, kIdRoughLevelsYPicture, "levels along Y");
    key(kIdRoughZLevelStrategy, Qt::Key_Down);
    expectShown(rough, kIdRoughLevelsOffsetPicture, "offset levels");
    Click(kIdRoughRaster);
    key(kIdRoughRasterAngle, Qt::Key_Home);
    expectShown(rough, kIdRoughRasterXPicture, "raster along X");
    key(kIdRoughRasterAngle, Qt::Key_Down);
    expectShown(rough, kIdRoughRasterYPicture, "raster along Y");
    CloseForm();

    ASSERT_TRUE(Run(kFinishMachineCommand));
    settle();
    ASSERT_NE(dynamic_cast<uiFinishMachineForm*>(ActiveForm()), nullptr);
    formpanefit::ExpectFitsItsPane(*ActiveForm(), "finishing");
    const std::vector<int> finish = {kIdFinishOffsetConventionalPicture,
                                     kIdFinishOffsetClimbPicture,
                                     kIdFinishRasterPicture,
                                     kIdFinishProfileConventionalPicture,
                                     kIdFinishProfileClimbPicture,
                                     kIdFinishProfileAllowanceConventionalPicture,
                                     kIdFinishProfileAllowanceClimbPicture};
    expectDrawn(finish);
    const struct {
        int click, shown;
    } steps[] = {{kIdFinishOffset, -1},
                 {kIdFinishClimb, kIdFinishOffsetClimbPicture},
                 {kIdFinishConventional, kIdFinishOffsetConventionalPicture},
                 {kIdFinishRaster, kIdFinishRasterPicture}}; // no profile pass: no direction
    for (const auto& step : steps) {
        Click(step.click);
        if (step.shown > 0)
            expectShown(finish, step.shown, "finishing");
    }
    EXPECT_FALSE(Control<QWidget>(kIdFinishClimb)->isEnabled());
    CloseForm();
}

} // namespace ModelRoadTest

namespace ModelRoadTest {

// Editing a stored roughing changes nothing the user does not touch: a raster angle keeps its
// value while its direction stays, and a list value the form cannot show is kept; a choice made
// in a list, and a negative allowance, do change the record.
class RoughingEdit : public ToolpathFormTest {};

TEST_F(RoughingEdit, UntouchedValuesSurviveTheFormsDataExchange) {
    struct Case {
        double angle;
        int strategy, profile;
        int keyDownsOnAngle; // the user's choice in the angle list
        double angleAfter;
        int strategyAfter, profileAfter;
    };
    const Case cases[] = {
        {30.0, 1, 0, 0, 30.0, 1, 0},
        {60.0, 2, 2, 0, 60.0, 2, 2},
        {30.0, 7, 1, 1, 90.0, 7, 1}, // an unknown strategy; "Along Y" chosen
    };
    const std::unique_ptr<mcTool> mill = TestEndMill(6.0, "6 mm End Mill");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        mcToolpath* stored = AddDrillToolpath(QStringLiteral("3D Roughing 1"), *mill, TestDrillPosition());
        ASSERT_NE(stored, nullptr);
        mcRoughMachineData record(utJobContext::Millimetres());
        record.DoZLevelRoughing = c.keyDownsOnAngle == 0;
        record.RoughingRasterAngle = c.angle;
        record.ZLevelStrategy = c.strategy;
        record.ZLevelProfile = c.profile;
        StoreRoughingParameters(QStringLiteral("RoughMachine"), *stored, record);
        calcEditOptions edit;
        edit.document = &document;
        ASSERT_EQ(EditToolpath(GetAppToolpathManager(), 0, calcAppEditingForms(), edit),
                  calcEditOutcome::FormOpened);
        harness.ProcessEvents();
        auto* form = Active<uiRoughMachineForm>();
        ASSERT_NE(form, nullptr) << Boxes();
        auto* angle = form->Item<QComboBox>(kIdRoughRasterAngle);
        for (int k = 0; k < c.keyDownsOnAngle; ++k)
            QTest::keyClick(angle, Qt::Key_Down);
        form->Item<QLineEdit>(kIdRoughAllowance)->setText(QStringLiteral("-1"));
        ASSERT_TRUE(form->UpdateData(true));
        EXPECT_DOUBLE_EQ(form->Record().RoughingRasterAngle, c.angleAfter);
        EXPECT_EQ(form->Record().ZLevelStrategy, c.strategyAfter);
        EXPECT_EQ(form->Record().ZLevelProfile, c.profileAfter);
        EXPECT_EQ(form->Record().RoughingAllowance, 0.0);
        EXPECT_EQ(form->Item<QLineEdit>(kIdRoughAllowance)->text().toDouble(), 0.0);
        CloseForms();
        GetAppToolpathManager().DeleteAllToolpaths();
    }
}

} // namespace ModelRoadTest
