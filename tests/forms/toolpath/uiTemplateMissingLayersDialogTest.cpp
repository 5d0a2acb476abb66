// Toolpath templates through the program's commands: saving the visible toolpaths, loading them
// into a new job with the missing-layers dialog worked by mouse and keys, Recalculate All.
#include "forms/toolpath/uiTemplateMissingLayersDialog.h"
#include "Rs274Runner.h"
#include "ToolpathFormTestSupport.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneModelImages.h"
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gxBitmapImage.h"
#include "cad/gxCadToolpathOutline.h"
#include "calc/calcRecalculation.h"
#include "forms/toolpath/uiImportedToolpathForm.h"
#include "import/SiblingFileWriter.h"
#include "machining/mcPostPInfo.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathWriter.h"

#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace uiTemplateMissingLayersDialogTest {

using namespace toolpathformtest;

namespace {
// Command ids in the form harness.Run takes them; NewJob sends this one, and the tests send the
// other directly.
constexpr int kFileNew = 57600;
constexpr int kRecalculateAll = 33129;

// The tests talk to the program through harness.Hooks(): answers for message boxes and file
// dialogs are queued before a command runs, `onModal` works a dialog while the command waits in
// it, and `boxes` holds the message boxes that came up. What the dialog showed is copied into
// `listed` and `preselected`, because the tests look at it after the dialog has closed.
class TemplateCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The program has to be running before the forms are registered with its host and before
        // NewJob can send it a command.
        ASSERT_TRUE(harness.Start());
        uiRegisterToolpathForms(TolvaneApp::FormHost());
        NewJob();
        path = folder.filePath(QStringLiteral("door.ToolpathTemplate"));
    }
    void TearDown() override {
        // The toolpath manager and the prompt are reached through free functions and are not
        // members of the fixture, so they are emptied here to keep one test's toolpaths out of the
        // next.
        GetAppToolpathManager().DeleteAllToolpaths();
        calcAppMissingLayersPrompt() = nullptr;
        // The handler set by AnswerDialog captures `this`, so it must not stay installed once the
        // fixture goes away.
        harness.Hooks().onModal = nullptr;
    }
    void NewJob() {
        // Queued ahead of the command, because the question is asked while harness.Run is still
        // working.
        harness.Hooks().answers.push_back(IDNO); // drop the last job unsaved
        ASSERT_TRUE(harness.Run(kFileNew));
        harness.ProcessEvents();
        // A test may call NewJob in its middle, and the counts it checks afterwards rely on
        // starting from an empty list.
        GetAppToolpathManager().DeleteAllToolpaths();
        ASSERT_NE(Document(), nullptr);
        // A 200 x 100 block, 18 thick, with its origin at the lower left and Z zero on top. The
        // tests lean on these values: the Z_BOTTOM file is refused because this job has Z_TOP.
        ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 200, 100, 18, BLC, gePoint2(0, 0), Z_TOP));
    }
    TolvaneCadDoc* Document() { return harness.App().GetTolvaneCadDoc(); }
    // A 20 mm square at (x, y) on the named layer (made when missing); its object's id.
    UUID AddSquare(const QString& layerName, double x, double y) {
        // An existing layer of that name is reused, so several squares can share a layer. The load
        // tests also call this after NewJob to make "Holes" exist, which keeps it off the missing
        // list.
        gxCadLayer* layer = Document()->Layers().FindLayerByName(layerName);
        if (!layer)
            layer = Document()->CreateLayer(layerName, 0, true, true);
        // The first point is appended and four lines follow, the last returning to the start so
        // that the outline is closed. For (100, 50) the corners are (100, 50), (120, 50), (120,
        // 70) and (100, 70), with the centre at (110, 60).
        auto contour = std::make_unique<zdContour>(0.001);
        contour->AppendPoint(x, y);
        contour->LineTo(gePoint3(x + 20, y, 0));
        contour->LineTo(gePoint3(x + 20, y + 20, 0));
        contour->LineTo(gePoint3(x, y + 20, 0));
        contour->LineTo(gePoint3(x, y, 0));
        // The object is handed to the layer as a raw pointer and is not deleted here. Its id is
        // what callers keep, since a toolpath refers to its objects by id.
        auto* object = new gxCadContour(std::move(contour));
        layer->AddObject(object, true);
        return object->GetId();
    }
    // A drilling toolpath at the square's centre, made from the square's object.
    void AddDrilling(const QString& name, const QString& layerName, double x, double y) {
        const UUID id = AddSquare(layerName, x, y);
        mcToolpath* made = AddDrillToolpath(name, *TestDrill(), TestDrillPosition(), x, y);
        // An ASSERT leaves just the function it stands in, which is why the helpers using one
        // return void. Here it stops the code below from using a null toolpath.
        ASSERT_NE(made, nullptr);
        // The group ties the toolpath to the square by id. Through that object the toolpath
        // belongs to a layer, and the load later asks for that layer by name.
        auto objects = std::make_unique<zeEntityGroup>();
        objects->AddUuid(id);
        made->SetEntityGroup(std::move(objects));
    }
    // Runs a command that opens the template file dialog, answered with `path`.
    bool RunWithFile(int command) {
        // The answer is queued first because the file dialog opens inside harness.Run. Saving and
        // loading both use `path`, so a load reads back what the same test saved.
        harness.Hooks().fileAnswers.push_back(path);
        const bool ran = harness.Run(command);
        // Events still waiting are handled before returning, so the caller's checks see the
        // finished result; the value returned is the command's own.
        harness.ProcessEvents();
        return ran;
    }
    // Works the missing-layers dialog: `option` clicked with the mouse (or none), then "OK", or
    // Escape when `escape`.  Records the names listed and the option checked on opening.
    void AnswerDialog(int option, bool escape = false) {
        // The handler runs later, when the command opens the dialog, so `option` and `escape` are
        // captured by value. It stays installed until it is replaced or TearDown clears it.
        harness.Hooks().onModal = [this, option, escape](QObject* object) {
            auto* dialog = qobject_cast<uiTemplateMissingLayersDialog*>(object);
            // The handler returns an int, so ASSERT_NE, which returns nothing, cannot be used
            // here. The failure is recorded, and the zero returned below is the value of
            // QDialog::Rejected.
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return 0;
            // Shown before it is worked, so that the picture and the simulated clicks meet a
            // visible dialog with its controls laid out.
            dialog->show();
            if (picture) {
                // More than two colours means that controls were painted and the picture is not a
                // blank area.
                EXPECT_GT(PictureColourCount(FormPicture(*dialog, picture, harness)), 2);
            }
            // The names are collected afresh at each opening, in list order, so that a test can
            // compare the whole list at once.
            auto* list = dialog->Item<QTreeWidget>(kIdMissingLayersList);
            listed.clear();
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                listed.append(list->topLevelItem(i)->text(0));
            // The order here gives `option` its meaning: 0 creates the missing layers, 1 deletes
            // their toolpaths, 2 keeps them without layers. `preselected` uses the same numbering.
            const int ids[] = {kIdMissingLayersCreate, kIdMissingLayersDelete, kIdMissingLayersKeep};
            // Read before the click below changes it, so this is the option the dialog opened
            // with; -1 remains when no button is checked.
            preselected = -1;
            for (int i = 0; i < 3; ++i)
                if (dialog->Item<QRadioButton>(ids[i])->isChecked())
                    preselected = i;
            // A negative option leaves the dialog's own choice standing, which lets a test confirm
            // or cancel it as it is.
            if (option >= 0)
                QTest::mouseClick(dialog->Item<QRadioButton>(ids[option]), Qt::LeftButton);
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->Item<QPushButton>(kIdMissingLayersOk), Qt::LeftButton);
            // The click or key above has already ended the dialog, so its result is final and is
            // passed back as the answer of the modal call.
            return dialog->result();
        };
    }
    // The template of a door: holes on "Holes" and a second operation on "Frame".
    void SaveDoorTemplate() {
        // The two squares lie apart, x from 10 to 30 and from 60 to 80, each on its own layer. The
        // template therefore needs two layers, and a test decides which are missing by what it
        // draws in the new job.
        AddDrilling(QStringLiteral("Holes"), QStringLiteral("Holes"), 10, 10);
        AddDrilling(QStringLiteral("Frame"), QStringLiteral("Frame"), 60, 10);
        ASSERT_TRUE(RunWithFile(kSaveVisibleTemplateCommand));
        // A command that reports success without writing the file would otherwise show up later as
        // a puzzling failure to load.
        ASSERT_TRUE(QFile::exists(path));
    }

    AppTestHarness harness;
    QTemporaryDir folder;
    // One template file inside the temporary folder, which QTemporaryDir removes together with its
    // contents.
    QString path;
    QStringList listed;
    // Index into the handler's `ids` array, or -1 when no option was checked or no dialog has
    // opened yet.
    int preselected = -1;
    const char* picture = nullptr; // the dialog's picture is taken under this name
};
} // namespace

// Save all visible, new job, load with one layer missing (its toolpaths dropped), Recalculate All.
TEST_F(TemplateCommands, ATemplateAppliedToANewJobRecalculatesOnItsLayer) {
    // The template holds "Holes" and "Frame", and the new job below gets a "Holes" square alone.
    // The dialog should thus list just "Frame", and option 1 drops that toolpath, leaving one of
    // the two.
    SaveDoorTemplate();
    NewJob();
    // Placed away from the original square at (10, 10), so that a toolpath which kept its old
    // position cannot pass the bounds checks at the end.
    AddSquare(QStringLiteral("Holes"), 100, 50);
    picture = "template-missing-layers.png";
    AnswerDialog(1);
    ASSERT_TRUE(RunWithFile(kLoadTemplateCommand));
    EXPECT_EQ(listed, QStringList{QStringLiteral("Frame")});
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    ASSERT_EQ(toolpaths.GetCount(), 1);
    // Loading leaves a placeholder of type mcToolpathTemplate in the list; the cutting moves come
    // with Recalculate All.
    EXPECT_NE(dynamic_cast<mcToolpathTemplate*>(toolpaths.GetToolpath(0)), nullptr);
    EXPECT_EQ(toolpaths.GetToolpath(0)->GetName(), QStringLiteral("Holes"));
    ASSERT_TRUE(harness.Run(kRecalculateAll));
    ASSERT_EQ(toolpaths.GetCount(), 1);
    // Fetched again by index, because recalculating replaces the object in the list and a pointer
    // taken before would refer to the old one.
    const mcToolpath* drilled = toolpaths.GetToolpath(0);
    EXPECT_EQ(dynamic_cast<const mcToolpathTemplate*>(drilled), nullptr) << "replaced by the real toolpath";
    // The new square runs from (100, 50) to (120, 70), so its centre, and with it the hole, is at
    // (110, 60).
    EXPECT_NEAR(drilled->GetXYBounds().min.x, 110.0, 1e-6) << "drilled at the new square's centre";
    EXPECT_NEAR(drilled->GetXYBounds().min.y, 60.0, 1e-6);
}

// One answer to the dialog and what the load should leave behind. `name` becomes the end of the
// test's name, so it has to be made of characters googletest accepts there.
struct AnswerCase {
    const char* name;
    int option;
    int toolpaths;     // loaded
    bool layerCreated; // "Frame"
};

class MissingLayerAnswers : public TemplateCommands, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MissingLayerAnswers, DecideWhatTheLoadMakes) {
    SaveDoorTemplate();
    NewJob();
    AddSquare(QStringLiteral("Holes"), 100, 50);
    // Remembered by pointer before the load, since creating "Frame" is the step that could switch
    // the active layer.
    const gxCadLayer* active = Document()->Layers().PeekActiveLayer();
    AnswerDialog(GetParam().option);
    // Cleared after the preparation, so that the check for no message boxes covers the load alone.
    harness.Hooks().boxes.clear();
    ASSERT_TRUE(RunWithFile(kLoadTemplateCommand));
    EXPECT_EQ(GetAppToolpathManager().GetCount(), GetParam().toolpaths);
    EXPECT_EQ(Document()->Layers().FindLayerByName(QStringLiteral("Frame")) != nullptr,
              GetParam().layerCreated);
    EXPECT_EQ(Document()->Layers().PeekActiveLayer(), active) << "the active layer is kept";
    EXPECT_TRUE(harness.Hooks().boxes.empty());
}

// The template has two toolpaths and "Frame" is the missing layer. Create and Keep both load 2 and
// differ in whether the layer is made; Delete loads 2 - 1 = 1.
INSTANTIATE_TEST_SUITE_P(Options, MissingLayerAnswers,
                         ::testing::Values(AnswerCase{"Create", 0, 2, true},
                                           AnswerCase{"Delete", 1, 1, false},
                                           AnswerCase{"Keep", 2, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// "OK" remembers the option; Escape leaves it and loads everything without making layers, even
// when the remembered option would delete.
TEST_F(TemplateCommands, ConfirmedOptionIsPreselectedAndEscapeKeepsEverything) {
    // The new job gets no squares, so both layers are missing. Deleting then removes both
    // toolpaths, which is the case where nothing is left to load.
    SaveDoorTemplate();
    NewJob();
    AnswerDialog(1);
    harness.Hooks().boxes.clear();
    // RunWithFile is the left operand and therefore runs in any case. The check accepts a command
    // that fails as well as one that succeeds, provided no toolpath was added.
    EXPECT_FALSE(RunWithFile(kLoadTemplateCommand) && GetAppToolpathManager().GetCount() > 0);
    EXPECT_EQ(harness.Hooks().boxes.size(), 1u) << "nothing remained";
    // The option is left alone, so the dialog shows what the confirmed answer above stored. Escape
    // must then keep both toolpaths, although the checked option would delete them.
    AnswerDialog(-1, true);
    ASSERT_TRUE(RunWithFile(kLoadTemplateCommand));
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Holes"), QStringLiteral("Frame")}));
    EXPECT_EQ(GetAppToolpathManager().GetCount(), 2);
    EXPECT_EQ(Document()->Layers().FindLayerByName(QStringLiteral("Frame")), nullptr);
    EXPECT_EQ(Document()->Layers().FindLayerByName(QStringLiteral("Holes")), nullptr);
}

// The 3D sibling's toolpaths join the job as imported toolpaths over their outline; they are
// named after the file and cannot be recalculated.
TEST_F(TemplateCommands, ImportedSiblingToolpathsJoinTheJob) {
    const QString eagle = folder.filePath(QStringLiteral("Eagle.z3m"));
    ASSERT_TRUE(siblingfiles::WriteZ3m(eagle, siblingfiles::Z3mFixture{}));
    // The file dialog opens out of the menu action further down, so its answer has to be waiting
    // by then.
    harness.Hooks().fileAnswers.push_back(eagle);
    // Chosen from the File menu by the keyboard, as a user reaches it.
    QMenu* file = harness.Frame().menuBar()->actions().value(0)->menu();
    ASSERT_NE(file, nullptr);
    // popup returns at once, unlike exec, which would hold the test inside the menu's own event
    // loop.
    file->popup(harness.Frame().mapToGlobal(QPoint(10, 10)));
    harness.ProcessEvents();
    QAction* import = nullptr;
    // Found by its visible text, so a changed label or a missing entry fails the test at the null
    // check below.
    for (QAction* action : file->actions())
        if (action->text() == QStringLiteral("Import Lumenetcher or Dimex Toolpaths ..."))
            import = action;
    ASSERT_NE(import, nullptr);
    ASSERT_TRUE(import->isEnabled());
    // Return triggers whichever entry is active, so the entry is made active first.
    file->setActiveAction(import);
    QTest::keyClick(file, Qt::Key_Return);
    harness.ProcessEvents();
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    ASSERT_EQ(toolpaths.GetCount(), 2);
    EXPECT_EQ(toolpaths.GetToolpath(0)->GetName(), QStringLiteral("Eagle - R"));
    EXPECT_EQ(toolpaths.GetToolpath(1)->GetName(), QStringLiteral("Eagle - R - 0"));
    // Both toolpaths come from one file and share a group id.
    EXPECT_EQ(toolpaths.GetToolpath(0)->GetGroupId(), toolpaths.GetToolpath(1)->GetGroupId());
    // The default is an empty string, so a toolpath without the mark fails the comparison.
    EXPECT_EQ(toolpaths.GetToolpath(0)->GetString(QStringLiteral("ImportedToolpath"), QString(), false),
              QStringLiteral("Z3M_Toolpath"));
    const zeEntityGroup* objects = toolpaths.GetToolpath(0)->GetEntityGroup();
    ASSERT_NE(objects, nullptr);
    // The group stores ids, so the outline is looked up through the document's layers; finding it
    // shows that it was really added to the drawing.
    const gxCadObject* outline = Document()->Layers().FindObjectById(objects->GetUuid(0));
    const auto* toolpathOutline = dynamic_cast<const gxCadToolpathOutline*>(outline);
    ASSERT_NE(toolpathOutline, nullptr);
    ASSERT_NE(toolpathOutline->GetImage(), nullptr) << "the relief's picture under the outline";
    EXPECT_EQ(toolpathOutline->GetImage()->GetWidth(), 3);
    EXPECT_NE(toolpathOutline->GetImage()->GetPixel(0, 0), toolpathOutline->GetImage()->GetPixel(0, 1))
        << "heights 4 (top row) and 1 give different greys";

    // Boxes from the import are dropped first, so the message looked for below must come from
    // Recalculate All.
    harness.Hooks().boxes.clear();
    ASSERT_TRUE(harness.Run(kRecalculateAll));
    ASSERT_FALSE(harness.Hooks().boxes.empty());
    bool reported = false;
    for (const auto& box : harness.Hooks().boxes)
        reported = reported || box.text.contains(QString::fromLatin1(kCalcImportedRecalcText));
    EXPECT_TRUE(reported);
    // Refusing to recalculate must leave the imported toolpaths in the list.
    EXPECT_EQ(toolpaths.GetCount(), 2);
}

// A ".z3m" let go over the drawing: its relief (30 x 20 at (5, 6)) is centred on that point and
// the boundary (30 x 30 at (5, 6)) moves with it.
TEST_F(TemplateCommands, ADroppedSiblingFileCentresItsReliefWhereItWasLetGo) {
    const QString eagle = folder.filePath(QStringLiteral("Eagle.z3m"));
    ASSERT_TRUE(siblingfiles::WriteZ3m(eagle, siblingfiles::Z3mFixture{}));
    harness.Frame().resize(1280, 800);
    harness.Frame().show();
    harness.ProcessEvents();
    gxCadViewWidget* view = harness.App().Get2dView();
    ASSERT_NE(view, nullptr);
    // Away from the middle of the view, so a relief that was merely centred in the view would miss
    // the expected point.
    const QPoint client = view->viewport()->rect().center() + QPoint(40, -30);
    // The world position is worked out before the drop, while the view is still the one the point
    // was chosen in.
    const gePoint2 world = view->View().ScreenToWorld(QPointF(client));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(eagle)});
    // The events go to the main frame, so their position must be in the frame's coordinates, while
    // the world point was taken from the viewport's. Both describe the same spot on the screen.
    const QPointF at = harness.Frame().mapFromGlobal(view->viewport()->mapToGlobal(client));
    // A drop follows an accepted drag enter, so the enter event is sent first and its acceptance
    // is checked.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&harness.Frame(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&harness.Frame(), &drop);
    harness.ProcessEvents();
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    ASSERT_EQ(toolpaths.GetCount(), 2) << "imported into the open job";
    const zeEntityGroup* objects = toolpaths.GetToolpath(0)->GetEntityGroup();
    ASSERT_NE(objects, nullptr);
    const gxCadObject* outline = Document()->Layers().FindObjectById(objects->GetUuid(0));
    ASSERT_NE(outline, nullptr);
    const geBox2& box = outline->GetBoundingBox();
    EXPECT_NEAR((box.min.x + box.max.x) / 2, world.x, 1e-6);
    // The relief's centre is (5 + 15, 6 + 10) = (20, 16) and the boundary's is (5 + 15, 6 + 15) =
    // (20, 21). With the relief centred on the drop point, the outline's centre has the same x and
    // lies 5 higher in y.
    EXPECT_NEAR((box.min.y + box.max.y) / 2, world.y + 5.0, 1e-6);
    view->viewport()->update();
    harness.ProcessEvents();
    const QImage drawn = view->viewport()->grab().toImage();
    // A copy of the picture is saved when this environment variable names a folder; the checks do
    // not depend on it.
    const QString shots = qEnvironmentVariable("GRAVIX_FORM_SCREENSHOTS");
    if (!shots.isEmpty())
        drawn.save(QDir(shots).filePath(QStringLiteral("imported-outline-over-relief.png")));
    // The relief reaches 15 to each side of the drop point in x and 10 in y, so a point 10 to the
    // left and 6 below lies inside it. It is compared with a pixel near the view's corner.
    const QPoint middle = view->View().WorldToPixel(gePoint2(world.x - 10.0, world.y - 6.0));
    EXPECT_NE(drawn.pixel(middle), drawn.pixel(QPoint(2, 2)))
        << "the relief's picture is drawn at the drop point";
}

// A damaged file adds nothing and names itself; so does a job with another Z zero.
TEST_F(TemplateCommands, ASiblingFileThatDoesNotFitAddsNothing) {
    const QString broken = folder.filePath(QStringLiteral("Broken.z3m"));
    const QString bed = folder.filePath(QStringLiteral("Bed.z3m"));
    {
        // The block ends the life of the QFile, which closes it and writes out its buffer before
        // the import opens the same file.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a compound file");
    }
    siblingfiles::Z3mFixture onTheBed;
    onTheBed.zOrigin = Z_BOTTOM;
    ASSERT_TRUE(siblingfiles::WriteZ3m(bed, onTheBed));
    // The number before the imports is kept for comparison, so an outline left behind by a refused
    // file would be noticed.
    const int objectsBefore = Document()->Layers().PeekActiveLayer()->GetCount();
    for (const QString& path : {broken, bed}) {
        harness.Hooks().boxes.clear();
        harness.Hooks().fileAnswers.push_back(path);
        // The command reports true here although nothing is imported; the refusal shows in the
        // message box and the unchanged counts.
        ASSERT_TRUE(harness.Run(kDocCmdImportSiblingToolpaths));
        ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
        EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
        EXPECT_EQ(Document()->Layers().PeekActiveLayer()->GetCount(), objectsBefore);
    }
    // `boxes` is emptied at the start of each pass, so the entry left is the one from the second
    // file, Bed.z3m.
    EXPECT_TRUE(harness.Hooks().boxes[0].text.contains(QStringLiteral("on the machine bed")));
}

// The other sibling files through the same command: their toolpaths named and marked after the
// file, outlined over their picture, cut into a simulation made for them, the drawing shown.
TEST_F(TemplateCommands, Z3dAndLmxToolpathsJoinTheJobOverTheirPictures) {
    struct Case {
        const char* file;
        std::function<bool(const QString&)> write;
        QStringList names;
        const char* mark;
        int pictureWidth;
        QPoint masked, unmasked; // a pixel with a height under it, and one without (top row first)
    };
    // The pixels are chosen per picture: in the 6 wide relief (0, 0) has no height, while in the 4
    // wide photo it has one and (3, 0) has none.
    const Case cases[] = {{"Relief.z3d",
                           [](const QString& at) { return siblingfiles::WriteZ3d(at, {}); },
                           {QStringLiteral("Relief - R"), QStringLiteral("Relief - F")},
                           kImportedZ3dMark,
                           6,
                           {3, 2},
                           {0, 0}},
                          {"Portrait.lmx",
                           [](const QString& at) { return siblingfiles::WriteLmx(at, {}); },
                           {QStringLiteral("Portrait - P")},
                           kImportedLmxMark,
                           4,
                           {0, 0},
                           {3, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        NewJob();
        // The simulation is cleared so that the HasSimulation check below can be met by this
        // import and not by the file before it.
        Document()->ResetSimulation();
        const QString file = folder.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(c.write(file));
        harness.Hooks().boxes.clear();
        harness.Hooks().fileAnswers.push_back(file);
        ASSERT_TRUE(harness.Run(kDocCmdImportSiblingToolpaths));
        harness.ProcessEvents();
        // The text after << is evaluated when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(harness.Hooks().boxes.empty()) << harness.Hooks().boxes.front().text.toStdString();
        mcToolpathManager& toolpaths = GetAppToolpathManager();
        // Collecting the names and comparing the lists checks the number of toolpaths, their names
        // and their order together.
        QStringList names;
        for (int i = 0; i < toolpaths.GetCount(); ++i) {
            names << toolpaths.GetToolpath(i)->GetName();
            EXPECT_EQ(
                toolpaths.GetToolpath(i)->GetString(QStringLiteral("ImportedToolpath"), QString(), false),
                QString::fromLatin1(c.mark));
        }
        EXPECT_EQ(names, c.names);
        const zeEntityGroup* objects = toolpaths.GetToolpath(0)->GetEntityGroup();
        ASSERT_NE(objects, nullptr);
        const auto* outline = dynamic_cast<const gxCadToolpathOutline*>(
            Document()->Layers().FindObjectById(objects->GetUuid(0)));
        ASSERT_NE(outline, nullptr);
        const gxBitmapImage* picture = outline->GetImage();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetWidth(), c.pictureWidth);
        EXPECT_NE(picture->GetPixel(c.masked.x(), c.masked.y()), picture->GetTransparentIndex());
        EXPECT_EQ(picture->GetPixel(c.unmasked.x(), c.unmasked.y()), picture->GetTransparentIndex())
            << "no height there: see-through";
        EXPECT_TRUE(Document()->HasSimulation()) << "the imported toolpaths are cut into a new simulation";
        EXPECT_FALSE(harness.App().Is3dViewActive()) << "the drawing is shown after the import";
    }
}

// A damaged file of any kind adds nothing and names itself; a photo file without a toolpath says
// so and is read.
TEST_F(TemplateCommands, DamagedSiblingFilesAddNothingAndNameThemselves) {
    // The 3D reader's own report keeps the program's icon; the other readers' failure is a warning.
    const struct {
        const char* name;
        unsigned icon;
    } cases[] = {
        {"Broken.lmx", MB_ICONEXCLAMATION}, {"Broken.z3m", MB_ICONEXCLAMATION}, {"Broken.z3d", MB_USERICON}};
    for (const auto& [name, icon] : cases) {
        SCOPED_TRACE(name);
        const QString file = folder.filePath(QString::fromLatin1(name));
        QFile broken(file);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a compound file");
        broken.close();
        harness.Hooks().boxes.clear();
        harness.Hooks().fileAnswers.push_back(file);
        harness.Run(kDocCmdImportSiblingToolpaths);
        ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
        // The file's name must be in the message, so that a user can tell which file could not be
        // read.
        EXPECT_TRUE(harness.Hooks().boxes[0].text.contains(QString::fromLatin1(name)))
            << harness.Hooks().boxes[0].text.toStdString();
        // The mask 0xF0 cuts the icon out of the message box style, leaving out the buttons and
        // other flags. MB_ICONEXCLAMATION is 0x30 and MB_USERICON is 0x80, so both survive it
        // whole.
        EXPECT_EQ(harness.Hooks().boxes[0].style & 0xF0u, icon);
        EXPECT_EQ(GetAppToolpathManager().GetCount(), 0);
        EXPECT_EQ(Document()->Layers().PeekActiveLayer()->GetCount(), 0);
    }
    // A readable file whose sole lack is the toolpath, to tell "nothing to import" from "could not
    // be read".
    siblingfiles::LmxFixture plain;
    plain.toolpath = false;
    const QString file = folder.filePath(QStringLiteral("Plain.lmx"));
    ASSERT_TRUE(siblingfiles::WriteLmx(file, plain));
    harness.Hooks().boxes.clear();
    harness.Hooks().fileAnswers.push_back(file);
    EXPECT_TRUE(harness.Run(kDocCmdImportSiblingToolpaths));
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_EQ(harness.Hooks().boxes[0].text, QString::fromLatin1(kSiblingNoToolpathsText));
}

// A mask relief of another size than the photo says so; the photo is laid under the outline in
// its own colours (by their brightness) and the toolpath joins the job.
TEST_F(TemplateCommands, APhotoWhoseMaskDoesNotFitKeepsItsColours) {
    siblingfiles::LmxFixture odd;
    odd.maskSizeOfPhoto = false;
    const QString file = folder.filePath(QStringLiteral("Odd.lmx"));
    ASSERT_TRUE(siblingfiles::WriteLmx(file, odd));
    harness.Hooks().boxes.clear();
    harness.Hooks().fileAnswers.push_back(file);
    ASSERT_TRUE(harness.Run(kDocCmdImportSiblingToolpaths));
    // The mismatch is reported once and does not stop the import, as the toolpath count of 1 below
    // shows.
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_TRUE(harness.Hooks().boxes[0].text.contains(QString::fromLatin1(kMaskSizeMismatchText)));
    ASSERT_EQ(GetAppToolpathManager().GetCount(), 1);
    const zeEntityGroup* objects = GetAppToolpathManager().GetToolpath(0)->GetEntityGroup();
    ASSERT_NE(objects, nullptr);
    const auto* outline =
        dynamic_cast<const gxCadToolpathOutline*>(Document()->Layers().FindObjectById(objects->GetUuid(0)));
    ASSERT_NE(outline, nullptr);
    const gxBitmapImage* picture = outline->GetImage();
    ASSERT_NE(picture, nullptr);
    // With a fitting mask this same pixel is see-through, as the Portrait.lmx case shows; here the
    // mask is not applied, so it must be opaque.
    EXPECT_NE(picture->GetPixel(3, 0), picture->GetTransparentIndex()) << "nothing masked";
    EXPECT_NE(picture->GetPixel(0, 0), picture->GetPixel(0, 1)) << "the red top row and the blue below";
}

// Imported toolpaths open in the imported form and post through the LinuxCNC definition into a
// program LinuxCNC's own interpreter accepts, cutting where the file's moves cut.
TEST_F(TemplateCommands, ImportedToolpathsPostThroughLinuxCncAndReadBack) {
    const QString eagle = folder.filePath(QStringLiteral("Eagle.z3m"));
    ASSERT_TRUE(siblingfiles::WriteZ3m(eagle, siblingfiles::Z3mFixture{}));
    harness.Hooks().fileAnswers.push_back(eagle);
    ASSERT_TRUE(harness.Run(kDocCmdImportSiblingToolpaths));
    mcToolpath* toolpath = GetAppToolpathManager().GetToolpath(0);
    ASSERT_NE(toolpath, nullptr);
    // The toolpath carries the name of the form that edits it; the form made below then has to
    // accept this toolpath.
    EXPECT_EQ(toolpath->GetString(QStringLiteral("EditingDialog"), QString(), false),
              QStringLiteral("uiImportedToolpathForm"));
    uiImportedToolpathForm form(TolvaneApp::FormHost());
    EXPECT_TRUE(form.LoadFromToolpath(toolpath)) << "the imported form takes it";

    mcPostPInfo post;
    post.name = QStringLiteral("LinuxCNC_mm.pp");
    post.definitionPath = QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/PostP/") + post.name;
    const QString program = folder.filePath(QStringLiteral("eagle.ngc"));
    mcToolpathOutputInfo record;
    utParameterList postParameters;
    // The writer gets the first toolpath alone, so the program's final cut belongs to that
    // toolpath.
    ASSERT_TRUE(
        mcToolpathWriter({{toolpath}, 0}, postParameters, nullptr, nullptr, QString(), GetAppMaterialBlock())
            .RunPostProcessor(program, post, true, record));
    QFile table(folder.filePath(QStringLiteral("tools.tbl")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // A LinuxCNC tool table with tools 0 and 1, both 6 in diameter and without a length offset, so
    // no offset shifts the Z values read back.
    table.write("T0 P0 Z0 D6\nT1 P1 Z0 D6\n");
    table.close();
    const Rs274Runner runner(folder.path(), table.fileName());
    // Without the interpreter the test fails and is not skipped, so a machine that lacks it cannot
    // appear to have checked the program.
    ASSERT_TRUE(runner.Available()) << "rs274 (linuxcnc-uspace) is needed";
    const Rs274Runner::Result result = runner.Run(program);
    ASSERT_TRUE(result.accepted) << result.messages.toStdString();
    const std::vector<Rs274Motion> motions = Rs274Runner::ParseCanonical(result.canonical);
    // Searching from the back finds the last feed move and passes over any other kinds of motion
    // after it.
    const auto last = std::find_if(motions.rbegin(), motions.rend(),
                                   [](const Rs274Motion& m) { return m.kind == Rs274Motion::feed; });
    // Guards the reads below: a program without a feed move would leave `last` at the end of the
    // range.
    ASSERT_NE(last, motions.rend());
    EXPECT_NEAR(last->x, 30.0, 1e-3);
    EXPECT_NEAR(last->y, 40.0, 1e-3);
    EXPECT_NEAR(last->z, -1.0, 1e-3);
}

} // namespace uiTemplateMissingLayersDialogTest
