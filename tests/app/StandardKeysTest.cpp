// The desktop's standard keys run the Edit and File commands and are shown in the menus.
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxComponentPreview.h"
#include "cad/gxSelectionList.h"
#include "cad/umUndoRedoState.h"
#include "geometry/geMatrix3.h"
#include "model/TolvaneModelManager.h"
#include "model/cmMeshModel.h"
#include "model/cmObjectNode.h"
#include "model/rlfDrawableRelief.h"
#include "support/AppTestHarness.h"
#include "util/utMD5.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

namespace StandardKeysTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kImportVectors = 32849;

// Two closed four-point polylines on layer 0, covering x 0..10 and 20..30 with y 0..10. Both lie
// left of x = 40, where the tests put the component, so a click at (45, 5) can't touch them. The
// text has no HEADER section, so it names no drawing units.
const QByteArray kTwoSquares =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n"
    "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n20\n20\n0\n10\n30\n20\n0\n10\n30\n20\n10\n10\n20\n20\n10\n"
    "0\nENDSEC\n0\nEOF\n";

// The harness runs the application, while document and view are plain pointers into it that SetUp
// fills in. The helpers read both, so they work only after SetUp has passed.
class StandardKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        harness.Frame().resize(1280, 800);
        harness.Frame().show();
        // Qt matches shortcuts against the active window, so the frame has to be shown and active
        // before a key is typed; without this the key presses could go by with no command run.
        harness.Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&harness.Frame()));
        ASSERT_TRUE(harness.Run(kFileNew));
        harness.ProcessEvents();
        // Read only after the new-file command has run, so the pointer is to the document that
        // command leaves current.
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        view = harness.App().Get2dView();
        ASSERT_NE(view, nullptr);
    }
    // Counts what lies on the ordinary layers, component pictures included: two imported squares
    // and one component make 3. System layers are left out so that their contents can't shift the
    // expected numbers.
    int Objects() {
        int count = 0;
        for (const auto& layer : document->Layers().Layers())
            if (!layer->IsSystemLayer())
                count += layer->GetCount();
        return count;
    }
    // A key typed in the 2D view as the desktop delivers it.
    void Type(int key, Qt::KeyboardModifiers modifiers) {
        // Focus goes to the view first, because Qt judges a shortcut's context by the focused
        // widget as well as by the active window.
        view->setFocus();
        QTest::keyClick(view, Qt::Key(key), modifiers);
        harness.ProcessEvents();
    }
    QAction* MenuAction(const QString& menuTitle, int commandId) {
        // Titles are compared without their mnemonic mark, so "&File" matches "File". The entry
        // itself is matched by pointer against the registry's action, which proves the menu holds
        // that very action and not one with the same text. Submenus aren't searched, and a miss
        // gives null for the caller to assert on.
        for (QAction* top : harness.Frame().menuBar()->actions())
            if (top->menu() && top->text().remove(QLatin1Char('&')) == menuTitle)
                for (QAction* action : top->menu()->actions())
                    if (action == harness.App().Registry().Action(commandId))
                        return action;
        return nullptr;
    }

    // A component of 3 mm over 40..50 × 0..10 mm, its picture alone selected by a click on it.
    void PlaceComponentAndClickItsPicture() {
        cmMeshModel grid(10, 10, 10.0, 10.0);
        grid.SetOrigin(40.0f, 0.0f, 0.0f);
        grid.FillHeights(3.0f);
        ASSERT_NE(document->GetModelManager().CreateComponent(grid, cmCreateComponentOptions{}), nullptr);
        // Only the component was created, so a count of 1 shows that creating it also put its
        // picture on an ordinary layer.
        ASSERT_EQ(Objects(), 1);
        // With the selection emptied here, the final count of 1 can only come from the click.
        document->ClearSelection();
        harness.App().ProcessIdle();
        // The zoom has to come before the click: it brings the picture into the viewport, so that
        // the middle of the component, (45, 5), maps to a pixel that can be hit.
        view->View().ZoomToFit(false, 0.1);
        harness.ProcessEvents();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->View().WorldToPixel(gePoint2(45.0, 5.0)));
        harness.ProcessEvents();
        ASSERT_EQ(document->Selection().GetCount(), 1);
    }
    size_t Components() { return document->GetModelManager().Root().GetChildren().size(); }
    QString Composite() {
        // A digest lets a test keep a whole surface as a string and compare it after later steps.
        // The composite is dereferenced here, so it must exist when this is called.
        return QString::fromLatin1(utMD5().DigestMesh(*document->GetModelManager().GetCompositeModel()));
    }
    // Every picture on the layers shows a component of the tree, each its own.
    int PicturesShowingComponents() {
        // A picture whose component is no longer in the tree isn't counted. Compared with the
        // number of components, this shows up pictures left behind by an undo. System layers are
        // searched too, unlike in Objects().
        int count = 0;
        for (const auto& layer : document->Layers().Layers())
            for (gxCadObject* object : layer->Objects())
                if (const gxComponentPreview* preview = GetComponentPreview(object);
                    preview && document->GetModelManager().FindNode(preview->GetComponentId()))
                    ++count;
        return count;
    }

    AppTestHarness harness;
    TolvaneCadDoc* document = nullptr;
    gxCadViewWidget* view = nullptr;
};
} // namespace

TEST_F(StandardKeys, EachEditAndFileCommandShowsItsStandardKeyInItsMenu) {
    const struct {
        const char* menu;
        int commandId;
        QKeySequence::StandardKey key;
    } rows[] = {
        {"File", 57600, QKeySequence::New},       {"File", 57601, QKeySequence::Open},
        {"File", 57603, QKeySequence::Save},      {"Edit", 57643, QKeySequence::Undo},
        {"Edit", 57644, QKeySequence::Redo},      {"Edit", 57635, QKeySequence::Cut},
        {"Edit", 57634, QKeySequence::Copy},      {"Edit", 57637, QKeySequence::Paste},
        {"Edit", 57642, QKeySequence::SelectAll}, {"Edit", kDocCmdEditDelete, QKeySequence::Delete},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.commandId);
        QAction* action = MenuAction(QString::fromLatin1(row.menu), row.commandId);
        ASSERT_NE(action, nullptr) << "in the menu";
        ASSERT_FALSE(action->shortcuts().isEmpty());
        // Redo is the exception: its menu entry shows Ctrl+Y even on desktops whose first binding
        // is Ctrl+Shift+Z. For the others the desktop's first binding is expected, which must be
        // the action's first shortcut, since that is the one shortcut() returns.
        const QKeySequence shown = row.commandId == 57644 ? QKeySequence(Qt::CTRL | Qt::Key_Y)
                                                          : QKeySequence::keyBindings(row.key).value(0);
        EXPECT_EQ(action->shortcut(), shown) << "the menu shows it";
        for (const QKeySequence& key : QKeySequence::keyBindings(row.key))
            EXPECT_TRUE(action->shortcuts().contains(key)) << "the desktop's own keys work too";
    }
    EXPECT_TRUE(
        harness.App().Registry().Action(57644)->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
}

TEST_F(StandardKeys, SelectAllDeleteUndoAndRedoFromTheKeyboard) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("squares.dxf"));
    {
        // The inner scope destroys the QFile, which flushes and closes it before the import reads
        // the path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kTwoSquares);
    }
    // Both answers are set before the command runs, because the import asks for them while it is
    // running.
    harness.Hooks().answers = {IDYES}; // the drawing's units: millimetres
    harness.Hooks().fileAnswers.push_back(path);
    ASSERT_TRUE(harness.Run(kImportVectors));
    ASSERT_EQ(Objects(), 2);
    // A component shows its picture beside them; deleting the picture deletes the component.
    cmMeshModel grid(10, 10, 10.0, 10.0);
    grid.SetOrigin(40.0f, 0.0f, 0.0f);
    grid.FillHeights(3.0f);
    TolvaneModelManager& models = document->GetModelManager();
    ASSERT_NE(models.CreateComponent(grid, cmCreateComponentOptions{}), nullptr);
    ASSERT_EQ(Objects(), 3);
    const auto components = [&models] { return models.Root().GetChildren().size(); };
    document->ClearSelection();
    harness.App().ProcessIdle(); // the update pass after the menu command

    Type(Qt::Key_A, Qt::ControlModifier);
    // Of the three objects, Select All takes the two squares and leaves the component's picture
    // out, so the picture has to be added by a click.
    EXPECT_EQ(document->Selection().GetCount(), 2) << "Ctrl+A";
    view->View().ZoomToFit(false, 0.1);
    harness.ProcessEvents();
    // Shift adds to the selection; the two squares stay selected and the count rises from 2 to 3.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      view->View().WorldToPixel(gePoint2(45.0, 5.0)));
    harness.ProcessEvents();
    EXPECT_EQ(document->Selection().GetCount(), 3) << "Shift and a click on the picture";
    Type(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(Objects(), 0) << "Delete";
    EXPECT_EQ(components(), 0u);
    EXPECT_EQ(document->GetUndoManager().GetUndoDescription(), QStringLiteral("Delete"));
    // A single undo brings back both squares, the picture and the component, so the mixed deletion
    // is one step.
    Type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Objects(), 3) << "Ctrl+Z";
    EXPECT_EQ(components(), 1u);
    Type(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Objects(), 0) << "Ctrl+Y";
    EXPECT_EQ(components(), 0u);
    Type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Objects(), 3);
    EXPECT_EQ(components(), 1u);
}

// Undo of a paste takes the copied component out of the tree and the composite with its picture,
// also once the copy was moved off its original; redo brings both back.
TEST_F(StandardKeys, UndoOfAPastedPictureTakesTheCopiedComponentAlong) {
    PlaceComponentAndClickItsPicture();
    const QString before = Composite();
    Type(Qt::Key_C, Qt::ControlModifier);
    Type(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Components(), 2u) << "Ctrl+V copies the component";
    ASSERT_EQ(Objects(), 2);
    // The paste leaves one object selected, and the move below acts on that selection.
    ASSERT_EQ(document->Selection().GetCount(), 1);
    // The component is 10 mm wide, so a copy lying on its original at 40..50 goes to 60..70, clear
    // of it, and the composite has to change.
    ASSERT_TRUE(document->TransformSelection(TranslationMatrix2D({20.0, 0.0}), kUmMoveId));
    const QString moved = Composite();
    ASSERT_NE(moved, before) << "the copy shows beside its original";

    Type(Qt::Key_Z, Qt::ControlModifier); // the move
    Type(Qt::Key_Z, Qt::ControlModifier); // the paste
    EXPECT_EQ(Components(), 1u);
    EXPECT_EQ(Objects(), 1);
    EXPECT_EQ(PicturesShowingComponents(), 1);
    EXPECT_EQ(Composite(), before);
    Type(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Components(), 2u) << "Ctrl+Y pastes again";
    EXPECT_EQ(PicturesShowingComponents(), 2);
    // The first redo restored the paste alone; this one repeats the move, so the digest must match
    // the one taken after it.
    Type(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Composite(), moved);
    Type(Qt::Key_Z, Qt::ControlModifier);
    Type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Components(), 1u);
    EXPECT_EQ(Composite(), before);
}

// Cut takes the component out with its picture (one step); Paste brings one component back with
// one picture, and undo and redo walk both steps.
TEST_F(StandardKeys, CutTakesTheComponentAndPasteBringsItBackWithItsPicture) {
    PlaceComponentAndClickItsPicture();
    const QString placed = Composite();
    // The composite with the component, or nothing where it stood.
    const auto shows = [&](size_t components) {
        // The composite is fetched on each call, since edits may replace it. An empty tree may
        // show in two ways, as no composite at all or as an unset height at the component's
        // middle, and both are accepted.
        const cmMeshModel* composite = document->GetModelManager().GetCompositeModel();
        if (components)
            return composite && Composite() == placed;
        return !composite || IsUnsetHeight(composite->GetHeightAt(45.0, 5.0));
    };
    // Taken as a starting value, so steps already recorded by the setup don't matter; the cut must
    // add exactly one.
    const int steps = document->GetUndoManager().GetUndoCount();
    Type(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Components(), 0u) << "Ctrl+X";
    EXPECT_EQ(Objects(), 0);
    EXPECT_TRUE(shows(0));
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), steps + 1);

    Type(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Components(), 1u) << "Ctrl+V";
    EXPECT_EQ(Objects(), 1);
    EXPECT_EQ(PicturesShowingComponents(), 1);
    EXPECT_TRUE(shows(1));

    // The component count expected after each key, starting from 1: undoing the paste gives 0,
    // undoing the cut gives 1, redoing the cut gives 0 and redoing the paste gives 1.
    const struct {
        int key;
        size_t components;
    } walk[] = {{Qt::Key_Z, 0}, {Qt::Key_Z, 1}, {Qt::Key_Y, 0}, {Qt::Key_Y, 1}};
    for (const auto& step : walk) {
        SCOPED_TRACE(step.key == Qt::Key_Z ? "Ctrl+Z" : "Ctrl+Y");
        Type(step.key, Qt::ControlModifier);
        EXPECT_EQ(Components(), step.components);
        // The component is the document's only content, so objects, pictures and components must
        // agree at each step.
        EXPECT_EQ(Objects(), int(step.components));
        EXPECT_EQ(PicturesShowingComponents(), int(step.components));
        EXPECT_TRUE(shows(step.components));
    }
    // What was cut can still be pasted after an earlier paste and the undo and redo walk.
    Type(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Components(), 2u) << "a second paste copies the component again";
    EXPECT_EQ(PicturesShowingComponents(), 2);
}

} // namespace StandardKeysTest
