// Scripts reaching the open job from the application: a script another program left on the
// clipboard runs on Ctrl+V in the drawing view, and a gadget's script file opens a job of its
// own.  Both go through the application's document seam.
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/gxGuideLineManager.h"
#include "geometry/zdContour.h"
#include "support/AppTestHarness.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

namespace DocumentScriptRoadTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kEditPaste = 57637;

// A square on layer "Script", and the argument `main` was given in the document's parameters.
const char* const kSquareScript =
    "-- TOLVANE LUA SCRIPT\n"
    "function main(argument)\n"
    "  local d = CadDocument()\n"
    "  local c = Contour(0); c:AppendPoint(0, 0); c:LineTo(10, 0)\n"
    "  c:LineTo(10, 10); c:LineTo(0, 10); c:LineTo(0, 0)\n"
    "  d.LayerManager:GetLayerWithName('Script'):AddObject(CreateCadContour(c), true)\n"
    "  d.DocumentParameters:SetString('RunWith', argument)\n"
    "  return true\n"
    "end\n";

class DocumentScriptRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        harness.Frame().resize(1280, 800);
        harness.Frame().show();
        harness.Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&harness.Frame()));
    }
    TolvaneCadDoc* NewJob() {
        EXPECT_TRUE(harness.Run(kFileNew));
        harness.ProcessEvents();
        return harness.App().GetTolvaneCadDoc();
    }
    static int ObjectsOn(TolvaneCadDoc& document, const char* layerName) {
        gxCadLayer* layer = document.GetLayerManager()->FindLayerWithName(layerName);
        return layer ? layer->GetCount() : -1;
    }

    AppTestHarness harness;
};
} // namespace

TEST_F(DocumentScriptRoad, CtrlVRunsAClipboardScriptOnTheJobAndPastesNothing) {
    TolvaneCadDoc* document = NewJob();
    ASSERT_NE(document, nullptr);
    document->SetModifiedFlag(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("function main() return true end"));
    harness.App().ProcessIdle();
    EXPECT_FALSE(harness.IsEnabled(kEditPaste)) << "plain text is neither pasted nor run";

    QGuiApplication::clipboard()->setText(QString::fromLatin1(kSquareScript));
    harness.App().ProcessIdle();
    EXPECT_TRUE(harness.IsEnabled(kEditPaste));
    gxCadViewWidget* view = harness.App().Get2dView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    harness.ProcessEvents();

    EXPECT_EQ(ObjectsOn(*document, "Script"), 1);
    EXPECT_EQ(document->GetString(QStringLiteral("RunWith"), QString(), false),
              QStringLiteral("CLIPBOARD_DATA"));
    EXPECT_TRUE(document->IsModified()) << "closing asks before a script's work is lost";
    EXPECT_TRUE(harness.Hooks().boxes.empty());
}

TEST_F(DocumentScriptRoad, AScriptFileOpensItsOwnJobAndSwitchesTheGuides) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("panel.lua"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "function main(folder)\n"
            "  if not CreateNewDocument('Panel', Box2D(Point2D(0, 0), Point2D(300, 200)), 18, true, true)\n"
            "  then return false end\n"
            "  local d = CadDocument(); d:SetGuidesVisible(false)\n"
            "  d.DocumentParameters:SetString('Folder', folder)\n"
            "  return d.Exists and d.Width == 300 and not d:GuidesVisible()\n"
            "end\n");
    }
    EXPECT_EQ(harness.App().RunScriptFile(path), QStringLiteral("Script Call Suceeded"));
    TolvaneCadDoc* document = harness.App().GetTolvaneCadDoc();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetTitle(), QStringLiteral("Panel"));
    EXPECT_FALSE(document->GetGuideLineManager()->AreGuidesOn());
    EXPECT_EQ(document->GetString(QStringLiteral("Folder"), QString(), false), folder.path());
    EXPECT_EQ(harness.App().RunScriptFile(path), QStringLiteral("Script Call Failed!"))
        << "a second job is refused while one is open";
}

// A script may widen an arc of an object already on a layer through its contour; when the run
// ends the object holds two arcs of at most half a turn each, as every other part of the program
// expects, and nothing of the wider arc is lost.
TEST_F(DocumentScriptRoad, AnArcWidenedOnALayerIsSplitWhenTheScriptEnds) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("widen.lua"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("function main()\n"
                   "  local c = Contour(0); c:AppendSpan(ArcSpan(Point3D(0, 0, 0), Point3D(10, 0, 0), 0.5))\n"
                   "  local o = CreateCadContour(c)\n"
                   "  CadDocument().LayerManager:GetLayerWithName('Wide'):AddObject(o, true)\n"
                   "  CastSpanToArcSpan(o:GetContour():GetFirstSpan()):SetBulge(2)\n"
                   "  return true\n"
                   "end\n");
    }
    TolvaneCadDoc* document = NewJob();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(harness.App().RunScriptFile(path), QStringLiteral("Script Call Suceeded"));
    const gxCadLayer* layer = document->GetLayerManager()->FindLayerWithName("Wide");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetCount(), 1);
    const zdContour* contour = layer->Objects().GetHead()->GetContour();
    ASSERT_NE(contour, nullptr);
    EXPECT_EQ(contour->Count(), 2);
    const geBox2 box = contour->BoundingBox2D();
    EXPECT_NEAR(box.min.y, -10.0, 0.01) << "the whole wide arc, not a half circle";
}

} // namespace DocumentScriptRoadTest
