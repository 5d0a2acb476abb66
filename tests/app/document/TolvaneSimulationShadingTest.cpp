// The simulation's colours: the texture list read from a folder, cells marked with the slot of
// the toolpath that cut them, and each paint's colours per fill mode.
#include "app/document/TolvaneSimulationShading.h"
#include "app/document/SimulationDisplaySettings.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "model/cmMeshModel.h"
#include "model/z3dTextureImage.h"
#include "support/RecordingSink.h"
#include "support/utTestFolders.h"
#include "util/utFloodFillGrid.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace TolvaneSimulationShadingTest {

namespace {

// Follows the simulation's colours from the texture folder to the pixels of the shading image.
// Pictures on disk become a flat list of headings and textures, and the display settings choose an
// entry of it by index or by stored name. For the cells, the shading is first created at the
// grid's size, then compares the heights before and after a cut and writes the toolpath's slot
// into its cut grid. The paint calls turn those slots into pixels, so marking has to come before
// painting. Start-up settings are checked last, against the program's settings store.
constexpr uint32_t kMaterial = 0x00336699;
constexpr uint32_t kBlue = 0x00FF0000;

// Writes content that cannot be decoded as a picture, which serves the tests of names and the test
// of a failed read. A failed ASSERT leaves just this function, and the calling test goes on.
void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
}

SimulationDisplaySettings SolidMaterial(int fillMode) {
    SimulationDisplaySettings settings;
    // Entry 0 of the list is the solid colour, so the paint uses materialColour and no picture.
    settings.textureIndex = 0;
    settings.materialColour = kMaterial;
    settings.fillMode = fillMode;
    return settings;
}

std::unique_ptr<mcToolpath> NamedToolpath(const char* name) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 6.0;
    mcToolpathPosData position{utJobContext::InUnits(true)};
    return std::make_unique<mcToolpath>(QString::fromLatin1(name), std::make_unique<mcEndMillTool>(data),
                                        position, nullptr);
}

// A flat 4 x 3 grid at height 10.
std::unique_ptr<cmMeshModel> Flat(int nx = 4, int ny = 3) {
    auto model = std::make_unique<cmMeshModel>(nx, ny, double(nx), double(ny));
    model->FillHeights(10.0f);
    return model;
}

} // namespace

TEST(TolvaneTextureList, FoldersBecomeHeadingsOverTheirIndentedTexturesInNameOrder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The upper-case O would come before the lower-case a by character code, so this pair shows
    // that case is ignored in the order.
    Touch(root.filePath(QStringLiteral("01_Woods/Oak.jpg")));
    Touch(root.filePath(QStringLiteral("01_Woods/ash.bmp")));
    Touch(root.filePath(QStringLiteral("01_Woods/notes.txt")));
    Touch(root.filePath(QStringLiteral("Slate.tif")));
    // A folder without pictures must add no heading.
    QDir().mkpath(root.filePath(QStringLiteral("02_Empty")));
    TolvaneTextureList list;
    RecordingSink sink;
    ASSERT_TRUE(list.Load(root.path(), sink));
    // The number prefix of the folder is dropped from its heading, extensions are dropped from the
    // pictures, and three spaces mark a texture as standing under a heading.
    EXPECT_EQ(list.names,
              (QStringList{QStringLiteral("Use Solid Color"), QStringLiteral("Slate"),
                           QStringLiteral("Woods"), QStringLiteral("   ash"), QStringLiteral("   Oak")}));
    EXPECT_EQ(list.PathOf(4), root.filePath(QStringLiteral("01_Woods/Oak.jpg")));
    EXPECT_TRUE(list.PathOf(2).isEmpty()); // a heading
    EXPECT_TRUE(list.PathOf(0).isEmpty());
    EXPECT_TRUE(list.PathOf(5).isEmpty());
    EXPECT_TRUE(sink.reports.empty());

    EXPECT_EQ(list.ValidIndex(4), 4);
    // Indexes 0 to 4 are kept; outside them the fallback is index 2.
    EXPECT_EQ(list.ValidIndex(5), 2) << "an index past the list";
    EXPECT_EQ(list.ValidIndex(-1), 2);
    TolvaneTextureList solidOnly;
    solidOnly.names = QStringList{QStringLiteral("Use Solid Color")};
    solidOnly.paths = QStringList{QString()};
    // With one entry, index 2 is itself out of range, so the fallback drops to the solid colour.
    EXPECT_EQ(solidOnly.ValidIndex(2), 0);

    struct Case {
        const char* name;
        int found, orDefault;
    };
    // Case and outer spaces are ignored in a lookup. An unknown name gives -1 or the default 2,
    // but an empty name defaults to 0, the solid colour.
    const Case cases[] = {{"Oak", 4, 4}, {"  oak ", 4, 4}, {"   Oak", 4, 4}, {"Teak", -1, 2}, {"", -1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(list.Find(QString::fromLatin1(c.name)), c.found) << c.name;
        EXPECT_EQ(list.FindOrDefault(QString::fromLatin1(c.name)), c.orDefault) << c.name;
    }
}

TEST(TolvaneTextureList, AFolderWithoutPicturesSaysSoAndFails) {
    QTemporaryDir root;
    Touch(root.filePath(QStringLiteral("Woods/readme.txt")));
    TolvaneTextureList list;
    RecordingSink sink;
    EXPECT_FALSE(list.Load(root.path(), sink));
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_TRUE(sink.reports[0].text.contains(QStringLiteral("No shading textures were loaded from path")));
    EXPECT_TRUE(sink.reports[0].text.contains(root.path()));
}

// A job's stored texture name picks the entry of this installation's list.
TEST(TolvaneTextureList, AJobsTextureNameSelectsTheListEntry) {
    TolvaneTextureList& list = GetAppSimulationShading().Textures();
    // The list belongs to the whole program, so it is copied here and put back at the end.
    const TolvaneTextureList saved = list;
    list.names = QStringList{QStringLiteral("Use Solid Color"), QStringLiteral("Woods"),
                             QStringLiteral("   ash"), QStringLiteral("   Oak")};
    list.paths = QStringList{QString(), QString(), QStringLiteral("ash.bmp"), QStringLiteral("Oak.jpg")};
    struct Case {
        const char* stored;
        int index;
    };
    const Case cases[] = {{"   Oak", 3}, {"oak", 3}, {"Teak", 2}, {"", 0}};
    for (const Case& c : cases) {
        SimulationDisplaySettings stored;
        // The stored index is 2 in each case, so the expected 3 and 0 can come from the name
        // alone; Teak, unknown here, falls back to 2.
        stored.textureIndex = 2;
        stored.textureName = QString::fromLatin1(c.stored);
        SimulationDisplaySettings current;
        current.AdoptFromJob(stored, list);
        EXPECT_EQ(current.textureIndex, c.index) << c.stored;
    }
    list = saved;
}

TEST(TolvaneSimulationShading, MarkCutCellsMarksRealChangesOnGridsOfOneSize) {
    TolvaneSimulationShading shading;
    mcToolpathManager toolpaths;
    ASSERT_TRUE(shading.Create(4, 3, SolidMaterial(0), toolpaths));
    auto before = Flat();
    auto after = Flat();
    // The drop of 0.00002 counts as a cut and the 0.000005 below does not, so the threshold lies
    // between them and rounding noise stays unmarked.
    after->SetHeight(1, 1, 10.0f - 2e-5f);
    after->SetHeight(2, 1, 10.0f - 5e-6f);
    after->SetHeight(3, 2, 9.0f);
    ASSERT_TRUE(shading.MarkCutCells(before.get(), after.get(), 7));
    const utFloodFillGrid& cuts = *shading.CutGrid();
    EXPECT_EQ(cuts.At(1, 1), 7);
    EXPECT_EQ(cuts.At(2, 1), 0);
    EXPECT_EQ(cuts.At(3, 2), 7);
    EXPECT_EQ(cuts.At(0, 0), 0);

    // At height 0 each cell would count as cut if the size were not checked first.
    auto wider = Flat(5, 3);
    wider->FillHeights(0.0f);
    EXPECT_FALSE(shading.MarkCutCells(before.get(), wider.get(), 9));
    // The two grids agree with each other but not with the 4 x 3 shading, which is refused as
    // well.
    EXPECT_FALSE(shading.MarkCutCells(wider.get(), wider.get(), 9));
    EXPECT_FALSE(shading.MarkCutCells(nullptr, after.get(), 9));
    EXPECT_EQ(cuts.At(0, 0), 0);
    EXPECT_EQ(cuts.At(1, 1), 7);
}

// A toolpath with its own colour shows it in fill mode 2; the no-colour marker shows the
// material; a deleted toolpath's cells go uncut at the next repaint and show the material after.
TEST(TolvaneSimulationShading, ToolpathColoursFollowTheToolpathsThatCutTheCells) {
    mcToolpathManager toolpaths;
    ASSERT_TRUE(toolpaths.AddToolpath(NamedToolpath("Blue")));
    ASSERT_TRUE(toolpaths.AddToolpath(NamedToolpath("Plain")));
    mcToolpath& blue = *toolpaths.GetToolpath(0);
    mcToolpath& plain = *toolpaths.GetToolpath(1);
    blue.SetPreviewColour(kBlue);
    blue.SetPreviewColourSet(true);
    plain.SetPreviewColour(mcToolpath::kNoPreviewColour);
    plain.SetPreviewColourSet(false);
    // Cells remember the slot, not the toolpath, so two toolpaths with one slot could not be told
    // apart.
    ASSERT_NE(blue.GetPreviewSlot(), plain.GetPreviewSlot());

    const SimulationDisplaySettings settings = SolidMaterial(2);
    TolvaneSimulationShading shading;
    ASSERT_TRUE(shading.Create(4, 3, settings, toolpaths));
    const z3dTextureImage& image = *shading.Image();
    EXPECT_EQ(image.PixelColour(2, 2), kMaterial);
    auto before = Flat();
    auto cut = Flat();
    cut->SetHeight(0, 0, 5.0f);
    ASSERT_TRUE(shading.MarkCutCells(before.get(), cut.get(), blue.GetPreviewSlot()));
    ASSERT_TRUE(shading.PaintSlot(blue.GetPreviewSlot(), blue.GetPreviewColour(), true, settings));
    EXPECT_EQ(image.PixelColour(0, 0), kBlue);
    cut->SetHeight(1, 0, 5.0f);
    // The first cut goes into the earlier heights too, so just cell (1, 0) differs and the blue
    // cell keeps its slot.
    before->SetHeight(0, 0, 5.0f);
    ASSERT_TRUE(shading.MarkCutCells(before.get(), cut.get(), plain.GetPreviewSlot()));
    ASSERT_TRUE(shading.PaintSlot(plain.GetPreviewSlot(), plain.GetPreviewColour(), false, settings));
    EXPECT_EQ(image.PixelColour(1, 0), kMaterial);
    // Slot 0 marks uncut cells, so it is refused as a toolpath's slot.
    EXPECT_FALSE(shading.PaintSlot(0, kBlue, true, settings));

    // "Set All" repaints in every fill mode.
    for (int mode : {0, 1, 2}) {
        blue.SetPreviewColour(0x000000FF);
        ASSERT_TRUE(shading.PaintByToolpathColours(SolidMaterial(mode), toolpaths)) << mode;
        EXPECT_EQ(image.PixelColour(0, 0), 0x000000FFu) << mode;
        blue.SetPreviewColour(kBlue);
        ASSERT_TRUE(shading.PaintByToolpathColours(SolidMaterial(mode), toolpaths)) << mode;
        EXPECT_EQ(image.PixelColour(0, 0), kBlue) << mode;
    }

    ASSERT_TRUE(toolpaths.DeleteToolpath(blue.GetId()));
    // The first repaint finds no toolpath for the slot and clears the cell to 0 but leaves its
    // pixel; the second then paints it as uncut material.
    ASSERT_TRUE(shading.PaintByToolpathColours(settings, toolpaths));
    EXPECT_EQ(shading.CutGrid()->At(0, 0), 0);
    EXPECT_EQ(image.PixelColour(0, 0), kBlue) << "until the next repaint";
    ASSERT_TRUE(shading.PaintByToolpathColours(settings, toolpaths));
    EXPECT_EQ(image.PixelColour(0, 0), kMaterial);
}

TEST(TolvaneSimulationShading, OnlyMaterialCellsKeepsTheCutColoursAndAnUnreadableTextureFails) {
    mcToolpathManager toolpaths;
    SimulationDisplaySettings settings = SolidMaterial(2);
    TolvaneSimulationShading shading;
    ASSERT_TRUE(shading.Create(4, 3, settings, toolpaths));
    auto before = Flat();
    auto cut = Flat();
    cut->SetHeight(3, 2, 1.0f);
    ASSERT_TRUE(shading.MarkCutCells(before.get(), cut.get(), 5));
    ASSERT_TRUE(shading.PaintSlot(5, kBlue, true, settings));
    settings.materialColour = 0x00010203;
    // The last argument limits the paint to uncut cells, so the blue one stays.
    ASSERT_TRUE(shading.PaintMaterialColours(settings, toolpaths, true));
    EXPECT_EQ(shading.Image()->PixelColour(0, 0), 0x00010203u);
    EXPECT_EQ(shading.Image()->PixelColour(3, 2), kBlue);

    QTemporaryDir root;
    Touch(root.filePath(QStringLiteral("Woods/Broken.jpg")));
    RecordingSink sink;
    ASSERT_TRUE(shading.Textures().Load(root.path(), sink));
    settings.textureIndex = 2; // "   Broken"
    // The list holds the solid colour, a heading and then this picture. Its name loads, but its
    // content cannot be read, and the failed paint leaves the earlier colours.
    EXPECT_FALSE(shading.PaintMaterialColours(settings, toolpaths, false));
    EXPECT_EQ(shading.Image()->PixelColour(0, 0), 0x00010203u) << "the colours stay";
}

// The start-up reads the stored texture and quality once the list is known: an index outside the
// list becomes the first texture, the quality is clamped; nothing stored keeps the current values.
TEST(SimulationDisplaySettings, StartupTakesTheStoredTextureAndQualityWithinTheirRanges) {
    utClearSettings();
    const QString section = QString::fromLatin1(SimulationDisplaySettings::kSection);
    struct Case {
        int storedIndex, storedQuality, count, index, quality;
    };
    // The columns are stored index, stored quality, list length, then the expected index and
    // quality. With five entries, 5 and -1 become 2; quality 7 is cut to 2 and -3 raised to 0.
    for (const Case& c : {Case{3, 1, 5, 3, 1}, {5, 2, 5, 2, 2}, {-1, 7, 5, 2, 2}, {1, -3, 5, 1, 0}}) {
        utSettings::SetValue(section, QStringLiteral("DefaultMaterialIndex"), c.storedIndex);
        utSettings::SetValue(section, QStringLiteral("SimulationQuality"), c.storedQuality);
        SimulationDisplaySettings settings;
        settings.LoadStartupChoices(c.count);
        EXPECT_EQ(settings.textureIndex, c.index) << c.storedIndex;
        EXPECT_EQ(settings.quality, c.quality) << c.storedQuality;
    }
    utClearSettings();
    SimulationDisplaySettings settings;
    settings.textureIndex = 4;
    settings.quality = 1;
    settings.LoadStartupChoices(5);
    EXPECT_EQ(settings.textureIndex, 4);
    EXPECT_EQ(settings.quality, 1);
}

} // namespace TolvaneSimulationShadingTest
