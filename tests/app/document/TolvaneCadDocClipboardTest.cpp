// Copy, Cut and Paste through the document's clipboard: the block's exact bytes, pasting into a
// job of other units, a block of another version, corrupt blocks, Cut undone in one step, and
// text from other programs never pasted or run.
#include "DocumentTestSupport.h"

#include "app/document/TolvaneDocClipboard.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxCadToolpathOutline.h"
#include "model/TolvaneModelManager.h"
#include "model/cmInstanceNode.h"
#include "model/cmMeshModel.h"
#include "model/cmModelNode.h"
#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace TolvaneCadDocClipboardTest {

using namespace doctest;

namespace {
// A host whose clipboard outlives its documents, as the system's does.
class SharedClipboardHost : public RecordingHost {
public:
    // Hands out the host's own member, so a block copied in one job is still there after that
    // document is destroyed and another is created on the same host.
    TolvaneDocClipboard* Clipboard() override { return &clipboard; }
    TolvaneMemoryClipboard clipboard;
};

class ClipboardCommands : public DocumentTest {
protected:
    ClipboardCommands() {
        // The fixture's document uses its own clipboard; this one shares the host's.
        document.reset();
        // The base fixture has already built a document on another host. Members are constructed
        // before this body runs, so `shared` can be passed by address here.
        document = std::make_unique<TolvaneCadDoc>(&shared);
        // An ASSERT_* macro returns from the function on failure, which a constructor does not
        // allow, so set-up failures are reported with EXPECT_*.
        EXPECT_TRUE(document->OnNewDocument());
    }
    // The document goes before the host it reports to.
    ~ClipboardCommands() override { document.reset(); }
    // Reads whatever the last Copy, or a SetData call in a test, stored under the document's own
    // MIME type. Text put on the clipboard with SetText is not looked at here.
    QByteArray Block() { return shared.clipboard.Data(QString::fromLatin1(kDocClipboardMimeType)); }

    // As a member of the derived class it would be destroyed before the base fixture's `document`,
    // which holds a pointer to it. The destructor therefore has to reset the document by hand.
    SharedClipboardHost shared;
};

// Compares each side of the bounding box within 1e-9, which allows for rounding when coordinates
// have been scaled between units. The object is dereferenced unchecked, so callers must first
// assert that there is one.
void ExpectBox(const gxCadObject* object, double x0, double y0, double x1, double y1) {
    const geBox2& box = object->GetBoundingBox();
    EXPECT_NEAR(box.min.x, x0, 1e-9);
    EXPECT_NEAR(box.min.y, y0, 1e-9);
    EXPECT_NEAR(box.max.x, x1, 1e-9);
    EXPECT_NEAR(box.max.y, y1, 1e-9);
}
} // namespace

TEST_F(ClipboardCommands, CopyWritesTheBlockWithVersionUnitsAndTheListClass) {
    // Nothing is selected yet, and Copy depends on a selection. The contour is added and selected
    // only after this check.
    EXPECT_FALSE(IsEnabled(kDocCmdEditCopy));
    Select(PutContour(ActiveLayer(), cadtest::Square(0, 0, 10)));
    ASSERT_TRUE(RunCommand(kDocCmdEditCopy));
    const QByteArray block = Block();
    // The bytes are little-endian: 02 00 00 00 is the int32 version 2, then come the reserved byte
    // 0 and the units byte 1 for millimetres. In the class tag, 0f 00 is 15, the length of
    // "gxCadObjectList". The tag takes 2 + 2 + 2 + 15 = 21 bytes, an offset the corrupt-block
    // cases below also count on.
    const QByteArray head = QByteArray::fromHex("0200000000"
                                                "01"
                                                "ffff"
                                                "0100"
                                                "0f00") +
                            "gxCadObjectList";
    ASSERT_GE(block.size(), head.size());
    // Both sides are turned into hex so that a failure prints readable bytes.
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
    // A new id matters as much as a new pointer, because layers look objects up by id and two
    // objects with the same one could not be told apart.
    EXPECT_NE(pasted->GetId(), source->GetId());
    ExpectBox(pasted, 0, 0, 10, 10);
    // Neither placing the contour directly nor Copy records an undo step, so the single step
    // counted here is the paste.
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1);
}

TEST_F(ClipboardCommands, AMillimetreCopyPastesScaledAboutTheOriginIntoAnInchJob) {
    // The square runs from 25.4 to 50.8 mm. Divided by 25.4 this gives 1 to 2 inches, so the
    // expected box checks that the position is scaled along with the size.
    Select(PutContour(ActiveLayer(), cadtest::Square(25.4, 25.4, 25.4)));
    ASSERT_TRUE(RunCommand(kDocCmdEditCopy));
    document.reset();
    mcMaterialBlock inches;
    inches.Setup(false, 20, 10, 1, BLC, gePoint2(0, 0), Z_TOP);
    // `pending` is not passed to the document. The inch job asserted below shows that the new
    // document picks the material block up from it, so it has to be in scope before OnNewDocument
    // runs.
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
    // The version is stored low byte first, so changing this one byte turns version 2 into 3 and
    // leaves the rest of the block as it was copied.
    block[0] = 3;
    shared.clipboard.SetData(QString::fromLatin1(kDocClipboardMimeType), block);
    // DoEditPaste is called directly, not through the command, because its return value tells
    // whether anything was pasted.
    EXPECT_FALSE(document->DoEditPaste(false, true));
    EXPECT_EQ(ActiveLayer().GetCount(), 1);
    EXPECT_EQ(document->Selection().GetCount(), 1) << "the selection stays";
    EXPECT_TRUE(hooks.boxes.empty());
    shared.clipboard.SetData(QString::fromLatin1(kDocClipboardMimeType), block.left(9));
    EXPECT_FALSE(document->DoEditPaste(false, true)) << "a cut-off block";
}

namespace {
// A block copied from a small job with a contour and the pictures of two components, each pasted
// into a new job, which lacks the components and so reads them from the block.
class CorruptBlocks : public ClipboardCommands {
protected:
    // Where the block's parts end, read back as the paste reads them.
    struct Layout {
        size_t listEnd = 0; // the component count follows
        // Entry i is the offset just past component i's model, which is also where component i + 1
        // starts. The last entry equals the block's size.
        std::vector<size_t> componentEnds;
    };
    // What a paste left in the job.
    struct JobState {
        int objects = 0;
        size_t components = 0;
        int undoSteps = 0;
        // The defaulted comparison lets one EXPECT_EQ check all three counts together.
        bool operator==(const JobState&) const = default;
    };

    // Selects one contour and two component pictures, so a full paste adds three objects and two
    // components. The copied bytes and the offsets found in them are kept unchanged, and each case
    // damages its own copy.
    CorruptBlocks() {
        NewSmallJob();
        Select(PutContour(ActiveLayer(), cadtest::Square(5, 5, 10)));
        for (int i = 0; i < 2; ++i) {
            cmMeshModel grid(6, 4, 6.0, 4.0);
            // The grids start at x = 20 and x = 30 and are 6 mm wide, so the two components do not
            // overlap. Their heights are 1 and 2.
            grid.SetOrigin(float(20 + 10 * i), 20.0f, 0.0f);
            grid.FillHeights(float(1 + i));
            cmInstanceNode* component =
                document->GetModelManager().CreateComponent(grid, cmCreateComponentOptions{});
            EXPECT_NE(component, nullptr);
            // EXPECT_NE does not stop the constructor, so the pointer has to be tested again
            // before it is dereferenced.
            if (component)
                Select(document->FindComponentDrawingObject(*component));
        }
        EXPECT_TRUE(document->DoEditCopy());
        copied = Block();
        layout = Locate(copied);
    }
    // Replaces the current document with an empty 60 x 60 x 10 mm job on the same host. The
    // components of the job before are gone with it, while the clipboard keeps its block.
    void NewSmallJob() {
        document.reset();
        mcMaterialBlock block;
        block.Setup(true, 60, 60, 10, BLC, gePoint2(0, 0), Z_TOP);
        NewDocumentRequest pending(QString(), block);
        document = std::make_unique<TolvaneCadDoc>(&shared);
        EXPECT_TRUE(document->OnNewDocument());
    }
    static Layout Locate(const QByteArray& block) {
        Layout found;
        Archive ar(block, Archive::Mode::Load);
        // The reads must follow the order in which the block is written: version, reserved byte,
        // units byte, list, component count, then id, node and model for each component. A change
        // of the format has to be repeated here, or every offset after it is wrong.
        ar.Read<int32_t>();
        ar.Read<uint8_t>();
        ar.Read<uint8_t>();
        // The temporary unique_ptr deletes the object at once. It is read only to move the
        // archive's position past it.
        std::unique_ptr<gxCadObjectList>(ar.ReadObject<gxCadObjectList>());
        found.listEnd = ar.Position();
        const int32_t count = ar.Read<int32_t>();
        for (int32_t i = 0; i < count; ++i) {
            ar.Read<GUID>();
            std::unique_ptr<cmObjectNode>(ar.ReadObject<cmObjectNode>());
            std::unique_ptr<cmModelNode>(ar.ReadObject<cmModelNode>());
            found.componentEnds.push_back(ar.Position());
        }
        return found;
    }
    // The offset of the compressed height-grid record (u32 0, u32 block size, u32 properties
    // size 5, ...) in the block's bytes [from, to); 0 when there is none.
    static size_t GridRecordIn(const QByteArray& block, size_t from, size_t to) {
        // The record can start at any byte offset, so the value is copied out with memcpy instead
        // of being read through a possibly misaligned pointer.
        const auto u32At = [&block](size_t at) {
            uint32_t v = 0;
            std::memcpy(&v, block.constData() + at, 4);
            return v;
        };
        // Steps a byte at a time because the record has no known alignment. The bound keeps all
        // three 32-bit fields, 12 bytes, inside the range.
        for (size_t at = from; at + 12 <= to; ++at)
            if (u32At(at) == 0 && u32At(at + 4) >= 64 && u32At(at + 8) == 5)
                return at;
        return 0;
    }
    JobState State() {
        JobState state;
        for (const auto& layer : document->GetLayerManager()->Layers())
            state.objects += layer->GetCount();
        std::vector<GUID> ids;
        // The empty GUID asks for the top-level nodes, so a group would count as one component
        // whatever it contains.
        document->GetModelManager().GetChildIds(ids, GUID{});
        state.components = ids.size();
        state.undoSteps = document->GetUndoManager().GetUndoCount();
        return state;
    }

    QByteArray copied;
    Layout layout;
};

// Overwrites four bytes in place without changing the size, so `at` + 4 must not pass the end.
// Calling data() detaches a shared QByteArray, which keeps `copied` intact when a case edits its
// copy.
void PutInt32(QByteArray& block, size_t at, int32_t value) {
    std::memcpy(block.data() + at, &value, 4);
}
} // namespace

// Bytes from another program: each corrupt block pastes nothing (and says nothing), or the drawing
// objects alone, never part of the components; a paste is one undo step that takes all of it back.
TEST_F(CorruptBlocks, PasteNothingOrTheObjectsAloneButNeverPartOfTheComponents) {
    ASSERT_EQ(layout.componentEnds.size(), 2u);
    const size_t listEnd = layout.listEnd;
    const size_t first = layout.componentEnds[0], second = layout.componentEnds[1];
    // Nothing follows the second component, so cutting a single byte off the block already damages
    // that component.
    ASSERT_EQ(second, size_t(copied.size()));
    const size_t secondGrid = GridRecordIn(copied, first, second);
    ASSERT_GT(secondGrid, first);
    // The list's count: after the header (6 bytes), its class tag (21) and version (4) and the
    // owning flag (1).
    constexpr size_t kListCountAt = 32;
    // Damage before `listEnd` makes the list unreadable, so nothing is pasted. Damage after it
    // costs both components, even when the first one is complete, but the objects still come in.
    enum class Pasted { Nothing, ObjectsAlone, Whole };
    // Both helpers return closures that capture by value, since they run later, in the loop, when
    // the helper's arguments no longer exist.
    const auto cut = [](size_t size) { return [size](QByteArray& b) { b.truncate(qsizetype(size)); }; };
    const auto int32At = [](size_t at, int32_t value) {
        return [=](QByteArray& b) { PutInt32(b, at, value); };
    };
    const struct {
        const char* name;
        std::function<void(QByteArray&)> corrupt;
        Pasted pasted;
    } cases[] = {
        {"as copied", [](QByteArray&) {}, Pasted::Whole},
        {"cut in the version", cut(3), Pasted::Nothing},
        {"cut after the units", cut(6), Pasted::Nothing},
        {"cut in the list's header", cut(kListCountAt - 2), Pasted::Nothing},
        {"cut in the list's last object", cut(listEnd - 1), Pasted::Nothing},
        {"ends after the list", cut(listEnd), Pasted::ObjectsAlone},
        {"cut in the component count", cut(listEnd + 2), Pasted::ObjectsAlone},
        {"cut in the first component", cut(first - 1), Pasted::ObjectsAlone},
        {"cut after the first component", cut(first), Pasted::ObjectsAlone},
        {"cut in the second component's grid", cut(secondGrid + 20), Pasted::ObjectsAlone},
        {"cut in the second component's last byte", cut(second - 1), Pasted::ObjectsAlone},
        {"another version", int32At(0, 3), Pasted::Nothing},
        {"another version of the list", int32At(27, 99), Pasted::Nothing},
        {"huge object count", int32At(kListCountAt, INT32_MAX), Pasted::Nothing},
        {"negative object count", int32At(kListCountAt, -1), Pasted::Nothing},
        {"huge component count", int32At(listEnd, INT32_MAX), Pasted::ObjectsAlone},
        {"negative component count", int32At(listEnd, -1), Pasted::ObjectsAlone},
        {"one component more than there are", int32At(listEnd, 3), Pasted::ObjectsAlone},
        {"grid block size the packed bytes do not hold",
         [&](QByteArray& b) {
             // The second field of the grid record is its block size. Adding 4 makes it claim four
             // bytes more than the packed data unpacks to, while the packed data itself stays
             // valid. The packed size sits at offset 17, after the three 4-byte fields and 5 bytes
             // of properties, and the packed bytes start at 21.
             uint32_t size = 0;
             std::memcpy(&size, b.constData() + secondGrid + 4, 4);
             PutInt32(b, secondGrid + 4, int32_t(size + 4));
         },
         Pasted::ObjectsAlone},
        {"huge packed grid size", int32At(secondGrid + 17, INT32_MAX), Pasted::ObjectsAlone},
        {"scrambled packed grid",
         [&](QByteArray& b) {
             // XOR with a non-zero value changes every byte it touches. The first four packed
             // bytes and the last three bytes of the component are left alone, so only the data
             // between them is wrong.
             for (size_t at = secondGrid + 21 + 4; at + 3 < second; ++at)
                 b[qsizetype(at)] = char(b[qsizetype(at)] ^ 0x5A);
         },
         Pasted::ObjectsAlone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray block = copied;
        c.corrupt(block);
        shared.clipboard.SetData(QString::fromLatin1(kDocClipboardMimeType), block);
        // A new job for each case ensures that the components can come only from the block and
        // that no earlier paste affects the counts.
        NewSmallJob();
        const JobState before = State();
        const bool pasted = document->DoEditPaste(false, true);
        EXPECT_EQ(pasted, c.pasted != Pasted::Nothing);
        EXPECT_TRUE(hooks.boxes.empty());
        JobState expected = before;
        if (c.pasted != Pasted::Nothing) {
            // The contour and both pictures are pasted in either outcome. Without their components
            // the pictures still arrive as drawing objects, so only the component count differs,
            // by 2 or by 0.
            expected.objects += 3;
            expected.components += c.pasted == Pasted::Whole ? 2 : 0;
            expected.undoSteps += 1;
        }
        EXPECT_EQ(State(), expected) << State().objects << " objects, " << State().components
                                     << " components";
        if (pasted) {
            ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
            EXPECT_EQ(State().objects, before.objects);
            EXPECT_EQ(State().components, before.components);
        }
    }
}

// Counts the composite model's rebuilds.
class RebuildCounter : public cmModelTreeMonitor {
public:
    void OnCompositeModelUpdated() override { ++rebuilds; }
    int rebuilds = 0;
};

// Each rebuild goes over the job's whole model grid: a block's components cost one, not one each.
TEST_F(CorruptBlocks, APasteOfTwoComponentsRebuildsTheCompositeOnce) {
    shared.clipboard.SetData(QString::fromLatin1(kDocClipboardMimeType), copied);
    NewSmallJob();
    RebuildCounter counter;
    // Attached after the job has been set up, so rebuilds made while creating it are not counted.
    ASSERT_TRUE(counter.Attach(&document->GetModelManager()));
    ASSERT_TRUE(document->DoEditPaste(false, true));
    EXPECT_EQ(State().components, 2u);
    EXPECT_EQ(counter.rebuilds, 1);
    // The counter is a local and goes before the fixture's document, so it is taken off the model
    // manager while both exist.
    counter.Detach();
}

TEST_F(ClipboardCommands, CutOfFiveObjectsIsUndoneByOneUndo) {
    // Squares 10 wide are placed 20 apart, from x = 0 to x = 80. Select adds to the selection, so
    // all five are cut together.
    for (int i = 0; i < 5; ++i)
        Select(PutContour(ActiveLayer(), cadtest::Square(i * 20.0, 0, 10)));
    ASSERT_TRUE(RunCommand(kDocCmdEditCut));
    EXPECT_EQ(ActiveLayer().GetCount(), 0);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1);
    ASSERT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_EQ(ActiveLayer().GetCount(), 5);
    // Undo brings the five objects back without touching the clipboard, so this paste adds five
    // more: 5 + 5 = 10.
    ASSERT_TRUE(RunCommand(kDocCmdEditPaste));
    EXPECT_EQ(ActiveLayer().GetCount(), 10);
}

TEST_F(ClipboardCommands, ScriptTextFromAnotherProgramIsNeitherPastedNorRun) {
    // Only plain text is set, with no data under the document's MIME type. The script would raise
    // an error if it were run.
    shared.clipboard.SetText(QStringLiteral("-- TOLVANE LUA SCRIPT\nerror('ran')\n"));
    EXPECT_FALSE(IsEnabled(kDocCmdEditPaste));
    // Goes past the disabled command to check that the paste itself refuses the text too.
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
    // A toolpath outline is not copied, so there is nothing to store. The old text must survive,
    // which means the clipboard may be replaced only once something to copy has been found.
    EXPECT_FALSE(document->DoEditCopy());
    EXPECT_EQ(shared.clipboard.Text(), QStringLiteral("before"));
}

TEST_F(ClipboardCommands, PasteShowsAHiddenActiveLayer) {
    Select(PutContour(ActiveLayer(), cadtest::Square(0, 0, 10)));
    ASSERT_TRUE(RunCommand(kDocCmdEditCopy));
    // Hidden only after the copy has been made, so the paste is the one step that meets a hidden
    // layer.
    ActiveLayer().SetVisible(false);
    ASSERT_TRUE(RunCommand(kDocCmdEditPaste));
    EXPECT_TRUE(ActiveLayer().IsVisible());
}

} // namespace TolvaneCadDocClipboardTest
