// Scripts reaching the open job through the document seam: here the seam is the test's, with a
// document made the way the document tests make theirs, and the clipboard a recorded text.
#include "luaScriptEval.h"

#include "app/document/DocumentTestSupport.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadMarker.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxCadToolpathPreview.h"
#include "cad/gxGuideLine.h"
#include "cad/gxGuideLineManager.h"
#include "cad/gxSelectionList.h"
#include "cad/gxSelectionMonitor.h"
#include "cad/zeEntityGroup.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "script/document/luaDocumentSeam.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <string>

namespace luaDocumentTest {

// Stands in for the running application: the fixture attaches it to the Lua state, and script
// calls on the job, clipboard, material or toolpaths end here. A null `document` means that no job
// is open; OpenDocument, MaterialBlock and ToolpathManager then answer null, while PostParameters,
// the clipboard and the preview counter work without one. Tests reach into the public fields
// directly, to set up a state or to see what a script did.
class HarnessSeam : public luaDocumentSeam {
public:
    TolvaneCadDoc* OpenDocument() override { return document.get(); }
    // The block itself is the application's global one, not a part of the document, so it is
    // handed out only while a job is open. Without that check a script would see the material left
    // by an earlier job.
    mcMaterialBlock* MaterialBlock() override { return document ? &GetAppMaterialBlock() : nullptr; }
    bool IsInMM() const override { return InMM(); }
    bool SetClipboardText(const QString& text) override {
        clipboard = text;
        return true;
    }
    // Counted as well as cleared, because clearing and copying an empty text leave the same empty
    // `clipboard`; only `clearings` tells the two apart.
    bool ClearClipboard() override {
        clipboard.clear();
        ++clearings;
        return true;
    }
    // Opens a new job in place of the present one. The new document is constructed before the
    // assignment deletes the old one, so for a moment both exist, and every handle a script kept
    // into the old document is stale afterwards. If OnNewDocument fails, false is returned but
    // `document` stays set.
    bool CreateDocumentFromTemplate() override {
        document = std::make_unique<TolvaneCadDoc>(&host);
        return document->OnNewDocument();
    }
    utParameterList* PostParameters() override { return &GetAppPostParameters(); }
    void ShowToolpathPreview() override { ++previewsShown; }
    // The toolpaths belong to the seam and not to the document, so they outlast a replaced or
    // deleted job. A test that opens several jobs, or runs several cases on one, has to empty this
    // manager itself before it counts.
    mcToolpathManager* ToolpathManager() override { return document ? &toolpaths : nullptr; }

    // Declared before `document` because the document is built with its address: members are
    // destroyed in reverse order, so the document goes first and its host is still there while it
    // does.
    doctest::RecordingHost host;
    mcToolpathManager toolpaths;
    std::unique_ptr<TolvaneCadDoc> document;
    QString clipboard;
    int clearings = 0;
    int previewsShown = 0;
};

// Runs scripts against a HarnessSeam. Tests start without a job and call OpenJob when they need
// one. The unit setting and the material block are global to the process, so both are saved on
// construction and put back in TearDown; otherwise one test's job would change what the next one
// reads.
class DocumentScript : public luaEvalTest {
protected:
    DocumentScript() : m_savedInMM(InMM()), m_savedBlock(GetAppMaterialBlock()) {}
    void SetUp() override {
        luaEvalTest::SetUp();
        // The Lua state gets a plain pointer to the member `seam`, so scripts see at once whatever
        // a test changes in it, such as a document opened or reset between two runs.
        luaDocumentSeam::Attach(state.GetLuaState(), &seam);
    }
    // The order matters. The document goes first, while the Lua state and the handles scripts kept
    // in it still exist; the base class follows; the saved globals are written back last, so
    // nothing done while the document or the state is taken down can overwrite them.
    void TearDown() override {
        seam.document.reset();
        luaEvalTest::TearDown();
        GetAppMaterialBlock() = m_savedBlock;
        SetAppInMM(m_savedInMM);
    }
    // A 400 x 300 x 18 mm job with its origin at the min corner.
    void OpenJob() {
        // The size and origin travel through the pending request, which is not passed to
        // CreateDocumentFromTemplate but must be alive while it runs, hence the named local.
        // Calling OpenJob again replaces the job, which the loops below use to start from empty
        // layers. A failed ASSERT_TRUE leaves only this helper, not the test that called it.
        mcMaterialBlock block;
        block.Setup(true, 400, 300, 18, BLC, gePoint2(0, 0), Z_TOP);
        NewDocumentRequest pending(QString(), block);
        ASSERT_TRUE(seam.CreateDocumentFromTemplate());
    }

    HarnessSeam seam;

private:
    bool m_savedInMM;
    mcMaterialBlock m_savedBlock;
};

// With no job open, reading members must give neutral values instead of raising an error: false,
// nil, 0 and an invalid box. The unit is tested only as InMM differing from InInches, since either
// may be the application's setting. The version is the application's own and needs no job.
TEST_F(DocumentScript, WithoutADocumentMembersAnswerNothing) {
    EXPECT_EQ(Eval("local d = CadDocument()",
                   "tostring(d.Exists) .. ',' .. tostring(d.Name) .. ',' .. d.Width .. ',' .. "
                   "tostring(d:GetBounds().IsInvalid) .. ',' .. tostring(d.InMM ~= d.InInches) .. ',' .. "
                   "d:GetAppVersion() .. ',' .. tostring(d:Refresh2DView())"),
              QStringLiteral("false,nil,0,true,true,6.091,false"));
}

// The values lie just outside both ends of the accepted range 0 to 4. No job is open, so the
// message must not depend on one: the range is refused even when there is no material to move.
TEST_F(DocumentScript, AnOriginAboveFourOrBelowZeroIsRefusedWithTheMessage) {
    for (const char* origin : {"5", "-1"}) {
        SCOPED_TRACE(origin);
        EXPECT_EQ(Eval("", (std::string("CadDocument():SetXY_Origin(") + origin + ", 0, 0)").c_str()),
                  QStringLiteral("false"));
        // Two boxes: the refusal first, then the one through which Eval shows the result. The
        // count holds on the second pass too, so boxes do not pile up from one Eval to the next.
        ASSERT_EQ(hooks.boxes.size(), 2u);
        EXPECT_EQ(hooks.boxes[0].text, QStringLiteral("SetXY_Origin - invalid origin point passed"));
        EXPECT_EQ(hooks.boxes[0].style, unsigned(MB_USERICON));
    }
}

// Origin 4 is the centre. For the 400 x 300 job the minimum corner moves from (0, 0) to (-400 / 2,
// -300 / 2) = (-200, -150), while width and height stay as they were.
TEST_F(DocumentScript, SetOriginMovesTheMaterialAndMarksTheJobModified) {
    OpenJob();
    // Cleared first, so that the flag seen at the end can only come from the script's call and not
    // from opening the job.
    seam.document->SetModifiedFlag(false);
    EXPECT_EQ(Eval("local d = CadDocument(); local ok = d:SetXY_Origin(4, 0, 0)",
                   "tostring(ok) .. ',' .. d.MinX .. ',' .. d.MinY .. ',' .. d.Width .. ',' .. d.Height"),
              QStringLiteral("true,-200,-150,400,300"));
    EXPECT_TRUE(seam.document->IsModified());
}

// The script gives a box and no origin; the origin is found from where (0, 0) lies in it. In
// (-100, -50) to (100, 50) that is the middle, so CENTRE; in (0, 0) to (300, 200) the minimum
// corner, so BLC; in (-300, 0) to (0, 200) the corner of greatest X and least Y, so BRC. The box
// must come back unmoved.
TEST_F(DocumentScript, NewDocumentPicksTheOriginAtTheDrawingOrigin) {
    const struct {
        const char* box;
        double minX, minY;
        int origin;
    } cases[] = {
        {"Box2D(Point2D(-100, -50), Point2D(100, 50))", -100, -50, CENTRE},
        {"Box2D(Point2D(0, 0), Point2D(300, 200))", 0, 0, BLC},
        {"Box2D(Point2D(-300, 0), Point2D(0, 200))", -300, 0, BRC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        // CreateNewDocument refuses while a job is open, as the second call in the script shows,
        // so the job of the previous case has to go before the first call can succeed.
        seam.document.reset();
        EXPECT_EQ(Eval((std::string("local b = ") + c.box).c_str(),
                       "tostring(CreateNewDocument('Panel', b, 18, true, true)) .. ',' .. "
                       "tostring(CreateNewDocument('Again', b, 18, true, true))"),
                  QStringLiteral("true,false"));
        ASSERT_TRUE(seam.document);
        EXPECT_EQ(GetAppMaterialBlock().GetXYOrigin(), c.origin);
        EXPECT_DOUBLE_EQ(seam.document->GetMaterialBox2D().min.x, c.minX);
        EXPECT_DOUBLE_EQ(seam.document->GetMaterialBox2D().min.y, c.minY);
        // The title is still the first call's, so the refused 'Again' left the open job untouched.
        EXPECT_EQ(seam.document->GetTitle(), QStringLiteral("Panel"));
    }
}

// Three inputs that give no usable material: a default box that holds no points, a box 10 wide
// with no height, and a good box with thickness 0. Each is refused before a document is made,
// which the null `document` at the end confirms.
TEST_F(DocumentScript, NewDocumentRefusesAnEmptyBoxOrNoThickness) {
    EXPECT_EQ(Eval("",
                   "tostring(CreateNewDocument('x', Box2D(), 18, true, true)) .. ',' .. "
                   "tostring(CreateNewDocument('x', Box2D(Point2D(0, 0), Point2D(10, 0)), 18, true, true)) "
                   ".. ',' .. "
                   "tostring(CreateNewDocument('x', Box2D(Point2D(0, 0), Point2D(10, 10)), 0, true, true))"),
              QStringLiteral("false,false,false"));
    EXPECT_FALSE(seam.document);
}

// Copying an empty text answers false, yet it still empties the clipboard. The two clearings are
// the explicit ClearClipboard of the first script and the empty copy of the second, which also has
// to wipe the text 'kept'.
TEST_F(DocumentScript, ClipboardTakesTextAndAnEmptyTextClearsIt) {
    EXPECT_EQ(Eval("local d = CadDocument()",
                   "tostring(d:CopyToClipboard('G0 X1')) .. ',' .. tostring(d:ClearClipboard())"),
              QStringLiteral("true,true"));
    EXPECT_EQ(Eval("local d = CadDocument(); d:CopyToClipboard('kept')", "d:CopyToClipboard('')"),
              QStringLiteral("false"));
    EXPECT_TRUE(seam.clipboard.isEmpty());
    EXPECT_EQ(seam.clearings, 2);
}

TEST_F(DocumentScript, AnOpenJobGivesItsNameAndSize) {
    OpenJob();
    // The name a script sees is taken from the path without folder and extension, so a space in
    // the file name must survive: '/jobs/Sign board.gvx' gives 'Sign board'. MaxX equals the
    // length, 400, because OpenJob puts the origin at the minimum corner.
    seam.document->SetPathName(QStringLiteral("/jobs/Sign board.gvx"));
    EXPECT_EQ(Eval("local d = CadDocument()",
                   "tostring(d.Exists) .. ',' .. d.Name .. ',' .. d.XLength .. ',' .. d.YLength .. ',' .. "
                   "d:GetBounds().MaxX"),
              QStringLiteral("true,Sign board,400,300,400"));
}

// A job with three ordinary layers A, B and C (after the new job's own) and a square on A.
#define THREE_LAYERS                                                                                         \
    "local m = CadDocument().LayerManager; local a = m:GetLayerWithName('A'); m:GetLayerWithName('B'); "     \
    "m:GetLayerWithName('C'); local c = Contour(0); c:AppendPoint(0, 0); c:LineTo(10, 0); c:LineTo(10, "     \
    "10); "                                                                                                  \
    "c:LineTo(0, 0); local o = CreateCadContour(c); local added = a:AddObject(o, true);"
// An expression that lists the ordinary layers from head to tail, joined by spaces. It is a
// function called on the spot, so it can stand inside a larger expression, and it reads a local
// `m` that the statements before it must have set to the layer manager. System layers are left
// out, so the text does not depend on which of them the program has made.
#define NAMES                                                                                                \
    "(function() local t, pos = {}, m:GetHeadPosition(); while pos do local l; l, pos = m:GetNext(pos); "    \
    "if not l.IsSystemLayer then t[#t + 1] = l.Name end end; return table.concat(t, ' ') end)()"

TEST_F(DocumentScript, LayersTakeColoursAndScriptObjects) {
    OpenJob();
    seam.document->SetModifiedFlag(false);
    // Colour parts are clamped to 0..1, scaled by 255 and truncated: (2, -1, 0.5) becomes 255, 0
    // and 127. Red is in the lowest byte, so the number is 255 + 127 * 65536 = 8323327. The 36
    // characters of LayerId are a uuid written with its hyphens and without braces.
    EXPECT_EQ(Eval(THREE_LAYERS "a:SetColour(2, -1, 0.5)",
                   "a.Colour .. ',' .. tostring(added) .. ',' .. a.Count "
                   ".. ',' .. o.LayerId:len() .. ',' .. " NAMES),
              QStringLiteral("8323327,true,1,36,Layer 1 A B C"));
    EXPECT_TRUE(seam.document->IsModified());
}

// The position is changed after construction and read back, so 12 instead of 10 shows that the
// setter reached the marker. The collection runs after the layer has taken it over: the script's
// `k` must go on working although it no longer owns the marker.
TEST_F(DocumentScript, MarkersTakeTheirLabelPlaceAndColourOntoALayer) {
    OpenJob();
    EXPECT_EQ(Eval("local m = CadDocument().LayerManager; local l = m:GetLayerWithName('Marks'); "
                   "local k = CadMarker('Hole', Point2D(10, 20), 7); k:SetColour(1, 0.5, 2); "
                   "k.Position = Point2D(12, 20); local added = l:AddObject(k, true); collectgarbage()",
                   "tostring(added) .. ',' .. k.Text .. ',' .. k.Position.X .. ',' .. l.Count"),
              QStringLiteral("true,Hole,12,1"));
    const gxCadLayer* marks = seam.document->GetLayerManager()->FindLayerWithName("Marks");
    ASSERT_NE(marks, nullptr);
    // Looked at from the program's side as well, since what the script reads through its own
    // handle would not prove that a real marker of this size and colour stands on the layer.
    const auto* marker = dynamic_cast<const gxCadMarker*>(marks->GetAt(marks->GetHeadPosition()));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetSize(), 7);
    EXPECT_EQ(marker->GetMarkerColour(), COLORREF(0xFF7FFF)) << "red 1, green 0.5 truncated, blue clamped";
    EXPECT_EQ(Eval("local k = CadMarker('A', Point2D(0, 0), 5); k.Text = ''", "'[' .. k.Text .. ']'"),
              QStringLiteral("[]"));
}

// The layers start as the system layer, Layer 1, A, B, C. C is taken out and put back at 1,
// directly after the system layer, which gives C, Layer 1, A, B. It is then removed again and
// added at 10, past the end, which means last. The same handle `first` names the layer throughout,
// also after it was handed back.
TEST_F(DocumentScript, AddLayerPlacesByPosition) {
    OpenJob();
    // Counted from the head, where the new job's system layer (not listed) stands first.
    EXPECT_EQ(Eval(THREE_LAYERS
                   "local first = m:RemoveLayer(m:FindLayerWithName('C')); m:AddLayer(first, 1); "
                   "local n1 = " NAMES "; m:AddLayer(m:RemoveLayer(first), 10)",
                   "n1 .. ' | ' .. " NAMES),
              QStringLiteral("C Layer 1 A B | Layer 1 A B C"));
}

TEST_F(DocumentScript, SetActiveLayerOfASystemLayerActivatesAnOrdinaryOne) {
    OpenJob();
    // Asked for with true so that the preview layer is made if it is missing; the script then
    // surely finds a system layer to try. Its walk keeps overwriting `system`, so the last one it
    // meets is used.
    seam.document->GetLayerManager()->GetToolpathPreviewLayer(true);
    EXPECT_EQ(
        Eval("local m = CadDocument().LayerManager; local system; local pos = m:GetHeadPosition(); "
             "while pos do local l; l, pos = m:GetNext(pos); if l.IsSystemLayer then system = l end end; "
             "local ok = m:SetActiveLayer(system)",
             "tostring(system ~= nil) .. ',' .. tostring(ok) .. ',' .. "
             "tostring(m:GetActiveLayer().IsSystemLayer)"),
        QStringLiteral("true,true,false"));
}

// What a script does not own stays where it is: a layer's object, an object's contour, the
// program's own layers; a removed layer leaves the selection first.  These ran into double frees
// and uses after free under the sanitizers.
TEST_F(DocumentScript, ScriptsCannotGiveUpWhatTheyDoNotOwn) {
    OpenJob();
    seam.document->GetLayerManager()->GetToolpathPreviewLayer(true);
    // The cases run on one job and GetLayerWithName finds layers that exist already, so A gains a
    // square with every case built on THREE_LAYERS. The first may therefore expect one object on
    // A, while the removal case compares the count before and after. The contour has 3 spans, so a
    // count of 3 means the refused AppendContour took nothing. Ids that are not uuids, long or
    // short, are ignored and the old one stays.
    const luaEvalCase cases[] = {
        {THREE_LAYERS "local b = m:FindLayerWithName('B'); local ok = b:AddObject(o, true); collectgarbage()",
         "tostring(ok) .. ',' .. a.Count .. ',' .. b.Count", "false,1,0"},
        {THREE_LAYERS "local d = CreateCircle(0, 0, 5, 0, 0); local ok = d:AppendContour(o:GetContour()); "
                      "collectgarbage()",
         "tostring(ok) .. ',' .. o:GetContour().Count", "false,3"},
        {THREE_LAYERS "local g = ContourGroup(true); local ok = g:AddTail(o:GetContour())",
         "tostring(ok) .. ',' .. g.Count", "false,0"},
        {"local m = CadDocument().LayerManager; local system; local pos = m:GetHeadPosition(); "
         "while pos do local l; l, pos = m:GetNext(pos); if l.IsSystemLayer then system = l end end; "
         "local removed = m:RemoveLayer(system); collectgarbage()",
         "tostring(removed) .. ',' .. tostring(system.IsSystemLayer)", "nil,true"},
        {THREE_LAYERS
         "local before = a.Count; local removed = a:RemoveObject(o); local again = a:RemoveObject(o); "
         "removed = nil; collectgarbage()",
         "before - a.Count .. ',' .. tostring(again)", "1,nil"},
        {THREE_LAYERS "local pos = a:GetHeadPosition(); local taken = a:RemoveAt(pos); "
                      "local s, nxt = a:GetNext(pos)",
         "tostring(s) .. ',' .. tostring(nxt) .. ',' .. tostring(a:GetAt(pos)) .. ',' .. tostring(taken ~= "
         "nil)",
         "nil,nil,nil,true"},
        {THREE_LAYERS "local keep = o.Id; o.Id = 'not a uuid at all, but long'; local same = o.Id == keep; "
                      "o.Id = 'short'",
         "tostring(same) .. ',' .. tostring(o.Id == keep)", "true,true"},
    };
    for (const luaEvalCase& c : cases) {
        SCOPED_TRACE(c.statements);
        EXPECT_EQ(Eval(c.statements, c.expression), QString::fromLatin1(c.expected));
    }
}

TEST_F(DocumentScript, RemovingALayerTakesItsObjectsOutOfTheSelectionFirst) {
    OpenJob();
    EXPECT_EQ(Eval(THREE_LAYERS
                   "local removed = m:RemoveLayer(a); removed = nil; a = nil; o = nil; collectgarbage()",
                   "m:FindLayerWithName('A')"),
              QStringLiteral("nil"));
    // Selected through the program, then removed by the script.
    gxCadLayer* b = seam.document->GetLayerManager()->FindLayerWithName("B");
    ASSERT_TRUE(b);
    auto square = std::make_unique<gxCadContour>(zdContour::CreateCircle(0, 0, 5, 0.01, 0));
    // The plain pointer is kept because release() gives the contour to the layer, yet the
    // selection needs to be told which object to add. It may be used only until the script has
    // dropped the layer below.
    gxCadObject* object = square.get();
    ASSERT_TRUE(b->AddObject(square.release(), true));
    ASSERT_TRUE(seam.document->GetSelectionList()->Add(object, true, false));
    EXPECT_EQ(
        Eval("local m = CadDocument().LayerManager; local removed = m:RemoveLayer(m:FindLayerWithName('B')); "
             "removed = nil; collectgarbage()",
             "'done'"),
        QStringLiteral("done"));
    // The collector has deleted the layer together with its circle by now. An entry still in the
    // selection would point at freed memory, so the object must have left the list before the
    // layer went.
    EXPECT_TRUE(seam.document->GetSelectionList()->IsEmpty());
}

// A walk that removes objects (taking the next position first) and one that goes on after the
// layer changed both find what is there, and positions of removed objects find nothing.
TEST_F(DocumentScript, WalksSurviveChangesOfTheLayer) {
    // Six circles are added and the second, fourth and sixth removed during the walk; with the one
    // added afterwards 3 + 1 = 4 remain, and a fresh walk must count the same 4. kept[2] is the
    // position of the third circle, taken before these changes; it must still give that circle
    // and, as the next position, that of the fifth.
    OpenJob();
    EXPECT_EQ(
        Eval("local m = CadDocument().LayerManager; local l = m:GetLayerWithName('W'); "
             "for i = 1, 6 do l:AddObject(CreateCadContour(CreateCircle(i * 20, 0, 5, 0, 0)), true) end; "
             "local pos, i, kept = l:GetHeadPosition(), 0, {}; "
             "while pos do i = i + 1; local at = pos; local o; o, pos = l:GetNext(pos); "
             "  if i % 2 == 0 then l:RemoveAt(at) else kept[#kept + 1] = at end end; "
             "l:AddObject(CreateCadContour(CreateCircle(0, 50, 5, 0, 0)), true); "
             "local n, walk = 0, l:GetHeadPosition(); "
             "while walk do local o; o, walk = l:GetNext(walk); n = n + 1 end; "
             "local o1, next1 = l:GetNext(kept[2])",
             "l.Count .. ',' .. n .. ',' .. tostring(o1 ~= nil) .. ',' .. tostring(next1 ~= nil)"),
        QStringLiteral("4,4,true,true"));
}

// Two walks in one script, over two layers and twice over one, stepped in turn: each finds its
// own next object while the other moves on.
TEST_F(DocumentScript, InterleavedWalksEachKeepTheirPlace) {
    // Each `walk` returns a step function and the table it fills with MaxX values, i * 20 + 5 for
    // P and i * 100 + 5 for Q. In the loop the step is called on the left of `or`, so no walk is
    // skipped while another is still going. Q ends after three steps and P after four, so the
    // walks also finish at different times.
    OpenJob();
    EXPECT_EQ(
        Eval("local m = CadDocument().LayerManager; local p, q = m:GetLayerWithName('P'), "
             "m:GetLayerWithName('Q'); "
             "for i = 1, 4 do p:AddObject(CreateCadContour(CreateCircle(i * 20, 0, 5, 0, 0)), true) end; "
             "for i = 1, 3 do q:AddObject(CreateCadContour(CreateCircle(i * 100, 0, 5, 0, 0)), true) end; "
             "local function walk(l, forward) local pos = forward and l:GetHeadPosition() or "
             "l:GetTailPosition(); local t = {}; return function() if not pos then return false end; "
             "local o; if forward then o, pos = l:GetNext(pos) else o, pos = l:GetPrev(pos) end; "
             "t[#t + 1] = o:GetBoundingBox().MaxX; return true end, t end; "
             "local a, ta = walk(p, true); local b, tb = walk(q, true); local c, tc = walk(p, false); "
             "local going = true; while going do going = a(); going = b() or going; "
             "going = c() or going end; "
             "local s = table.concat(ta, ' ') .. '|' .. table.concat(tb, ' ') .. '|' .. "
             "table.concat(tc, ' ')",
             "s"),
        QStringLiteral("25 45 65 85|105 205 305|85 65 45 25"));
}

// A viewing list may hold an object twice: a walk stands on its entry, not on the first entry of
// the object, so it meets each entry once both ways (at most ten steps are taken).
TEST_F(DocumentScript, AnObjectListedTwiceIsWalkedOncePerEntry) {
    // The list holds the circles 2, 1, 2, 3, so MaxX reads 45 25 45 65, and backwards the reverse.
    // A walk that looked up the object instead of its entry would go from the second 45 back to 25
    // and repeat; the limit of ten steps turns that into a wrong text instead of an endless loop.
    OpenJob();
    EXPECT_EQ(
        Eval("local l = CadDocument().LayerManager:GetLayerWithName('T'); local made = {}; "
             "for i = 1, 3 do made[i] = CreateCadContour(CreateCircle(i * 20, 0, 5, 0, 0)); "
             "l:AddObject(made[i], true) end; local v = CadObjectList(false); "
             "for _, i in ipairs({2, 1, 2, 3}) do v:AddTail(made[i]) end; "
             "local function walk(forward) local t, pos = {}, forward and v:GetHeadPosition() or "
             "v:GetTailPosition(); while pos and #t < 10 do local o; if forward then o, pos = "
             "v:GetNext(pos) else o, pos = v:GetPrev(pos) end; t[#t + 1] = o:GetBoundingBox().MaxX end; "
             "return table.concat(t, ' ') end",
             "walk(true) .. '|' .. walk(false)"),
        QStringLiteral("45 25 45 65|65 45 25 45"));
}

// Objects the program lends (a layer's, a list's, the selection's) reach the script as handles
// the collector frees without a finaliser; they behave as the program's lent objects did.
TEST_F(DocumentScript, LentObjectsBehaveAsBeforeAndOutliveNothing) {
    OpenJob();
// Brings layer H back to a known state for every case: the selection is cleared, the layer emptied
// and three circles with MaxX 25, 45 and 65 added. The cases share one job, so without the
// emptying their counts would depend on their order.
#define HELD_ON_H                                                                                            \
    "local doc = CadDocument(); local m = doc.LayerManager; local l = m:GetLayerWithName('H'); "             \
    "doc.Selection:Clear(); while l.Count > 0 do l:RemoveAt(l:GetHeadPosition()) end; "                      \
    "for i = 1, 3 do l:AddObject(CreateCadContour(CreateCircle(i * 20, 0, 5, 0, 0)), true) end; "            \
    "local sel = doc.Selection; local pos = l:GetHeadPosition(); "
    // Two reads of one position give two handles: equal by `==` because they name the same object,
    // not rawequal, and a field written on one is not seen on the other. getmetatable answers true
    // for lent and owned objects alike, so a script cannot reach the real metatable or tell them
    // apart by it. In the last case the position after the removed object, taken beforehand, must
    // still lead to the second circle.
    const luaEvalCase cases[] = {
        {HELD_ON_H "local a, b = l:GetAt(pos), l:GetAt(pos); local w = l:GetNext(pos)",
         "tostring(a == b) .. ',' .. tostring(rawequal(a, b)) .. ',' .. tostring(w == a)", "true,false,true"},
        {HELD_ON_H
         "local a = l:GetAt(pos); sel:Add(a, true, false); local s = sel:GetAt(sel:GetHeadPosition())",
         "tostring(s == a) .. ',' .. tostring(s.IsSelected) .. ',' .. s:GetBoundingBox().MaxX .. ',' .. "
         "tostring(CastCadObjectToCadContour(s) ~= nil)",
         "true,true,25,true"},
        {HELD_ON_H
         "local first = m:GetAt(m:GetHeadPosition()); local named = m:FindLayerWithName(first.Name)",
         "tostring(named == first) .. ',' .. tostring(first.IsSystemLayer ~= nil)", "true,true"},
        {HELD_ON_H "local a = l:GetAt(pos); local owned = CreateCadContour(CreateCircle(0, 0, 5, 0, 0))",
         "tostring(getmetatable(a)) .. ',' .. tostring(getmetatable(a) == getmetatable(owned)) .. ',' .. "
         "tostring(a):sub(1, 6)",
         "true,true,CadCon"},
        {HELD_ON_H "local a = l:GetAt(pos); a.note = 5; local b = l:GetAt(pos)",
         "tostring(a.note) .. ',' .. tostring(b.note)", "5,nil"},
        // Properties written before anything is read from the handle.
        {HELD_ON_H "local ok, e = pcall(function() m:FindLayerWithName('H').Count = 1 end); "
                   "m:FindLayerWithName('H').Visible = false; local shown = l.Visible; l.Visible = true",
         "tostring(ok) .. ',' .. tostring(e:find('read only', 1, true) ~= nil) .. ',' .. tostring(shown)",
         "false,true,false"},
        {HELD_ON_H
         "local a = l:GetAt(pos); local other = m:GetLayerWithName('H2'); local ok = other:AddObject(a, "
         "true); local kept = CadObjectList(true):AddTail(a)",
         "tostring(ok) .. ',' .. tostring(kept) .. ',' .. l.Count .. ',' .. other.Count", "false,false,3,0"},
        // Deleted while the script holds it: the held handle is collected without reaching it.
        {HELD_ON_H
         "local o = l:GetAt(pos); local _, nxt = l:GetNext(pos); local taken = l:RemoveAt(pos); "
         "taken = nil; collectgarbage(); collectgarbage(); o = nil; collectgarbage(); collectgarbage()",
         "l.Count .. ',' .. tostring(l:GetAt(pos)) .. ',' .. l:GetAt(nxt):GetBoundingBox().MaxX", "2,nil,45"},
    };
#undef HELD_ON_H
    ExpectCases(cases);
}

// A handle kept after its object was deleted fails each use with a script error, never reaching
// the freed object; a new object made at its address does not revive it.
TEST_F(DocumentScript, HandlesOfDeletedObjectsFailInsteadOfReachingThem) {
    // Two handles on one circle are used in the cases: `o` straight from the layer and `c` from
    // the cast, so a deletion has to reach both.
    OpenJob();
// `gone` gives 'false:true' when a call failed and its message contains 'was deleted'. Checking
// the text matters, because a script error for another reason would also make pcall answer false.
#define GONE_ON_G                                                                                            \
    "local doc = CadDocument(); local m = doc.LayerManager; local l = m:GetLayerWithName('G'); "             \
    "for i = 1, 3 do l:AddObject(CreateCadContour(CreateCircle(i * 20, 0, 5, 0, 0)), true) end; "            \
    "local o = l:GetAt(l:GetHeadPosition()); local c = CastCadObjectToCadContour(o); "                       \
    "local function gone(f) local ok, e = pcall(f); "                                                        \
    "return tostring(ok) .. ':' .. tostring(tostring(e):find('was deleted', 1, true) ~= nil) end; "
    // RemoveAt gives the circle to the script, which drops the result, so the collector deletes
    // it. The fifty circles made next give the allocator every chance to reuse its address; the
    // count is 3 - 1 + 50 = 52. Comparing and printing a stale handle must fail too, since both
    // need the object. In the second case `layer` and `o` are further handles into what goes with
    // the dropped layer.
    const luaEvalCase cases[] = {
        // The script's own removal: the object it took and dropped is deleted by the collector.
        {GONE_ON_G "l:RemoveAt(l:GetHeadPosition()); collectgarbage(); collectgarbage(); "
                   "for i = 1, 50 do l:AddObject(CreateCadContour(CreateCircle(0, 0, 1, 0, 0)), true) end",
         "gone(function() return o:GetBoundingBox() end) .. ',' .. gone(function() return c.IsSelected end) "
         ".. "
         "',' .. tostring(pcall(function() return doc.Selection:Add(o, true, false) end)) .. ',' .. "
         "gone(function() return o == c end) .. ',' .. gone(function() return tostring(o) end) .. ',' .. "
         "l.Count",
         "false:true,false:true,false,false:true,false:true,52"},
        // A removed layer dropped by the script takes its objects and the held handles along.
        {GONE_ON_G "local layer = m:FindLayerWithName('G'); m:RemoveLayer(l); l = nil; collectgarbage(); "
                   "collectgarbage()",
         "gone(function() return layer.Count end) .. ',' .. gone(function() return o.IsSelected end) .. ',' "
         ".. "
         "tostring(m:FindLayerWithName('G'))",
         "false:true,false:true,nil"},
    };
#undef GONE_ON_G
    ExpectCases(cases);

    // The program deletes what a script keeps between two of its runs.
    ASSERT_EQ(RunMain("local m = CadDocument().LayerManager; kept = {m = m, l = m:GetLayerWithName('K')}; "
                      "kept.l:AddObject(CreateCadContour(CreateCircle(0, 0, 5, 0, 0)), true); "
                      "kept.o = kept.l:GetAt(kept.l:GetHeadPosition()); return true"),
              Succeeded());
    // The script has ended, but the global table `kept` still holds handles to the manager, the
    // layer and the circle. The deletions below go from the inside out, so that the next outer
    // handle can be tried while its object still lives.
    gxCadLayerManager* manager = seam.document->GetLayerManager();
    gxCadLayer* layer = manager->FindLayerWithName("K");
    ASSERT_NE(layer, nullptr);
    // RemoveObject hands the circle to the caller, who deletes it. The layer lives on, so kept.l
    // must go on answering, now with a count of 0, while kept.o fails.
    delete layer->RemoveObject(layer->GetAt(layer->GetHeadPosition()));
    EXPECT_EQ(
        Eval("", "tostring(kept.l.Count) .. ',' .. tostring(pcall(function() return kept.o.IsSelected end))"),
        QStringLiteral("0,false"));
    // Dropping the owning pointer that RemoveLayer returns deletes the layer. The document goes
    // next and takes its manager along, so the local `manager` may not be used past this point.
    manager->RemoveLayer(layer).reset();
    seam.document.reset();
    EXPECT_EQ(Eval("", "tostring(pcall(function() return kept.l.Count end)) .. ',' .. "
                       "tostring(pcall(function() return kept.m.Count end))"),
              QStringLiteral("false,false"));
}

// What the program deletes between two runs of a script that kept a handle.
enum class ProgramDeletes { Nothing, FirstObjectOnK, LayerK, Document };

// Handles that reach into what the program (or the owner itself) may delete: the selection and
// the parameters of the document, an object or layer the script handed over, and parts of other
// values (an object's contour, a contour's spans, a group's contours).  Each works while its
// object lives, then fails with the message instead of reaching freed memory.
TEST_F(DocumentScript, HandedOverObjectsAndPartsFailOnceDeleted) {
    // Each case is a script that keeps a handle, an expression that uses it, and the deletion that
    // makes it stale. Where `alive` is null, the script itself already got rid of the part, so
    // there is no moment at which the use could succeed between the two runs. A circle counts 4
    // spans, which is the value its contour gives while it lives.
    const struct {
        const char* keep; // keeps `kept`, and `also` where the part came from a walk
        const char* use;
        const char* alive; // what `use` gives before the deletion
        ProgramDeletes deletes;
    } cases[] = {
        {"kept = CadDocument().Selection", "kept.Count", "0", ProgramDeletes::Document},
        {"kept = CadDocument().DocumentParameters; kept:SetInt('Sheets', 3)", "kept:GetInt('Sheets', 0)", "3",
         ProgramDeletes::Document},
        {"kept = CreateCadContour(CreateCircle(0, 0, 5, 0, 0)); K:AddObject(kept, true)",
         "kept:GetBoundingBox().MaxX", "5", ProgramDeletes::FirstObjectOnK},
        {"local m = CadDocument().LayerManager; kept = m:RemoveLayer(K); m:AddLayer(kept, 1)", "kept.Name",
         "K", ProgramDeletes::LayerK},
        {"K:AddObject(CreateCadContour(CreateCircle(0, 0, 5, 0, 0)), true); "
         "kept = K:GetAt(K:GetHeadPosition()):GetContour()",
         "kept.Count", "4", ProgramDeletes::FirstObjectOnK},
        {"local o = CreateCadContour(CreateCircle(0, 0, 5, 0, 0)); kept = o:GetContour(); K:AddObject(o, "
         "true)",
         "kept.Count", "4", ProgramDeletes::FirstObjectOnK},
        {"K:AddObject(CreateCadContour(CreateCircle(0, 0, 5, 0, 0)), true); "
         "local c = K:GetAt(K:GetHeadPosition()):GetContour(); kept = c:GetFirstSpan(); "
         "also = c:GetNext(c:GetHeadPosition())",
         "kept.StartPoint2D.y .. '/' .. also.StartPoint2D.y", "5/5", ProgramDeletes::FirstObjectOnK},
        // The owners drop parts themselves: a group's contour removed and collected, a contour's
        // spans moved into another.
        {"local g = ContourGroup(true); g:AddTail(CreateCircle(0, 0, 5, 0, 0)); kept = g:GetHead(); "
         "also = g:GetNext(g:GetHeadPosition()); g:RemoveHead(); collectgarbage(); collectgarbage()",
         "kept.Count", nullptr, ProgramDeletes::Nothing},
        // A walk's contour does not keep its group alive: the group collected, the handle fails.
        {"local g = ContourGroup(true); g:AddTail(CreateCircle(0, 0, 5, 0, 0)); "
         "kept = g:GetNext(g:GetHeadPosition()); g = nil; collectgarbage(); collectgarbage()",
         "kept.Count", nullptr, ProgramDeletes::Nothing},
        {"local a, b = CreateCircle(0, 0, 5, 0, 0), CreateCircle(0, 20, 5, 0, 0); kept = b:GetFirstSpan(); "
         "also = b:GetNext(b:GetHeadPosition()); a:AppendContour(b)",
         "kept.StartPoint2D", nullptr, ProgramDeletes::Nothing},
    };
    // Run as the statements before the probe: 'false:true' means that the use raised an error and
    // that the error says the object was deleted.
    const char* gone = "local function gone(f) local ok, e = pcall(f); return tostring(ok) .. ':' .. "
                       "tostring(tostring(e):find('was deleted', 1, true) ~= nil) end";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        // A new job for every case replaces the document of the last one, so layer K starts out
        // empty and the first object on it is the one this case has added.
        OpenJob();
        // Both globals are emptied first, or an `also` left by an earlier case would be probed
        // again. K is a global only while the script runs and is set to nil at its end, so the
        // case's own script decides which handles outlive the run.
        const std::string keep = std::string("kept, also = nil, nil; ") +
                                 "K = CadDocument().LayerManager:GetLayerWithName('K'); " + c.keep +
                                 "; K = nil; return true";
        ASSERT_EQ(RunMain(keep.c_str()), Succeeded());
        // The same expression is tried before the deletion; a handle that had been broken from the
        // start would otherwise pass as one that fails correctly afterwards.
        if (c.alive) {
            EXPECT_EQ(Eval("", c.use), QString::fromUtf8(c.alive));
        }
        gxCadLayerManager* manager = seam.document->GetLayerManager();
        gxCadLayer* layer = manager->FindLayerWithName("K");
        // The deletion is done from C++, as the program would do it while no script is running.
        // Cases with Nothing fall through all three branches, since their script has done the
        // deleting.
        if (c.deletes == ProgramDeletes::FirstObjectOnK) {
            ASSERT_TRUE(layer && !layer->IsEmpty());
            delete layer->RemoveObject(layer->GetAt(layer->GetHeadPosition()));
        } else if (c.deletes == ProgramDeletes::LayerK) {
            ASSERT_TRUE(layer);
            manager->RemoveLayer(layer).reset();
        } else if (c.deletes == ProgramDeletes::Document)
            seam.document.reset();
        // Repeats the use that worked above, now expected to fail. If the case kept a second
        // handle from a walk, that one is probed as well; otherwise the second half is '-'.
        const std::string probe =
            std::string("gone(function() return ") + c.use +
            " end) .. ',' .. (also and gone(function() return also.StartPoint2D end) or '-')";
        // Looks in the case's own text and not in the assembled `keep`, whose opening assignment
        // contains the word `also` for every case.
        const bool walked = std::string(c.keep).find("also") != std::string::npos;
        EXPECT_EQ(Eval(gone, probe.c_str()),
                  QString::fromLatin1(walked ? "false:true,false:true" : "false:true,-"));
        // The stale handles are now collected too: freeing a handle whose object has gone must
        // neither fail nor touch the object. Two collections are asked for because Lua runs a
        // finaliser in one cycle and frees that value's memory only in a later one.
        EXPECT_EQ(Eval("kept, also = nil, nil; collectgarbage(); collectgarbage()", "true"),
                  QStringLiteral("true"));
    }
}

// A script's viewing list refers to the layers' objects: one the program deletes leaves the list.
TEST_F(DocumentScript, AViewingListLosesTheObjectsTheProgramDeletes) {
    // The circles have MaxX 25 and 45 and both are put on the list. Deleting the first one must
    // shorten the list to one entry and leave the second reachable from the head.
    OpenJob();
    ASSERT_EQ(
        RunMain("local K = CadDocument().LayerManager:GetLayerWithName('K'); "
                "for i = 1, 2 do K:AddObject(CreateCadContour(CreateCircle(i * 20, 0, 5, 0, 0)), true) end; "
                "viewed = CadObjectList(false); viewed:AddTail(K:GetAt(K:GetHeadPosition())); "
                "viewed:AddTail(K:GetAt(K:GetTailPosition())); return true"),
        Succeeded());
    gxCadLayer* layer = seam.document->GetLayerManager()->FindLayerWithName("K");
    ASSERT_TRUE(layer && layer->GetCount() == 2);
    delete layer->RemoveObject(layer->GetAt(layer->GetHeadPosition()));
    EXPECT_EQ(Eval("", "viewed.Count .. ',' .. viewed:GetAt(viewed:GetHeadPosition()):GetBoundingBox().MaxX"),
              QStringLiteral("1,45"));
}

// A walk makes a handle per step: under a memory cap far below what all of them take together,
// the collector frees them as the walk goes.
TEST_F(DocumentScript, WalksRunUnderAMemoryCapBelowTheirHandles) {
    // A handle costs memory in the Lua state, and a walk drops it at the next step. Here 200 walks
    // over 200 circles give 40,000 steps, so the script can only finish if dropped handles are
    // freed while it is still running.
    OpenJob();
    ASSERT_EQ(
        Eval("local l = CadDocument().LayerManager:GetLayerWithName('M'); "
             "for i = 1, 200 do l:AddObject(CreateCadContour(CreateCircle(i * 20, 0, 5, 0, 0)), true) end; "
             "collectgarbage()",
             "l.Count .. ',' .. math.floor(collectgarbage('count') * 1024)")
            .section(u',', 0, 0),
        QStringLiteral("200"));
    // Measured after a collection, so the garbage from making the circles is not counted into the
    // cap. The number comes back as text, therefore the check that it converts: a zero from a
    // failed conversion would make the cap far too small.
    const QString inUse = Eval("collectgarbage()", "math.floor(collectgarbage('count') * 1024)");
    bool isNumber = false;
    const size_t bytesInUse = inUse.toULongLong(&isNumber);
    ASSERT_TRUE(isNumber) << inUse.toStdString();
    luaScriptLimits limits = state.GetLimits();
    const size_t kHeadroomBytes = size_t(512) << 10;
    // The cap is set relative to present use, so the test does not depend on how much the
    // libraries and the 200 circles take. The headroom is 512 * 1024 = 524,288 bytes, against
    // 40,000 * 64 = 2,560,000 bytes for the handles.
    limits.maxMemoryBytes = bytesInUse + kHeadroomBytes;
    state.SetLimits(limits);
    // 40,000 handles of at least 64 bytes each: five times the headroom.
    EXPECT_EQ(Eval("local l = CadDocument().LayerManager:FindLayerWithName('M'); local n = 0; "
                   "for round = 1, 200 do local pos = l:GetHeadPosition(); "
                   "while pos do local o; o, pos = l:GetNext(pos); n = n + 1 end end",
                   "n"),
              QStringLiteral("40000"));
}

// Layers, lists and the selection walk both ways through their steps; every other form of call
// is the bound method's, and fails as it did.
TEST_F(DocumentScript, StepsWalkBothWaysAndOtherFormsFailAsBefore) {
    OpenJob();
// Puts circles with MaxX 25, 45 and 65 on an emptied layer F, selects the first and third, and
// lists the second and then the first in `v`, so the three containers differ in content and order.
// `fails` takes the method and its arguments apart, receiver included, which lets a case call a
// method on the wrong kind of container.
#define THREE_ON_F                                                                                           \
    "local doc = CadDocument(); local l = doc.LayerManager:GetLayerWithName('F'); local made = {}; "         \
    "doc.Selection:Clear(); while l.Count > 0 do l:RemoveAt(l:GetHeadPosition()) end; "                      \
    "for i = 1, 3 do made[i] = CreateCadContour(CreateCircle(i * 20, 0, 5, 0, 0)); "                         \
    "l:AddObject(made[i], true) end; local sel = doc.Selection; sel:Add(made[1], true, false); "             \
    "sel:Add(made[3], true, false); local v = CadObjectList(false); v:AddTail(made[2]); "                    \
    "v:AddTail(made[1]); "                                                                                   \
    "local function walk(list, forward) local t, pos = {}, forward and list:GetHeadPosition() or "           \
    "list:GetTailPosition(); while pos do local o; if forward then o, pos = list:GetNext(pos) else "         \
    "o, pos = list:GetPrev(pos) end; t[#t + 1] = o:GetBoundingBox().MaxX end; "                              \
    "return table.concat(t, ' ') end; "                                                                      \
    "local function fails(...) local ok, e = pcall(...); return tostring(ok) .. ':' .. "                     \
    "tostring(tostring(e):find('No matching overload', 1, true) ~= nil) end;"
    // A nil position is the normal end of a walk and gives nil, nil. A missing position, a string,
    // an extra argument or the receiver of another container must instead raise 'No matching
    // overload': a step that accepted a selection in place of a layer would read one type as the
    // other.
    const luaEvalCase cases[] = {
        {THREE_ON_F, "walk(l, true) .. '|' .. walk(l, false)", "25 45 65|65 45 25"},
        {THREE_ON_F, "walk(sel, true) .. '|' .. walk(sel, false)", "25 65|65 25"},
        {THREE_ON_F, "walk(v, true) .. '|' .. walk(v, false)", "45 25|25 45"},
        {THREE_ON_F "local o, pos = l:GetNext(nil)", "tostring(o) .. ',' .. tostring(pos)", "nil,nil"},
        {THREE_ON_F, "fails(l.GetNext, l)", "false:true"},
        {THREE_ON_F, "fails(l.GetNext, l, 'x')", "false:true"},
        {THREE_ON_F, "fails(l.GetPrev, l, l:GetHeadPosition(), 5)", "false:true"},
        {THREE_ON_F, "fails(l.GetNext, sel, sel:GetHeadPosition())", "false:true"},
        {THREE_ON_F, "fails(sel.GetNext, l, l:GetHeadPosition())", "false:true"},
    };
#undef THREE_ON_F
    ExpectCases(cases);
}

namespace {
// Counts how often the selection reports a change, which its final content cannot show.
class ChangeCounter : public gxSelectionMonitor {
public:
    void OnSelectionChanged() override { ++changes; }
    int changes = 0;
};
} // namespace

// Two circles on layer S, both selected through the script.
#define TWO_SELECTED_CIRCLES                                                                                 \
    "local doc = CadDocument(); local l = doc.LayerManager:GetLayerWithName('S'); "                          \
    "local c1, c2 = CreateCadContour(CreateCircle(0, 0, 5, 0, 0)), CreateCadContour(CreateCircle(20, 0, 5, " \
    "0, 0)); "                                                                                               \
    "l:AddObject(c1, true); l:AddObject(c2, true); local sel = doc.Selection; sel:Add(c1, true, false); "    \
    "sel:Add(c2, true, false);"

// With nothing selected the answer is nil and not an empty group, so scripts have to check it. The
// second argument turns arcs into lines: both copies have two contours and both stay closed, but
// only the first still contains arcs, so replacing the arcs must not open the circles.
TEST_F(DocumentScript, CopiesOfTheSelectedContoursKeepOrSmashTheirArcs) {
    OpenJob();
    EXPECT_EQ(Eval("", "tostring(CreateCopyOfSelectedContours(false, false, 0))"), QStringLiteral("nil"));
    EXPECT_EQ(Eval(TWO_SELECTED_CIRCLES "local g = CreateCopyOfSelectedContours(false, false, 0); "
                                        "local h = CreateCopyOfSelectedContours(false, true, 0)",
                   "g.Count .. ',' .. g.ClosedCount .. ',' .. tostring(g:GetHead().ContainsArcs) .. ',' .. "
                   "tostring(h:GetHead().ContainsArcs or h:GetTail().ContainsArcs) .. ',' .. h.ClosedCount"),
              QStringLiteral("2,2,true,false,2"));
}

// The last argument of Add puts off the notification until GroupSelectionFinished. A hundred such
// adds must therefore give one change, not a hundred or a hundred and one, and the objects must be
// in the selection all the same.
TEST_F(DocumentScript, DeferredAddsNotifyTheSelectionOnce) {
    OpenJob();
    ChangeCounter counter;
    // The selection is given the address of a local, so the monitor has to be taken off again
    // before this function ends; the document lives on until TearDown and would otherwise keep a
    // dangling pointer.
    ASSERT_TRUE(seam.document->GetSelectionList()->AddMonitor(&counter));
    EXPECT_EQ(Eval("local doc = CadDocument(); local l = doc.LayerManager:GetLayerWithName('D'); local sel = "
                   "doc.Selection; "
                   "local made = {}; for i = 1, 100 do local o = CreateCadContour(CreateCircle(i * 20, 0, 5, "
                   "0, 0)); "
                   "l:AddObject(o, true); made[i] = o end; local before = sel.Count; "
                   "for i = 1, 100 do sel:Add(made[i], true, true) end; sel:GroupSelectionFinished()",
                   "before .. ',' .. sel.Count"),
              QStringLiteral("0,100"));
    EXPECT_EQ(counter.changes, 1);
    seam.document->GetSelectionList()->RemoveMonitor(&counter);
}

// The selection and viewing lists lend the layers' objects: taking one out never hands it to
// the script to delete, and an owning list takes only what the script owns.
TEST_F(DocumentScript, ListsThatDoNotOwnTheirObjectsNeverHandThemOver) {
    OpenJob();
    // After RemoveHead the selection has 2 - 1 = 1 entry, but the layer still holds both circles
    // and c1 still answers after the collection, so the removed handle did not own it. An owning
    // list is the opposite: it refuses a layer's circle, takes the script's own one and gives it
    // back on removal, so `back` outlives the list. The viewing list and the selection refuse an
    // object that is still the script's.
    const luaEvalCase cases[] = {
        {TWO_SELECTED_CIRCLES "local o = sel:RemoveHead(); o = nil; collectgarbage()",
         "sel.Count .. ',' .. l.Count .. ',' .. tostring(c1.IsSelected) .. ',' .. c1:GetBoundingBox().MaxX",
         "1,2,false,5"},
        {TWO_SELECTED_CIRCLES
         "local v = CadObjectList(false); v:AddTail(c1); local o = v:RemoveTail(); o = nil; v = nil; "
         "collectgarbage()",
         "c1:GetBoundingBox().MaxX", "5"},
        {TWO_SELECTED_CIRCLES "local owning = CadObjectList(true); local ok = owning:AddTail(c1)",
         "tostring(ok) .. ',' .. owning.Count", "false,0"},
        {"local owning = CadObjectList(true); local o = CreateCadContour(CreateCircle(0, 0, 5, 0, 0)); "
         "local ok = owning:AddTail(o); local back = owning:RemoveHead(); owning = nil; collectgarbage()",
         "tostring(ok) .. ',' .. back:GetBoundingBox().MaxX", "true,5"},
        {"local v = CadObjectList(false); local ok = v:AddTail(CreateCadContour(CreateCircle(0, 0, 5, 0, "
         "0)))",
         "tostring(ok) .. ',' .. v.Count", "false,0"},
        {TWO_SELECTED_CIRCLES
         "local ok = sel:Add(CreateCadContour(CreateCircle(0, 0, 1, 0, 0)), true, false)",
         "tostring(ok)", "false"},
    };
    for (const luaEvalCase& c : cases) {
        SCOPED_TRACE(c.statements);
        EXPECT_EQ(Eval(c.statements, c.expression), QString::fromLatin1(c.expected));
    }
}

// Reads every listed name and gathers those that raise an error or give nil, so one run names
// whatever is missing. A member whose value is false counts as found. The pcall keeps one unknown
// name from ending the check, and the brackets make an empty list visible as '[]'.
TEST_F(DocumentScript, LayerAndSelectionMembersResolve) {
    OpenJob();
    EXPECT_EQ(
        Eval("local doc = CadDocument(); local missing = {}; "
             "local function check(o, names) for name in string.gmatch(names, '%S+') do "
             "  local ok, v = pcall(function() return o[name] end); "
             "  if not ok or v == nil then missing[#missing + 1] = name end end end; "
             "local m = doc.LayerManager; "
             "check(doc, 'Name LayerManager Selection'); "
             "check(m:GetActiveLayer(), 'Name Colour Color SetColour SetColor Visible Locked IsBitmapLayer '"
             "  .. 'IsSystemLayer IsEmpty Count AddObject RemoveObject GetHeadPosition GetTailPosition "
             "GetNext '"
             "  .. 'GetPrev GetAt RemoveAt'); "
             "check(m, 'AddLayer RemoveLayer GetLayerWithId FindLayerWithName GetLayerWithName "
             "GetActiveLayer '"
             "  .. 'SetActiveLayer IsEmpty Count GetHeadPosition GetTailPosition GetNext GetPrev GetAt'); "
             "check(doc.Selection, 'Clear CanSelect Add Remove GroupSelectionFinished GetBoundingBox '"
             "  .. 'RemoveOnLayer IsEmpty Count AddHead AddTail RemoveHead RemoveTail GetNext')",
             "'[' .. table.concat(missing, ' ') .. ']'"),
        QStringLiteral("[]"));
}

#undef TWO_SELECTED_CIRCLES
// The flag is cleared before the script, so the change must come from the guides and the wrapping.
// An export or import with an empty path answers false and raises no error. Guide 0 is the
// vertical one, created first and with true as its last argument, which is what makes it locked.
TEST_F(DocumentScript, GuidesWrappingAndExportsWithWhatIsBuilt) {
    OpenJob();
    seam.document->SetModifiedFlag(false);
    EXPECT_EQ(
        Eval("local d = CadDocument(); d:CreateVerticalGuide(10, true); d:CreateHorizontalGuide(20, false); "
             "d:SetWrappedModel(50, true, true, false)",
             "tostring(d:IsWrappedModel()) .. ',' .. d:GetWrapDiameter() .. ',' .. "
             "tostring(d:WrappingXValues()) "
             ".. ',' .. tostring(d:WrapZOnSurface()) .. ',' .. tostring(d:ExportSelectionToDxf('', 0)) .. "
             "',' .. "
             "tostring(d:ImportDxfDwg(''))"),
        QStringLiteral("true,50,true,true,false,false"));
    EXPECT_EQ(seam.document->GetGuideLineManager()->GetCount(), 2);
    EXPECT_TRUE(seam.document->GetGuideLineManager()->GetGuide(0)->IsLocked());
    EXPECT_TRUE(seam.document->IsModified());
}

// Before a job is open, switching the guides on has no effect and an import answers false. With a
// job, the switch is read back in both states, so a constant answer would not pass.
TEST_F(DocumentScript, GuidesSwitchAndPicturesLandOnTheBitmapLayerWhichStaysTheProgramsOwn) {
    EXPECT_EQ(Eval("local d = CadDocument(); d:SetGuidesVisible(true)",
                   "tostring(d:GuidesVisible()) .. ',' .. tostring(d:ImportBitmap('x.png'))"),
              QStringLiteral("false,false"));
    OpenJob();
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("grey.pgm"));
    {
        // A plain grey picture of 8 x 4 pixels: the header and then 8 * 4 = 32 bytes of one value.
        // The inner block closes the file before the script opens it, so the data is on disk by
        // then; the folder is removed with `folder` at the end of the test.
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("P5\n8 4\n255\n") + QByteArray(32, char(200)));
    }
    const std::string script =
        "local d = CadDocument(); d:SetGuidesVisible(false); local off = d:GuidesVisible(); "
        "local ok = d:ImportBitmap('" +
        picture.toStdString() + "'); d:SetGuidesVisible(true)";
    EXPECT_EQ(Eval(script.c_str(), "tostring(off) .. ',' .. tostring(d:GuidesVisible()) .. ',' .. "
                                   "tostring(ok) .. ',' .. tostring(d:ImportBitmap(''))"),
              QStringLiteral("false,true,true,false"));
    EXPECT_EQ(seam.document->GetLayerManager()->GetBitmapLayer()->GetCount(), 1);
    // The bitmap layer stays the program's, and a picture alone gives no contours to copy.
    EXPECT_EQ(
        Eval("local d = CadDocument(); local m = d.LayerManager; local b; local pos = m:GetHeadPosition(); "
             "while pos do local l; l, pos = m:GetNext(pos); if l.IsBitmapLayer then b = l end end; "
             "local removed = m:RemoveLayer(b); collectgarbage(); "
             "d.Selection:Add(b:GetAt(b:GetHeadPosition()), true, false)",
             "tostring(removed) .. ',' .. d.Selection.Count .. ',' .. "
             "tostring(CreateCopyOfSelectedContours(false, false, 0))"),
        QStringLiteral("nil,1,nil"));
    // RemoveLayer answered nil and a collection followed; the picture still standing on its layer
    // shows that the script had not become its owner on the way.
    EXPECT_EQ(seam.document->GetLayerManager()->GetBitmapLayer()->GetCount(), 1);
}

// The form is asked for twice, without and with a job, and both calls must reach the seam. With a
// job there is more to do: a simulation is made if there is none.
TEST_F(DocumentScript, ThePreviewFormComesForwardWithTheJobSimulated) {
    Eval("CadDocument():DisplayToolpathPreviewForm()", "''");
    EXPECT_EQ(seam.previewsShown, 1) << "the form opens without a document too";
    OpenJob();
    // Removes any simulation the new job may have, and the assertion after it makes sure of that;
    // otherwise the last check could pass without the script having made one.
    seam.document->ResetSimulation();
    ASSERT_FALSE(seam.document->HasSimulation());
    Eval("CadDocument():DisplayToolpathPreviewForm()", "''");
    EXPECT_EQ(seam.previewsShown, 2);
    EXPECT_TRUE(seam.document->HasSimulation());
}

// DocumentParameters is nil until a job is open, whereas the post-processor's list is there from
// the start. The name is written as 'Sheets' and read as 'sheets', so the lookup ignores case; the
// program reads the same 3 from the document itself, which shows that the script works on its list
// and not on a copy.
TEST_F(DocumentScript, ParameterListsOfTheDocumentAndThePostProcessor) {
    EXPECT_EQ(Eval("local d = CadDocument()",
                   "tostring(d.DocumentParameters) .. ',' .. tostring(d.PostProcessorParameters ~= nil)"),
              QStringLiteral("nil,true"))
        << "the post-processor's values are the application's, there without a document";
    OpenJob();
    EXPECT_EQ(
        Eval("local p = CadDocument().DocumentParameters; p:SetInt('Sheets', 3)", "p:GetInt('sheets', 0)"),
        QStringLiteral("3"));
    EXPECT_EQ(seam.document->GetInt(QStringLiteral("Sheets"), 0, false), 3);
    // What the saver last handed on is what a script reads.
    GetAppPostParameters().SetString(QStringLiteral("FileName"), QStringLiteral("sign.nc"));
    EXPECT_EQ(Eval("local p = CadDocument().PostProcessorParameters", "p:GetString('FileName', '')"),
              QStringLiteral("sign.nc"));
}

// A cast answers nil when the object is of another class, so scripts can use it as a test. No job
// is needed for that. CreateCadGroup gives nil for an empty group; for three circles it copies
// them, since `h` still counts 3 afterwards, and the rightmost one reaches 40 + 5 = 45.
TEST_F(DocumentScript, CastsFindTheObjectsClass) {
    EXPECT_EQ(
        Eval(
            "local c = CreateCadContour(CreateCircle(0, 0, 5, 0, 0)); "
            "local g = CreateCadGroup(ContourGroup(true)); local h = ContourGroup(true); "
            "h:AddTail(CreateCircle(0, 0, 5, 0, 0)); h:AddTail(CreateCircle(20, 0, 5, 0, 0)); "
            "h:AddTail(CreateCircle(40, 0, 5, 0, 0)); local made = CreateCadGroup(h)",
            "tostring(CastCadObjectToCadContour(c) ~= nil) .. ',' .. tostring(CastCadObjectToCadPolyline(c)) "
            ".. ',' .. tostring(CastCadObjectToCadBitmap(c)) .. ',' .. tostring(CastCadObjectToTxtBlock(c)) "
            ".. ',' "
            ".. tostring(g) .. ',' .. tostring(CastCadObjectToCadObjectGroup(made) ~= nil) .. ',' .. h.Count "
            ".. ',' "
            ".. made:GetBoundingBox().MaxX"),
        QStringLiteral("true,nil,nil,nil,nil,true,3,45"));
}

#undef THREE_LAYERS
#undef NAMES
// A 6 mm end mill, a profile record 3 mm deep, and (when the condition between the two holds)
// a 100 mm square selected.
const char* const kCreatorInputs =
    "local d = CadDocument(); local m = ToolpathManager(); local t = Tool('Six', Tool.END_MILL);"
    "t.ToolDia = 6; t.Stepdown = 2; local p = ProfileParameterData(); p.CutDepth = 3;"
    "local r, l, pos = RampingData(), LeadInOutData(), ToolpathPosData(); if ";
// Continues the `if` left open at the end of kCreatorInputs: the caller puts 'true' or 'false'
// between the two texts. With 'true', every run adds one more closed square to layer Parts and to
// the selection, and squares from earlier runs stay selected. A caller that appends further
// statements starts them with a semicolon.
const char* const kSelectedSquare =
    " then local c = Contour(0); c:AppendPoint(0, 0); c:LineTo(100, 0); c:LineTo(100, 100);"
    "c:LineTo(0, 100); c:LineTo(0, 0); local o = CreateCadContour(c);"
    "d.LayerManager:GetLayerWithName('Parts'):AddObject(o, true); d.Selection:AddTail(o) end";

TEST_F(DocumentScript, ProfileCreatorMakesTheToolpathOfTheSelectionOrNilAndSaysWhyOnlyWhenAsked) {
    OpenJob();
    // The order of the cases matters: the two without a selection must come first, because a
    // square selected by a later case would still be selected. An empty name or a nil record gives
    // nil without a message of its own even when the interactive flag is true; only the missing
    // selection is reported.
    const struct {
        const char* name;
        const char* select;
        const char* call;
        const char* expected;
        int toolpaths;
        bool toldNothingSelected;
    } cases[] = {
        // The squares stay selected from one case to the next.
        {"NothingSelectedQuietly", "false", "m:CreateProfilingToolpath('P', t, p, r, l, pos, false, false)",
         "nil", 0, false},
        {"NothingSelectedInteractive", "false",
         "m:CreateProfilingToolpath('P', t, p, r, l, pos, false, true)", "nil", 0, true},
        {"EmptyName", "true", "m:CreateProfilingToolpath('', t, p, r, l, pos, false, true)", "nil", 0, false},
        {"NilRecord", "true", "m:CreateProfilingToolpath('P', t, nil, r, l, pos, false, true)", "nil", 0,
         false},
        {"Square", "true", "m:CreateProfilingToolpath('Profile 1', t, p, r, l, pos, true, true) ~= nil",
         "true", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Toolpaths live in the seam and would be carried into the next case's count. After the
        // last case they are left in place, because the checks below the loop look at that
        // toolpath.
        seam.toolpaths.DeleteAllToolpaths();
        hooks.boxes.clear();
        EXPECT_EQ(Eval((std::string(kCreatorInputs) + c.select + kSelectedSquare).c_str(), c.call),
                  QString::fromLatin1(c.expected));
        EXPECT_EQ(seam.toolpaths.GetCount(), c.toolpaths);
        // The last box shows the result.
        EXPECT_EQ(hooks.boxes.size(), c.toldNothingSelected ? 2u : 1u)
            << hooks.Texts().join('|').toStdString();
        if (c.toldNothingSelected && !hooks.boxes.empty()) {
            EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("No vectors selected")));
        }
    }
    ASSERT_EQ(seam.toolpaths.GetCount(), 1);
    EXPECT_EQ(seam.toolpaths.GetToolpath(0)->GetName(), QStringLiteral("Profile 1"));
    ASSERT_NE(seam.toolpaths.GetToolpath(0)->GetEntityGroup(), nullptr) << "made from the selected squares";
    // Compared with the selection instead of a fixed number: three cases have run with 'true' by
    // now, so three squares are selected, and the toolpath has to remember every one of them as
    // its source.
    EXPECT_EQ(seam.toolpaths.GetToolpath(0)->GetEntityGroup()->GetCount(),
              seam.document->GetSelectionList()->GetCount());
}

// Adding a toolpath moves its content to the manager. `e` has no error before, is accepted once,
// then reports an error and is refused the second time, so one script object cannot end up as two
// toolpaths. An empty group or an empty name is an error from the start and adds nothing.
TEST_F(DocumentScript, AnExternalToolpathIsHandedOverOnceAndAnEmptyGroupMakesNone) {
    OpenJob();
    EXPECT_EQ(
        Eval("local m = ToolpathManager(); local t = Tool('Six', Tool.END_MILL); t.ToolDia = 6;"
             "local o = ExternalToolpathOptions(); o.StartDepth = 2; local pos = ToolpathPosData();"
             "local g = ContourGroup(true); g:AddTail(CreateCircle(50, 50, 20, 0, 0));"
             "local e = ExternalToolpath('Engrave', t, pos, o, g);"
             "local empty = ExternalToolpath('None', t, pos, o, ContourGroup(true))",
             "tostring(e:Error()) .. ',' .. tostring(m:AddExternalToolpath(e)) .. ',' .. tostring(e:Error())"
             " .. ',' .. tostring(m:AddExternalToolpath(e)) .. ',' .. tostring(empty:Error()) .. ',' .."
             " tostring(m:AddExternalToolpath(empty)) .. ',' .. tostring(ExternalToolpath('', t, pos, o, "
             "g):Error())"),
        QStringLiteral("false,true,true,false,true,false,true"));
    ASSERT_EQ(seam.toolpaths.GetCount(), 1);
    mcToolpath* made = seam.toolpaths.GetToolpath(0);
    EXPECT_EQ(made->GetName(), QStringLiteral("Engrave"));
    // Two values written on the toolpath for later use by the program: the form that edits it, and
    // the start depth the script gave in the options.
    EXPECT_EQ(made->GetString(QStringLiteral("EditingDialog"), QString(), false),
              QStringLiteral("uiImportedToolpathForm"));
    EXPECT_DOUBLE_EQ(made->GetDouble(QStringLiteral("StartDepth"), 0.0, false), 2.0);
    EXPECT_EQ(hooks.boxes.size(), 1u) << "only the result's";
}

// The preview of a script's toolpath is as wide as the cut at the start depth, whichever sign
// the depth is given with: the whole end mill, and 2 tan 30 degrees per unit of depth for a 60 degree V-bit.
TEST_F(DocumentScript, AnExternalToolpathsPreviewIsTheCutsWidthAtTheStartDepth) {
    // For the V-bit the width is 2 * depth * tan(30 degrees): depth 2 gives 4 / sqrt(3), about
    // 2.31, and depth -3 counts as 3 and gives about 3.46. At depth 30 the formula would give
    // about 34.6, more than the tool, so the width stops at the diameter of 20. The end mill is 6
    // wide at either sign.
    const struct {
        const char* tool;
        double startDepth;
        double width;
    } cases[] = {
        {"Tool('Six', Tool.END_MILL); t.ToolDia = 6", 2.0, 6.0},
        {"Tool('Six', Tool.END_MILL); t.ToolDia = 6", -2.0, 6.0},
        {"Tool('V', Tool.VBIT); t.ToolDia = 20; t.VBit_Angle = 60", 2.0, 4.0 / std::sqrt(3.0)},
        {"Tool('V', Tool.VBIT); t.ToolDia = 20; t.VBit_Angle = 60", -3.0, 6.0 / std::sqrt(3.0)},
        {"Tool('V', Tool.VBIT); t.ToolDia = 20; t.VBit_Angle = 60", 30.0, 20.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " at " + std::to_string(c.startDepth));
        OpenJob();
        // A new job does not empty the seam's toolpath manager, so it is done here; the single
        // toolpath expected below would otherwise be one of several from the second case on.
        seam.toolpaths.DeleteAllToolpaths();
        const std::string statements =
            std::string("local t = ") + c.tool +
            "; local o = ExternalToolpathOptions(); o.StartDepth = " + std::to_string(c.startDepth) +
            "; o.CreatePreview = true;" +
            "local g = ContourGroup(true); g:AddTail(CreateCircle(50, 50, 20, 0, 0));"
            "local e = ExternalToolpath('Engrave', t, ToolpathPosData(), o, g)";
        ASSERT_EQ(Eval(statements.c_str(), "tostring(ToolpathManager():AddExternalToolpath(e))"),
                  QStringLiteral("true"));
        ASSERT_EQ(seam.toolpaths.GetCount(), 1);
        // The preview is an object in the document, found through the id of the toolpath it was
        // made for. That is why the toolpath is fetched from the manager first.
        const gxCadToolpathPreview* preview =
            seam.document->FindToolpathPreview(seam.toolpaths.GetToolpath(0)->GetId());
        ASSERT_NE(preview, nullptr);
        EXPECT_NEAR(preview->GetToolWidth(), c.width, 0.01);
    }
}

// A contour from (0,0) to (10,0) whose one arc gets the script's bulge b, and a description of
// each arc of a contour: bulge, radius, centre, sweep (radians) and end point.
#define WIDE_ARC(b)                                                                                          \
    "local c = Contour(0); local a = ArcSpan(Point3D(0, 0, 0), Point3D(10, 0, 0), 0.5); a:SetBulge(" b "); " \
    "local kept = a.Bulge; c:AppendSpan(a);"                                                                 \
    "local function arcs(c) local t, pos = {}, c:GetHeadPosition(); while pos do local s; s, pos = "         \
    "c:GetNext(pos); local a = CastSpanToArcSpan(s); local o = Point3D(); local r = a:RadiusAndCentre(o); "  \
    "t[#t + 1] = string.format('%.6f r%.4f (%.4f,%.4f) %.4f to (%.4f,%.4f)', a.Bulge, r, o.x, o.y, "         \
    "a:CalculateArcAngleInRadians(nil, nil), s.EndPoint2D.x, s.EndPoint2D.y) end; "                          \
    "return table.concat(t, '; ') end;"

// The bulge is the tangent of a quarter of the sweep, so values beyond 1 in size mean more than a
// half turn. Halving the sweep of bulge 2 gives tan(atan(2) / 2) = 0.618034, and of bulge 3 gives
// 0.720759. The radius is chord * (1 + b * b) / (4 * b): 10 * 5 / 8 = 6.25 and 10 * 10 / 12 =
// 8.3333.
TEST_F(DocumentScript, ArcsOfMoreThanAHalfTurnAreSplitWhenTheyLeaveTheScript) {
    OpenJob();
    // Bulge 2: a circle of radius 6.25 about (5,-3.75), swept 4 atan 2 anticlockwise; bulge -3: radius
    // 8.3333 about (5,6.6667), 4 atan 3 clockwise. Each half keeps the centre and half the sweep.
    const char* const twoHalves = "2,0.618034 r6.2500 (5.0000,-3.7500) 2.2143 to (5.0000,-10.0000); "
                                  "0.618034 r6.2500 (5.0000,-3.7500) 2.2143 to (10.0000,0.0000)";
    // The leading -3 is the bulge read back inside the script, before the split; the sign is kept
    // in both halves, so the arc still runs clockwise, over the top at (5, 15).
    const char* const minusThreeHalves = "-3,-0.720759 r8.3333 (5.0000,6.6667) 2.4981 to (5.0000,15.0000); "
                                         "-0.720759 r8.3333 (5.0000,6.6667) 2.4981 to (10.0000,0.0000)";
    // The first two cases split when the object is made from the contour, the third when it goes
    // onto a layer. The third writes its '2,' as a fixed text, because `kept` was read when the
    // bulge was still 0.5. The last case checks the other side: a contour that stays in the script
    // is not altered.
    const luaEvalCase cases[] = {
        {WIDE_ARC("2"), "kept .. ',' .. arcs(CreateCadContour(c):GetContour())", twoHalves},
        {WIDE_ARC("-3"), "kept .. ',' .. arcs(CreateCadContour(c):GetContour())", minusThreeHalves},
        // Widened after the object was made, through its contour: split as it goes onto a layer.
        {WIDE_ARC("0.5") "local o = CreateCadContour(c); CastSpanToArcSpan(o:GetContour():GetFirstSpan()):"
                         "SetBulge(2); CadDocument().LayerManager:GetLayerWithName('W'):AddObject(o, true)",
         "'2,' .. arcs(o:GetContour())", twoHalves},
        // Inside the script the wide arc stays one span.
        {WIDE_ARC("-3"), "c.Count .. ',' .. CastSpanToArcSpan(c:GetFirstSpan()).Bulge", "1,-3"},
    };
    ExpectCases(cases);

    // A group and a toolpath group: the group's contour arrives in two arcs; the toolpath follows
    // the whole wide arc down to y = -10 and out to x = 5 -+ 6.25 (a half circle would reach -5).
    EXPECT_EQ(
        Eval(WIDE_ARC("2") "local g = ContourGroup(true); g:AddTail(c);"
                           "CadDocument().LayerManager:GetLayerWithName('G'):AddObject(CreateCadGroup(g), "
                           "true); local t = Tool('Six', Tool.END_MILL); t.ToolDia = 6;"
                           "local o = ExternalToolpathOptions(); o.StartDepth = 2;"
                           "local e = ExternalToolpath('Wide', t, ToolpathPosData(), o, g)",
             "tostring(ToolpathManager():AddExternalToolpath(e)) .. ',' .. g:GetHead().Count"),
        QStringLiteral("true,1"));
    const gxCadLayer* layer = seam.document->GetLayerManager()->GetLayerWithName(QStringLiteral("G"));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->Objects().GetCount(), 1);
    // The group's member is reached through the program's own types, with an assertion on every
    // link so that a missing one ends the test instead of being dereferenced. The script's own
    // group still counted 1 span, so the split into 2 was done on what the layer received.
    const auto* group = dynamic_cast<const gxCadObjectGroup*>(layer->Objects().GetHead());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Members().size(), 1u);
    const zdContour* arrived = group->Members().front()->GetContour();
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->Count(), 2);
    ASSERT_EQ(seam.toolpaths.GetCount(), 1);
    // The bounds follow from the centre (5, -3.75) and radius 6.25: lowest point -3.75 - 6.25 =
    // -10, sides at -1.25 and 11.25. They lie outside the chord from x = 0 to x = 10, so a
    // toolpath that had lost the wide sweep would show up here.
    const geBox2 box = seam.toolpaths.GetToolpath(0)->GetXYBounds();
    EXPECT_NEAR(box.min.y, -10.0, 0.01);
    EXPECT_NEAR(box.min.x, -1.25, 0.01);
    EXPECT_NEAR(box.max.x, 11.25, 0.01);
}

// The widest circle in a 100 x 60 rectangle has radius 30, and the depth is that radius divided by
// the tangent of half the bit's angle. The expected 30.000 therefore stands for a 90 degree bit;
// the script sets no angle, so the result rests on the Tool's default. A diameter of 80 is enough
// to span the 60.
TEST_F(DocumentScript, MinimumBevelDepthIsWhereTheVBitSpansTheWidestCircleOfTheSelection) {
    OpenJob();
    const char* const vbit =
        "local p = PrismCarveParameterData(); local v = Tool('V', Tool.VBIT); v.ToolDia = 80;";
    // The rectangle comes last because it stays selected. The flag of the call decides only
    // whether a missing tool is reported; a missing selection is reported with false as well, and
    // both give 0.
    const struct {
        const char* name;
        const char* statements;
        const char* expression;
        const char* expected;
        const char* told; // null: nothing but the result
    } cases[] = {
        {"NoToolQuietly", "local p = PrismCarveParameterData()", "p:CalculateMinimumBevelDepth(nil, false)",
         "0", nullptr},
        {"NoToolAsked", "local p = PrismCarveParameterData()", "p:CalculateMinimumBevelDepth(nil, true)", "0",
         "Invalid Tool"},
        {"NothingSelectedIsAlwaysTold", vbit, "p:CalculateMinimumBevelDepth(v, false)", "0",
         "No vectors selected"},
        {"Rectangle100By60", "", "string.format('%.3f', p:CalculateMinimumBevelDepth(v, false))", "30.000",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string statements = c.statements;
        // Built here because the text is put together at run time from `vbit` and the rectangle,
        // whereas the table holds only plain string pointers.
        if (std::string(c.name) == "Rectangle100By60")
            statements =
                std::string(vbit) +
                "local d = CadDocument(); local r = Contour(0); r:AppendPoint(0, 0); r:LineTo(100, 0);"
                "r:LineTo(100, 60); r:LineTo(0, 60); r:LineTo(0, 0); local o = CreateCadContour(r);"
                "d.LayerManager:GetLayerWithName('Prism'):AddObject(o, true); d.Selection:AddTail(o)";
        EXPECT_EQ(Eval(statements.c_str(), c.expression), QString::fromLatin1(c.expected));
        ASSERT_EQ(hooks.boxes.size(), c.told ? 2u : 1u) << hooks.Texts().join('|').toStdString();
        if (c.told) {
            EXPECT_TRUE(hooks.boxes[0].text.contains(QString::fromLatin1(c.told)))
                << hooks.boxes[0].text.toStdString();
        }
    }
}

// The record asks for area clearance, but what counts is whether a second tool is passed. Without
// one the creator sets the flag back to false and makes one toolpath; with the 20 mm tool the flag
// is true and there are two. Scripts see the change in their own record `k`.
TEST_F(DocumentScript, PocketCreatorFollowsTheSecondToolNotTheRecordsClearanceFlag) {
    OpenJob();
    // Run again for both cases, so the flag starts as true each time and the false of the first
    // case can only come from the creator. Another square is added and selected with each run.
    const std::string inputs = std::string(kCreatorInputs) + "true" + kSelectedSquare +
                               "; local k = PocketParameterData(); k.CutDepth = 3; k.UseAreaClearTool = true;"
                               "t.Stepover = 2; local big = Tool('Twenty', Tool.END_MILL); big.ToolDia = 20;"
                               "big.Stepdown = 3; big.Stepover = 8";
    const struct {
        const char* name;
        const char* call;
        int toolpaths;
        const char* useAreaClearTool;
    } cases[] = {
        {"WithoutASecondTool", "m:CreatePocketingToolpath('Pocket', t, nil, k, pos, false, false) ~= nil", 1,
         "false"},
        {"WithTheClearanceTool", "m:CreatePocketingToolpath('Pocket', t, big, k, pos, false, false) ~= nil",
         2, "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seam.toolpaths.DeleteAllToolpaths();
        EXPECT_EQ(
            Eval(inputs.c_str(),
                 (std::string("tostring(") + c.call + ") .. ',' .. tostring(k.UseAreaClearTool)").c_str()),
            QStringLiteral("true,") + QString::fromLatin1(c.useAreaClearTool));
        EXPECT_EQ(seam.toolpaths.GetCount(), c.toolpaths);
    }
}

// The first carving has no flat tool, so the flag the script had set comes back as false. The
// second asks for a flat bottom at depth 2 and passes an end mill, which sets the flag in both
// records.
TEST_F(DocumentScript, EachVCarvingGetsANewGroupAndItsFlatAreaFollowsIt) {
    OpenJob();
    EXPECT_EQ(Eval((std::string(kCreatorInputs) + "true" + kSelectedSquare +
                    "; local v = Tool('V', Tool.VBIT); v.ToolDia = 20; v.Stepdown = 3;"
                    "local g, k = GravixParameterData(), PocketParameterData(); g.UseAreaClearTool = true;"
                    "local a = m:CreateGravixingToolpath('Carve', v, nil, g, k, pos, false, false)")
                       .c_str(),
                   "tostring(a ~= nil) .. ',' .. tostring(g.UseAreaClearTool)"),
              QStringLiteral("true,false"));
    ASSERT_EQ(seam.toolpaths.GetCount(), 1);
    // Copied by value now, since the second script adds to the manager; the comparison below needs
    // the group of the first carving alone.
    const GUID firstGroup = seam.toolpaths.GetToolpath(0)->GetGroupId();
    EXPECT_EQ(
        Eval("local m = ToolpathManager(); local v = Tool('V', Tool.VBIT); v.ToolDia = 20; v.Stepdown = 3;"
             "local e = Tool('E', Tool.END_MILL); e.ToolDia = 6; e.Stepdown = 3; e.Stepover = 2;"
             "local g, k = GravixParameterData(), PocketParameterData(); g.DoFlatBottom = true;"
             "g.FlatDepth = 2; local a = m:CreateGravixingToolpath('Flat', v, e, g, k, ToolpathPosData(),"
             "false, false)",
             "tostring(a ~= nil) .. ',' .. tostring(g.UseAreaClearTool) .. ',' .. "
             "tostring(k.UseAreaClearTool)"),
        QStringLiteral("true,true,true"));
    // 1 + 2 = 3: nothing is cleared between the scripts, and the second adds a carving and a flat
    // area from the square that is still selected.
    ASSERT_EQ(seam.toolpaths.GetCount(), 3) << "the second carving and its flat area join the first";
    for (int i = 0; i < 3; ++i) {
        const mcToolpath* toolpath = seam.toolpaths.GetToolpath(i);
        // The first carving is told by its name, so the check does not rely on the order in the
        // manager. The two others must lie outside its group, or they would be treated as parts of
        // that earlier carving.
        if (toolpath->GetName() != QStringLiteral("Carve")) {
            EXPECT_NE(toolpath->GetGroupId(), firstGroup) << toolpath->GetName().toStdString();
        }
    }
}

TEST_F(DocumentScript, DrillingAndPrismCreatorsMakeTheirToolpathOrNil) {
    OpenJob();
    // Starts with a semicolon because it follows the `end` of kSelectedSquare. It adds a drill and
    // a V-bit 200 wide, twice the side of the square, with one record for each of the two
    // creators.
    const char* const tools = "; local drill = Tool('Drill', Tool.THROUGH_DRILL); drill.ToolDia = 6;"
                              "drill.Stepdown = 3; drill.VBit_Angle = 118; local v = Tool('V', Tool.VBIT);"
                              "v.ToolDia = 200; v.Stepdown = 3; local dr, pr = DrillParameterData(), "
                              "PrismCarveParameterData(); dr.CutDepth = 5; pr.CutDepth = 10";
    // A null `type` means that no toolpath is expected, so the one field decides the answer, the
    // count and whether the stored type is compared. The case without a selection comes first,
    // since the squares of the others stay selected.
    const struct {
        const char* name;
        const char* select;
        const char* call;
        const char* type; // the toolpath made, null: none
        bool toldNothingSelected;
    } cases[] = {
        {"DrillNothingSelected", "false", "m:CreateDrillingToolpath('D', drill, dr, pos, false, true)",
         nullptr, true},
        {"PrismEmptyName", "true", "m:CreatePrismCarvingToolpath('', v, pr, pos, false, true)", nullptr,
         false},
        {"Drill", "true", "m:CreateDrillingToolpath('Holes', drill, dr, pos, false, false)", "Drill", false},
        {"Prism", "true", "m:CreatePrismCarvingToolpath('Prism', v, pr, pos, false, false)", "BevelCarving",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seam.toolpaths.DeleteAllToolpaths();
        // The creator's result is compared with nil inside the script, so the handle itself does
        // not have to be turned into text; only true or false comes back.
        EXPECT_EQ(Eval((std::string(kCreatorInputs) + c.select + kSelectedSquare + tools).c_str(),
                       (std::string("tostring(") + c.call + " ~= nil)").c_str()),
                  c.type ? QStringLiteral("true") : QStringLiteral("false"));
        ASSERT_EQ(seam.toolpaths.GetCount(), c.type ? 1 : 0);
        if (c.type) {
            EXPECT_EQ(
                seam.toolpaths.GetToolpath(0)->GetString(QStringLiteral("ToolpathType"), QString(), false),
                QString::fromLatin1(c.type));
            // The selected squares go with it: recalculation finds its vectors again.
            const zeEntityGroup* source = seam.toolpaths.GetToolpath(0)->GetEntityGroup();
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(source->GetCount(), seam.document->GetSelectionList()->GetCount());
        }
        // One box is Eval's result. The second appears only where nothing was selected and the
        // script had asked to be told; the empty name stays silent although its interactive flag
        // is true as well.
        EXPECT_EQ(hooks.boxes.size(), c.toldNothingSelected ? 2u : 1u)
            << hooks.Texts().join('|').toStdString();
    }
}

} // namespace luaDocumentTest
