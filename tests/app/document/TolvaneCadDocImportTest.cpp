// Drawings from other programs through the document: opened as a job or imported into one.
#include "DocumentTestSupport.h"
#include "app/document/job/AppJob.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/umVectorUndoRedoState.h"
#include "machining/mcMaterialBlock.h"
#include "support/ChildFileNames.h"

#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

namespace TolvaneCadDocImportTest {

using doctest::DocumentTest;

namespace {
// A millimetre drawing: a 100 x 50 rectangle on "Parts" and a square on "Holes".
const QByteArray kDrawing =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n"
    "0\nLAYER\n2\nParts\n70\n0\n62\n1\n0\nLAYER\n2\nHoles\n70\n0\n62\n3\n0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLWPOLYLINE\n8\nParts\n90\n4\n70\n1\n10\n10\n20\n20\n10\n110\n20\n20\n10\n110\n20\n70\n10\n10\n20\n70"
    "\n"
    "0\nLWPOLYLINE\n8\nHoles\n90\n4\n70\n1\n10\n40\n20\n40\n10\n50\n20\n40\n10\n50\n20\n50\n10\n40\n20\n50\n"
    "0\nENDSEC\n0\nEOF\n";

// Adds a count of job setup requests to what RecordingHost records, so a test can tell that
// opening a drawing asks for the setup once.
class ImportHost : public doctest::RecordingHost {
public:
    void ShowJobSetupForOpenedDrawing(TolvaneCadDoc&) override { ++drawingJobSetups; }
    int drawingJobSetups = 0;
};

// A job whose undo list fails (as when memory runs out) when handed the imported objects: the
// failure comes after the import's new layers were recorded.
class ObjectsFailToRecordDocument : public TolvaneCadDoc {
public:
    using TolvaneCadDoc::TolvaneCadDoc;
    // Takes ownership of the state by value, so a state refused here is destroyed as the exception
    // unwinds. States of other kinds go on to the real undo list.
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override {
        // The cast picks out the step that holds created vectors, so the failure comes in the
        // middle of an import and not at its first undo record.
        if (dynamic_cast<const umVectorCreateState*>(state.get()))
            throw std::runtime_error("no memory left for the undo step");
        return TolvaneCadDoc::AddUndoState(std::move(state));
    }
};

// GoogleTest builds a new fixture for each test, so the document, the answer hooks and the
// temporary folder start fresh and nothing carries over from one import to the next.
class DocumentImport : public DocumentTest {
protected:
    // Returns the path of a file that is complete on disk: the QFile is closed when it goes out of
    // scope on return, before the importer opens the path. The open is checked with EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    QString Write(const char* name, const QByteArray& bytes) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Gives -1 for a layer that does not exist and 0 for one that is there but empty. The undo
    // tests rely on the difference.
    int ObjectsOn(const char* layer) {
        const gxCadLayer* found = document->GetLayerManager()->FindLayerByName(QString::fromLatin1(layer));
        return found ? found->GetCount() : -1;
    }
    QTemporaryDir folder;
};
} // namespace

TEST_F(DocumentImport, ADrawingOpensAsAJobSizedByItsExtents) {
    // This host is a local while the document is a fixture member, which would outlive it. That is
    // why the test resets the document as its last step.
    ImportHost importHost;
    document = std::make_unique<TolvaneCadDoc>(&importHost);
    // Emptied first, so that the block found filled below must have got its size from the drawing.
    GetAppMaterialBlock().SetEmpty();
    ASSERT_TRUE(document->OpenDrawingFile(Write("sign.dxf", kDrawing), false));
    EXPECT_EQ(ObjectsOn("Parts"), 1);
    EXPECT_EQ(ObjectsOn("Holes"), 1);
    EXPECT_EQ(importHost.drawingJobSetups, 1);
    // A drawing opened as a job is the starting state of that job: it leaves nothing to save and
    // nothing to undo, whereas ImportVectorFile marks the job modified and records a step.
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0);
    const mcMaterialBlock& block = GetAppMaterialBlock();
    ASSERT_FALSE(block.IsEmpty());
    // The rectangle runs from x = 10 to 110 and y = 20 to 70, which gives 100 x 50. The square on
    // "Holes" lies inside it and adds nothing to the extents.
    EXPECT_NEAR(block.GetWidth(), 100.0, 1e-9);
    EXPECT_NEAR(block.GetHeight(), 50.0, 1e-9);
    EXPECT_NEAR(block.GetThickness(), 25.0, 1e-9);
    EXPECT_EQ(document->GetTitle(), QStringLiteral("sign"));
    document.reset(); // before its host goes
}

TEST_F(DocumentImport, ImportingIntoAJobIsOneUndoStep) {
    // "Parts" has to be in the job before the count is taken. The drawing names two layers, but
    // just "Holes" is then new, hence layersBefore + 1 further down.
    document->GetLayerManager()->GetLayerWithName(QStringLiteral("Parts"));
    const int layersBefore = document->GetLayerManager()->GetCount();
    ASSERT_TRUE(document->ImportVectorFile(Write("more.dxf", kDrawing), false));
    EXPECT_EQ(ObjectsOn("Parts"), 1) << "a same-named layer takes the drawing's objects";
    EXPECT_EQ(ObjectsOn("Holes"), 1) << "a new layer comes whole";
    EXPECT_EQ(document->GetLayerManager()->GetCount(), layersBefore + 1);
    EXPECT_EQ(document->GetSelectionList()->GetCount(), 2);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1);
    EXPECT_EQ(document->GetUndoManager().GetUndoMenuText(), QStringLiteral("Undo Import File"));

    document->RunCommand(kDocCmdEditUndo);
    // Undo takes the objects back from "Parts" but leaves the layer, which was there before the
    // import (0). "Holes" came with the import and goes with it (-1).
    EXPECT_EQ(ObjectsOn("Parts"), 0);
    EXPECT_EQ(ObjectsOn("Holes"), -1);
    EXPECT_EQ(document->GetLayerManager()->GetCount(), layersBefore);
    document->RunCommand(kDocCmdEditRedo);
    EXPECT_EQ(ObjectsOn("Parts"), 1);
    EXPECT_EQ(ObjectsOn("Holes"), 1);
}

// A square of four LINEs whose ends touch, drawn in no order and two of them backwards, and a
// lone LINE apart, on "Parts".
const QByteArray kTouchingLines =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\nParts\n10\n0\n20\n0\n11\n30\n21\n0\n"
    "0\nLINE\n8\nParts\n10\n0\n20\n30\n11\n30\n21\n30\n"
    "0\nLINE\n8\nParts\n10\n50\n20\n0\n11\n60\n21\n0\n"
    "0\nLINE\n8\nParts\n10\n30\n20\n30\n11\n30\n21\n0\n"
    "0\nLINE\n8\nParts\n10\n0\n20\n30\n11\n0\n21\n0\n"
    "0\nENDSEC\n0\nEOF\n";

// Touching open vectors are offered a join with one question; the join is part of the import's
// one undo step.
TEST_F(DocumentImport, TouchingOpenVectorsAreJoinedAfterOneQuestion) {
    // The answer is queued before the import because the question is asked while ImportVectorFile
    // runs.
    hooks.answers.push_back(IDYES);
    ASSERT_TRUE(document->ImportVectorFile(Write("lines.dxf", kTouchingLines), false));
    // A fatal check, since the next line reads boxes[0] and an empty list has no such element.
    ASSERT_EQ(hooks.boxes.size(), 1u);
    // The count in the question is taken before joining: four sides of the square and the lone
    // line make 5.
    EXPECT_TRUE(hooks.boxes[0].text.startsWith(QStringLiteral("5 open vectors")))
        << hooks.boxes[0].text.toStdString();
    // Four sides become one contour and the lone line stays as it was, so 5 objects shrink to 2.
    ASSERT_EQ(ObjectsOn("Parts"), 2);
    int closed = 0;
    for (const gxCadObject* object :
         document->GetLayerManager()->FindLayerByName(QStringLiteral("Parts"))->Objects()) {
        const auto* vector = dynamic_cast<const gxCadContour*>(object);
        ASSERT_NE(vector, nullptr);
        // IsClosed adds 0 or 1, so the sum is the number of closed contours: 1 for the square and
        // 0 for the lone line.
        closed += vector->GetContour()->IsClosed();
        EXPECT_TRUE(vector->GetContour()->IsCompact()) << "joined vectors are packed as imported ones";
    }
    EXPECT_EQ(closed, 1) << "the four sides make one closed square";
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1);
    document->RunCommand(kDocCmdEditUndo);
    // Accepts both an empty layer (0) and a missing one (-1), as this test does not settle whether
    // "Parts" was there before the import.
    EXPECT_LE(ObjectsOn("Parts"), 0);
}

// A drawing opened as a job is offered the same join.
TEST_F(DocumentImport, ADrawingOpenedAsAJobOffersTheJoinToo) {
    ImportHost importHost;
    document = std::make_unique<TolvaneCadDoc>(&importHost);
    GetAppMaterialBlock().SetEmpty();
    hooks.answers.push_back(IDYES);
    ASSERT_TRUE(document->OpenDrawingFile(Write("lines.dxf", kTouchingLines), false));
    EXPECT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(ObjectsOn("Parts"), 2);
    document.reset(); // before its host goes
}

// Answering No still completes the import: the call succeeds and the five lines arrive separately.
TEST_F(DocumentImport, TouchingOpenVectorsStayAsTheyAreWhenTheAnswerIsNo) {
    hooks.answers.push_back(IDNO);
    ASSERT_TRUE(document->ImportVectorFile(Write("lines.dxf", kTouchingLines), false));
    EXPECT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(ObjectsOn("Parts"), 5);
}

TEST_F(DocumentImport, ADamagedDrawingSaysWhyAndChangesNothing) {
    const int layersBefore = document->GetLayerManager()->GetCount();
    hooks.answers.push_back(7); // No to reading it again with recovery
    // The first 300 bytes hold the header, the layer table and the whole rectangle, and end inside
    // the square's record, just after its group code 90. One good object has therefore been read
    // when the data runs out, and the checks below show that neither it nor its layer reaches the
    // job.
    EXPECT_FALSE(document->ImportVectorFile(Write("broken.dxf", kDrawing.left(300)), false));
    EXPECT_FALSE(hooks.boxes.empty());
    EXPECT_EQ(document->GetLayerManager()->GetCount(), layersBefore);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0);
}

TEST_F(DocumentImport, AFailureWhileRecordingLeavesNoOpenBatchAndOneUndoRestoresTheJob) {
    // The old document is destroyed before its replacement is constructed. With the assignment
    // alone, both would exist on the same host for a moment.
    document.reset();
    document = std::make_unique<ObjectsFailToRecordDocument>(&host);
    ASSERT_TRUE(document->OnNewDocument());
    document->GetLayerManager()->GetLayerWithName(QStringLiteral("Parts"));
    const int layersBefore = document->GetLayerManager()->GetCount();
    // Taken after the new document and its "Parts" layer are set up, so the later counts measure
    // the import alone.
    const int undoBefore = document->GetUndoManager().GetUndoCount();

    EXPECT_FALSE(document->ImportVectorFile(Write("more.dxf", kDrawing), false));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes.front().text.contains(QStringLiteral("no memory left")))
        << hooks.boxes.front().text.toStdString();
    // The exception leaves the import halfway through its batch. A depth of 0 shows that the batch
    // was closed on the way out; left open, it would gather later edits into the failed import.
    EXPECT_EQ(document->GetUndoManager().GetBatchDepth(), 0);
    EXPECT_EQ(ObjectsOn("Parts"), 0) << "objects the undo step does not hold are taken back at once";
    // The new layer was recorded before the throw, so the failed import still leaves one step. It
    // has to stay, as it is what removes "Holes" again.
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(document->GetUndoManager().GetUndoMenuText(), QStringLiteral("Undo Import File"));

    document->RunCommand(kDocCmdEditUndo);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), undoBefore) << "the undo step did not fail";
    EXPECT_EQ(document->GetLayerManager()->GetCount(), layersBefore);
    EXPECT_EQ(ObjectsOn("Parts"), 0);
    EXPECT_EQ(ObjectsOn("Holes"), -1);
}

// A DWG reaches its converter as a copy under a name of ours: any name imports, or fails with
// the converter's reason and leaves the job as it was; no private folder or child stays behind.
TEST_F(DocumentImport, AnyDwgNameImportsOrFailsCleanly) {
    QFile good(QStringLiteral(GRAVIX_TEST_DATA_DIR "/dwg/2018_Line.dwg"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const std::vector<QString>& every = childnames::HostileStems();
    // Each row pairs the file's bytes with the expected outcome and the names to try, so both
    // outcomes go through the same checks at the end of the loop.
    const struct {
        const char* what;
        QByteArray bytes;
        bool imports;
        std::vector<QString> stems; // each conversion starts Node: a few names for the failure
    } drawings[] = {
        {"a drawing", good.readAll(), true, every},
        {"a damaged drawing",
         QByteArray("AC1015") + QByteArray(200, '\x7f'),
         false,
         {every.front(), QStringLiteral("--help"), QStringLiteral("new\nline")}},
    };
    // Lives across the whole loop, so leftovers are looked for after each name and a failure can
    // be pinned to the name that caused it.
    childnames::ScopedChildFolders children;
    ASSERT_TRUE(children.IsValid());
    for (const auto& drawing : drawings) {
        for (const QString& stem : drawing.stems) {
            const QString name = stem + QStringLiteral(".dwg");
            SCOPED_TRACE(std::string(drawing.what) + " named " + name.toStdString());
            const QString path = folder.filePath(name);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(drawing.bytes), drawing.bytes.size());
            // The QFile is still in scope during the import, so it is closed here to get buffered
            // bytes to disk before the converter's copy is made.
            file.close();
            const int objectsBefore = document->GetLayerManager()->GetObjectCount();
            const int undoBefore = document->GetUndoManager().GetUndoCount();
            // The checks below read the last box, which must come from this name and not from an
            // earlier one.
            hooks.boxes.clear();
            // assign replaces answers the previous name left unused, so each import starts with
            // the same four.
            hooks.answers.assign(4, IDNO); // no to reading it again with recovery
            EXPECT_EQ(document->ImportVectorFile(path, false), drawing.imports);
            if (drawing.imports) {
                EXPECT_GT(document->GetLayerManager()->GetObjectCount(), objectsBefore);
                EXPECT_EQ(document->GetUndoManager().GetUndoCount(), undoBefore + 1);
                // Undone here so that the checks after the branch hold for both outcomes: the
                // object and undo counts are back where they were before this name.
                document->RunCommand(kDocCmdEditUndo);
            } else {
                ASSERT_FALSE(hooks.boxes.empty());
                EXPECT_TRUE(hooks.boxes.back().text.startsWith(QStringLiteral("Failed to import data")))
                    << hooks.boxes.back().text.toStdString();
                EXPECT_TRUE(hooks.boxes.back().text.contains(QStringLiteral("could not be converted")))
                    << hooks.boxes.back().text.toStdString();
                EXPECT_FALSE(hooks.boxes.back().text.contains(QStringLiteral("OUT")))
                    << "the reason names no file of the user's";
            }
            EXPECT_EQ(document->GetLayerManager()->GetObjectCount(), objectsBefore);
            EXPECT_EQ(document->GetUndoManager().GetUndoCount(), undoBefore);
            EXPECT_EQ(children.LeftInCurrent(), QStringList()) << "a child ran what the name holds";
            EXPECT_EQ(children.LeftInTemp(), QStringList()) << "the private folder is removed";
            EXPECT_EQ(childnames::ProcessesMentioning(children.TempPath()), QStringList());
            // Keeps the folder down to one drawing at a time. The first stem is used by both rows,
            // so its path comes round again.
            ASSERT_TRUE(QFile::remove(path));
        }
    }
}

} // namespace TolvaneCadDocImportTest
