// Layers: background objects at the front, reordering, moves between layers, drawing passes,
// hit testing, colours and the stored record against hand-written fixtures.
#include "CadTestSupport.h"

#include "cad/gxFileProgress.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"

namespace gxCadLayerTest {

using namespace cadtest;

// A stand-in for the objects that show a 3D component: kept at the front of their layer.
class gxTestComponentPreview : public gxCadObject {
    GX_DECLARE_SERIAL(gxTestComponentPreview)
public:
    bool IsComponentPreview() const override { return true; }
};
GX_IMPLEMENT_SERIAL(gxTestComponentPreview, gxCadObject, 1)

namespace {
class TestBitmap : public gxCadObject {
public:
    bool IsBitmap() const override { return true; }
    void Draw(gxViewCanvas&, const gxCadLayer*, const gxCadObject*) const override { ++draws; }
    mutable int draws = 0;
};

std::vector<gxCadObject*> Order(gxCadLayer& layer) {
    const gxCadObjectContainer& objects = layer.Objects();
    return {objects.begin(), objects.end()};
}

const char* const kLayerIdText = "0a0b0c0d-0e0f-1011-1213-141516171819";
const char* const kLayerIdBytes = "0D0C0B0A 0F0E 1110 1213141516171819";
} // namespace

TEST(gxCadLayer, BackgroundObjectsStayInFront) {
    gxCadLayer layer("L");
    auto* vector = new gxCadObject;
    auto* preview1 = new gxTestComponentPreview;
    auto* preview2 = new gxTestComponentPreview;
    auto* vector2 = new gxCadObject;
    ASSERT_TRUE(layer.AddObject(vector, false));
    ASSERT_TRUE(layer.AddObject(preview1, false));
    ASSERT_TRUE(layer.AddObject(preview2, false));
    ASSERT_TRUE(layer.AddObject(vector2, false));
    EXPECT_EQ(Order(layer), (std::vector<gxCadObject*>{preview1, preview2, vector, vector2}));
    EXPECT_EQ(preview2->GetLayerId(), layer.GetId());
    EXPECT_FALSE(layer.AddObject(nullptr, false));

    // "Move To Back" puts a vector first after the previews; "Move to Front" makes it last.
    EXPECT_TRUE(layer.ReorderObject(vector2, true));
    EXPECT_EQ(Order(layer), (std::vector<gxCadObject*>{preview1, preview2, vector2, vector}));
    EXPECT_TRUE(layer.ReorderObject(vector2, false));
    EXPECT_EQ(Order(layer).back(), vector2);
    // A preview moved to the back goes first of all; to the front, last of the run.
    EXPECT_TRUE(layer.ReorderObject(preview2, true));
    EXPECT_EQ(Order(layer).front(), preview2);
    EXPECT_TRUE(layer.ReorderObject(preview2, false));
    EXPECT_EQ(Order(layer), (std::vector<gxCadObject*>{preview1, preview2, vector, vector2}));
    gxCadObject stranger;
    EXPECT_FALSE(layer.ReorderObject(&stranger, true));
}

TEST(gxCadLayer, FindRemoveAndMoveObjects) {
    gxCadLayer layer("L");
    gxCadLayer other("O");
    auto* a = new gxCadObject;
    auto* b = new gxCadObject;
    a->SetIntId(7);
    layer.AddObject(a, false);
    layer.AddObject(b, false);
    EXPECT_EQ(layer.GetAt(layer.Find(b->GetId())), b);
    EXPECT_FALSE(layer.Find(UUID{}));
    EXPECT_EQ(layer.FindByIntId(7), a);
    EXPECT_EQ(layer.FindByIntId(-1), nullptr);
    EXPECT_EQ(layer.FindObjectByIdDeep(a->GetId()), a);

    auto* c = new gxCadObject;
    EXPECT_TRUE(layer.AddObjectAfter(c, a->GetId(), false));
    EXPECT_EQ(Order(layer), (std::vector<gxCadObject*>{a, c, b}));
    auto* d = new gxCadObject;
    EXPECT_FALSE(layer.AddObjectAfter(d, UUID{}, false)); // appended anyway
    EXPECT_EQ(Order(layer).back(), d);

    EXPECT_TRUE(layer.MoveObjectTo(c->GetId(), &other));
    EXPECT_EQ(c->GetLayerId(), other.GetId());
    EXPECT_FALSE(layer.MoveObjectTo(c->GetId(), &other));
    layer.MoveAllObjectsTo(&other);
    EXPECT_TRUE(layer.IsEmpty());
    EXPECT_EQ(Order(other), (std::vector<gxCadObject*>{c, a, b, d}));
    EXPECT_EQ(d->GetLayerId(), other.GetId());

    gxCadObject* removed = other.RemoveObject(a);
    EXPECT_EQ(removed, a);
    EXPECT_EQ(other.RemoveObject(a), nullptr);
    delete removed;
    other.DeleteAllObjects();
    EXPECT_TRUE(other.IsEmpty());
}

// A view zoomed onto part of the drawing draws only the objects it shows (and those a mark of
// theirs could reach into); the rest cost no drawing call.
TEST(gxCadLayer, ObjectsOutsideTheViewAreNotDrawn) {
    RecordingCanvas canvas;
    gxViewCanvas view;
    view.SetCanvas(&canvas);
    ASSERT_TRUE(view.SetClientSize(200, 100));
    view.SetMapping(gePoint2(0, 0), 10.0, 100); // 20 x 10 drawing units shown from the origin
    gxCadLayer layer("L");
    layer.AddObject(ContourObject(Square(2, 2, 5)).release(), false);     // inside
    layer.AddObject(ContourObject(Square(18, 8, 10)).release(), false);   // across the corner
    layer.AddObject(ContourObject(Square(21, 2, 5)).release(), false);    // within the marks' margin
    layer.AddObject(ContourObject(Square(100, 100, 5)).release(), false); // far outside
    layer.AddObject(ContourObject(Square(-50, 2, 5)).release(), false);   // far outside
    layer.Draw(view, gxLayerPass::Unselected);
    EXPECT_EQ(canvas.Count("polyline"), 3);

    // Zoomed out to show everything: all five.
    canvas.calls.clear();
    view.SetMapping(gePoint2(-60, -10), 1.0, 200);
    ASSERT_TRUE(view.SetClientSize(200, 200));
    layer.Draw(view, gxLayerPass::Unselected);
    EXPECT_EQ(canvas.Count("polyline"), 5);
}

TEST(gxCadLayer, DrawingPassesAndHitTests) {
    RecordingCanvas canvas;
    gxViewCanvas view;
    view.SetCanvas(&canvas);
    gxCadLayer layer("L");
    auto* plain = ContourObject(Square(0, 0, 10)).release();
    auto* selected = ContourObject(Square(20, 0, 10)).release();
    selected->SetSelected(true);
    auto* hidden = ContourObject(Square(40, 0, 10)).release();
    hidden->SetVisible(false); // draw flag 0x02 still set: drawn, never hit
    auto* invisible = ContourObject(Square(60, 0, 10)).release();
    invisible->SetVisible(false);
    invisible->SetDrawFlag(kGxDrawWhateverVisible, false);
    auto* bitmap = new TestBitmap;
    bitmap->SetSelected(true);
    for (gxCadObject* o : std::initializer_list<gxCadObject*>{plain, selected, hidden, invisible, bitmap})
        layer.AddObject(o, false);

    layer.Draw(view, gxLayerPass::Pictures);
    EXPECT_EQ(canvas.Count("polyline"), 0);
    EXPECT_EQ(bitmap->draws, 1); // pictures in their own pass only, selected or not
    layer.Draw(view, gxLayerPass::Unselected);
    EXPECT_EQ(canvas.Count("polyline"), 2); // plain and hidden
    EXPECT_EQ(bitmap->draws, 1);
    canvas.calls.clear();
    layer.Draw(view, gxLayerPass::Selected);
    EXPECT_EQ(canvas.Count("polyline"), 1);
    EXPECT_EQ(bitmap->draws, 1);

    std::unique_ptr<zCursorHitInfo> areaHit;
    gxHitTestRequest onHidden({40, 5}, 0.5, kGxHitSpans);
    EXPECT_FALSE(layer.HitTest(onHidden, areaHit));
    gxHitTestRequest onSelected({30, 5}, 0.5, kGxHitSpans);
    EXPECT_TRUE(layer.HitTest(onSelected, areaHit));
    EXPECT_EQ(onSelected.hit->Object(), selected);
    EXPECT_EQ(areaHit, nullptr);

    layer.SetVisible(false);
    canvas.calls.clear();
    layer.Draw(view, gxLayerPass::Unselected);
    EXPECT_TRUE(canvas.calls.empty());

    geBox2 all;
    layer.GetBounds(all, false);
    EXPECT_EQ(all.max.x, 70);
    geBox2 visible;
    layer.GetBounds(visible, true);
    EXPECT_EQ(visible.max.x, 30);
}

TEST(gxCadLayer, ColourComponentsAreClampedAndTruncated) {
    gxCadLayer layer;
    layer.SetColour(1.5, -1, 0.5);
    EXPECT_EQ(layer.GetColour(), gxRGB(255, 0, 127));
    layer.SetColour(std::nan(""), 1, 0);
    EXPECT_EQ(layer.GetColour(), gxRGB(0, 255, 0));
    layer.SetName("");
    EXPECT_TRUE(layer.GetName().isEmpty());
    layer.SetName("Cut");
    EXPECT_EQ(layer.GetName(), "Cut");
}

// ---- Stored record ------------------------------------------------------------------------------

namespace {
// Version 4: "Cut", colour 0x0000FF, reserved 0, unlocked, snappable, one plain object,
// visible, not a bitmap layer, not a system layer.
QByteArray LayerFixture(const char* version, const QByteArray& tail) {
    return Hex(version) + Hex(kLayerIdBytes) + Hex("FFFEFF03 4300 7500 7400") +
           Hex("FF000000 00000000 00 01") + Hex("01000000") + NewClass("gxCadObject") + Hex("05000000") +
           QByteArray(16, '\x11') + QByteArray(16, '\0') +
           Hex("00000000 00000000 82000000 2A000000 00000000 FFFFFFFF 0000 00000000") + tail;
}
} // namespace

TEST(gxCadLayerArchive, WritesAndReadsTheVersion4Fixture) {
    const QByteArray fixture = LayerFixture("04000000", Hex("01 00 00"));
    gxCadLayer layer;
    Load(layer, fixture);
    EXPECT_EQ(layer.GetId(), Uuid(kLayerIdText));
    EXPECT_EQ(layer.GetName(), "Cut");
    EXPECT_EQ(layer.GetColour(), 0xFFu);
    EXPECT_FALSE(layer.IsLocked());
    EXPECT_TRUE(layer.IsSnappable());
    ASSERT_EQ(layer.GetCount(), 1);
    gxCadObject* object = layer.GetAt(layer.GetHeadPosition());
    // The object records the layer it was read into.
    EXPECT_EQ(object->GetLayerId(), layer.GetId());

    // Written back, the object carries the layer's id now.
    object->SetLayerId(UUID{});
    EXPECT_EQ(Store(layer).toHex(' '), fixture.toHex(' '));
}

TEST(gxCadLayerArchive, OlderVersionsAndRefusals) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool visible, bitmap, system;
    };
    const Case cases[] = {
        {"v1: visible, plain", LayerFixture("01000000", {}), true, false, false},
        {"v2: hidden", LayerFixture("02000000", Hex("00")), false, false, false},
        {"v3: bitmap layer", LayerFixture("03000000", Hex("01 01")), true, true, false},
        {"v4: system layer", LayerFixture("04000000", Hex("01 00 01")), true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gxCadLayer layer;
        Load(layer, c.bytes);
        EXPECT_EQ(layer.IsVisible(), c.visible);
        EXPECT_EQ(layer.IsBitmapLayer(), c.bitmap);
        EXPECT_EQ(layer.IsSystemLayer(), c.system);
        EXPECT_EQ(layer.GetCount(), 1);
    }
    EXPECT_EQ(LoadError<gxCadLayer>(LayerFixture("05000000", Hex("01 00 00"))),
              "gxCadLayer::Serialize - wrong version");
}

TEST(gxCadLayerArchive, BackgroundObjectsInAnyOrderLoadInFront) {
    gxCadLayer layer;
    // Written in an order the layer itself never keeps.
    gxCadObjectList objects(true);
    objects.AddTail(new gxCadObject);
    objects.AddTail(new gxTestComponentPreview);
    QByteArray bytes = Hex("04000000") + QByteArray(16, '\x01') + Hex("FFFEFF00 00000000 00000000 00 01");
    {
        QByteArray body;
        Archive ar(body, Archive::Mode::Store);
        ar << int32_t(2);
        for (const gxCadObject* o : objects)
            ar.WriteObject(o);
        bytes += body;
    }
    bytes += Hex("01 00 00");
    Load(layer, bytes);
    ASSERT_EQ(layer.GetCount(), 2);
    EXPECT_TRUE(layer.GetAt(layer.GetHeadPosition())->IsComponentPreview());
}

TEST(gxCadLayerArchive, StepsTheFileProgressEveryHundredObjects) {
    gxCadLayer layer;
    for (int i = 0; i < 250; ++i)
        layer.AddObject(new gxCadObject, false);
    int steps = 0;
    gxSetFileProgressStepper([&steps] { ++steps; });
    const QByteArray bytes = Store(layer);
    EXPECT_EQ(steps, 2);
    gxCadLayer read;
    Load(read, bytes);
    EXPECT_EQ(steps, 4);
    gxSetFileProgressStepper(nullptr);
    EXPECT_EQ(read.GetCount(), 250);
}

} // namespace gxCadLayerTest
