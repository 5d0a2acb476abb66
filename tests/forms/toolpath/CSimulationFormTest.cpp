// The preview form through "Simulate Toolpaths" and clicks on its buttons: previews cut in the
// toolpath colours, Run, Pause and Run again, Single Step to the end, Run To Retract, Close while
// paused, a deleted toolpath under a paused cursor, Reset for every Z origin, and "Toolpath Dicing";
// and the road from a pocket's Calculate, after which the form opens by itself.
#include "ToolpathFormTestSupport.h"

#include "app/document/NewDocumentRequest.h"
#include "app/document/SimulationDisplaySettings.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneSimulation.h"
#include "app/document/TolvaneSimulationShading.h"
#include "cad/gui/gxCadViewWidget.h"
#include "forms/toolpath/CSimulationForm.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "forms/toolpath/uiToolpathDicerDialog.h"
#include "forms/toolpath/uiToolpathTexts.h"
#include "machining/mcDicedPanelManager.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWriter.h"
#include "model/TolvaneModelManager.h"
#include "model/cmObjectNode.h"
#include "model/rlfDrawableRelief.h"
#include "model/z3dTextureImage.h"
#include "util/gui/CListCtrlEx.h"
#include "util/gui/utVirtualKey.h"
#include "util/utAppFolders.h"
#include "util/utFloodFillGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <QTest>

#include <algorithm>
#include <set>
#include <vector>

namespace CSimulationFormTest {

using namespace toolpathformtest;

namespace {
constexpr int kFileNew = 57600;
constexpr uint32_t kBlue = 0x00FF0000;
constexpr uint32_t kMaterial = 0x00336699;
constexpr double kThickness = 10.0; // mm

struct Move {
    int32_t kind;
    double x, y, z;
};

std::unique_ptr<mcToolpath> ToolpathOf(const char* name, const std::vector<Move>& moves) {
    mcToolpathPosData position{utJobContext::Millimetres()};
    position.InMM = true;
    position.HomeZ = 5.0f;
    auto toolpath = std::make_unique<mcToolpath>(QString::fromLatin1(name),
                                                 TestEndMill(6.0, "End Mill (6 mm)"), position, nullptr);
    mcMoveBlock block;
    QString error;
    EXPECT_TRUE(mcMoveWriter::Build(
        [&](mcMoveWriter& w) {
            gePoint3 at(0, 0, 5);
            w.WritePoint(kMoveStart, at);
            for (const Move& m : moves) {
                const gePoint3 to(m.x, m.y, m.z);
                w.WriteLine(m.kind, at, to);
                at = to;
            }
            w.WritePoint(kMoveEnd, at);
        },
        block, &error))
        << error.toStdString();
    EXPECT_TRUE(toolpath->SetMoveData(std::move(block)));
    return toolpath;
}

// Two grooves 2 mm deep along y = 20 and y = 40 (each: rapid, plunge, feed, retract) over the
// 100 x 60 mm block with Z zero on top.
std::unique_ptr<mcToolpath> TwoGrooves(const char* name) {
    return ToolpathOf(name, {{kMoveRapid, 10, 20, 5},
                             {kMovePlunge, 10, 20, -2},
                             {kMoveFeed, 90, 20, -2},
                             {kMoveRetract, 90, 20, 5},
                             {kMoveRapid, 10, 40, 5},
                             {kMovePlunge, 10, 40, -2},
                             {kMoveFeed, 90, 40, -2},
                             {kMoveRetract, 90, 40, 5}});
}

// A 30 x 20 mm part cut out through the whole thickness of the block whose top is at `top`.
std::unique_ptr<mcToolpath> CutOut(double top) {
    const double safe = top + 5, through = top - 10.5;
    return ToolpathOf("Cut out", {{kMoveRapid, 30, 20, safe},
                                  {kMovePlunge, 30, 20, through},
                                  {kMoveFeed, 60, 20, through},
                                  {kMoveFeed, 60, 40, through},
                                  {kMoveFeed, 30, 40, through},
                                  {kMoveFeed, 30, 20, through},
                                  {kMoveRetract, 30, 20, safe}});
}

class SimulationForm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        uiRegisterToolpathForms(TolvaneApp::FormHost());
        AppDefaults::SetSwapTo3dWhenCalcToolpath(false);
        harness.Frame().resize(1280, 800);
        harness.Frame().show();
        mcMaterialBlock block;
        block.Setup(true, 100, 60, kThickness, BLC, gePoint2(0, 0), Z_TOP);
        NewDocumentRequest pending(QString(), block);
        ASSERT_TRUE(harness.Run(kFileNew));
        harness.ProcessEvents();
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        SimulationDisplaySettings& shading = GetAppShadingSettings();
        shading.textureIndex = 0;
        shading.materialColour = kMaterial;
        shading.fillMode = 0;
        shading.Save();
        mcToolpathManager& toolpaths = GetAppToolpathManager();
        ASSERT_TRUE(toolpaths.AddToolpath(TwoGrooves("Blue")));
        ASSERT_TRUE(toolpaths.AddToolpath(TwoGrooves("Plain")));
        toolpaths.GetToolpath(0)->SetPreviewColour(kBlue);
        toolpaths.GetToolpath(0)->SetPreviewColourSet(true);
        toolpaths.GetToolpath(1)->SetPreviewColour(mcToolpath::kNoPreviewColour);
        toolpaths.GetToolpath(1)->SetPreviewColourSet(false);
        toolpaths.SetCurrentToolpath(0);
        ASSERT_TRUE(harness.Run(kSimulateToolpathsCommand));
        harness.ProcessEvents();
        form = dynamic_cast<CSimulationForm*>(harness.Frame().ToolpathToolbox()->GetActiveForm());
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override {
        if (harness.Frame().ToolpathToolbox())
            harness.Frame().ToolpathToolbox()->RemoveActiveForm();
        harness.ProcessEvents();
        GetAppToolpathManager().DeleteDicedPanelManager();
        GetAppToolpathManager().DeleteAllToolpaths();
    }
    // A left click on the form's control, as the user gives it.
    void Click(int id) {
        auto* button = form->Item<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << id;
        // Near the left edge: a radio button takes clicks on its circle and text only.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        harness.ProcessEvents();
    }
    bool Enabled(int id) { return form->Item<QWidget>(id)->isEnabled(); }
    // Lets a Run cut until it ends or pauses.
    void LetRunEnd() {
        for (int tick = 0; tick < 200 && form->IsRunning(); ++tick)
            QCoreApplication::processEvents();
    }
    const cmMeshModel& Model() { return document->GetSimulation()->Model(); }
    // A 20 x 20 mm component 3 mm high at (10, 10).
    void AddComponent() {
        cmMeshModel grid(20, 20, 20.0, 20.0);
        grid.SetOrigin(10.0f, 10.0f, 0.0f);
        grid.FillHeights(3.0f);
        ASSERT_NE(document->GetModelManager().CreateComponent(grid, cmCreateComponentOptions{}), nullptr);
    }
    // Whether the composite and the simulation show in the 3D view.
    std::pair<bool, bool> Shown() {
        const rlfDrawableRelief* composite = document->GetModelManager().GetCompositeModel();
        return {composite && composite->IsVisible(), document->GetSimulation()->Surface().IsVisible()};
    }
    // Cells of the simulation cut below the top.
    int CutCells() {
        const cmMeshModel& model = Model();
        int cut = 0;
        for (int i = 0; i < model.GetNX() * model.GetNY(); ++i)
            cut += model.Heights()[i] < float(kThickness) - 0.01f && model.Heights()[i] > 0.0f;
        return cut;
    }

    AppTestHarness harness;
    TolvaneCadDoc* document = nullptr;
    CSimulationForm* form = nullptr;
};
} // namespace

TEST_F(SimulationForm, PreviewAllCutsEveryToolpathInItsColour) {
    ASSERT_TRUE(document->HasSimulation());
    Click(kIdSimulationToolpathFill);
    EXPECT_EQ(GetAppShadingSettings().fillMode, 2);
    Click(kIdSimulationPreviewAll);
    EXPECT_GT(CutCells(), 0);
    const TolvaneSimulationShading& shading = GetAppSimulationShading();
    ASSERT_TRUE(shading.Exists());
    EXPECT_EQ(document->GetSimulation()->Surface().GetTexture(), shading.Image());
    const int blue = GetAppToolpathManager().GetToolpath(0)->GetPreviewSlot();
    const int plain = GetAppToolpathManager().GetToolpath(1)->GetPreviewSlot();
    int blueCells = 0, plainCells = 0, uncut = 0;
    const utFloodFillGrid& cuts = *shading.CutGrid();
    for (int y = 0; y < cuts.GetHeight(); ++y)
        for (int x = 0; x < cuts.GetWidth(); ++x) {
            const uint32_t colour = shading.Image()->PixelColour(x, y);
            if (cuts.At(x, y) == 0)
                uncut += colour == kMaterial;
            // Both grooves run twice: the second toolpath cuts nothing new.
            blueCells += cuts.At(x, y) == blue && colour == kBlue;
            plainCells += cuts.At(x, y) == plain;
        }
    EXPECT_GT(blueCells, 0);
    EXPECT_EQ(plainCells, 0);
    EXPECT_GT(uncut, blueCells);

    // The grooves cut nothing free: "Delete Waste Material" leaves the material as it is.
    const std::vector<float> heights(Model().Heights(),
                                     Model().Heights() + Model().GetNX() * Model().GetNY());
    Click(kIdSimulationDeleteWaste);
    EXPECT_TRUE(std::equal(heights.begin(), heights.end(), Model().Heights()));

    Click(kIdSimulationSetAll);
    const mcToolpath& plainToolpath = *GetAppToolpathManager().GetToolpath(1);
    EXPECT_TRUE(plainToolpath.IsPreviewColourSet());
    EXPECT_EQ(plainToolpath.GetPreviewColour(), kBlue);
}

// The pickers go through the colour dialog; the toolpath picker's "No Color" takes the current
// toolpath's own colour away, so its cells show the material.
TEST_F(SimulationForm, ThePickersColourTheMaterialAndTheCurrentToolpath) {
    Click(kIdSimulationToolpathFill);
    Click(kIdSimulationPreviewToolpath);
    const TolvaneSimulationShading& shading = GetAppSimulationShading();
    mcToolpath& current = *GetAppToolpathManager().GetToolpath(0);
    const auto cellColours = [&](int slot) {
        std::set<uint32_t> colours;
        for (int y = 0; y < shading.CutGrid()->GetHeight(); ++y)
            for (int x = 0; x < shading.CutGrid()->GetWidth(); ++x)
                if (shading.CutGrid()->At(x, y) == slot)
                    colours.insert(shading.Image()->PixelColour(x, y));
        return colours;
    };
    ASSERT_EQ(cellColours(current.GetPreviewSlot()), std::set<uint32_t>{kBlue});

    constexpr uint32_t kGreen = 0x0000FF00;
    harness.Hooks().menuAnswers = {CSimulationForm::kMoreColoursItem};
    harness.Hooks().colourAnswers = {int(kGreen)};
    Click(kIdSimulationToolpathColour);
    EXPECT_EQ(current.GetPreviewColour(), kGreen);
    EXPECT_TRUE(current.IsPreviewColourSet());
    EXPECT_EQ(cellColours(current.GetPreviewSlot()), std::set<uint32_t>{kGreen});

    harness.Hooks().menuAnswers = {CSimulationForm::kNoColourItem};
    Click(kIdSimulationToolpathColour);
    EXPECT_FALSE(current.IsPreviewColourSet());
    EXPECT_EQ(cellColours(current.GetPreviewSlot()), std::set<uint32_t>{kMaterial});

    constexpr uint32_t kDarkGrey = 0x00333333;
    harness.Hooks().colourAnswers = {int(kDarkGrey)};
    Click(kIdSimulationMaterialColour);
    EXPECT_EQ(GetAppShadingSettings().materialColour, kDarkGrey);
    EXPECT_EQ(cellColours(0), std::set<uint32_t>{kDarkGrey}) << "the uncut cells";
}

// A texture of the user's texture folder shows on the uncut material beside the toolpath colour;
// stepping onto the folder's heading in the list selects the texture after it.
TEST_F(SimulationForm, ATextureShowsOnTheUncutMaterialBesideTheToolpathColour) {
    harness.Frame().ToolpathToolbox()->RemoveActiveForm();
    harness.ProcessEvents();
    constexpr QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0);
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(kRed);
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x)
            picture.setPixel(x, y, kGreen);
    const QString woods = utGetBitmapTexturesFolder() + QStringLiteral("/01_Woods");
    ASSERT_TRUE(QDir().mkpath(woods));
    ASSERT_TRUE(picture.save(woods + QStringLiteral("/Oak.bmp")));
    ASSERT_TRUE(picture.save(woods + QStringLiteral("/ash.bmp")));
    GetAppSimulationShading().Textures() = {}; // read at start-up: the form reads it again
    SimulationDisplaySettings& settings = GetAppShadingSettings();
    settings.textureIndex = 3; // "   Oak"
    settings.fillMode = 2;
    settings.Save();
    ASSERT_TRUE(harness.Run(kSimulateToolpathsCommand));
    harness.ProcessEvents();
    form = dynamic_cast<CSimulationForm*>(harness.Frame().ToolpathToolbox()->GetActiveForm());
    ASSERT_NE(form, nullptr);
    auto* textures = form->Item<QComboBox>(kIdSimulationTextures);
    ASSERT_EQ(textures->count(), 6) << "Use Solid Color, Woods, ash, Oak, Pine, Walnut";
    EXPECT_EQ(textures->itemText(3), QStringLiteral("   Oak"));
    EXPECT_EQ(textures->currentIndex(), 3);
    EXPECT_TRUE(form->FindImage(kIdSimulationTexturePicture)->visible);
    EXPECT_FALSE(form->FindImage(kIdSimulationSolidPicture)->visible);

    Click(kIdSimulationPreviewAll);
    const TolvaneSimulationShading& shading = GetAppSimulationShading();
    const z3dTextureImage& image = *shading.Image();
    const int nx = image.GetWidth(), ny = image.GetHeight();
    EXPECT_EQ(image.PixelColour(nx / 4, ny / 2), 0x000000FFu) << "red on the left";
    EXPECT_EQ(image.PixelColour(3 * nx / 4, ny / 2), 0x0000FF00u) << "green on the right";
    const int blue = GetAppToolpathManager().GetToolpath(0)->GetPreviewSlot();
    int blueCells = 0, cutCells = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (shading.CutGrid()->At(x, y) == blue) {
                ++cutCells;
                blueCells += image.PixelColour(x, y) == kBlue;
            }
    EXPECT_GT(cutCells, 0);
    EXPECT_EQ(blueCells, cutCells);
    FormPicture(*form, "simulation_form.png", harness);

    textures->setFocus();
    QTest::keyClick(textures, Qt::Key_Up); // onto "   ash"
    EXPECT_EQ(GetAppShadingSettings().textureIndex, 2);
    QTest::keyClick(textures, Qt::Key_Up); // onto the heading "Woods"
    EXPECT_EQ(textures->currentIndex(), 2) << "the texture after the heading";
    EXPECT_EQ(GetAppShadingSettings().textureIndex, 2);
}

// For every Z origin: the waste level lies just above the block's bottom.
TEST_F(SimulationForm, DeleteWasteMaterialKeepsOnlyThePartsCutFree) {
    for (int origin : {Z_TOP, Z_CENTRE, Z_BOTTOM}) {
        const double top = origin == Z_TOP ? 0.0 : origin == Z_CENTRE ? kThickness / 2 : kThickness;
        ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 100, 60, kThickness, BLC, gePoint2(0, 0), origin));
        GetAppToolpathManager().DeleteAllToolpaths();
        ASSERT_TRUE(GetAppToolpathManager().AddToolpath(CutOut(top)));
        Click(kIdSimulationResetPreview);
        Click(kIdSimulationPreviewAll);
        Click(kIdSimulationDeleteWaste);
        const cmMeshModel& model = Model();
        const auto heightAt = [&](double x, double y) {
            const int column = int((x - model.GetOriginX()) / model.GetCellX());
            const int row = int((y - model.GetOriginY()) / model.GetCellY());
            return model.Heights()[size_t(row) * size_t(model.GetNX()) + size_t(column)];
        };
        EXPECT_EQ(heightAt(45, 30), float(kThickness)) << "the part, origin " << origin;
        EXPECT_EQ(heightAt(10, 50), utFloatGrid::kNoHeight) << "the waste around it, origin " << origin;
        EXPECT_EQ(heightAt(80, 10), utFloatGrid::kNoHeight) << origin;
    }
}

TEST_F(SimulationForm, RunPausesAndRunsOnWhileAnotherToolpathStartsAfresh) {
    Click(kIdSimulationSingleStep);
    const int first = form->MovesStepped();
    Click(kIdSimulationSingleStep);
    Click(kIdSimulationSingleStep);
    ASSERT_TRUE(form->HasStepCursor());
    const int stepped = form->MovesStepped();
    EXPECT_GT(stepped, first);
    EXPECT_TRUE(Enabled(kIdSimulationStop));
    EXPECT_FALSE(Enabled(kIdSimulationPreviewAll));

    Click(kIdSimulationRun);
    EXPECT_TRUE(Enabled(kIdSimulationPause));
    Click(kIdSimulationPause);
    LetRunEnd();
    ASSERT_TRUE(form->HasStepCursor()) << "paused, the cursor stays";
    EXPECT_FALSE(form->IsRunning());
    const int paused = form->MovesStepped();
    EXPECT_GE(paused, stepped);

    Click(kIdSimulationRun);
    Click(kIdSimulationPause);
    LetRunEnd();
    EXPECT_GE(form->MovesStepped(), paused) << "run on from the paused move";

    GetAppToolpathManager().SetCurrentToolpath(1);
    Click(kIdSimulationSingleStep);
    EXPECT_EQ(form->MovesStepped(), first) << "another current toolpath starts at its first move";

    Click(kIdSimulationRun);
    LetRunEnd();
    EXPECT_FALSE(form->HasStepCursor()) << "a run to the end releases its cursor";
    EXPECT_FALSE(CSimulationForm::IsFinished());
    EXPECT_GT(CutCells(), 0);
}

TEST_F(SimulationForm, SingleStepToTheEndIsFinishedUntilReset) {
    for (int step = 0; step < 40 && !CSimulationForm::IsFinished(); ++step)
        Click(kIdSimulationSingleStep);
    ASSERT_TRUE(CSimulationForm::IsFinished());
    EXPECT_FALSE(form->HasStepCursor());
    EXPECT_FALSE(Enabled(kIdSimulationSingleStep));
    EXPECT_FALSE(Enabled(kIdSimulationRunToRetract));
    EXPECT_TRUE(Enabled(kIdSimulationRun));
    EXPECT_GT(CutCells(), 0);
    Click(kIdSimulationResetPreview);
    EXPECT_FALSE(CSimulationForm::IsFinished());
    EXPECT_TRUE(Enabled(kIdSimulationSingleStep));
    EXPECT_EQ(CutCells(), 0);
}

TEST_F(SimulationForm, RunToRetractCutsOneGrooveAtATime) {
    Click(kIdSimulationRunToRetract);
    ASSERT_TRUE(form->HasStepCursor());
    const int firstGroove = CutCells();
    EXPECT_GT(firstGroove, 0);
    EXPECT_FALSE(CSimulationForm::IsFinished());
    Click(kIdSimulationRunToRetract);
    EXPECT_GT(CutCells(), firstGroove);
}

TEST_F(SimulationForm, CloseWhilePausedOnlyStops) {
    Click(kIdSimulationSingleStep);
    ASSERT_TRUE(form->HasStepCursor());
    Click(kIdSimulationClose);
    ASSERT_EQ(harness.Frame().ToolpathToolbox()->GetActiveForm(), form);
    EXPECT_FALSE(form->HasStepCursor());
    Click(kIdSimulationClose);
    EXPECT_EQ(harness.Frame().ToolpathToolbox()->GetActiveForm(), nullptr);
    EXPECT_FALSE(CSimulationForm::IsPreviewFormOpen());
}

// The paused cursor walks the deleted toolpath's freed moves unless it goes with the toolpath.
TEST_F(SimulationForm, ADeletedToolpathTakesThePausedCursorWithIt) {
    Click(kIdSimulationSingleStep);
    ASSERT_TRUE(form->HasStepCursor());
    ASSERT_TRUE(GetAppToolpathManager().DeleteToolpath(GetAppToolpathManager().GetToolpath(0)->GetId()));
    EXPECT_FALSE(form->HasStepCursor());
    GetAppToolpathManager().SetCurrentToolpath(0);
    Click(kIdSimulationRun);
    LetRunEnd();
    EXPECT_FALSE(form->HasStepCursor());
    EXPECT_GT(CutCells(), 0);
}

TEST_F(SimulationForm, PreviewVisibleWithoutVisibleToolpathsSaysSo) {
    GetAppToolpathManager().HideAllToolpaths();
    const size_t before = harness.Hooks().boxes.size();
    Click(kIdSimulationPreviewVisible);
    ASSERT_EQ(harness.Hooks().boxes.size(), before + 1);
    EXPECT_EQ(harness.Hooks().boxes.back().text, QStringLiteral("There are no visible toolpaths to preview"));
    EXPECT_EQ(CutCells(), 0);
}

TEST_F(SimulationForm, ARotaryToolpathOffersNoStepping) {
    GetAppToolpathManager().GetToolpath(1)->SetBool(QStringLiteral("IsRotaryToolpath"), true);
    GetAppToolpathManager().SetCurrentToolpath(1);
    harness.ProcessEvents();
    for (int id : {kIdSimulationRun, kIdSimulationSingleStep, kIdSimulationRunToRetract})
        EXPECT_FALSE(Enabled(id)) << id;
    GetAppToolpathManager().SetCurrentToolpath(0);
    EXPECT_TRUE(Enabled(kIdSimulationRun));
}

// After Reset the uncut top stands at the block's surface whatever the Z origin, painted with the
// material once.
TEST_F(SimulationForm, ResetLeavesUncutMaterialForEveryZOrigin) {
    for (int origin : {Z_TOP, Z_CENTRE, Z_BOTTOM}) {
        ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 100, 60, kThickness, BLC, gePoint2(0, 0), origin));
        Click(kIdSimulationPreviewAll);
        EXPECT_GT(CutCells(), 0) << origin;
        const int paints = GetAppSimulationShading().PaintCount();
        Click(kIdSimulationResetPreview);
        EXPECT_EQ(GetAppSimulationShading().PaintCount(), paints + 1) << origin;
        EXPECT_EQ(CutCells(), 0) << origin;
        float low = 0, high = 0;
        ASSERT_TRUE(Model().ComputeHeightRange(low, high));
        EXPECT_FLOAT_EQ(high, float(kThickness)) << origin;
        EXPECT_FLOAT_EQ(Model().GetMaterialTop(), float(GetAppMaterialBlock().GetBox().max.z)) << origin;
    }
}

// "High Quality" with the form open rebuilds the simulation finer and shows it in the shading at
// once, not in one flat colour until the next preview.
TEST_F(SimulationForm, AQualityChangeShowsTheRebuiltSimulationShadedAtOnce) {
    constexpr int kHighQualityCommand = 33000;
    struct StandardAfterwards {
        ~StandardAfterwards() { GetAppShadingSettings().SetQuality(0); }
    } restore;
    Click(kIdSimulationPreviewAll);
    const int cellsBefore = Model().GetNX() * Model().GetNY();
    ASSERT_TRUE(harness.Run(kHighQualityCommand));
    harness.ProcessEvents();
    EXPECT_GT(Model().GetNX() * Model().GetNY(), cellsBefore * 3 / 2);
    const z3dTextureImage* image = GetAppSimulationShading().Image();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(document->GetSimulation()->Surface().GetTexture(), image);
    EXPECT_EQ(image->GetWidth(), Model().GetNX());
    EXPECT_EQ(image->GetHeight(), Model().GetNY());
    EXPECT_EQ(image->PixelColour(image->GetWidth() / 2, image->GetHeight() / 2), kMaterial);
}

// The state pictures beside the controls follow the clicks: one of each pair shows (the texture's
// pair is checked with a texture chosen, above); the step buttons show glyphs.
TEST_F(SimulationForm, StatePicturesFollowTheSettingsAndStepButtonsShowGlyphs) {
    // Each step button shows its own glyph and says what it does in its tool tip.
    std::vector<QImage> glyphs;
    for (const auto& [id, tip] :
         {std::pair{kIdSimulationRun, "Run"}, std::pair{kIdSimulationPause, "Pause"},
          std::pair{kIdSimulationSingleStep, "Single Step"},
          std::pair{kIdSimulationRunToRetract, "Run To Retract"}, std::pair{kIdSimulationStop, "Stop"}}) {
        auto* button = form->Item<QPushButton>(id);
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(tip));
        EXPECT_TRUE(button->text().isEmpty());
        glyphs.push_back(button->icon().pixmap(16, 16).toImage());
        EXPECT_FALSE(glyphs.back().isNull()) << tip;
    }
    for (size_t i = 0; i < glyphs.size(); ++i)
        for (size_t j = i + 1; j < glyphs.size(); ++j)
            EXPECT_NE(glyphs[i], glyphs[j]) << i << " " << j;

    const auto shown = [&](int id) {
        const utTaskPanelDlgImage* image = form->FindImage(id);
        return image && image->visible;
    };
    EXPECT_TRUE(shown(kIdSimulationSolidPicture)) << "no texture chosen";
    EXPECT_FALSE(shown(kIdSimulationTexturePicture));
    const bool animate = form->Item<QCheckBox>(kIdSimulationAnimate)->isChecked();
    struct Case {
        int click;
        int shownPicture, hiddenPicture;
    };
    const Case cases[] = {
        {kIdSimulationMaterialFill, kIdSimulationMaterialFillPicture, kIdSimulationColourFillPicture},
        {kIdSimulationToolpathFill, kIdSimulationColourFillPicture, kIdSimulationMaterialFillPicture},
        {kIdSimulationGlobalFill, kIdSimulationColourFillPicture, kIdSimulationMaterialFillPicture},
        {kIdSimulationAnimate, animate ? kIdSimulationStillPicture : kIdSimulationAnimatePicture,
         animate ? kIdSimulationAnimatePicture : kIdSimulationStillPicture},
        {kIdSimulationAnimate, animate ? kIdSimulationAnimatePicture : kIdSimulationStillPicture,
         animate ? kIdSimulationStillPicture : kIdSimulationAnimatePicture}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        Click(c.click);
        EXPECT_TRUE(shown(c.shownPicture));
        EXPECT_FALSE(shown(c.hiddenPicture));
    }
}

// With "Draw tool" the cutter stands where Run To Retract stopped: the first groove's retract, at
// (90, 20) with its tip 5 mm up; a preview takes it away.  Without it no cutter shows.
TEST_F(SimulationForm, DrawToolShowsTheCutterWhereTheStepStopped) {
    if (!form->Item<QCheckBox>(kIdSimulationAnimate)->isChecked())
        Click(kIdSimulationAnimate);
    for (bool draw : {true, false}) {
        SCOPED_TRACE(draw ? "draw tool" : "no tool");
        if (form->Item<QCheckBox>(kIdSimulationDrawTool)->isChecked() != draw)
            Click(kIdSimulationDrawTool);
        Click(kIdSimulationResetPreview);
        Click(kIdSimulationRunToRetract);
        const TolvaneSimulationTool& tool = document->GetSimulation()->Tool();
        EXPECT_EQ(tool.IsVisible(), draw);
        EXPECT_EQ(tool.Outline().empty(), !draw);
        if (!draw)
            continue;
        geBox3 box;
        for (const gePoint3& p : tool.Outline())
            box.Merge(p.x, p.y, p.z);
        EXPECT_NEAR((box.min.x + box.max.x) / 2, 90.0, 1e-4);
        EXPECT_NEAR((box.min.y + box.max.y) / 2, 20.0, 1e-4);
        EXPECT_NEAR(box.max.x - box.min.x, 6.0, 1e-4) << "the 6 mm cutter";
        EXPECT_NEAR(box.min.z, 5.0, 1e-4);
        Click(kIdSimulationStop);
        Click(kIdSimulationPreviewAll);
        EXPECT_FALSE(document->GetSimulation()->Tool().IsVisible());
    }
}

// Calculate in the pocket form (after one with Ctrl held, which keeps the form): the preview form
// takes its place, Preview All cuts the pocket in
// its colour with the toolpath hidden (its list box cleared, so its lines do not cover the cut),
// and Single Step and Run To Retract cut from a fresh block.
// The composite and the preview hide each other: the form shows the simulation in the
// composite's place; a component made from the preview with Ctrl held rebuilds the composite,
// which hides the simulation; closing the form brings the composite back.
TEST_F(SimulationForm, TheCompositeAndThePreviewHideEachOther) {
    Click(kIdSimulationClose);
    AddComponent();
    EXPECT_EQ(Shown(), std::pair(true, false)) << "the rebuild hides the simulation";
    ASSERT_TRUE(harness.Run(kSimulateToolpathsCommand));
    harness.ProcessEvents();
    form = dynamic_cast<CSimulationForm*>(harness.Frame().ToolpathToolbox()->GetActiveForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Shown(), std::pair(false, true));
    Click(kIdSimulationPreviewAll);
    EXPECT_EQ(Shown(), std::pair(false, true));

    std::vector<GUID> before;
    document->GetModelManager().GetChildIds(before, GUID{});
    harness.Hooks().keysDown.insert(VK_CONTROL);
    ASSERT_TRUE(harness.Run(kDocCmdComponentFromPreview));
    harness.Hooks().keysDown.clear();
    std::vector<GUID> after;
    document->GetModelManager().GetChildIds(after, GUID{});
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(document->GetModelManager().FindNode(after.back())->GetName(),
              QStringLiteral("Toolpath Preview"));
    EXPECT_EQ(Shown(), std::pair(true, false));
    Click(kIdSimulationClose);
    EXPECT_EQ(Shown(), std::pair(true, false));
}

// The cutter's outline belongs to the simulation: when a composite rebuild puts the composite
// back in its place while the form stays open, the outline goes with it.
TEST_F(SimulationForm, TheCutterOutlineHidesWithTheSimulation) {
    Click(kIdSimulationClose);
    AddComponent();
    ASSERT_TRUE(harness.Run(kSimulateToolpathsCommand));
    harness.ProcessEvents();
    form = dynamic_cast<CSimulationForm*>(harness.Frame().ToolpathToolbox()->GetActiveForm());
    ASSERT_NE(form, nullptr);
    if (!form->Item<QCheckBox>(kIdSimulationAnimate)->isChecked())
        Click(kIdSimulationAnimate);
    if (!form->Item<QCheckBox>(kIdSimulationDrawTool)->isChecked())
        Click(kIdSimulationDrawTool);
    Click(kIdSimulationResetPreview);
    Click(kIdSimulationRunToRetract);
    Click(kIdSimulationStop); // the outline stays where the step stopped
    ASSERT_TRUE(document->GetSimulation()->Tool().IsVisible());
    harness.Hooks().keysDown.insert(VK_CONTROL);
    ASSERT_TRUE(harness.Run(kDocCmdComponentFromPreview));
    harness.Hooks().keysDown.clear();
    ASSERT_EQ(Shown(), std::pair(true, false));
    EXPECT_FALSE(document->GetSimulation()->Tool().IsVisible()) << "no outline over the composite";
    // The simulation back, a step shows the outline; the composite shown in its place takes both
    // away.
    ASSERT_TRUE(document->GetModelManager().ShowSimulationModel());
    Click(kIdSimulationRunToRetract);
    Click(kIdSimulationStop);
    ASSERT_TRUE(document->GetSimulation()->Tool().IsVisible());
    ASSERT_TRUE(document->GetModelManager().ShowCompositeModel());
    EXPECT_FALSE(document->GetSimulation()->Tool().IsVisible());
}

TEST_F(SimulationForm, CalculateAPocketAndThePreviewFormOpensOnIt) {
    Click(kIdSimulationClose);
    ASSERT_EQ(harness.Frame().ToolpathToolbox()->GetActiveForm(), nullptr);
    AddComponent(); // the preview shows in the composite's place
    GetAppToolpathManager().DeleteAllToolpaths();
    auto contour = std::make_unique<zdContour>(0.001);
    contour->AppendPoint(20, 15);
    for (const gePoint3& to :
         {gePoint3(80, 15, 0), gePoint3(80, 45, 0), gePoint3(20, 45, 0), gePoint3(20, 15, 0)})
        contour->LineTo(to);
    auto* rectangle = new gxCadContour(std::move(contour));
    document->GetLayerManager()->GetActiveLayer()->AddObject(rectangle, true);
    document->GetSelectionList()->Add(rectangle, true, false);
    AppDefaults::SetSwapTo3dWhenCalcToolpath(true);
    ASSERT_TRUE(harness.Run(kPocketToolpathCommand));
    harness.ProcessEvents();
    QPointer<uiPocketMachineForm> pocket =
        dynamic_cast<uiPocketMachineForm*>(harness.Frame().ToolpathToolbox()->GetActiveForm());
    ASSERT_NE(pocket, nullptr);
    pocket->UseTool(TestEndMill(6.0, "End Mill 6"));
    pocket->UpdateControls();
    harness.Control<QLineEdit>(kIdStrategyCutDepth)->setText(QStringLiteral("2"));
    const auto calculate = [&] {
        auto* button = harness.Control<QAbstractButton>(kIdCalculate);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        harness.ProcessEvents();
    };
    // With Ctrl held the pocket form stays, keeping the toolpath it made for the next Calculate.
    harness.Hooks().keysDown.insert(VK_CONTROL);
    calculate();
    harness.Hooks().keysDown.clear();
    ASSERT_EQ(harness.Frame().ToolpathToolbox()->GetActiveForm(), pocket.data());
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1);
    calculate();
    AppDefaults::SetSwapTo3dWhenCalcToolpath(false);

    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1) << "replaced, not added";
    mcToolpath* made = GetAppToolpathManager().GetToolpath(0);
    form = dynamic_cast<CSimulationForm*>(harness.Frame().ToolpathToolbox()->GetActiveForm());
    ASSERT_NE(form, nullptr) << "the preview form takes the pocket form's place";
    EXPECT_TRUE(pocket.isNull()) << "the pocket form is gone";
    EXPECT_FALSE(IsAppWorking());
    EXPECT_EQ(Shown(), std::pair(false, true));

    Click(kIdSimulationResetPreview);
    Click(kIdSimulationToolpathFill);
    made->SetPreviewColour(kBlue);
    made->SetPreviewColourSet(true);
    Click(kIdSimulationPreviewAll);
    const int pocketCells = CutCells();
    EXPECT_GT(pocketCells, 0);
    const TolvaneSimulationShading& shading = GetAppSimulationShading();
    EXPECT_EQ(shading.Image()->PixelColour(Model().GetNX() / 2, Model().GetNY() / 2), kBlue);
    CListCtrlEx* list = harness.Frame().ToolpathList();
    EXPECT_FALSE(made->IsVisible());
    EXPECT_FALSE(list->GetCheck(0)) << "the list shows the toolpath hidden, as it is";

    Click(kIdSimulationResetPreview);
    Click(kIdSimulationSingleStep);
    EXPECT_TRUE(form->HasStepCursor());
    const int afterStep = CutCells();
    Click(kIdSimulationRunToRetract);
    EXPECT_GT(CutCells(), afterStep);
    EXPECT_LE(CutCells(), pocketCells);
}

// The tiling window with the preview open: "Update Tiles" starts the preview afresh on the active
// tile alone (every cell outside it undefined), a previewed groove cuts only there, another tile
// picked by a double click in the drawing shows after Reset Preview, and hiding the window
// switches tiling off.
TEST_F(SimulationForm, TilingPreviewsTheActiveTileAlone) {
    Click(kIdSimulationPreviewAll);
    ASSERT_GT(CutCells(), 0);
    ASSERT_TRUE(harness.Run(kToolpathTilingCommand));
    uiToolpathDicerDialog* tiling = uiToolpathDicerDialog::Instance();
    ASSERT_NE(tiling, nullptr);
    const auto click = [&](int id) {
        QWidget* control = tiling->GetDlgItem(id);
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
        harness.ProcessEvents();
    };
    click(kIdDicerTileToolpaths);
    click(kIdDicerFeedX);
    auto* width = tiling->Item<QLineEdit>(kIdDicerWidth);
    width->clear();
    QTest::keyClicks(width, QStringLiteral("40"));
    click(kIdDicerUpdateTiles);
    mcDicedPanelManager* tiles = GetAppToolpathManager().GetDicedPanelManager(false);
    ASSERT_NE(tiles, nullptr);
    ASSERT_EQ(tiles->GetPanelCount(), 3);
    // The X range (mm) of the cells that keep a height, and how many lost theirs.
    const auto kept = [&](double& low, double& high) {
        const cmMeshModel& model = Model();
        int masked = 0;
        low = 1e9, high = -1e9;
        for (int j = 0; j < model.GetNY(); ++j)
            for (int i = 0; i < model.GetNX(); ++i) {
                if (model.Heights()[j * model.GetNX() + i] == utFloatGrid::kNoHeight) {
                    ++masked;
                    continue;
                }
                const double x = model.GetOriginX() + i * model.GetCellX();
                low = std::min(low, x), high = std::max(high, x);
            }
        return masked;
    };
    struct Step {
        int tile;
        double from, to; // mm
    };
    for (const Step& step : {Step{0, 0, 40}, Step{1, 40, 80}}) {
        SCOPED_TRACE(step.tile);
        if (step.tile > 0) { // picked by a double click on it in the drawing
            gxCadViewWidget* drawing = harness.App().Get2dView();
            ASSERT_NE(drawing, nullptr);
            const QPoint at = drawing->View().WorldToPixel(gePoint2((step.from + step.to) / 2, 30));
            QTest::mouseDClick(drawing->viewport(), Qt::LeftButton, {}, at);
            harness.ProcessEvents();
            ASSERT_EQ(tiles->GetActivePanelIndex(), step.tile);
            EXPECT_EQ(tiling->Item<QComboBox>(kIdDicerTileList)->currentIndex(), step.tile);
            if (const QString folder = qEnvironmentVariable("GRAVIX_FORM_SCREENSHOTS"); !folder.isEmpty()) {
                harness.Run(kGxCmdZoomWorkpiece);
                harness.ProcessEvents();
                harness.Frame().grab().save(QDir(folder).filePath(QStringLiteral("tiles_2d.png")));
            }
            Click(kIdSimulationResetPreview);
        }
        EXPECT_EQ(CutCells(), 0) << "afresh";
        double low = 0, high = 0;
        EXPECT_GT(kept(low, high), 0);
        EXPECT_NEAR(low, step.from, Model().GetCellX());
        EXPECT_NEAR(high, step.to, Model().GetCellX());
        Click(kIdSimulationPreviewToolpath);
        EXPECT_GT(CutCells(), 0) << "the groove within the tile";
    }
    click(kIdDicerHide);
    EXPECT_FALSE(tiles->IsTileToolpaths());
    Click(kIdSimulationResetPreview);
    double low = 0, high = 0;
    EXPECT_EQ(kept(low, high), 0) << "tiling off: the whole block";
}

// The tiling window first opens centred on the main window, on the screen, as the dialogs do;
// moved by the user and hidden with its own button, it comes back where it was left.
TEST_F(SimulationForm, TheTilingWindowOpensOverTheMainWindowAndComesBackWhereItWasLeft) {
    harness.Frame().setGeometry(40, 30, 700, 500); // within the test screen
    harness.ProcessEvents();
    ASSERT_TRUE(harness.Run(kToolpathTilingCommand));
    harness.ProcessEvents();
    uiToolpathDicerDialog* tiling = uiToolpathDicerDialog::Instance();
    ASSERT_NE(tiling, nullptr);
    ASSERT_TRUE(tiling->isVisible());
    const QRect main = harness.Frame().geometry();
    const QRect shown = tiling->geometry();
    EXPECT_NEAR(shown.center().x(), main.center().x(), 2) << "centred across the main window";
    EXPECT_TRUE(main.contains(shown.center())) << "over the main window";
    EXPECT_TRUE(tiling->screen()->availableGeometry().contains(shown)) << "whole on the screen";

    const QPoint left = tiling->pos() + QPoint(-30, 20);
    tiling->move(left);
    QWidget* hide = tiling->GetDlgItem(kIdDicerHide);
    QTest::mouseClick(hide, Qt::LeftButton, {}, hide->rect().center());
    harness.ProcessEvents();
    ASSERT_FALSE(tiling->isVisible());
    ASSERT_TRUE(harness.Run(kToolpathTilingCommand));
    harness.ProcessEvents();
    EXPECT_EQ(tiling->pos(), left) << "where the user left it";
    tiling->HideForm();
}

TEST_F(SimulationForm, ToolpathDicingShowsTheTilingWindow) {
    ASSERT_TRUE(harness.IsEnabled(kToolpathTilingCommand));
    ASSERT_TRUE(harness.Run(kToolpathTilingCommand));
    uiToolpathDicerDialog* tiling = uiToolpathDicerDialog::Instance();
    ASSERT_NE(tiling, nullptr);
    EXPECT_TRUE(tiling->isVisible());
    EXPECT_TRUE(tiling->windowFlags().testFlag(Qt::Tool));
    ASSERT_TRUE(harness.Run(kToolpathTilingCommand));
    EXPECT_EQ(uiToolpathDicerDialog::Instance(), tiling) << "one window";
    const auto unitsLabel = [&] { return tiling->Item<QLabel>(kIdDicerWidthUnits)->text(); };
    EXPECT_EQ(unitsLabel(), uiToolpathText(kTextMillimetres));
    tiling->HideForm();

    // The window outlives a change of the job's units; shown again it names the new ones.
    ASSERT_TRUE(GetAppMaterialBlock().Setup(false, 4, 2, 0.5, BLC, gePoint2(0, 0), Z_TOP));
    ASSERT_TRUE(harness.Run(kToolpathTilingCommand));
    for (int id : {kIdDicerWidthUnits, kIdDicerHeightUnits, kIdDicerOverlapUnits})
        EXPECT_EQ(tiling->Item<QLabel>(id)->text(), uiToolpathText(kTextInches)) << id;
    tiling->HideForm();
}

} // namespace CSimulationFormTest
