// The layer manager: layer order, the active layer, the special layers, lookups, monitors and
// the order of their notices, objects across layers, hit testing, sheets and the stored record.
#include "CadTestSupport.h"

#include "cad/gxCadLayerMonitor.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "util/utAppServices.h"

#include <algorithm>
#include <functional>

namespace gxCadLayerManagerTest {

using namespace cadtest;

namespace {
// Records every notice as text, prefixed with the monitor's name.
class RecordingMonitor : public gxCadLayerMonitor {
public:
    // Passing a manager attaches the monitor on construction, so the order in which monitors are
    // built is the order in which they are told. Without one it stays detached until AddMonitor or
    // AttachAllToManager. The log is borrowed and must outlive the monitor.
    RecordingMonitor(std::vector<std::string>* log, std::string name, gxCadLayerManager* manager = nullptr)
        : gxCadLayerMonitor(manager), m_log(log), m_name(std::move(name)) {}

    void OnLayerAdded(gxCadLayer* layer) override { Log("added " + Name(layer)); }
    void OnLayerRemoved(gxCadLayer* layer) override { Log("removed " + Name(layer)); }
    void OnLayerChanged(gxCadLayer* layer) override { Log("changed " + Name(layer)); }
    void OnActiveLayerChanged(gxCadLayer* layer) override { Log("active " + Name(layer)); }
    void OnLayersChanged() override { Log("layers"); }

    std::function<void()> onNotice; // runs inside every notice, after logging

private:
    // A null layer is a normal argument here: the active layer notice carries null when no layer
    // is active any more, and the tests expect it as "none".
    static std::string Name(const gxCadLayer* layer) {
        return layer ? layer->GetName().toStdString() : "none";
    }
    void Log(const std::string& text) {
        // The entry is written before onNotice runs, so the log keeps the true order even when the
        // callback destroys other monitors or detaches this one.
        m_log->push_back(m_name + ": " + text);
        if (onNotice)
            onNotice();
    }
    std::vector<std::string>* m_log;
    std::string m_name;
};

std::unique_ptr<gxCadLayer> Layer(const char* name) {
    return std::make_unique<gxCadLayer>(name);
}

std::vector<std::string> Names(const gxCadLayerManager& manager) {
    std::vector<std::string> names;
    for (const auto& layer : manager.Layers())
        names.push_back(layer->GetName().toStdString());
    return names;
}

// Adds a square on the layer and returns it.
gxCadContour* AddSquare(gxCadLayer* layer, double x, double y, double size) {
    // The layer owns the object once AddObject succeeds, so the returned pointer is only borrowed
    // and dies with the layer. The check is an EXPECT because ASSERT macros cannot be used in a
    // function that returns a value.
    gxCadContour* object = ContourObject(Square(x, y, size)).release();
    EXPECT_TRUE(layer->AddObject(object, false));
    return object;
}
} // namespace

TEST(gxCadLayerManager, AddsLayersWherePositionsSay) {
    gxCadLayerManager manager;
    // A position of -1 appends an ordinary layer and one past the end is cut back to the end. The
    // list grows as A, then B A, then B A C, and position 1 then puts D between B and A.
    ASSERT_TRUE(manager.AddLayer(Layer("A"), -1));
    ASSERT_TRUE(manager.AddLayer(Layer("B"), 0));
    ASSERT_TRUE(manager.AddLayer(Layer("C"), 99));
    ASSERT_TRUE(manager.AddLayer(Layer("D"), 1));
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"B", "D", "A", "C"}));
    EXPECT_EQ(manager.PeekActiveLayer()->GetName(), "D"); // the last visible ordinary layer added

    // Re-adding a present layer is refused without notices.
    std::vector<std::string> log;
    RecordingMonitor monitor(&log, "m", &manager);
    // For a moment two owners claim the same layer. The release below gives up the second claim
    // without deleting; otherwise the layer would be destroyed here and again by the manager.
    std::unique_ptr<gxCadLayer> alias(manager.GetLayerWithId(manager.GetUserLayer(0)->GetId()));
    EXPECT_FALSE(manager.AddLayer(std::move(alias), -1));
    alias.release(); // still the manager's
    EXPECT_FALSE(manager.AddLayer(nullptr, -1));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager.GetCount(), 4);
}

TEST(gxCadLayerManager, SpecialLayers) {
    gxCadLayerManager manager;
    // With false the call only looks and may return null. With true it makes the layer when it is
    // missing, and a repeated call returns the same one instead of a second.
    EXPECT_EQ(manager.GetToolpathPreviewLayer(false), nullptr);
    gxCadLayer* previews = manager.GetToolpathPreviewLayer(true);
    ASSERT_NE(previews, nullptr);
    EXPECT_EQ(manager.GetToolpathPreviewLayer(true), previews);
    EXPECT_EQ(previews->GetId(), Uuid("85667243-1302-4a85-b3ac-c7bf39b332ec"));
    EXPECT_TRUE(previews->IsSystemLayer());
    EXPECT_EQ(previews->GetName(), "Toolpath Previews");
    // Making the preview layer does not activate it, and peeking does not make an ordinary layer
    // to fill the gap.
    EXPECT_EQ(manager.PeekActiveLayer(), nullptr);

    // The preview layer is never active: asking for it picks (or makes) an ordinary one.
    EXPECT_TRUE(manager.SetActiveLayer(previews));
    gxCadLayer* active = manager.PeekActiveLayer();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetName(), "Layer 1");
    EXPECT_FALSE(active->IsSystemLayer());

    gxCadLayer* bitmaps = manager.GetBitmapLayer();
    EXPECT_TRUE(bitmaps->IsBitmapLayer());
    EXPECT_EQ(bitmaps->GetName(), "Bitmap Layer");
    EXPECT_EQ(manager.GetBitmapLayer(), bitmaps);
    EXPECT_EQ(manager.GetActiveLayer(), active); // a bitmap layer does not take over
    // The layers were made in the order previews, Layer 1, bitmaps. The bitmap layer is
    // nevertheless first, because special layers added without a position go to the front.
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"Bitmap Layer", "Toolpath Previews", "Layer 1"}));
    // The count and the index do not cover the same layers: the count leaves the bitmap layer out,
    // while GetUserLayer includes it and skips only the system layer. A loop bounded by the count
    // would stop before Layer 1, which has index 1.
    EXPECT_EQ(manager.GetNumUserLayers(), 1);
    EXPECT_EQ(manager.GetUserLayer(0), bitmaps);
    EXPECT_EQ(manager.GetUserLayer(1), active);
    EXPECT_EQ(manager.GetUserLayer(2), nullptr);

    // System layers never move; others move past them.
    EXPECT_FALSE(manager.MoveLayerUp(previews));
    // Up means towards the front of the list. One move takes Layer 1 past the system layer and the
    // bitmap layer together, from index 2 to 0, since stopping between them would change nothing
    // among the movable layers.
    EXPECT_TRUE(manager.MoveLayerUp(active));
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"Layer 1", "Bitmap Layer", "Toolpath Previews"}));
    EXPECT_FALSE(manager.MoveLayerUp(active));
    EXPECT_TRUE(manager.MoveLayerDown(active));
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"Bitmap Layer", "Layer 1", "Toolpath Previews"}));
    // Only the system layer is behind it now, and passing that alone does not count as a move.
    EXPECT_FALSE(manager.MoveLayerDown(active));
}

TEST(gxCadLayerManager, NamesComeFromTheStringTable) {
    // The loader knows a single id, the one used for the default layer's name. The bitmap layer's
    // name is not found there and falls back to the built-in English text.
    SetAppStringLoader([](unsigned id) { return id == 318 ? QStringLiteral("Ebene 1") : QString(); });
    gxCadLayerManager manager;
    EXPECT_EQ(manager.CreateDefaultLayer()->GetName(), "Ebene 1");
    EXPECT_EQ(manager.GetBitmapLayer()->GetName(), "Bitmap Layer");
    // The loader is shared by the whole process. Left in place it would rename default layers in
    // later tests, such as those that expect "Layer 1". The checks above are EXPECTs, so a failure
    // still reaches this line.
    SetAppStringLoader(nullptr);
}

TEST(gxCadLayerManager, ActiveLayerAfterRemovals) {
    gxCadLayerManager manager;
    gxCadLayer* bitmaps = manager.GetBitmapLayer();
    // GetLayerWithName makes the layer when no layer has that name, and a layer made this way
    // becomes active. That is why B, the later one, is active below.
    gxCadLayer* a = manager.GetLayerWithName("A");
    gxCadLayer* b = manager.GetLayerWithName("B");
    EXPECT_EQ(manager.GetActiveLayer(), b);
    // RemoveLayer hands ownership to the caller. The result must be kept, because b is still read
    // and passed to a second RemoveLayer further down.
    std::unique_ptr<gxCadLayer> removedB = manager.RemoveLayer(b);
    EXPECT_EQ(removedB.get(), b);
    EXPECT_EQ(b->GetManager(), nullptr);
    EXPECT_EQ(manager.GetActiveLayer(), a);
    EXPECT_EQ(manager.RemoveLayer(b), nullptr);
    std::unique_ptr<gxCadLayer> removedA = manager.RemoveLayer(a);
    // With no ordinary layer left, the bitmap layer becomes active as a last resort, although
    // adding one does not take over from an ordinary layer.
    EXPECT_EQ(manager.PeekActiveLayer(), bitmaps);

    // A layer of another manager cannot become active here.
    gxCadLayerManager other;
    gxCadLayer* foreign = other.CreateDefaultLayer();
    EXPECT_FALSE(manager.SetActiveLayer(foreign));
    EXPECT_EQ(manager.PeekActiveLayer(), bitmaps);

    // A hidden ordinary layer is shown again rather than making a new one.
    gxCadLayerManager hiddenOnly;
    auto hidden = Layer("H");
    hidden->SetVisible(false);
    gxCadLayer* h = hidden.get();
    hiddenOnly.AddLayer(std::move(hidden), -1);
    // Peeking changes nothing, so a hidden layer leaves it with no answer. GetActiveLayer must
    // always deliver a layer and therefore alters the drawing: it makes H visible.
    EXPECT_EQ(hiddenOnly.PeekActiveLayer(), nullptr);
    EXPECT_EQ(hiddenOnly.GetActiveLayer(), h);
    EXPECT_TRUE(h->IsVisible());
}

TEST(gxCadLayerManager, FindObjectsByIdsOfManyObjectsAnswersAsTheSingleLookups) {
    // Enough ids for the index: every answer and its order as FindObjectById gives them, a
    // duplicated UUID on a later layer loses to the first, unknown and repeated ids included.
    constexpr int kLayers = 3;
    // Three layers of 700 give 2100 ids in one request, against the two or three used in the
    // smaller identity test.
    constexpr int kPerLayer = 700;
    gxCadLayerManager manager;
    std::vector<UUID> ids;
    for (int l = 0; l < kLayers; ++l) {
        gxCadLayer* layer = manager.GetLayerWithName(QString("Layer %1").arg(l));
        for (int i = 0; i < kPerLayer; ++i) {
            auto* object = new gxCadObject;
            ASSERT_TRUE(layer->AddObject(object, false));
            ids.push_back(object->GetId());
        }
    }
    auto* twin = new gxCadObject;
    // The twin takes the id of the very first object but sits on the last layer, so a search in
    // layer order meets the original first.
    twin->SetId(ids.front());
    ASSERT_TRUE(manager.GetLayerWithName("Layer 2")->AddObject(twin, false));
    // The ids are asked for in reverse, so an answer in storage order would fail. The additions
    // below are an unknown id and two repeats, which makes 2103 requests and 2102 answers.
    std::vector<UUID> asked(ids.rbegin(), ids.rend());
    asked.push_back(UUID{});
    asked.push_back(ids[5]);
    asked.push_back(ids.front());
    std::unique_ptr<gxCadObjectList> found = manager.FindObjectsByIds(asked);
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->OwnsObjects());
    std::vector<const gxCadObject*> expected;
    // The single lookup serves as the reference: repeats appear as often as they are asked for,
    // and an id without an object adds no entry.
    for (const UUID& id : asked)
        if (gxCadObject* object = manager.FindObjectById(id))
            expected.push_back(object);
    std::vector<const gxCadObject*> answered(found->begin(), found->end());
    EXPECT_EQ(answered, expected);
    EXPECT_EQ(answered.size(), asked.size() - 1) << "only the unknown id is left out";
    EXPECT_EQ(std::count(answered.begin(), answered.end(), twin), 0) << "the first object with an id wins";
}

TEST(gxCadLayerManager, FindsLayersAndObjectsByIdentity) {
    gxCadLayerManager manager;
    gxCadLayer* a = manager.GetLayerWithName("A");
    gxCadLayer* b = manager.GetLayerWithName("B");
    gxCadContour* square = AddSquare(a, 0, 0, 1);
    auto group = std::make_unique<gxCadObjectGroup>();
    auto member = ContourObject(Square(5, 5, 1));
    // The raw pointer is taken before the move, since member is null once the group owns the
    // object.
    gxCadContour* inner = member.get();
    group->AddObject(std::move(member));
    gxCadObjectGroup* g = group.get();
    b->AddObject(group.release(), false);
    // The number is set after the square has joined its layer, so the lookup below must find a
    // value that changed later.
    square->SetIntId(12);

    EXPECT_EQ(manager.GetLayerWithId(b->GetId()), b);
    EXPECT_EQ(manager.GetLayerWithId(UUID{}), nullptr);
    EXPECT_EQ(manager.GetLayerIndex(b->GetId()), 1);
    EXPECT_EQ(manager.GetLayerIndex(UUID{}), -1);
    EXPECT_EQ(manager.FindLayerByName("B"), b);
    // Names are compared with case. A Find call returns null on a miss, whereas GetLayerWithName
    // would add a layer.
    EXPECT_EQ(manager.FindLayerByName("b"), nullptr);
    EXPECT_EQ(manager.FindLayerWithName("A"), a);
    EXPECT_EQ(manager.FindLayerByName(""), nullptr);
    EXPECT_EQ(manager.GetLayerWithName("B"), b);

    EXPECT_EQ(manager.FindObjectById(square->GetId()), square);
    // The plain lookup sees only objects that lie directly on a layer. The deep one also enters
    // groups.
    EXPECT_EQ(manager.FindObjectById(inner->GetId()), nullptr);
    EXPECT_EQ(manager.FindObjectByIdDeep(inner->GetId()), inner);
    EXPECT_EQ(manager.FindObjectByIntId(12), square);
    EXPECT_EQ(manager.FindObjectByIntId(-1), nullptr);
    // The square and the group count as one each; the member inside the group is not counted.
    EXPECT_EQ(manager.GetObjectCount(), 2);

    std::unique_ptr<gxCadObjectList> found = manager.FindObjectsByIds({g->GetId(), UUID{}, square->GetId()});
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->OwnsObjects());
    EXPECT_EQ(found->GetCount(), 2);
    // When no id matches, the result is null and not an empty list, so callers must test the
    // pointer before using it.
    EXPECT_EQ(manager.FindObjectsByIds({UUID{}}), nullptr);

    EXPECT_TRUE(manager.RemoveObjectFromLayer(square));
    EXPECT_FALSE(manager.RemoveObjectFromLayer(square));
    // Removing an object from its layer does not delete it. The caller owns it from then on, and
    // this pointer frees it at the end of the test.
    std::unique_ptr<gxCadObject> owned(square);
    // Unlike FindObjectsByIds, detaching returns a list that owns its objects. It also keeps g
    // alive for the lookup that follows.
    std::unique_ptr<gxCadObjectList> detached = manager.DetachObjectsByIds({g->GetId()});
    ASSERT_NE(detached, nullptr);
    EXPECT_TRUE(detached->OwnsObjects());
    EXPECT_EQ(manager.GetObjectCount(), 0);
    EXPECT_EQ(manager.DetachObjectById(g->GetId()), nullptr);
}

TEST(gxCadLayerManager, MonitorsHearEveryChangeInAttachmentOrder) {
    gxCadLayerManager manager;
    std::vector<std::string> log;
    RecordingMonitor first(&log, "1", &manager);
    RecordingMonitor second(&log, "2");
    EXPECT_EQ(second.GetManager(), nullptr);
    EXPECT_TRUE(manager.AddMonitor(&second));
    EXPECT_FALSE(manager.AddMonitor(&second));

    manager.AddLayer(Layer("A"), -1);
    // Each notice reaches both monitors before the next kind is sent, and the active layer is
    // announced only after the list change is complete.
    EXPECT_EQ(log, (std::vector<std::string>{"1: added A", "2: added A", "1: layers", "2: layers",
                                             "1: active A", "2: active A"}));
    log.clear();
    gxCadLayer* a = manager.GetActiveLayer();
    a->SetName("Cut");
    a->SetColour(gxRGB(1, 1, 1));
    a->SetVisible(false);
    a->SetLocked(true);
    // Four setters times two monitors make eight entries. The first already reads "Cut", so the
    // new name is in place when the notice goes out.
    EXPECT_EQ(log.size(), 8u);
    EXPECT_EQ(log.front(), "1: changed Cut");
    log.clear();
    std::unique_ptr<gxCadLayer> removed = manager.RemoveLayer(a);
    // The active layer is given up before the removal is announced, so no monitor hears of the
    // removal while that layer is still active. The layer is still alive then, as its name can be
    // read.
    EXPECT_EQ(log, (std::vector<std::string>{"1: active none", "2: active none", "1: removed Cut",
                                             "2: removed Cut", "1: layers", "2: layers"}));

    log.clear();
    // Choosing the sheet that is already active succeeds silently, while a sheet that does not
    // exist is refused, also without a notice.
    EXPECT_TRUE(manager.SetActiveSheet(0));
    EXPECT_TRUE(log.empty()); // already active
    EXPECT_FALSE(manager.SetActiveSheet(1));
    EXPECT_TRUE(log.empty());
}

TEST(gxCadLayerManager, MonitorsMayDetachDuringANotice) {
    gxCadLayerManager manager;
    std::vector<std::string> log;
    auto first = std::make_unique<RecordingMonitor>(&log, "1", &manager);
    auto second = std::make_unique<RecordingMonitor>(&log, "2", &manager);
    auto third = std::make_unique<RecordingMonitor>(&log, "3", &manager);
    // The first destroys the second (a later one) and detaches itself at its first notice.
    bool fired = false;
    // The callback belongs to the first monitor, so it may detach that monitor but must not
    // destroy it while it runs. Only the second is destroyed.
    first->onNotice = [&] {
        if (fired)
            return;
        fired = true;
        second.reset();
        manager.RemoveMonitor(first.get());
    };
    manager.AddLayer(Layer("A"), -1);
    // The second is gone before its turn, so it logs nothing at all. The first logs only the
    // notice in which it detached, and the third still hears all three.
    EXPECT_EQ(log, (std::vector<std::string>{"1: added A", "3: added A", "3: layers", "3: active A"}));
    EXPECT_EQ(first->GetManager(), nullptr);
    EXPECT_EQ(manager.Monitors().Count(), 1);
}

TEST(gxCadLayerManager, MonitorsLeaveWithTheirManager) {
    std::vector<std::string> log;
    // The monitor is declared outside the block so that it outlives the manager. The last check
    // reads it after the manager is destroyed and must find no dangling pointer.
    RecordingMonitor monitor(&log, "m");
    {
        gxCadLayerManager manager;
        const int before = gxCadLayerMonitor::GetMonitorCount();
        // The count covers the whole process and includes monitors without a manager, so only a
        // lower bound can be relied on.
        EXPECT_GE(before, 1);
        gxCadLayerMonitor::AttachAllToManager(&manager);
        EXPECT_EQ(monitor.GetManager(), &manager);
        EXPECT_EQ(log, std::vector<std::string>{"m: layers"});
        // Attached monitors are not moved by a second document's call, but they hear it.
        gxCadLayerManager second;
        gxCadLayerMonitor::AttachAllToManager(&second);
        EXPECT_EQ(monitor.GetManager(), &manager);
        EXPECT_EQ(log.size(), 2u);
    }
    EXPECT_EQ(monitor.GetManager(), nullptr);
}

TEST(gxCadLayerManager, AddObjectsToOwnBitmapOrActiveLayers) {
    gxCadLayerManager manager;
    gxCadLayer* a = manager.GetLayerWithName("A");
    gxCadLayer* b = manager.GetLayerWithName("B"); // active
    // The layer is made and removed at once, but kept alive because two objects below are given it
    // as their layer. Its removal makes A active, not B, hence the explicit choice of B
    // afterwards.
    std::unique_ptr<gxCadLayer> gone = manager.RemoveLayer(manager.GetLayerWithName("Gone"));
    ASSERT_EQ(manager.GetActiveLayer(), a);
    manager.SetActiveLayer(b);

    class Bitmap : public gxCadObject {
    public:
        bool IsBitmap() const override { return true; }
    };
    gxCadObjectList list(true);
    auto* own = new gxCadObject;
    own->SetLayer(a);
    auto* orphan = new gxCadObject;
    orphan->SetLayer(gone.get());
    auto* bitmap = new Bitmap;
    bitmap->SetLayer(gone.get());
    orphan->SetSheetIndex(3);
    list.AddTail(own);
    list.AddTail(orphan);
    list.AddTail(bitmap);
    // One call takes three routes: own stays on A, which belongs to this manager; orphan, whose
    // layer was removed, goes to the active layer B; the bitmap, equally homeless, goes to the
    // bitmap layer. The objects change owner, so the list ends up empty.
    EXPECT_TRUE(manager.AddObjects(&list, true, true));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(a->GetCount(), 1);
    EXPECT_EQ(b->GetCount(), 1);
    EXPECT_EQ(manager.GetBitmapLayer()->GetCount(), 1);
    EXPECT_EQ(orphan->GetSheetIndex(), 3); // kept
    EXPECT_EQ(orphan->GetLayerId(), b->GetId());

    // The list was emptied by the first call, so nothing can be added and the result is false, as
    // it is for null.
    EXPECT_FALSE(manager.AddObjects(&list, true, false));
    EXPECT_FALSE(manager.AddObjects(nullptr, true, false));
}

TEST(gxCadLayerManager, HitTestingPrefersUpperLayersAndReachesBitmapsLast) {
    gxCadLayerManager manager;
    gxCadLayer* bitmaps = manager.GetBitmapLayer();
    gxCadLayer* lower = manager.GetLayerWithName("Lower");
    gxCadLayer* upper = manager.GetLayerWithName("Upper");
    AddSquare(bitmaps, 0, 0, 10);
    gxCadContour* underneath = AddSquare(lower, 0, 0, 10);
    gxCadContour* onTop = AddSquare(upper, 0, 0, 10);
    gxCadContour* bitmapOnly = AddSquare(bitmaps, 50, 0, 10);
    // The bitmap layer heads the list, so it would come last anyway: move it to the top.
    manager.MoveLayerDown(bitmaps);
    // Two steps are needed, one past each ordinary layer: Lower, Bitmap, Upper and then Lower,
    // Upper, Bitmap. Later layers lie on top, so Down in the list is up in the drawing.
    manager.MoveLayerDown(bitmaps);
    ASSERT_EQ(Names(manager).back(), "Bitmap Layer");

    auto hit = [&manager](gePoint2 p) -> const gxCadObject* {
        // The test looks for outlines within 0.5, so the points must lie on an edge: (10, 5) is on
        // the right side of the squares at the origin and (60, 5) on that of the square at x 50.
        gxHitTestRequest request(p, 0.5, kGxHitSpans);
        return manager.HitTest(request) ? request.hit->Object() : nullptr;
    };
    EXPECT_EQ(hit({10, 5}), onTop);
    EXPECT_EQ(hit({60, 5}), bitmapOnly);
    // Locked layers and hidden ones are both passed over, so each step uncovers the next candidate
    // until only the bitmap layer remains.
    upper->SetLocked(true);
    EXPECT_EQ(hit({10, 5}), underneath);
    lower->SetVisible(false);
    EXPECT_NE(hit({10, 5}), nullptr); // the bitmap layer's square now
    EXPECT_EQ(hit({10, 5})->GetLayerId(), bitmaps->GetId());
    EXPECT_EQ(hit({30, 5}), nullptr);
}

TEST(gxCadLayerManager, SheetsDecideWhatIsDrawnAndBounded) {
    gxCadLayerManager manager;
    gxCadLayer* layer = manager.CreateDefaultLayer();
    AddSquare(layer, 0, 0, 10);
    ASSERT_TRUE(manager.SetupSheets(3, geBox2({0, 0}, {100, 50}), false));
    EXPECT_EQ(manager.GetNumSheets(), 3);
    EXPECT_FALSE(manager.HasObjectsOnOtherSheets());
    ASSERT_TRUE(manager.SetActiveSheet(2));
    gxCadContour* onSheet2 = ContourObject(Square(20, 20, 5)).release();
    // Passing true stamps the object at the moment it is added, so sheet 2 must already be active
    // here.
    layer->AddObject(onSheet2, true); // stamped with the active sheet
    EXPECT_EQ(onSheet2->GetSheetIndex(), 2);
    EXPECT_TRUE(manager.HasObjectsOnOtherSheets());

    geBox2 box;
    manager.GetBounds(box, false);
    // Only the active sheet counts. The square at the origin is on sheet 0; with it included the
    // minimum would be (0, 0).
    EXPECT_EQ(box.min, gePoint2(20, 20));
    EXPECT_EQ(manager.SheetAtPoint({150, 25}, true), 0);

    RecordingCanvas canvas;
    gxViewCanvas view;
    view.SetCanvas(&canvas);
    // Sheet 0 takes the default label, and the format is filled in with the index for the others.
    manager.DrawSheets(view, "Sheet %d", "Default Sheet");
    // Three outlines, the active one's two diagonals, the other sheets' objects in grey.
    EXPECT_EQ(canvas.Count("polyline"), 3 + 2 + 1);
    std::vector<QString> labels;
    for (const CanvasCall& c : canvas.calls) {
        if (c.what == "text")
            labels.push_back(c.text);
    }
    EXPECT_EQ(labels, (std::vector<QString>{"Default Sheet", "Sheet 1", "Sheet 2"}));

    gxCadObjectList receiver(true);
    // Objects on the sheets that go away are handed to the receiver, here the one square of sheet
    // 2, and sheet 0 becomes active again. The receiver owns them and frees them.
    manager.RemoveExtraSheets(&receiver);
    EXPECT_EQ(receiver.GetCount(), 1);
    EXPECT_EQ(manager.GetNumSheets(), 1);
    EXPECT_EQ(manager.GetActiveSheet(), 0u);
    EXPECT_FALSE(manager.HasObjectsOnOtherSheets());

    EXPECT_FALSE(manager.SetupSheets(0, geBox2(), false));
}

// ---- Stored record ------------------------------------------------------------------------------

namespace {
const char* const kIdentity = "000000000000F03F 0000000000000000 0000000000000000 "
                              "0000000000000000 000000000000F03F 0000000000000000 "
                              "0000000000000000 0000000000000000 000000000000F03F";

// One empty layer "L", then sheets of 100 x 50 at (0, 0): sheet 0 at (105, 0), sheet 1 at (0, 55).
// gxCadLayer is class 1 (layer 2), gxCadSheet class 3 (sheets 4 and 5).
QByteArray ManagerFixture(const char* version, bool withSheets) {
    // The version is only written into the first field and does not decide whether sheets follow.
    // The caller has to combine the two arguments sensibly.
    QByteArray b = Hex(version) + Hex("01000000") + NewClass("gxCadLayer") + Hex("04000000") +
                   QByteArray(16, '\x05') + Hex("FFFEFF01 4C00 00000000 00000000 00 01 00000000 01 00 00");
    if (!withSheets)
        return b;
    // The second sheet names its class by number, and classes and objects share one count. Another
    // class or object placed before the sheets would shift the 3 used in the tag.
    return b +
           Hex("01000000 0000000000000000 0000000000000000 0000000000005940 0000000000004940 "
               "0000000000000000") +
           Hex(kIdentity) + Hex("02000000") + NewClass("gxCadSheet") +
           Hex("02000000 00000000 000000000000F03F 0000000000000000 0000000000405A40"
               "0000000000000000 000000000000F03F 0000000000000000 0000000000000000 0000000000000000 "
               "000000000000F03F"
               "0000000000606340 00000000000004C0 0000000000001440") +
           ClassTag(3) +
           Hex("02000000 01000000 000000000000F03F 0000000000000000 0000000000000000"
               "0000000000000000 000000000000F03F 0000000000804B40 0000000000000000 0000000000000000 "
               "000000000000F03F"
               "0000000000004940 0000000000404A40 0000000000001440");
}
} // namespace

TEST(gxCadLayerManagerArchive, ReadsAndWritesTheFixtureWithSheets) {
    const QByteArray fixture = ManagerFixture("02000000", true);
    gxCadLayerManager manager;
    std::vector<std::string> log;
    RecordingMonitor monitor(&log, "m", &manager);
    Load(manager, fixture);
    ASSERT_EQ(manager.GetCount(), 1);
    gxCadLayer* layer = manager.GetUserLayer(0);
    EXPECT_EQ(layer->GetName(), "L");
    EXPECT_EQ(layer->GetManager(), &manager);
    EXPECT_EQ(manager.PeekActiveLayer(), layer);
    // Loading announces the layer just as AddLayer does, in the same order and with an active
    // layer chosen at the end.
    EXPECT_EQ(log, (std::vector<std::string>{"m: added L", "m: layers", "m: active L"}));
    ASSERT_EQ(manager.GetNumSheets(), 2);
    EXPECT_EQ(manager.GetSheetManager().GetWidth(), 100);
    EXPECT_EQ(manager.GetSheetManager().GetSheet(1)->GetLabelAnchor(), gePoint2(50, 52.5));

    gxCadLayerManager written;
    auto l = std::make_unique<gxCadLayer>("L");
    // The layer is loaded from bytes and not simply constructed, because its id has to equal the
    // one in the fixture. These bytes must be kept in step with the layer part of ManagerFixture.
    Load(*l, Hex("04000000") + QByteArray(16, '\x05') +
                 Hex("FFFEFF01 4C00 00000000 00000000 00 01 00000000 01 00 00"));
    written.AddLayer(std::move(l), -1);
    written.SetupSheets(2, geBox2({0, 0}, {100, 50}), false);
    EXPECT_EQ(Store(written).toHex(' '), fixture.toHex(' '));
}

TEST(gxCadLayerManagerArchive, Version1KeepsOneSheetAndNewerIsRefused) {
    gxCadLayerManager manager;
    // This record ends after the layers, so the manager must not try to read sheets and keeps its
    // single one.
    Load(manager, ManagerFixture("01000000", false));
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetNumSheets(), 1);
    EXPECT_EQ(LoadError<gxCadLayerManager>(ManagerFixture("03000000", true)),
              "gxCadLayerManager::Serialize - wrong version");
    QByteArray sheetManager2 = ManagerFixture("02000000", true);
    // The sheet manager's version is located together with the fields after it, since 01000000
    // alone also occurs earlier, for example as the layer count. Overwriting its first byte turns
    // version 1 into 2.
    sheetManager2[sheetManager2.indexOf(Hex("01000000 0000000000000000 0000000000000000 00000000000059"))] =
        2;
    EXPECT_EQ(LoadError<gxCadLayerManager>(sheetManager2), "gxCadSheetManager::Serialize - wrong version");
}

TEST(gxCadLayerManagerArchive, DrawingRoundTrip) {
    gxCadLayerManager manager;
    gxCadLayer* a = manager.CreateDefaultLayer();
    gxCadLayer* previews = manager.GetToolpathPreviewLayer(true);
    AddSquare(a, 0, 0, 10)->AddTabAt({5, 0});
    AddSquare(previews, 3, 3, 1);
    auto group = std::make_unique<gxCadObjectGroup>();
    group->AddObject(ContourObject(Polyline({{0, 0}, {1, 1}})));
    group->SetString("Note", "grouped");
    const UUID groupId = group->GetId();
    a->AddObject(group.release(), false);

    const QByteArray bytes = Store(manager);
    gxCadLayerManager read;
    Load(read, bytes);
    EXPECT_EQ(Names(read), Names(manager));
    // The square, the preview square and the group make three; the group's member is not counted,
    // and system layers are stored like the others.
    EXPECT_EQ(read.GetObjectCount(), 3);
    EXPECT_EQ(read.GetToolpathPreviewLayer(false)->GetCount(), 1);
    gxCadObject* g = read.FindObjectById(groupId);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetString("Note", ""), "grouped");
    // Comparing whole records also covers what has no check of its own, such as the tab on the
    // square.
    EXPECT_EQ(Store(read), bytes);
}

// Bitmap and system layers are put in front only when added without a position; a stored order
// that has them further down must come back as it was, and stay so over further saves.
TEST(gxCadLayerManagerArchive, StoredLayerOrderSurvivesSaveAndReopen) {
    struct Case {
        const char* name;
        bool bitmapAfterUserLayers;
        bool previewLast;
    };
    const Case cases[] = {
        {"bitmap layer last", true, false},
        {"system layer last", false, true},
        {"both after the user layers", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gxCadLayerManager manager;
        manager.AddLayer(Layer("A"), -1);
        manager.AddLayer(Layer("B"), -1);
        gxCadLayer* preview = manager.GetToolpathPreviewLayer(true);
        // The two arguments may be evaluated in either order, so the position is 3 or 2. Both mean
        // the end, since a position past the end is cut back.
        if (c.previewLast)
            manager.AddLayer(manager.RemoveLayer(preview), manager.GetCount());
        if (c.bitmapAfterUserLayers) {
            auto bitmap = Layer("Bitmaps");
            // The flag is set before adding, so the manager treats it as a bitmap layer from the
            // start. GetBitmapLayer would put the layer in front and defeat the case.
            bitmap->SetBitmapLayer(true);
            manager.AddLayer(std::move(bitmap), manager.GetCount());
        }
        // The three cases give Previews, A, B, Bitmaps; then A, B, Previews; then A, B, Previews,
        // Bitmaps.
        const std::vector<std::string> order = Names(manager);

        QByteArray bytes = Store(manager);
        // The second round starts from bytes written by a loaded manager, so an order that drifts
        // only after reopening is caught as well.
        for (int reopen = 1; reopen <= 2; ++reopen) {
            gxCadLayerManager read;
            Load(read, bytes);
            EXPECT_EQ(Names(read), order) << "reopen " << reopen;
            const QByteArray again = Store(read);
            EXPECT_EQ(again, bytes) << "save " << reopen;
            bytes = again;
        }
    }
}

} // namespace gxCadLayerManagerTest
