// Component previews on the drawing: the picture a host renders placed over the component's box,
// moves and selection carried to the component, copies, the stored form; the edited component's
// stand-in; the application monitors.
#include "CadTestSupport.h"

#include "cad/gxAppMonitor.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadModelPreview.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxDuplicateObjects.h"
#include "cad/gxEnvelopeDistorter.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "geometry/zdContour.h"
#include "geometry/zdEnvelopeDistorter.h"

#include <map>

namespace gxCadModelPreviewTest {

using namespace cadtest;

namespace {
// Components as boxes: each renders as a 4 x 2 picture over its box; pixel (0, 0) is transparent.
class BoxHost : public gxComponentHost {
public:
    bool HasComponent(const UUID& id) override { return boxes.count(Key(id)) != 0; }
    std::unique_ptr<gxBitmapImage> RenderComponent(const UUID& id, int pixels, int border,
                                                   geBox2& box) override {
        // Noted before the lookup, so a request for an unknown component is recorded too.
        asked = {pixels, border};
        if (!HasComponent(id))
            return nullptr;
        // The box is an output and is written only when there is a component; on a null result the
        // caller's box is unchanged.
        box = boxes[Key(id)];
        // The picture is 4 x 2 whatever size is asked for. Over the fixture's 40 x 20 box each
        // pixel covers 10 x 10 units, which makes hit positions easy to work out.
        auto image = gxBitmapImage::Create(4, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                image->SetPixel(x, y, uint8_t(x + y == 0 ? 0 : 100));
        image->SetTransparentIndex(0);
        return image;
    }
    bool TransformComponent(const UUID& id, const geMatrix3& m) override {
        // Indexing the map would add an empty box for an unknown id, so callers have to ask
        // HasComponent first.
        geBox2& box = boxes[Key(id)];
        geBox2 moved;
        // Mapping two opposite corners is enough for moves and scalings, which keep the box's
        // sides parallel to the axes. Merging into a fresh box puts minimum and maximum in order
        // again.
        moved.Merge(m * box.min);
        moved.Merge(m * box.max);
        box = moved;
        // Lets a test tell a component that was left alone from one moved to the place it already
        // had.
        ++rebuilds;
        return true;
    }
    // The parameter hides the map of the same name, hence the explicit this.
    void SelectComponent(const UUID& id, bool selected) override { this->selected[Key(id)] = selected; }
    void LinkPreview(const UUID& componentId, const UUID& previewId) override {
        links[Key(componentId)] = previewId;
    }
    UUID DuplicateComponent(const UUID& id, const UUID& previewId) override {
        // The copy's id is fixed, so a second duplication in the same test would overwrite the
        // first copy's box and link.
        const UUID copy = Uuid("00000000-0000-0000-0000-0000000000c2");
        boxes[Key(copy)] = boxes[Key(id)];
        // Only the copy is linked to the given preview; the source component keeps the link it
        // had.
        links[Key(copy)] = previewId;
        return copy;
    }
    const gxCadBitmap* GetActiveComponentPicture() override { return active; }
    bool SetComponentEnvelope(const UUID& id, const zdEnvelopeDistorter& envelope) override {
        // The box is kept even for an unknown component; only the result tells the caller that
        // there is none.
        envelopes[Key(id)] = envelope.GetBoundaryBox();
        return HasComponent(id);
    }
    double DefaultTolerance() override { return 0.001; }

    // std::map needs keys with an order, and the text form of the id supplies one.
    static QString Key(const UUID& id) { return utUuidToString(id); }

    std::map<QString, geBox2> boxes;
    std::map<QString, bool> selected;
    std::map<QString, UUID> links;
    std::map<QString, geBox2> envelopes;
    std::pair<int, int> asked{};
    int rebuilds = 0;
    // Borrowed, and null while no component is being edited.
    const gxCadBitmap* active = nullptr;
};

const UUID kComponent = Uuid("00000000-0000-0000-0000-0000000000c1");

class ModelPreview : public ::testing::Test {
protected:
    // Previews made without a host argument, such as those about to be loaded, can reach this host
    // only as the current one, so it is registered before each test body runs.
    void SetUp() override {
        host.boxes[BoxHost::Key(kComponent)] = geBox2(gePoint2(10, 20), gePoint2(50, 40));
        gxComponentHost::SetCurrent(&host);
    }
    // The host is a member of the fixture and is destroyed with it, so the global pointer has to
    // be cleared first.
    void TearDown() override { gxComponentHost::SetCurrent(nullptr); }

    BoxHost host;
};

geBox2 Frame(const gxCadModelPreview& preview) {
    return preview.GetBoundingBox();
}
} // namespace

TEST_F(ModelPreview, ShowsTheHostsPictureOverTheComponentsBox) {
    gxCadModelPreview preview(host, kComponent);
    // The constructor asks for the picture straight away, so the size and border of the request
    // are already recorded here.
    EXPECT_EQ(host.asked, (std::pair<int, int>{500000, 3}));
    EXPECT_EQ(preview.GetImageWidth(), 4);
    EXPECT_EQ(Frame(preview), geBox2(gePoint2(10, 20), gePoint2(50, 40)));
    EXPECT_TRUE(preview.IsComponentPreview());
    EXPECT_TRUE(preview.HasComponent());
    EXPECT_TRUE(preview.IsDrawable());
    preview.SetVisible(false);
    EXPECT_FALSE(preview.IsDrawable()) << "drawn only while its visible bit is set";

    // The point lies 0.5 units in from the left and top edges, so it falls in pixel (0, 0), the
    // transparent one.
    gxHitTestRequest transparent({10.5, 39.5}, 0.1, 0);
    EXPECT_FALSE(preview.HitTest(transparent)) << "the component's empty corner";
    // 35 units from the left and 15 from the top is pixel (3, 1), which is opaque. The preview is
    // still hidden here, so its own hit test does not look at visibility.
    gxHitTestRequest solid({45.0, 25.0}, 0.1, 0);
    EXPECT_TRUE(preview.HitTest(solid));
}

TEST_F(ModelPreview, MovesAndSelectionReachTheComponent) {
    gxCadModelPreview preview(host, kComponent);
    preview.Transform(TranslationMatrix2D({5.0, -10.0}));
    // The host's box moves from (10, 20) to (15, 10), and the preview takes its new frame from the
    // picture rendered there.
    EXPECT_EQ(host.boxes[BoxHost::Key(kComponent)], geBox2(gePoint2(15, 10), gePoint2(55, 30)));
    EXPECT_EQ(Frame(preview), geBox2(gePoint2(15, 10), gePoint2(55, 30))) << "drawn again at its new place";
    EXPECT_EQ(host.rebuilds, 1);

    preview.SetSelected(true);
    EXPECT_TRUE(host.selected[BoxHost::Key(kComponent)]);
    preview.SetSelected(false);
    EXPECT_FALSE(host.selected[BoxHost::Key(kComponent)]);

    // A window over it finds it only while it is visible.
    const geBox2 window(gePoint2(0, 0), gePoint2(100, 100));
    // The window holds the whole box, so visibility alone decides the two results.
    EXPECT_TRUE(preview.IsInBox(window, false, nullptr));
    preview.SetVisible(false);
    EXPECT_FALSE(preview.IsInBox(window, false, nullptr));
}

TEST_F(ModelPreview, APictureRestoredByUndoTakesItsComponentBack) {
    gxCadModelPreview preview(host, kComponent);
    // Stands for the state an undo step keeps: it holds the frame from before the move, while the
    // component itself lives in the host and is not part of the record.
    const QByteArray before = Store(preview);
    preview.Transform(TranslationMatrix2D({5.0, -10.0}));
    gxCadModelPreview restored;
    Load(restored, before);
    // Loading brings back only the old frame; the component is still at (15, 10). OnRestored sees
    // the difference and moves the component back, which is the second rebuild.
    restored.OnRestored();
    EXPECT_EQ(host.boxes[BoxHost::Key(kComponent)], geBox2(gePoint2(10, 20), gePoint2(50, 40)));
    EXPECT_EQ(restored.GetBoundingBox(), geBox2(gePoint2(10, 20), gePoint2(50, 40)));
    EXPECT_EQ(host.rebuilds, 2);
    // Frame and component now agree, so a repeated call has to leave the host untouched.
    restored.OnRestored();
    EXPECT_EQ(host.rebuilds, 2) << "a component in its place is left alone";
}

TEST_F(ModelPreview, WithoutItsComponentItKeepsItsPictureAndPlace) {
    gxCadModelPreview preview(host, kComponent);
    // The component disappears after its picture was made, so each call below has to cope with an
    // id the host no longer knows.
    host.boxes.clear();
    preview.Transform(TranslationMatrix2D({5.0, 0.0}));
    // The frame does not take the shift of 5 on its own: picture and place change together with
    // the component or not at all.
    EXPECT_EQ(Frame(preview), geBox2(gePoint2(10, 20), gePoint2(50, 40)));
    EXPECT_EQ(host.rebuilds, 0);
    EXPECT_FALSE(preview.RefreshPreview());
    preview.SetSelected(true);
    // An empty map shows that the host was not called, since any call would have added an entry,
    // even for false.
    EXPECT_TRUE(host.selected.empty());
    EXPECT_FALSE(preview.DuplicateComponent());
    EXPECT_TRUE(utUuidIsNil(&preview.GetComponentId())) << "the missing component's id is cleared";
}

TEST_F(ModelPreview, ACopyGetsAComponentOfItsOwn) {
    gxCadModelPreview preview(host, kComponent);
    // The clone has its own object id but still names the same component. Moving it at this point
    // would move the original's component, so DuplicateComponent has to come first.
    std::unique_ptr<gxCadObject> copy = preview.Clone();
    ASSERT_NE(copy, nullptr);
    gxComponentPreview* copied = GetComponentPreview(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copy->GetId(), preview.GetId());
    EXPECT_EQ(copied->GetComponentId(), kComponent);
    EXPECT_EQ(copy->GetBoundingBox(), Frame(preview));
    ASSERT_TRUE(copied->DuplicateComponent());
    EXPECT_NE(copied->GetComponentId(), kComponent);
    EXPECT_EQ(host.links[BoxHost::Key(copied->GetComponentId())], copy->GetId());
    // The host finds the picture by object id, so a changed id has to be reported or the link
    // would point to an object that no longer has it.
    copy->CreateNewId();
    EXPECT_EQ(host.links[BoxHost::Key(copied->GetComponentId())], copy->GetId())
        << "the link follows new ids";
}

TEST_F(ModelPreview, DuplicatedPicturesMoveComponentsOfTheirOwn) {
    gxCadLayerManager layers;
    auto* layer = new gxCadLayer(QStringLiteral("Components"));
    // The manager takes ownership; the raw pointer stays usable for as long as the manager lives.
    layers.AddLayer(std::unique_ptr<gxCadLayer>(layer), -1);
    auto* preview = new gxCadModelPreview(host, kComponent);
    // Linked by hand so that the checks at the end can show that duplicating does not redirect the
    // original's link.
    host.LinkPreview(kComponent, preview->GetId());
    ASSERT_TRUE(layer->AddObject(preview, false));
    // Made with false so that the lists do not own what they hold: the layer already owns the
    // preview, and a second owner would delete it again.
    gxCadObjectList sources(false), added(false);
    sources.AddTail(preview);
    // One matrix asks for one copy. The copy needs its own component before the matrix is applied,
    // or the shift of 100 would carry the original along.
    ASSERT_TRUE(gxDuplicateObjects(layers, sources, {TranslationMatrix2D({100.0, 0.0})}, nullptr, added));
    ASSERT_EQ(added.GetCount(), 1);
    gxComponentPreview* copy = GetComponentPreview(added.GetHead());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetComponentId(), kComponent);
    EXPECT_EQ(host.boxes[BoxHost::Key(copy->GetComponentId())], geBox2(gePoint2(110, 20), gePoint2(150, 40)));
    EXPECT_EQ(host.boxes[BoxHost::Key(kComponent)], geBox2(gePoint2(10, 20), gePoint2(50, 40)))
        << "the original stays";
    EXPECT_EQ(host.links[BoxHost::Key(kComponent)], preview->GetId()) << "and keeps its picture";
    EXPECT_EQ(host.links[BoxHost::Key(copy->GetComponentId())], added.GetHead()->GetId());
}

// A component's envelope speaks for the component through the picture it bends: it is found as
// the component's preview, links its ids, selects the component and hands it every envelope.
TEST_F(ModelPreview, AComponentsEnvelopeSpeaksForTheComponentItBends) {
    gxComponentEnvelopeDistorter envelope;
    // Ownership is nested: the envelope holds the distortable, which holds the preview. The
    // preview has no layer of its own here, so ids and selection have to go through the envelope.
    ASSERT_TRUE(envelope.SetDistortable(std::make_unique<gxDistortableComponentPreview>(
        std::make_unique<gxCadModelPreview>(host, kComponent))));
    const QString key = BoxHost::Key(kComponent);
    EXPECT_EQ(host.envelopes[key], geBox2(gePoint2(10, 20), gePoint2(50, 40))) << "the box at first";
    const gxComponentPreview* shown = GetComponentPreview(&envelope);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetComponentId(), kComponent);
    envelope.CreateNewId();
    // The link names the envelope, the object that stands on the drawing, and not the preview
    // inside it.
    EXPECT_EQ(host.links[key], envelope.GetId());
    envelope.SetSelected(true);
    EXPECT_TRUE(host.selected[key]);
    auto taller = std::make_unique<zdContour>(-1, 0.001);
    taller->AppendPoint(10, 20);
    taller->LineTo(50, 20);
    taller->LineTo(50, 60);
    taller->LineTo(10, 60);
    taller->LineTo(10, 20);
    // Points 0 to 3 are the corners, and the fifth point only closes the outline. The top edge
    // goes from y = 40 to y = 60, and the host has to be told of the new shape.
    ASSERT_TRUE(envelope.SetEnvelope(*taller, {0, 1, 2, 3}));
    EXPECT_EQ(host.envelopes[key].max.y, 60.0);
}

TEST_F(ModelPreview, TheStoredFormKeepsTheComponentAndRefusesNewerVersions) {
    gxCadModelPreview preview(host, kComponent);
    const QByteArray bytes = Store(preview);
    gxCadModelPreview loaded;
    Load(loaded, bytes);
    EXPECT_EQ(loaded.GetComponentId(), kComponent);
    EXPECT_EQ(loaded.GetImage()->GetTransparentIndex(), 0);
    loaded.SetVisible(false);
    EXPECT_FALSE(loaded.IsDrawable()) << "the draw flag that would show it anyway is clear";
    // Visibility is part of the state to be stored, so it is put back before the records are
    // compared byte for byte.
    loaded.SetVisible(true);
    EXPECT_EQ(Store(loaded), bytes);
    // The preview's own version follows the bitmap record; its last 20 bytes are version and id.
    QByteArray newer = bytes;
    // The version takes four bytes with the lowest first, so changing this single byte makes it 2.
    newer[newer.size() - 20] = 2;
    gxCadModelPreview refused;
    try {
        Load(refused, newer);
        ADD_FAILURE() << "a newer version loaded";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "gxCadModelPreview::Serialize - wrong version");
    }
}

TEST_F(ModelPreview, TheEditedComponentsStandInDrawsTheHostsPictureAndIsNeverMovedOrPicked) {
    const int before = gxActiveComponentPreview::LiveCount();
    {
        gxActiveComponentPreview standIn;
        EXPECT_EQ(gxActiveComponentPreview::LiveCount(), before + 1);
        EXPECT_FALSE(standIn.CanTransform(kGxTransformMove));
        // The tolerance is so large that distance cannot be the reason for the miss.
        gxHitTestRequest anywhere({0, 0}, 1e9, 0);
        EXPECT_FALSE(standIn.HitTest(anywhere));
        EXPECT_TRUE(standIn.IsComponentPreview());

        RecordingCanvas canvas;
        gxViewCanvas view;
        view.SetCanvas(&canvas);
        view.SetMapping({0, 0}, 2, 200);
        standIn.Draw(view, nullptr, nullptr);
        EXPECT_EQ(canvas.Count("image"), 0) << "nothing while nothing is edited";
        gxCadModelPreview picture(host, kComponent);
        // The host only borrows the picture, so it has to stay alive until the draw below is done.
        host.active = &picture;
        standIn.Draw(view, nullptr, nullptr);
        EXPECT_EQ(canvas.Count("image"), 1);
    }
    EXPECT_EQ(gxActiveComponentPreview::LiveCount(), before);
}

namespace {
// Writes what it is told into a log shared by reference, so the order of calls across several
// monitors can be read from one list. Being alive is enough to be notified; there is no separate
// registration step.
struct Recorder : gxAppMonitor {
    explicit Recorder(std::vector<QString>& log, QString name) : log(log), name(std::move(name)) {}
    void OnDocumentOpened(gxCadDocument*, const QString& path) override {
        log.push_back(name + " opened " + path);
    }
    void OnDocumentClosed() override { log.push_back(name + " closed"); }
    std::vector<QString>& log;
    QString name;
};
} // namespace

TEST(gxAppMonitor, TellsLiveMonitorsNewestFirstAndNobodyOfAnUnknownEvent) {
    std::vector<QString> log;
    Recorder first(log, "first");
    {
        // Newer than the first monitor, so it is told first. It is destroyed at the end of the
        // block and gets no close event.
        Recorder second(log, "second");
        gxAppMonitor::NotifyAll(gxAppMonitor::kDocumentOpened, nullptr, "job.gvx");
        // Neither 6 nor -1 is a known event, so both have to pass without adding a line to the
        // log.
        gxAppMonitor::NotifyAll(6, nullptr);
        gxAppMonitor::NotifyAll(-1, nullptr);
    }
    gxAppMonitor::NotifyAll(gxAppMonitor::kDocumentClosed, nullptr);
    EXPECT_EQ(log, (std::vector<QString>{"second opened job.gvx", "first opened job.gvx", "first closed"}));
}

} // namespace gxCadModelPreviewTest
