// Damaged drawing archives: every truncation of a valid drawing fails with ArchiveError, every
// damaged byte either loads or fails with an archive or version error, and no load asks for a
// huge block of memory.
#include "CadTestSupport.h"

#include "cad/gxCadObjectGroup.h"
#include "cad/gxCadPolyline.h"
#include "cad/zeEntityGroup.h"
#include "tests/support/AllocationCounter.h"

#include <functional>

using namespace cadtest;

namespace {
// No load of a few kilobytes needs a block anywhere near this.
constexpr size_t kAllocationLimit = 1 << 20;

// A drawing with something of every kind: layers of every sort, contours with tabs, polylines
// of lines, arcs and Beziers, nested groups, attributes of every type, several sheets.
QByteArray RichDrawing() {
    // The default, preview and bitmap layers are the three that TheRichDrawingLoadsWhole counts,
    // and its five objects are the square, the polyline, the outer group, the preview contour and
    // the bare object. A change to the drawing has to be matched in those totals.
    gxCadLayerManager manager;
    gxCadLayer* cut = manager.CreateDefaultLayer();
    gxCadLayer* previews = manager.GetToolpathPreviewLayer(true);
    gxCadLayer* bitmaps = manager.GetBitmapLayer();
    manager.SetupSheets(3, geBox2({0, 0}, {100, 50}), false);

    auto square = ContourObject(Square(0, 0, 10));
    square->AddEquallySpacedTabs(10, 2, 0, true);
    square->SetDouble("Depth", 2.5);
    square->SetInt("Passes", 3);
    square->SetBool("Done", true);
    square->SetString("Name", "outline");
    square->SetUUID("Tool", Uuid("01020304-0506-0708-090a-0b0c0d0e0f10"));
    // The whole-load test finds the square again by this id, so no other object in the drawing may
    // use 17.
    square->SetIntId(17);
    cut->AddObject(square.release(), false);

    auto polyline = std::make_unique<gxCadPolyline>();
    polyline->AddPoint({0, 0});
    polyline->AddPoint({5, 0});
    polyline->AddArcPoint({5, 5}, 0.4);
    polyline->AddBezierPoint({0, 5});
    polyline->SetSheetIndex(2);
    cut->AddObject(polyline.release(), false);

    auto inner = std::make_unique<gxCadObjectGroup>();
    inner->AddObject(ContourObject(Polyline({{20, 0}, {25, 5}})));
    // A contour that is given no points, so the archive also holds an object with nothing drawn in
    // it.
    inner->AddObject(std::make_unique<gxCadContour>());
    auto outer = std::make_unique<gxCadObjectGroup>();
    outer->AddObject(std::move(inner));
    outer->AddObject(ContourObject(Square(30, 0, 2)));
    cut->AddObject(outer.release(), false);

    previews->AddObject(ContourObject(Square(1, 1, 1)).release(), false);
    bitmaps->AddObject(new gxCadObject, false);

    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    ar.WriteObject(&manager);
    return bytes;
}

// Loads a drawing archive as the project loader does; "" when it loads, else the error's kind.
std::string LoadDrawing(const QByteArray& bytes) {
    // The loaded drawing is dropped at once, as only the outcome matters. The general handler
    // stands last because handlers are tried in order. Its "unexpected: " text matches none of the
    // results the tests accept, so a std::bad_alloc, for instance, fails them with its message
    // shown.
    try {
        Archive ar(bytes, Archive::Mode::Load);
        std::unique_ptr<gxCadLayerManager> manager(ar.ReadObject<gxCadLayerManager>());
        return {};
    } catch (const ArchiveError&) {
        return "ArchiveError";
    } catch (const WrongVersionError&) {
        return "WrongVersionError";
    } catch (const std::exception& e) {
        return std::string("unexpected: ") + e.what();
    }
}
} // namespace

TEST(gxCorruptArchive, TheRichDrawingLoadsWhole) {
    const QByteArray bytes = RichDrawing();
    Archive ar(bytes, Archive::Mode::Load);
    std::unique_ptr<gxCadLayerManager> manager(ar.ReadObject<gxCadLayerManager>());
    ASSERT_NE(manager, nullptr);
    // Nothing left over means the load consumes exactly what the store wrote. The truncation tests
    // lean on this: if trailing bytes went unread, a drawing cut short by one byte could still
    // load.
    EXPECT_EQ(ar.BytesLeft(), 0u);
    EXPECT_EQ(manager->GetCount(), 3);
    EXPECT_EQ(manager->GetObjectCount(), 5);
    EXPECT_EQ(manager->GetNumSheets(), 3);
    auto* square = dynamic_cast<gxCadContour*>(manager->FindObjectByIntId(17));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->CountTabs(), 4);
    EXPECT_EQ(square->GetString("Name", ""), "outline");
}

TEST(gxCorruptArchive, EveryTruncationFailsWithArchiveError) {
    const QByteArray bytes = RichDrawing();
    // Reset only after the drawing is built, so that the peak covers the loads and not the
    // storing.
    ResetLargestAllocation();
    for (qsizetype length = 0; length < bytes.size(); ++length)
        ASSERT_EQ(LoadDrawing(bytes.left(length)), "ArchiveError") << "truncated to " << length << " bytes";
    EXPECT_LT(LargestAllocation(), kAllocationLimit);
}

// Loads each record on its own, outside a layer manager, so a missing check in one class can't be
// hidden by an error raised in the records around it.
TEST(gxCorruptArchive, EveryTruncationOfEachRecordFails) {
    auto contour = ContourObject(Square(0, 0, 10));
    contour->AddTabAt({5, 0});
    contour->SetString("Name", "x");
    gxCadObjectGroup group;
    group.AddObject(ContourObject(Square(0, 0, 1)));
    zeEntityGroup references;
    references.AddUuid(contour->GetId());
    gxCadLayer layer("L");
    layer.AddObject(ContourObject(Square(0, 0, 1)).release(), false);

    struct Case {
        const char* name;
        QByteArray bytes;
        // Builds a fresh object for each length, so nothing read by one failed load is left for
        // the next.
        std::function<void(Archive&)> load;
    };
    const Case cases[] = {
        {"contour", Store(*contour), [](Archive& ar) { gxCadContour().Serialize(ar); }},
        {"group", Store(group), [](Archive& ar) { gxCadObjectGroup().Serialize(ar); }},
        {"entity group", Store(references), [](Archive& ar) { zeEntityGroup().Serialize(ar); }},
        {"layer", Store(layer), [](Archive& ar) { gxCadLayer().Serialize(ar); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (qsizetype length = 0; length < c.bytes.size(); ++length) {
            Archive ar(c.bytes.left(length), Archive::Mode::Load);
            // Only ArchiveError passes here; running short must not surface as a version error or
            // any other exception.
            ASSERT_THROW(c.load(ar), ArchiveError) << "truncated to " << length << " bytes";
        }
    }
}

TEST(gxCorruptArchive, DamagedBytesNeverCrashOrAllocateHugely) {
    const QByteArray bytes = RichDrawing();
    ResetLargestAllocation();
    int loaded = 0;
    int refused = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Edge values for a byte. As the top byte of a little-endian signed 32-bit count, 7F gives
        // about two billion, while 80 and FF make the count negative.
        for (const char value : {'\x00', '\x01', '\x7F', '\x80', '\xFF'}) {
            // Writing the value already there would leave the drawing intact, and its load would
            // be counted as a damaged one that loaded.
            if (bytes[i] == value)
                continue;
            QByteArray damaged = bytes;
            damaged[i] = value;
            const std::string result = LoadDrawing(damaged);
            ASSERT_TRUE(result.empty() || result == "ArchiveError" || result == "WrongVersionError")
                << "byte " << i << " set to " << int(uint8_t(value)) << ": " << result;
            (result.empty() ? loaded : refused) += 1;
        }
    }
    // Both outcomes have to occur, or the loop would pass even if the loader refused, or accepted,
    // everything.
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0); // damaged coordinates and flags load as what they say
    EXPECT_LT(LargestAllocation(), kAllocationLimit);
}

TEST(gxCorruptArchive, HugeCountsAreRefusedBeforeAllocating) {
    ResetLargestAllocation();
    // Numbers are stored low byte first, so FFFFFF7F reads as 7FFFFFFF, or 2,147,483,647, far more
    // entries than the few bytes present could hold.
    const QByteArray manager = Hex("02000000 FFFFFF7F");
    gxCadLayerManager m;
    Archive ar(manager, Archive::Mode::Load);
    EXPECT_THROW(m.Serialize(ar), ArchiveError);
    // Looking for "exceeds" ties the failure to the size check; simply running out of data would
    // give an error too, but not the one wanted.
    EXPECT_NE(LoadError<zeEntityGroup>(Hex("02000000 00 FFFFFF7F")).find("exceeds"), std::string::npos);
    // Follows the layer's field order, which the stored-twice test also writes out: 4, a 16-byte
    // id, the name, two 32-bit numbers, two flags, then the count of objects.
    EXPECT_NE(LoadError<gxCadLayer>(Hex("04000000") + QByteArray(16, '\0') +
                                    Hex("FFFEFF00 00000000 00000000 00 01 FFFFFF7F"))
                  .find("exceeds"),
              std::string::npos);
    // A name claiming two billion characters.
    EXPECT_NE(LoadError<gxCadLayer>(Hex("04000000") + QByteArray(16, '\0') + Hex("FFFEFFFF FFFF FFFFFF7F"))
                  .find("exceeds"),
              std::string::npos);
    // An error alone doesn't show that the check came first. The peak does, since reserving room
    // for the claimed count would have gone past the limit.
    EXPECT_LT(LargestAllocation(), kAllocationLimit);
}

TEST(gxCorruptArchive, ObjectsStoredTwiceAreRefused) {
    // A layer whose two entries are one object: both layers would own it.
    gxCadLayerManager manager;
    gxCadLayer* layer = manager.CreateDefaultLayer();
    gxCadObject* object = new gxCadObject;
    layer->AddObject(object, false);
    QByteArray bytes;
    {
        // The inner scope ends the archive before more bytes are appended to the array it writes
        // into.
        Archive ar(bytes, Archive::Mode::Store);
        // The layer record is written field by field, because its count of 2 has to cover one
        // object written twice. The real layer holds the object once and stays its only owner.
        ar << uint32_t(4) << layer->GetId() << QString("L") << int32_t(0) << int32_t(0) << false << true
           << int32_t(2);
        ar.WriteObject(object);
        ar.WriteObject(object);
        ar << true << false << false;
    }
    bytes += QByteArray(64, '\0'); // room enough for the count check
    EXPECT_NE(LoadError<gxCadLayer>(bytes).find("stored twice"), std::string::npos);
}
