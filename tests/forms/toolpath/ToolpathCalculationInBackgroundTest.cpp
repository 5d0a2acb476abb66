// A toolpath form's Calculate runs its calculation off the GUI thread: meanwhile the window answers
// (events are handled, the menus are open, the progress bar shows with Cancel, commands that
// would change the job are disabled), and Cancel leaves the job as it was.
#include "ToolpathFormTestSupport.h"

#include "forms/toolpath/uiBevelCarveForm.h"
#include "forms/toolpath/uiFlutingForm.h"
#include "forms/toolpath/uiGravixForm.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiTextureForm.h"
#include "machining/mcVBitTool.h"
#include "support/CancelPastProgress.h"
#include "util/gui/utProgressWidget.h"
#include "util/utBackgroundWork.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>

#include <cstdint>
#include <cstdio>

namespace ToolpathCalculationInBackgroundTest {

using namespace toolpathformtest;

// A grid of rectangles for one profile.
constexpr int kColumns = 12;
constexpr int kRows = 8;
constexpr double kPitchMM = 9.0;
constexpr double kSideMM = 5.0;

class CalculationInBackground : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        uiRegisterToolpathForms(TolvaneApp::FormHost());
        uiProfileMachineForm::NameCounter().SetValue(1);
        ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 300, 200, 18, BLC, gePoint2(0, 0), Z_TOP));
    }
    void TearDown() override {
        utBackgroundWork::SetWorkerStartHook(nullptr);
        ToolpathFormTest::TearDown();
    }

    void SelectTheGrid(int columns, int rows) {
        for (int i = 0; i < columns; ++i)
            for (int j = 0; j < rows; ++j) {
                const double x = 10 + i * kPitchMM, y = 10 + j * kPitchMM;
                document.Select(document.AddRectangle(x, y, x + kSideMM, y + kSideMM));
            }
    }

    // Calculate, with Cancel pressed once the work reports more than `percent` done: the job gets
    // no toolpath, no message shows, the form stays.  Prints how long the work went on after the
    // press.
    template <class Form> void CancelPast(int percent, const char* what) {
        CancelPastProgress cancel(percent);
        Click(kIdCalculate);
        const double seconds = cancel.SecondsSincePress();
        ASSERT_TRUE(cancel.Pressed()) << what << ": no progress past " << percent << " % was reported";
        std::printf("%s: Cancel at %d %%, returned %.3f s later\n", what, cancel.PressedAtPercent(), seconds);
        ExpectStoppedWithNothingMade<Form>(seconds, what);
    }
    template <class Form> void CancelPastAFifth(const char* what) { CancelPast<Form>(20, what); }

    // The same with Cancel pressed as the work opens the stage of that name.
    template <class Form> void CancelIn(const char* stage, const char* what) {
        CancelInStage cancel(stage);
        Click(kIdCalculate);
        const double seconds = cancel.SecondsSincePress();
        ASSERT_TRUE(cancel.Pressed()) << what << ": the work never reached " << stage;
        std::printf("%s: Cancel in %s, returned %.3f s later\n", what, stage, seconds);
        ExpectStoppedWithNothingMade<Form>(seconds, what);
    }

    // After a Cancel: the work returned soon, the job got no toolpath, no message showed and the
    // form stayed.
    template <class Form> void ExpectStoppedWithNothingMade(double seconds, const char* what) {
        RecordProperty("SecondsFromCancelToReturn", std::to_string(seconds));
        EXPECT_LT(seconds, 2.0) << what << ": the calculation went on after Cancel";
        EXPECT_EQ(GetAppToolpathManager().GetCount(), 0) << what;
        EXPECT_TRUE(harness.Hooks().boxes.empty()) << what << ": " << Boxes();
        EXPECT_FALSE(IsAppWorking()) << what;
        EXPECT_NE(Active<Form>(), nullptr) << what;
    }

    // Short open lines scattered over the sheet (a fixed sequence), for a profile on the vectors.
    void SelectScatteredLines(int count, double width, double height) {
        uint32_t state = 12345;
        const auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return double(state >> 8) / double(1u << 24);
        };
        for (int i = 0; i < count; ++i) {
            const double x = 10 + next() * (width - 20), y = 10 + next() * (height - 20);
            auto line = std::make_unique<zdContour>(0.001);
            line->AppendPoint(x, y);
            line->LineTo(gePoint3(x + 2 + 3 * next(), y + 3 * next(), 0));
            auto* object = new gxCadContour(std::move(line));
            document.layer->AddObject(object, false);
            document.Select(object);
        }
    }

    uiProfileMachineForm* OpenProfileOfTheGrid(int columns = kColumns, int rows = kRows) {
        SelectTheGrid(columns, rows);
        if (!harness.Run(kProfileToolpathCommand))
            return nullptr;
        auto* form = Active<uiProfileMachineForm>();
        if (!form)
            return nullptr;
        mcToolData data;
        data.InMM = true;
        data.ToolDia = 3.0;
        data.Stepdown = 2.0;
        data.Stepover = 1.2;
        data.FeedRate = 1000.0;
        data.PlungeRate = 500.0;
        data.RateUnits = MM_MIN;
        data.SpindleSpeed = 18000;
        data.ToolNumber = 1;
        data.SetName("End Mill (3 mm)");
        form->UseTool(std::make_unique<mcEndMillTool>(data));
        form->UpdateControls();
        Type(kIdStrategyCutDepth, QStringLiteral("4"));
        return form;
    }

    // What the GUI thread saw while the worker stood at the start of its work.
    struct Seen {
        bool ran = false; // the GUI thread handled an event while the work ran
        bool working = false;
        bool progressBar = false;
        bool menusOpen = false;
        bool profileCommandEnabled = true;
        int toolpaths = -1;
    };

    // Until the GUI thread has looked at the window (and pressed Cancel when asked), the worker
    // waits before its work: what the test does happens while the calculation surely runs.
    void LookWhileWorking(Seen& seen, bool pressCancel) {
        utBackgroundWork::SetWorkerStartHook([this, &seen, pressCancel] {
            QMetaObject::invokeMethod(
                qApp,
                [this, &seen, pressCancel] {
                    MainFrame& frame = harness.Frame();
                    seen.ran = true;
                    seen.working = IsAppWorking();
                    auto* bar = frame.statusBar()->findChild<utProgressWidget*>();
                    seen.progressBar = bar && bar->CancelButton();
                    seen.menusOpen = frame.menuBar()->isEnabled();
                    seen.profileCommandEnabled = harness.IsEnabled(kProfileToolpathCommand);
                    seen.toolpaths = GetAppToolpathManager().GetCount();
                    if (pressCancel && bar && bar->CancelButton())
                        bar->CancelButton()->click();
                },
                Qt::BlockingQueuedConnection);
        });
    }
};

TEST_F(CalculationInBackground, CancelLeavesTheJobAsItWasWhileTheWindowAnswers) {
    ASSERT_NE(OpenProfileOfTheGrid(), nullptr) << Boxes();
    Seen seen;
    LookWhileWorking(seen, true);
    Click(kIdCalculate);
    EXPECT_TRUE(seen.ran) << "no event was handled while the calculation ran";
    EXPECT_TRUE(seen.working);
    EXPECT_TRUE(seen.progressBar) << "the progress bar with its Cancel button";
    EXPECT_TRUE(seen.menusOpen);
    EXPECT_FALSE(seen.profileCommandEnabled) << "a command that changes the job is disabled";
    EXPECT_EQ(seen.toolpaths, 0);
    // Cancelled: no toolpath, no message, the work is over and the form stays.
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
    EXPECT_TRUE(harness.Hooks().boxes.empty()) << Boxes();
    EXPECT_FALSE(IsAppWorking());
    EXPECT_EQ(harness.Frame().statusBar()->findChild<utProgressWidget*>(), nullptr);
    ASSERT_NE(Active<uiProfileMachineForm>(), nullptr);

    // The same Calculate left to run makes the toolpath.
    Seen again;
    LookWhileWorking(again, false);
    Click(kIdCalculate);
    EXPECT_TRUE(again.ran);
    EXPECT_EQ(again.toolpaths, 0) << "the toolpath joins the job only after the work";
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << Boxes();
    EXPECT_FALSE(GetAppToolpathManager().GetToolpath(0)->GetMoveBlock().IsEmpty());
    EXPECT_FALSE(IsAppWorking());
}

// Cancel pressed in the middle of a long outside profile (12,500 squares) stops it soon, and the
// job and the form stay as they were.
TEST_F(CalculationInBackground, CancelPastAFifthStopsALongProfile) {
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 1200, 1000, 18, BLC, gePoint2(0, 0), Z_TOP));
    ASSERT_NE(OpenProfileOfTheGrid(125, 100), nullptr) << Boxes();
    CancelPastAFifth<uiProfileMachineForm>("profile of 12,500 squares");
    ASSERT_NE(Active<uiProfileMachineForm>(), nullptr);
    EXPECT_EQ(harness.Control<QLineEdit>(kIdStrategyCutDepth)->text(), QStringLiteral("4"));
}

// Cancel pressed in the late stages of the same profile, once the offsets are made, stops it as
// soon: the stages after the offset look at Cancel on their way.
TEST_F(CalculationInBackground, CancelInALateStageStopsALongProfile) {
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 1200, 1000, 18, BLC, gePoint2(0, 0), Z_TOP));
    ASSERT_NE(OpenProfileOfTheGrid(125, 100), nullptr) << Boxes();
    for (const char* stage :
         {"Ordering the contours", "Reordering the starts", "Sizing the moves", "Writing the moves"}) {
        SCOPED_TRACE(stage);
        CancelIn<uiProfileMachineForm>(stage, "profile of 12,500 squares");
    }
}

// Cancel pressed as the cuts of a profile on 20,000 open vectors are put in order stops it as soon.
TEST_F(CalculationInBackground, CancelWhileOrderingTheCutsStopsAProfileOnTheVectors) {
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 1200, 1000, 18, BLC, gePoint2(0, 0), Z_TOP));
    ASSERT_NE(OpenProfileOfTheGrid(0, 0), nullptr) << Boxes();
    harness.Control<QRadioButton>(kIdProfileSideOn)->setChecked(true);
    Type(kIdStrategyCutDepth, QStringLiteral("2"));
    SelectScatteredLines(20000, 1200, 1000);
    CancelIn<uiProfileMachineForm>("Ordering the cuts", "profile on 20,000 lines");
}

// Cancel pressed as a pocket orders its rings or builds its moves stops it as soon: the pocket
// of 3,000 squares (a region each, in parallel) and of one large rectangle (one region of
// hundreds of rings).  (With 12,500 regions the regions' own finishing takes about 0.3 s after
// the press on a quiet machine, seconds on a loaded one.)
class LatePocketCancel : public CalculationInBackground, public ::testing::WithParamInterface<bool> {};

TEST_P(LatePocketCancel, StopsItSoon) {
    const bool grid = GetParam();
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 1200, 1000, 18, BLC, gePoint2(0, 0), Z_TOP));
    if (grid)
        SelectTheGrid(60, 50);
    else
        document.Select(document.AddRectangle(5, 5, 1195, 995));
    ASSERT_TRUE(harness.Run(kPocketToolpathCommand));
    auto* form = Active<uiPocketMachineForm>();
    ASSERT_NE(form, nullptr);
    form->UseTool(TestEndMill(1.0, "End Mill 1"));
    form->UpdateControls();
    Type(kIdStrategyCutDepth, QStringLiteral("4"));
    for (const char* stage :
         {"Ordering the rings", "Building the moves", "Sizing the moves", "Writing the moves"}) {
        SCOPED_TRACE(stage);
        CancelIn<uiPocketMachineForm>(stage, grid ? "pocket of 3,000 squares" : "pocket of 1190 x 990");
    }
}
INSTANTIATE_TEST_SUITE_P(CalculationInBackground, LatePocketCancel, ::testing::Bool());

// The same for a V-carving of the 12,500 squares, and with Cancel pressed once they are carved.
TEST_F(CalculationInBackground, CancelPastAFifthStopsAVCarving) {
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 1200, 1000, 18, BLC, gePoint2(0, 0), Z_TOP));
    SelectTheGrid(125, 100);
    auto* form = new uiGravixForm(TolvaneApp::FormHost(), true);
    ASSERT_TRUE(uiMachiningTemplateDialog::ShowInToolpathToolbox(
        TolvaneApp::FormHost(), form, uiGravixForm::kDialogId, uiGravixForm::kTitleStringId,
        uiGravixForm::kDialogId));
    harness.ProcessEvents();
    ASSERT_NE(Active<uiGravixForm>(), nullptr);
    form->UseTool(std::make_unique<mcVBitTool>(90.0, TestCutterData(30.0, "V-Bit", 20.0)));
    harness.Control<QCheckBox>(kIdGravixFlatBottom)->setChecked(false);
    form->UpdateControls();
    CancelPastAFifth<uiGravixForm>("V-carving of 12,500 squares");
    // And as the carved regions are put in order, after the carving.
    CancelIn<uiGravixForm>("Ordering the regions", "V-carving of 12,500 squares");
}

// The same for prisms in the 12,500 squares, and with Cancel pressed once they are carved.
TEST_F(CalculationInBackground, CancelPastAFifthStopsPrismCarving) {
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 1200, 1000, 18, BLC, gePoint2(0, 0), Z_TOP));
    SelectTheGrid(125, 100);
    ASSERT_TRUE(harness.Run(kPrismToolpathCommand));
    auto* form = Active<uiBevelCarveForm>();
    ASSERT_NE(form, nullptr);
    form->UseTool(std::make_unique<mcVBitTool>(90.0, TestCutterData(30.0, "V-Bit", 20.0)));
    form->UpdateControls();
    // At the full prisms' depth, which asks nothing about truncating them: a shallower one asks
    // once the carving is done, and a Cancel the GUI thread could only press after that (a loaded
    // machine) would find the question already shown.
    Type(kIdStrategyCutDepth, QStringLiteral("2.5"));
    CancelPastAFifth<uiBevelCarveForm>("prisms in 12,500 squares");
    // And as the regions' toolpaths are put together and in order, after the carving.
    CancelIn<uiBevelCarveForm>("Ordering the regions", "prisms in 12,500 squares");
}

// The same for flutes along 1,600 squares (each square's flute takes milliseconds), and with
// Cancel pressed as their moves are built.
TEST_F(CalculationInBackground, CancelPastAFifthStopsFluting) {
    SelectTheGrid(40, 40);
    ASSERT_TRUE(harness.Run(kFlutingToolpathCommand));
    auto* form = Active<uiFlutingForm>();
    ASSERT_NE(form, nullptr);
    form->UseTool(TestEndMill(6.0, "6 mm End Mill"));
    form->UpdateControls();
    Type(kIdStrategyCutDepth, QStringLiteral("2"));
    CancelPastAFifth<uiFlutingForm>("flutes along 1,600 squares");
    // And as the flutes' moves are built, the last half of the work.
    CancelIn<uiFlutingForm>("Building the moves", "flutes along 1,600 squares");
}

// The same for a texture over a 1200 x 1000 sheet, and with Cancel pressed as its moves are built.
TEST_F(CalculationInBackground, CancelPastAFifthStopsATexture) {
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 1200, 1000, 18, BLC, gePoint2(0, 0), Z_TOP));
    ASSERT_TRUE(harness.Run(kTextureToolpathCommand));
    auto* form = Active<uiTextureForm>();
    ASSERT_NE(form, nullptr);
    form->UseTool(TestEndMill(6.0, "End Mill"));
    form->UpdateControls();
    Type(kIdTextureLength, QStringLiteral("20"));
    Type(kIdTextureDepth, QStringLiteral("2"));
    Type(kIdTextureStepover, QStringLiteral("4"));
    CancelPastAFifth<uiTextureForm>("texture over 1200 x 1000");
    // And as the strokes' moves are built, after the strokes themselves.
    CancelIn<uiTextureForm>("Building the moves", "texture over 1200 x 1000");
}

} // namespace ToolpathCalculationInBackgroundTest
