// The document around the project file: what saving and opening do to the document itself.
#include "DocumentTestSupport.h"

#include "app/document/ProjectFile.h"
#include "cad/gxAppMonitor.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadModelPreview.h"
#include "cad/gxGuideLine.h"
#include "cad/gxGuideLineManager.h"
#include "cad/umVectorUndoRedoState.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathManager.h"
#include "model/cmActiveComponentNode.h"
#include "model/cmComponentFixtures.h"
#include "model/rlfDrawableRelief.h"
#include "support/ScopedEnvironmentVariable.h"
#include "util/utMD5.h"

#include <QDir>
#include <QTemporaryDir>

namespace TolvaneCadDocFileTest {

using doctest::DocumentTest;

namespace {
// Gives each test a temporary folder and points XDG_CONFIG_HOME into it, so configuration looked
// up through that variable stays out of the user's own.
class DocumentFile : public DocumentTest {
protected:
    // Draws as a user command would: the object goes on the active layer and an undo state is
    // pushed for it. Tests rely on this leaving the document modified with a non-empty undo list.
    gxCadContour* DrawSquare(double x) {
        // The smart pointer lets go here because the layer and the undo state are both handed the
        // raw pointer.
        auto* square = cadtest::ContourObject(cadtest::Square(x, 0, 20)).release();
        ActiveLayer().AddObject(square, true);
        document->AddUndoState(std::make_unique<umVectorCreateState>(329, square));
        return square;
    }

    QTemporaryDir folder;
    // Must stay declared after folder: its initializer uses the folder's path, and members are
    // built in declaration order and destroyed in reverse.
    ScopedEnvironmentVariable config{"XDG_CONFIG_HOME", QFile::encodeName(folder.path() + "/config")};
};
} // namespace

TEST_F(DocumentFile, SavedJobOpensUnmodifiedWithAnEmptyUndoList) {
    gxCadContour* square = DrawSquare(10);
    document->GetSelectionList()->Add(square, true, false);
    document->AddHorizontalGuide(nullptr, gePoint2(0, 42));
    document->SetString(QStringLiteral("Notes"), QStringLiteral("walnut"));
    ASSERT_TRUE(document->IsModified());
    const QString path = folder.filePath(QStringLiteral("sign.gvx"));

    ASSERT_TRUE(document->WriteNativeFile(path));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(document->GetPathName(), path);
    EXPECT_EQ(document->GetTitle(), QStringLiteral("sign"));
    // Just the project file may remain, so a temporary or backup file left beside it by the save
    // would fail here. The config directory does not count, as the listing takes files alone.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("sign.gvx")});

    const int layers = document->GetLayerManager()->GetCount();
    // The old document is destroyed before the new one exists, so the guide, the layers and the
    // note checked below have to come from the file.
    document.reset();
    document = std::make_unique<TolvaneCadDoc>(&host);
    // Drops whatever was posted up to now, since the list below is compared exactly, order
    // included, and must hold just what reading posts.
    host.posted.clear();
    ASSERT_TRUE(document->ReadNativeFile(path));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0);
    EXPECT_EQ(document->GetLayerManager()->GetCount(), layers);
    EXPECT_EQ(document->GetGuideLineManager()->GetCount(), 1);
    EXPECT_EQ(document->GetString(QStringLiteral("Notes"), {}, false), QStringLiteral("walnut"));
    EXPECT_EQ(host.posted, (std::vector<int>{kDocCmdShow3dView, kDocCmdSetDocumentName, kDocCmdShow2dView}));
}

// Saves a job with one placed component, tries to save again while that component is being edited,
// then opens the first file and checks the rebuilt composite.
TEST_F(DocumentFile, ComponentsOpenInTheCompositeAndAreNotSavedWhileOneIsEdited) {
    using namespace cmComponentFixtures;
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 100, 50, 10, BLC, gePoint2(0, 0), Z_TOP));
    TolvaneModelManager& models = document->GetModelManager();
    const GUID model = AddModel(models, FlatModel(10.0, 10.0, 2.0f));
    const GUID id = PlaceInstance(models, model, IdentityMatrix2D())->GetId();
    const QString path = folder.filePath(QStringLiteral("relief.gvx"));
    ASSERT_TRUE(document->WriteNativeFile(path));

    ASSERT_TRUE(models.ActivateComponent(id, true));
    // Emptied so that the single box counted below is the one from the refused save.
    hooks.boxes.clear();
    const QString edited = folder.filePath(QStringLiteral("edited.gvx"));
    EXPECT_FALSE(document->WriteNativeFile(edited));
    // The refusal has to come before the target is created, not after a partial write.
    EXPECT_FALSE(QFile::exists(edited));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(
        QStringLiteral("File cannot be saved while a modelling operation is active")));

    document.reset();
    document = std::make_unique<TolvaneCadDoc>(&host);
    ASSERT_TRUE(document->ReadNativeFile(path));
    TolvaneModelManager& opened = document->GetModelManager();
    EXPECT_EQ(opened.FindModelEntry(model)->GetCount(), 1);
    ASSERT_NE(opened.GetCompositeModel(), nullptr) << "an opened job shows its components";
    const rlfDrawableRelief& composite = *opened.GetCompositeModel();
    EXPECT_EQ(composite.GetNX(), 1414);
    // The point 5, 5 lies on the 10 by 10 component and has its height of 2. The point 50, 25 lies
    // off it, and there the composite must report an unset height, which is different from a
    // height of zero.
    EXPECT_NEAR(composite.GetHeightAt(5.0, 5.0), 2.0f, 1e-3);
    EXPECT_TRUE(IsUnsetHeight(composite.GetHeightAt(50.0, 25.0)));
}

namespace {
// Records the application's document events in order. The test just constructs it and registers it
// nowhere, so construction through gxAppMonitor is what makes it listen; it has to exist before
// the save it observes.
struct EventLog : gxAppMonitor {
    void OnDocumentSaving(gxCadDocument*, const QString& path) override {
        events.push_back("saving " + QFileInfo(path).fileName());
    }
    void OnDocumentSaved(gxCadDocument*, const QString&) override { events.push_back("saved"); }
    void OnDocumentClosing(gxCadDocument*) override { events.push_back("closing"); }
    void OnDocumentClosed() override { events.push_back("closed"); }
    std::vector<QString> events;
};
} // namespace

TEST_F(DocumentFile, AppMonitorsHearOfTheSaveAndOfTheDocumentsEnd) {
    EventLog log;
    ASSERT_TRUE(document->WriteNativeFile(folder.filePath(QStringLiteral("sign.gvx"))));
    // Destroying the document is what raises the last two events: closing still passes a document
    // pointer, closed comes afterwards and passes none.
    document.reset();
    EXPECT_EQ(log.events, (std::vector<QString>{"saving sign.gvx", "saved", "closing", "closed"}));
}

TEST_F(DocumentFile, ComponentPreviewsComeBackWithTheirComponents) {
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 100, 50, 10, BLC, gePoint2(0, 0), Z_TOP));
    cmMeshModel grid(10, 10, 10.0, 10.0);
    grid.SetOrigin(20.0f, 20.0f, 0.0f);
    grid.FillHeights(3.0f);
    const GUID id = document->GetModelManager().CreateComponent(grid, {})->GetId();
    // A digest of the whole composite mesh, taken through the current document at each call, so
    // one comparison before and after reopening covers the complete surface.
    const auto digest = [&] {
        return QString::fromLatin1(utMD5().DigestMesh(*document->GetModelManager().GetCompositeModel()));
    };
    const QString before = digest();
    const QString path = folder.filePath(QStringLiteral("relief.gvx"));
    ASSERT_TRUE(document->WriteNativeFile(path));

    document.reset();
    document = std::make_unique<TolvaneCadDoc>(&host);
    ASSERT_TRUE(document->ReadNativeFile(path));
    EXPECT_EQ(digest(), before);
    cmObjectNode* node = document->GetModelManager().FindNode(id);
    ASSERT_NE(node, nullptr);
    // The picture is looked up from the node in the reopened document, which shows that the link
    // between the two was restored and not just both objects.
    auto* preview = dynamic_cast<gxCadModelPreview*>(document->FindComponentDrawingObject(*node));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetComponentId(), id);
    // The grid starts at 20, 20 and is 10 by 10, so its middle is 25, 25. Moving the preview by 50
    // in x must bring the component along: the height of 3 is then found at 75, 25.
    preview->Transform(TranslationMatrix2D({50.0, 0.0}));
    EXPECT_NEAR(document->GetModelManager().GetCompositeModel()->GetHeightAt(75.0, 25.0), 3.0f, 1e-4)
        << "the read picture still moves its component";
}

TEST_F(DocumentFile, OpeningReplacesTheDrawingAndLetsGoOfTheSelection) {
    const QString path = folder.filePath(QStringLiteral("one.gvx"));
    DrawSquare(0);
    ASSERT_TRUE(document->WriteNativeFile(path));
    // The same document opens the file again: what was selected is gone, nothing dangles.
    gxCadContour* extra = DrawSquare(50);
    document->GetSelectionList()->Add(extra, true, false);
    ASSERT_TRUE(document->ReadNativeFile(path));
    EXPECT_EQ(document->GetSelectionList()->GetCount(), 0);
    // The file was saved with one square, and the second was drawn after that. A total of one
    // shows that reading replaced the drawing instead of adding to it, which would give two or
    // more.
    int objects = 0;
    for (const auto& layer : document->GetLayerManager()->Layers())
        objects += layer->GetCount();
    EXPECT_EQ(objects, 1);
}

TEST_F(DocumentFile, SaveAsksForAPathUnlessTheJobHasItsOwnProjectFile) {
    DrawSquare(0);
    // Answers are queued ahead of the dialogs that use them, and an empty string plays the part of
    // a cancelled dialog.
    hooks.fileAnswers.push_back(QString()); // the user cancels the dialog
    EXPECT_FALSE(document->SaveDocument());
    ASSERT_EQ(hooks.fileDialogs.size(), 1u);
    EXPECT_EQ(hooks.fileDialogs[0].defaultSuffix, QStringLiteral("gvx"));
    EXPECT_TRUE(document->IsModified());

    const QString path = folder.filePath(QStringLiteral("chosen.gvx"));
    hooks.fileAnswers.push_back(path);
    EXPECT_TRUE(document->SaveDocument());
    EXPECT_EQ(document->GetPathName(), path);
    DrawSquare(40);
    EXPECT_TRUE(document->SaveDocument()); // its own file: no dialog this time
    EXPECT_EQ(hooks.fileDialogs.size(), 2u);

    // With a .dxf path the document has a name but no project file of its own, so saving must ask
    // again and propose the same base name with the gvx suffix.
    document->SetPathName(folder.filePath(QStringLiteral("drawing.dxf")));
    hooks.fileAnswers.push_back(QString());
    EXPECT_FALSE(document->SaveDocument()) << "a job opened from a drawing is never written over it";
    ASSERT_EQ(hooks.fileDialogs.size(), 3u);
    EXPECT_EQ(hooks.fileDialogs[2].fileName, QStringLiteral("drawing.gvx"));
}

TEST_F(DocumentFile, ARefusedFileLeavesTheDocumentAsItWas) {
    const QString path = folder.filePath(QStringLiteral("broken.gvx"));
    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a compound file");
    broken.close();
    // Makes the document modified, with an undo step, before the failed read. The checks below
    // would mean little on a fresh document, because a read that wiped it would look the same.
    DrawSquare(0);
    const int layers = document->GetLayerManager()->GetCount();
    EXPECT_FALSE(document->ReadNativeFile(path));
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->GetLayerManager()->GetCount(), layers);
    EXPECT_GT(document->GetUndoManager().GetUndoCount(), 0);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("Code 1")));
}

} // namespace TolvaneCadDocFileTest
