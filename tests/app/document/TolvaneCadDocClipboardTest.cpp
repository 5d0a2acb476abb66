// Copy, Cut and Paste through the document's clipboard: the block's exact bytes, pasting into a
// job of other units, a block of another version, Cut undone in one step, and text from other
// programs never pasted or run.
#include "DocumentTestSupport.h"

#include "app/document/TolvaneDocClipboard.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxCadToolpathOutline.h"

#include <gtest/gtest.h>

namespace TolvaneCadDocClipboardTest {

using namespace doctest;

namespace {
// A host whose clipboard outlives its documents, as the system's does.
class SharedClipboardHost : public RecordingHost {
public:
    TolvaneDocClipboard* Clipboard() override { return &clipboard; }
    TolvaneMemoryClipboard clipboard;
};

class ClipboardCommands : public DocumentTest {
protected:
    ClipboardCommands() {
        // The fixture's document uses its own clipboard; this one shares the host's.
        document.reset();
        document = std::make_unique<TolvaneCadDoc>(&shared);
        EXPECT_TRUE(document->OnNewDocument());
    }
    // The document goes before the host it reports to.
    ~ClipboardCommands() override { document.reset(); }
    QByteArray Block() { return shared.clipboard.Data(QString::fromLatin1(kDocClipboardMimeType)); }

    SharedClipboardHost shared;
};

void ExpectBox(const gxCadObject* object, double x0, double y0, double x1, double y1) {
    const geBox2& box = object->GetBoundingBox();
    EXPECT_NEAR(box.min.x, x0, 1e-9);
    EXPECT_NEAR(box.min.y, y0, 1e-9);
    EXPECT_NEAR(box.max.x, x1, 1e-9);
    EXPECT_NEAR(box.max.y, y1, 1e-9);
}
} // namespace

TEST_F(ClipboardCommands, CopyWritesTheBlockWithVersionUnitsAndTheListClass) {
    EXPECT_FALSE(IsEnabled(kDocCmdEditCopy));
    Select(PutContour(ActiveLayer(), cadtest::Square(0, 0, 10)));
    ASSERT_TRUE(RunCommand(kDocCmdEditCopy));
    const QByteArray block = Block();
    const QByteArray head = QByteArray::fromHex("0200000000"
                                                "01"
                                                "ffff"
                                                "0100"
                                                "0f00") +
                            "gxCadObjectList";
    ASSERT_GE(block.size(), head.size());
    EXPECT_EQ(block.left(head.size()).toHex(), head.toHex());
}

TEST_F(ClipboardCommands, PasteMakesNewObjectsOnTheCopiedOnesAndSelectsThem) {
    gxCadContour* source = PutContour(ActiveLayer(), cadtest::Square(0, 0, 10));
    Select(source);
    ASSERT_TRUE(RunCommand(kDocCmdEditCopy));
    ASSERT_TRUE(IsEnabled(kDocCmdEditPaste));
    ASSERT_TRUE(RunCommand(kDocCmdEditPaste));
    ASSERT_EQ(ActiveLayer().GetCount(), 2);
    ASSERT_EQ(document->Selection().GetCount(), 1);
    const gxCadObject* pasted = document->Selection().GetHead();
    EXPECT_NE(pasted, source);
    EXPECT_NE(pasted->GetId(), source->GetId());
    ExpectBox(pasted, 0, 0, 10, 10);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1);
}

TEST_F(ClipboardCommands, AMillimetreCopyPastesScaledAboutTheOriginIntoAnInchJob) {
    Select(PutContour(ActiveLayer(), cadtest::Square(25.4, 25.4, 25.4)));
    ASSERT_TRUE(RunCommand(kDocCmdEditCopy));
    document.reset();
    mcMaterialBlock inches;
    inches.Setup(false, 20, 10, 1, BLC, gePoint2(0, 0), Z_TOP);
    NewDocumentRequest pending(QString(), inches);
    document = std::make_unique<TolvaneCadDoc>(&shared);
    ASSERT_TRUE(document->OnNewDocument());
    ASSERT_FALSE(document->IsJobInMM());
    ASSERT_TRUE(RunCommand(kDocCmdEditPaste));
    ASSERT_EQ(document->Selection().GetCount(), 1);
    ExpectBox(document->Selection().GetHead(), 1, 1, 2, 2);
}

TEST_F(ClipboardCommands, ABlockOfAnotherVersionPastesNothingSilently) {
    Select(PutContour(ActiveLayer(), cadtest::Square(0, 0, 10)));
    ASSERT_TRUE(RunCommand(kDocCmdEditCopy));
    QByteArray block = Block();
    block[0] = 3;
    shared.clipboard.SetData(QString::fromLatin1(kDocClipboardMimeType), block);
    EXPECT_FALSE(document->DoEditPaste(false, true));
    EXPECT_EQ(ActiveLayer().GetCount(), 1);
    EXPECT_EQ(document->Selection().GetCount(), 1) << "the selection stays";
    EXPECT_TRUE(hooks.boxes.empty());
    shared.clipboard.SetData(QString::fromLatin1(kDocClipboardMimeType), block.left(9));
    EXPECT_FALSE(document->DoEditPaste(false, true)) << "a cut-off block";
}

TEST_F(ClipboardCommands, CutOfFiveObjectsIsUndoneByOneUndo) {
    for (int i = 0; i < 5; ++i)
        Select(PutContour(ActiveLayer(), cadtest::Square(i * 20.0, 0, 10)));
    ASSERT_TRUE(RunCommand(kDocCmdEditCut));
    EXPECT_EQ(ActiveLayer().GetCount(), 0);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1);
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(ActiveLayer().GetCount(), 5);
    ASSERT_TRUE(RunCommand(kDocCmdEditPaste));
    EXPECT_EQ(ActiveLayer().GetCount(), 10);
}

TEST_F(ClipboardCommands, ScriptTextFromAnotherProgramIsNeitherPastedNorRun) {
    shared.clipboard.SetText(QStringLiteral("-- TOLVANE LUA SCRIPT\nerror('ran')\n"));
    EXPECT_FALSE(IsEnabled(kDocCmdEditPaste));
    EXPECT_FALSE(document->DoEditPaste(false, true));
    EXPECT_EQ(ActiveLayer().GetCount(), 0);
    EXPECT_TRUE(hooks.boxes.empty());
    EXPECT_TRUE(shared.clipboard.Text().startsWith(QStringLiteral("-- TOLVANE"))) << "left alone";
}

TEST_F(ClipboardCommands, OnlyToolpathOutlinesCopiesNothingAndKeepsTheClipboard) {
    shared.clipboard.SetText(QStringLiteral("before"));
    auto outline = std::make_unique<gxCadToolpathOutline>();
    outline->AddObject(cadtest::ContourObject(cadtest::Square(0, 0, 10)));
    Select(Put(ActiveLayer(), std::move(outline)));
    EXPECT_FALSE(document->DoEditCopy());
    EXPECT_EQ(shared.clipboard.Text(), QStringLiteral("before"));
}

TEST_F(ClipboardCommands, PasteShowsAHiddenActiveLayer) {
    Select(PutContour(ActiveLayer(), cadtest::Square(0, 0, 10)));
    ASSERT_TRUE(RunCommand(kDocCmdEditCopy));
    ActiveLayer().SetVisible(false);
    ASSERT_TRUE(RunCommand(kDocCmdEditPaste));
    EXPECT_TRUE(ActiveLayer().IsVisible());
}

} // namespace TolvaneCadDocClipboardTest
