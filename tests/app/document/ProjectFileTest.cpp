// The project file end to end: a rich job saved and opened again, the files it refuses and
// what they leave behind, an interrupted save, and corrupt input of every kind.
#include "app/document/ProjectFile.h"
#include "app/document/TolvaneSimulationShading.h"

#include "cad/CadTestSupport.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "geometry/geConstants.h"
#include "geometry/zdContour.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathPosData.h"
#include "machining/mcToolpathTestSupport.h"
#include "model/TolvaneModelManager.h"
#include "model/cmComponentFixtures.h"
#include "platform/Archive.h"
#include "support/AllocationCounter.h"
#include "support/OversizedGridRecord.h"
#include "support/RecordingSink.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/utRecordingHooks.h"
#include "support/utWriteFailures.h"
#include "util/CSkinProgress.h"
#include "util/uiFileLoadSaveProgress.h"
#include "util/utAppServices.h"
#include "util/utAtomicFile.h"
#include "util/utParameterObject.h"
#include "util/utSSFile.h"
#include "util/utSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <random>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ProjectFileTest {

namespace {
// Guide lines and snap grid stand-ins: the file writes whatever object the document holds.
class TestGuides : public SerialObject {
    GX_DECLARE_SERIAL(TestGuides)
public:
    // One number is enough to tell whether the record was read: a new object has 0, the rich job
    // writes 3.
    int32_t count = 0;
    void Serialize(Archive& ar) override {
        if (ar.IsStoring())
            ar << count;
        else
            ar >> count;
    }
};
GX_IMPLEMENT_SERIAL(TestGuides, SerialObject, 1)

// The parts of one job, owned here as the document and the application would.
struct Job {
    // The members start as an empty job, with no layers and no block, so a test can open a file
    // into it or fill it first.
    mcMaterialBlock block;
    utParameterObject parameters;
    gxCadLayerManager layers;
    mcToolpathManager toolpaths;
    mcToolpathPosData position{utJobContext::FromApp()};
    SimulationDisplaySettings shading;
    std::unique_ptr<SerialObject> guides = std::make_unique<TestGuides>();
    std::unique_ptr<SerialObject> snapGrid = std::make_unique<TestGuides>();
    std::unique_ptr<TolvaneModelManager> models = std::make_unique<TolvaneModelManager>();

    // The view holds bare pointers into this job, so the job must outlive it. An open may replace
    // the guides, snap grid and models through the adopt functions, after which the pointers in
    // that view are stale; take a new view for each save or open.
    ProjectJob View() {
        ProjectJob job;
        job.block = &block;
        job.documentParameters = &parameters;
        job.layers = &layers;
        job.toolpaths = &toolpaths;
        job.positionData = &position;
        job.shading = &shading;
        job.guideLines = guides.get();
        job.snapGrid = snapGrid.get();
        job.guideLinesClass = &TestGuides::classInfo;
        job.snapGridClass = &TestGuides::classInfo;
        // Assigning destroys the object held until now, so whoever adopts takes over ownership in
        // the same step.
        job.adoptGuideLines = [this](std::unique_ptr<SerialObject> g) { guides = std::move(g); };
        job.adoptSnapGrid = [this](std::unique_ptr<SerialObject> s) { snapGrid = std::move(s); };
        job.models = models.get();
        job.adoptModels = [this](std::unique_ptr<TolvaneModelManager> m) { models = std::move(m); };
        return job;
    }
};

// Each span moves 0.01 along x, so 40,000 of them cover 400 mm. The number of spans matters here,
// not the shape: it makes the drawing's stream large.
std::unique_ptr<zdContour> ManySpans(int spans) {
    auto contour = std::make_unique<zdContour>(-1, 0.001);
    for (int i = 0; i < spans; ++i)
        contour->AddLine(gePoint2(i * 0.01, 0.0), gePoint2((i + 1) * 0.01, (i % 2) * 0.01));
    return contour;
}

// A job with hidden and locked layers, lines, an arc, a Bézier, 40,000 spans, notes and wrap
// settings, a guide, a centred block on the table and two toolpaths.
void FillRichJob(Job& job) {
    // An ASSERT in this helper only returns from the helper, so a test goes on with a job that is
    // partly filled and already marked as failed.
    ASSERT_TRUE(job.block.Setup(true, 600, 400, 18, CENTRE, gePoint2(0, 0), Z_BOTTOM));
    job.parameters.SetString(QStringLiteral("Notes"), QStringLiteral("Oak sign, two passes"));
    job.parameters.SetInt(QStringLiteral("WrapAxis"), 1);
    job.parameters.SetDouble(QStringLiteral("WrapDiameter"), 50.0);
    static_cast<TestGuides&>(*job.guides).count = 3;

    // GetLayerWithName makes the layer when there is none, as in this empty job; FindLayerByName,
    // used for checking, only looks.
    auto* visible = job.layers.GetLayerWithName(QStringLiteral("Cut"));
    auto* hidden = job.layers.GetLayerWithName(QStringLiteral("Hidden"));
    auto* locked = job.layers.GetLayerWithName(QStringLiteral("Locked"));
    hidden->SetVisible(false);
    locked->SetLocked(true);
    // release() hands the object to the layer, which owns it from here.
    visible->AddObject(cadtest::ContourObject(cadtest::Square(0, 0, 100)).release(), false);
    auto curves = std::make_unique<zdContour>(-1, 0.001);
    curves->AddArc(gePoint2(0, 0), gePoint2(10, 0), 0.5);
    curves->AddBezier(gePoint2(10, 0), gePoint2(20, 0), gePoint2(12, 5), gePoint2(18, 5));
    hidden->AddObject(cadtest::ContourObject(std::move(curves)).release(), false);
    locked->AddObject(cadtest::ContourObject(ManySpans(40000)).release(), false);

    for (const char* name : {"Profile 1", "Pocket 1"}) {
        auto toolpath = MakeToolpath();
        toolpath->SetName(QString::fromLatin1(name));
        ASSERT_TRUE(job.toolpaths.AddToolpath(std::move(toolpath)));
    }
    // These values differ from a new job's, so a reader that skipped them would show up when the
    // file is saved again.
    job.position.SafeZGap = 7.5;
    job.shading.fillMode = 2;
    job.shading.materialColour = 0x00123456;
}

using Streams = std::map<QString, QByteArray>; // "Storage/Stream" -> bytes

// The order in which WriteStreams lays the file out. Entries of one storage must stay together,
// because a change of storage name closes the current storage and creates the next; a split group
// would be created twice.
const char* const kLayout[][2] = {{"VersionData", "Version"},       {"VectorData", "MaterialSize"},
                                  {"VectorData", "DocumentData"},   {"VectorData", "2dDataV2"},
                                  {"ModelObjects", "ObjectData"},   {"Toolpaths", "ToolpathData"},
                                  {"Toolpaths", "ToolpathPosData"}, {"Toolpaths", "Simulation"}};

Streams ReadStreams(const QString& path) {
    Streams streams;
    utSSFile file;
    EXPECT_TRUE(file.Open(path, STGM_READ));
    for (const auto& [storage, stream] : kLayout) {
        // A missing storage or stream is left out of the map and is no failure, so callers that
        // need the whole file check for eight entries.
        if (!file.OpenStorage(QString::fromLatin1(storage), STGM_READ))
            continue;
        utSSStream s;
        if (file.OpenStream(QString::fromLatin1(stream), &s, STGM_READ))
            streams[QString::fromLatin1(storage) + "/" + stream] = s.GetData();
        file.CloseStorage();
    }
    file.Close();
    return streams;
}

// A compound file of the given streams, storages in the project's order.
void WriteStreams(const QString& path, const Streams& streams) {
    utSSFile file;
    ASSERT_TRUE(file.Create(path, STGM_CREATE | STGM_READWRITE));
    QString open;
    // The stream objects are kept until the file has been closed, although each one is closed as
    // soon as it is written.
    std::vector<std::unique_ptr<utSSStream>> keep;
    for (const auto& [storage, stream] : kLayout) {
        const QString key = QString::fromLatin1(storage) + "/" + stream;
        const auto found = streams.find(key);
        if (found == streams.end())
            continue;
        // A storage is created at the first of its streams that is present. When ObjectData is
        // erased, ModelObjects has nothing left and is not created at all.
        if (open != QString::fromLatin1(storage)) {
            if (!open.isEmpty())
                file.CloseStorage();
            ASSERT_TRUE(file.CreateStorage(QString::fromLatin1(storage), true, STGM_READWRITE));
            open = QString::fromLatin1(storage);
        }
        keep.push_back(std::make_unique<utSSStream>());
        ASSERT_TRUE(file.CreateStream(QString::fromLatin1(stream), keep.back().get(), STGM_READWRITE));
        keep.back()->Write(found->second);
        ASSERT_TRUE(keep.back()->Close());
    }
    ASSERT_TRUE(file.Close());
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copied bytewise because the offset need not be aligned for an int32_t. The caller makes sure
// that four bytes are there from `at` on.
int32_t Int32At(const QByteArray& bytes, int at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.constData() + at, sizeof v);
    return v;
}

void SetInt32At(QByteArray& bytes, int at, int32_t v) {
    // data() detaches the array first, so changing one copy of the streams leaves the good set it
    // was copied from intact.
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

// What a failed open must leave as it was.
struct JobPrint {
    // The doubles are compared exactly, which is right here: a refused open must not have touched
    // them, so no rounding can come in.
    bool emptyBlock;
    double width;
    int layers, toolpaths;
    double safeGap;
    SimulationDisplaySettings shading;
    bool operator==(const JobPrint&) const = default;
};

JobPrint Print(Job& job) {
    return {job.block.IsEmpty(),      job.block.GetWidth(),  job.layers.GetCount(),
            job.toolpaths.GetCount(), job.position.SafeZGap, job.shading};
}

class ProjectFileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("job.gvx"));
    }

    ProjectFileOutcome Save(Job& job, const QString& to) {
        // A new view for every call, since an earlier open may have replaced the objects an old
        // view points to.
        ProjectJob view = job.View();
        return ProjectFile::Write(to, view);
    }
    ProjectFileOutcome Open(Job& job, const QString& from) {
        ProjectJob view = job.View();
        return ProjectFile::Read(from, view);
    }
    // The entries of the folder besides the given file names.
    QStringList Others(const QStringList& expected) {
        // Hidden entries are listed as well, because save temporaries can have names that begin
        // with a dot. Folders are left out, so the config folder does not count.
        QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : expected)
            names.removeAll(name);
        return names;
    }

    QTemporaryDir folder;
    // Settings go into the test's own folder and not into the user's. It is declared after
    // `folder` because its path is made from it, and it is undone before the folder is removed.
    ScopedEnvironmentVariable config{"XDG_CONFIG_HOME", QFile::encodeName(folder.path() + "/config")};
    QString path;
    utRecordingHooks hooks;
};
} // namespace

TEST_F(ProjectFileFixture, RichJobRoundTripsStreamForStream) {
    Job job;
    FillRichJob(job);
    ASSERT_TRUE(Save(job, path).ok);
    EXPECT_TRUE(hooks.boxes.empty());
    EXPECT_TRUE(Others({QStringLiteral("job.gvx")}).isEmpty()) << "no temporary file may stay";
    EXPECT_TRUE(utSSFile::IsStorageFile(path));

    // A second, empty job is opened into, so everything checked below must have come from the
    // file.
    Job opened;
    const ProjectFileOutcome outcome = Open(opened, path);
    ASSERT_TRUE(outcome.ok);
    EXPECT_TRUE(hooks.boxes.empty());
    EXPECT_TRUE(outcome.hasMaterialBlock);
    EXPECT_EQ(outcome.documentVersion, 12);
    EXPECT_EQ(outcome.version.versionText, QStringLiteral("6.091  "));
    EXPECT_EQ(opened.layers.GetCount(), job.layers.GetCount());
    EXPECT_FALSE(opened.layers.FindLayerByName(QStringLiteral("Hidden"))->IsVisible());
    EXPECT_TRUE(opened.layers.FindLayerByName(QStringLiteral("Locked"))->IsLocked());
    EXPECT_EQ(opened.toolpaths.GetCount(), 2);
    EXPECT_EQ(static_cast<TestGuides&>(*opened.guides).count, 3);
    EXPECT_EQ(opened.parameters.GetString(QStringLiteral("Notes"), {}, false),
              QStringLiteral("Oak sign, two passes"));
    EXPECT_EQ(opened.block.GetBox(), job.block.GetBox());
    EXPECT_EQ(opened.shading.materialColour, 0x00123456u);

    // The opened job is saved again and compared stream by stream. Anything the reader lost or
    // altered shows up here, even if no check above names it.
    const QString again = folder.filePath(QStringLiteral("again.gvx"));
    ASSERT_TRUE(Save(opened, again).ok);
    const Streams first = ReadStreams(path), second = ReadStreams(again);
    ASSERT_EQ(first.size(), 8u);
    for (const auto& [name, bytes] : first)
        EXPECT_EQ(second.at(name), bytes) << qPrintable(name);
    // 40,000 spans at more than 8 bytes each make this stream larger than 320,000 bytes, so the
    // locked layer's contour is really in it.
    EXPECT_GT(first.at(QStringLiteral("VectorData/2dDataV2")).size(), 40000 * 8);

    // An outside check of the container format. Where the `file` tool is missing or fails, the
    // check is passed over.
    QProcess file;
    file.start(QStringLiteral("file"), {path});
    if (file.waitForFinished(10000) && file.exitCode() == 0) {
        EXPECT_TRUE(file.readAllStandardOutput().contains("Composite Document File"));
    }
}

// The bytes of the rich job's streams, pinned (its random ids made fixed or blanked): saving
// faster must not change the file.  The toolpath stream and the component tree hold ids of their
// own making; the round trips cover them.
TEST_F(ProjectFileFixture, RichJobStreamsKeepTheirBytes) {
    Job job;
    FillRichJob(job);
    uint32_t next = 1;
    // The first field counts up with each call: 1 for the square on Cut, 2 for the curves on
    // Hidden and 3 for the spans on Locked. The order of the names in the loop below is therefore
    // part of the pinned bytes.
    auto fixedId = [&next] { return GUID{next++, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}; };
    for (const char* name : {"Cut", "Hidden", "Locked"}) {
        gxCadLayer* layer = job.layers.FindLayerByName(QString::fromLatin1(name));
        ASSERT_TRUE(layer);
        // GetNext returns the object at the position and moves the position on, so the loop needs
        // no step of its own.
        for (gxCadObjectPosition at = layer->GetHeadPosition(); at;)
            layer->GetNext(at)->SetId(fixedId());
    }
    ASSERT_TRUE(Save(job, path).ok);
    // The layers' ids are made at random and have no setter: they are blanked in the bytes.
    std::vector<QByteArray> layerIds;
    for (int n = 0; n < job.layers.GetCount(); ++n)
        if (const gxCadLayer* layer = job.layers.GetUserLayer(n))
            layerIds.emplace_back(reinterpret_cast<const char*>(&layer->GetId()), qsizetype(sizeof(GUID)));
    // Each value is the first 16 hex digits of the stream's SHA-256. A deliberate change to a
    // record's format needs a new digest here, while a change meant only for speed must leave them
    // alone.
    const std::map<QString, QByteArray> expected = {
        {QStringLiteral("Toolpaths/Simulation"), "15972a8ef1544cd2"},
        {QStringLiteral("Toolpaths/ToolpathPosData"), "d5c53374d1055020"},
        {QStringLiteral("VectorData/2dDataV2"), "98b3d3dc3227ec79"},
        {QStringLiteral("VectorData/DocumentData"), "0a677d25b73e3928"},
        {QStringLiteral("VectorData/MaterialSize"), "03c3a96bbd969693"},
        {QStringLiteral("VersionData/Version"), "154b6a39fd608047"},
    };
    const Streams streams = ReadStreams(path);
    for (const auto& [name, digest] : expected) {
        ASSERT_TRUE(streams.count(name)) << qPrintable(name);
        QByteArray bytes = streams.at(name);
        // The zeros are as long as the id, so every other byte keeps its offset.
        for (const QByteArray& id : layerIds)
            bytes.replace(id, QByteArray(id.size(), '\0'));
        EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16), digest)
            << qPrintable(name);
    }
}

// A save that sizes its object tables from the previous save writes every stream as before.
TEST_F(ProjectFileFixture, ASaveSizedByThePreviousOneWritesTheSameStreams) {
    Job job;
    FillRichJob(job);
    ASSERT_TRUE(Save(job, path).ok);
    ProjectSaveSizes sizes;
    ProjectJob view = job.View();
    // The sizes are shared by both saves through this pointer: the first fills them in, the second
    // starts from them.
    view.saveSizes = &sizes;
    const QString first = folder.filePath(QStringLiteral("first.gvx")),
                  second = folder.filePath(QStringLiteral("second.gvx"));
    ASSERT_TRUE(ProjectFile::Write(first, view).ok);
    const size_t drawingObjects = sizes.ObjectsOf("2dDataV2");
    EXPECT_GE(drawingObjects, size_t(job.layers.GetCount())) << "the layers at least may be referred to";
    ASSERT_TRUE(ProjectFile::Write(second, view).ok);
    // The same job refers to the same number of objects, so the second save must leave the figure
    // unchanged.
    EXPECT_EQ(sizes.ObjectsOf("2dDataV2"), drawingObjects);
    const Streams plain = ReadStreams(path);
    ASSERT_EQ(plain.size(), 8u);
    // Both are compared with the file saved without sizes: the first save had an empty record to
    // start from, the second a filled one.
    for (const QString& sized : {first, second})
        EXPECT_EQ(ReadStreams(sized), plain) << qPrintable(sized);
}

TEST_F(ProjectFileFixture, AJobWithComponentsOpensWithThemAndWritesThemBack) {
    using namespace cmComponentFixtures;
    Job job;
    FillRichJob(job);
    TolvaneModelManager& models = *job.models;
    // Two instances are placed of one model, so the opened file must hold a single entry with a
    // count of 2, not two copies.
    const GUID shared = AddModel(models, FlatModel(10.0, 10.0, 2.0f));
    PlaceInstance(models, shared, IdentityMatrix2D());
    PlaceInstance(models, shared, TranslationMatrix2D({20.0, 0.0}))->SetName(QStringLiteral("Right rose"));
    ASSERT_TRUE(Save(job, path).ok);

    Job opened;
    ASSERT_TRUE(Open(opened, path).ok);
    EXPECT_TRUE(hooks.boxes.empty());
    ASSERT_NE(opened.models, nullptr);
    EXPECT_TRUE(opened.models->VerifyReferenceCounts());
    ASSERT_EQ(opened.models->Root().GetChildren().size(), 2u);
    EXPECT_EQ(opened.models->Root().GetChildren().back()->GetName(), QStringLiteral("Right rose"));
    EXPECT_EQ(opened.models->FindModelEntry(shared)->GetCount(), 2);

    const QString again = folder.filePath(QStringLiteral("again.gvx"));
    ASSERT_TRUE(Save(opened, again).ok);
    // The component stream holds ids, so it has no fixed digest; it must still come out the same
    // from the job that was read as from the one that wrote it.
    EXPECT_EQ(ReadStreams(again).at(QStringLiteral("ModelObjects/ObjectData")),
              ReadStreams(path).at(QStringLiteral("ModelObjects/ObjectData")));

    // A file without the component part (older files) keeps the job's components as they were.
    Streams streams = ReadStreams(path);
    streams.erase(QStringLiteral("ModelObjects/ObjectData"));
    const QString older = folder.filePath(QStringLiteral("older.gvx"));
    WriteStreams(older, streams);
    // This job has one component of its own, while the file's job had two. One child after the
    // open means the job's own tree was kept.
    Job kept;
    const GUID own = AddModel(*kept.models, FlatModel(5.0, 5.0, 1.0f));
    PlaceInstance(*kept.models, own, IdentityMatrix2D());
    ASSERT_TRUE(Open(kept, older).ok);
    EXPECT_EQ(kept.models->Root().GetChildren().size(), 1u);
}

// Half circles at the finest tolerance a contour keeps asked for millions of facets: every walk
// of the contour (drawing, measuring) made a million points and gave up, so the job opened slowly
// and drew nothing.  It opens and draws within the facet budget, with a message.
TEST_F(ProjectFileFixture, AContourOfManyArcsAtTheFinestToleranceOpensAndDrawsWithinItsBudget) {
    constexpr int kArcs = 300;
    constexpr double kRadius = 10.0; // mm
    Job job;
    auto arcs = std::make_unique<zdContour>(-1, kZdContourSmallestTolerance);
    // Each arc spans 2 * 10 = 20 mm along x with a bulge of 1, a half circle: the first runs from
    // 0 to 20, the next from 20 to 40, so they join into one contour.
    for (int i = 0; i < kArcs; ++i)
        ASSERT_TRUE(arcs->AddArc(gePoint2(2 * kRadius * i, 0), gePoint2(2 * kRadius * (i + 1), 0), 1.0));
    job.layers.GetLayerWithName(QStringLiteral("Arcs"))
        ->AddObject(cadtest::ContourObject(std::move(arcs)).release(), false);
    ASSERT_TRUE(Save(job, path).ok);

    Job opened;
    ASSERT_TRUE(Open(opened, path).ok);
    const gxCadLayer* layer = opened.layers.FindLayerByName(QStringLiteral("Arcs"));
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->GetCount(), 1);
    gxCadObjectPosition at = layer->GetHeadPosition();
    const auto* object = dynamic_cast<const gxCadContour*>(layer->GetNext(at));
    ASSERT_TRUE(object);
    const zdContour& contour = *object->GetContour();
    ASSERT_EQ(contour.Count(), kArcs);
    // The fine tolerance has to survive the save and open, otherwise the drawing below would not
    // be put to the test.
    ASSERT_EQ(contour.Tolerance(), kZdContourSmallestTolerance);

    std::vector<gePoint2> points;
    RecordingSink sink;
    // Drawn at the contour's own tolerance, the most demanding case; the sink takes the message
    // about coarser facets.
    const int drawn = contour.GetPolygon(points, contour.Tolerance(), &sink);
    // More than 600 points for 300 arcs, so the arcs are still curves and not just their chords.
    EXPECT_GT(drawn, 2 * kArcs) << "drawn, not refused";
    EXPECT_LE(drawn, kZdContourMaxWalkPoints);
    EXPECT_TRUE(sink.Has("FacettingCoarsened"));
    // 300 half circles of radius 10 are 300 * pi * 10, about 9424.78 mm. The length must stay this
    // exact although the drawn facets are coarser.
    EXPECT_NEAR(contour.Length(), kArcs * kGePi * kRadius, 1e-3);
}

TEST_F(ProjectFileFixture, SavingOverAFileReplacesItAndKeepsItsMode) {
    Job job;
    FillRichJob(job);
    ASSERT_TRUE(Save(job, path).ok);
    // Group read is given on purpose, to tell the old file's mode from one a new file would get.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    job.parameters.SetString(QStringLiteral("Notes"), QStringLiteral("changed"));
    ASSERT_TRUE(Save(job, path).ok);
    EXPECT_TRUE(Others({QStringLiteral("job.gvx")}).isEmpty());
    // Owner flags are masked out, and so are those for the running user, which depend on who runs
    // the test. Of what is left, group read must be the only one.
    EXPECT_EQ(QFile::permissions(path) & 0x0FFF & ~QFileDevice::ReadUser & ~QFileDevice::WriteUser,
              QFileDevice::ReadGroup);
    Job opened;
    ASSERT_TRUE(Open(opened, path).ok);
    EXPECT_EQ(opened.parameters.GetString(QStringLiteral("Notes"), {}, false), QStringLiteral("changed"));
}

namespace {
// A toolpath manager whose writing fails part way, as a full disk would.
class FailingToolpaths : public mcToolpathManager {
public:
    void Serialize(Archive& ar) override {
        if (ar.IsStoring()) {
            // One number goes out before the failure, so the stream has been started when the save
            // has to be given up.
            ar << int32_t(1);
            throw ArchiveError("disk full");
        }
        mcToolpathManager::Serialize(ar);
    }
};
} // namespace

// A save told to stop at any of its asks, the first, one half way, or the last (once the new file
// is on disk, before it takes the old one's name), leaves the old file byte for byte, no
// temporary and no message.
TEST_F(ProjectFileFixture, CancelAtAnyAskOfASaveLeavesTheOldFile) {
    Job job;
    FillRichJob(job);
    ASSERT_TRUE(Save(job, path).ok);
    const QByteArray before = FileBytes(path);
    // A first save only counts how often the progress function is asked, as that number depends on
    // the job. Its callback returns true each time, so it never stops the save.
    int asks = 0;
    ProjectWriteOptions counting;
    counting.progress = [&asks](int) { return ++asks > 0; };
    ProjectJob view = job.View();
    ASSERT_TRUE(ProjectFile::Write(path, view, counting).ok);
    ASSERT_GE(asks, 3);
    // These saves replace the file, yet `before` is still what the loop compares with. That holds
    // because saving an unchanged job writes the same bytes again.
    ASSERT_TRUE(Save(job, path).ok);
    for (int stopAt : {1, asks / 2, asks}) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        ProjectWriteOptions stopping;
        // True means go on. With stopAt 1 the first ask already returns false; with stopAt equal
        // to asks, everything before the last ask has been done.
        stopping.progress = [&](int) { return ++asked < stopAt; };
        ProjectJob again = job.View();
        const ProjectFileOutcome outcome = ProjectFile::Write(path, again, stopping);
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.cancelled);
        // After a false the save must not ask again, so the count stands exactly at the ask that
        // stopped it.
        EXPECT_EQ(asked, stopAt) << "asked again after the stop";
        EXPECT_TRUE(hooks.boxes.empty());
        EXPECT_EQ(FileBytes(path), before);
        EXPECT_TRUE(Others({QStringLiteral("job.gvx")}).isEmpty());
    }
}

TEST_F(ProjectFileFixture, AFailedSaveLeavesTheOldFileByteForByte) {
    Job job;
    FillRichJob(job);
    ASSERT_TRUE(Save(job, path).ok);
    const QByteArray before = FileBytes(path);

    FailingToolpaths failing;
    ProjectJob view = job.View();
    // Everything but the toolpaths comes from the good job, so the failure strikes at that one
    // stream, after the drawing has been written.
    view.toolpaths = &failing;
    EXPECT_EQ(AppWorkingCount(), 0);
    const ProjectFileOutcome outcome = ProjectFile::Write(path, view);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, 9);
    // The count must be back at zero on the error path too, or the program would stay locked after
    // a failed save.
    EXPECT_EQ(AppWorkingCount(), 0);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.startsWith(QStringLiteral("Failed to create file\r\n") + path +
                                               QStringLiteral("\r\nCode 9")))
        << qPrintable(hooks.boxes[0].text);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_TRUE(Others({QStringLiteral("job.gvx")}).isEmpty());

    // The disk refuses the drawing's stream part way, while it goes to the file in pieces (the
    // library reports it when the file is closed).
    hooks.boxes.clear();
    ProjectFileOutcome refused;
    // The drawing's stream alone is larger than 320,000 bytes, so a limit of 64 KB is reached
    // inside it. The limit applies only while the function runs.
    utWriteFailures::WithFileSizeLimit(64 * 1024, [&] {
        ProjectJob whole = job.View();
        refused = ProjectFile::Write(path, whole);
    });
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.code, ProjectFileCode::kCompoundFile);
    EXPECT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_TRUE(Others({QStringLiteral("job.gvx")}).isEmpty());
}

// A save killed part way (a child process whose file-size limit stops it at its first write, or
// after some kilobytes) leaves at most a temporary the program knows, which the next save into
// the folder removes; the file it was replacing opens as it was.
TEST_F(ProjectFileFixture, ASaveKilledPartWayLeavesNothingAfterTheNextSave) {
    Job job;
    FillRichJob(job);
    ASSERT_TRUE(Save(job, path).ok);
    const QByteArray before = FileBytes(path);
    // All these limits are below the size of the file, whose drawing alone takes more than 320,000
    // bytes, so no child can finish its save.
    for (const rlim_t killedAfterBytes : {rlim_t(0), rlim_t(512), rlim_t(8 * 1024), rlim_t(200 * 1024)}) {
        SCOPED_TRACE(killedAfterBytes);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Writing past the file-size limit raises a signal that ends the process by default,
            // which stands for the kill. The core limit of zero keeps the dying child from leaving
            // a core file.
            const struct rlimit noCore { 0, 0 }, fileSize{killedAfterBytes, killedAfterBytes};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::setrlimit(RLIMIT_FSIZE, &fileSize);
            // The child has its own copy of the job's memory, so this change is never seen by the
            // parent; it could only appear through the file.
            job.parameters.SetString(QStringLiteral("Notes"), QStringLiteral("never saved"));
            ProjectJob view = job.View();
            // A save that returns means the limit did not strike. The child then leaves with
            // _exit, which runs no destructors, so it cannot remove the temporary folder the
            // parent is still using; the parent sees a normal exit and fails the test.
            ProjectFile::Write(path, view);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not stopped";
        EXPECT_EQ(FileBytes(path), before);
        // What is left is allowed only under a name the program recognises, since the cleaning in
        // the next save goes by that name.
        for (const QString& left : Others({QStringLiteral("job.gvx")}))
            EXPECT_TRUE(utIsSaveFileName(left)) << "only a temporary the program knows: " << qPrintable(left);
    }
    Job opened;
    ASSERT_TRUE(Open(opened, path).ok);
    EXPECT_EQ(opened.parameters.GetString(QStringLiteral("Notes"), {}, false),
              QStringLiteral("Oak sign, two passes"));
    // A save under another name in the same folder must clear the temporaries of all the killed
    // saves.
    ASSERT_TRUE(Save(opened, folder.filePath(QStringLiteral("other.gvx"))).ok);
    EXPECT_TRUE(Others({QStringLiteral("job.gvx"), QStringLiteral("other.gvx")}).isEmpty());
}

// The earlier save scheme's temporaries of killed saves ("gvx" + six characters + ".tmp", empty
// or a whole project file) go on the next save or open once they are a day old; anything that
// only looks like one, is young, is not the user's own or is the library's ".gsf-save-*" stays.
TEST_F(ProjectFileFixture, TheEarlierSchemesStaleTemporariesGoAndNothingElse) {
    Job job;
    FillRichJob(job);
    ASSERT_TRUE(Save(job, path).ok);
    const QByteArray project = FileBytes(path);
    // An hour over the limit, so the time the test itself takes cannot decide a case.
    const qint64 dayAndHour = kOldSaveFileMinAgeSeconds + 3600;
    enum Kind { Empty, Project, Text, LinkToOldEmpty, SecondLink, OtherUsers };
    // Each row that stays breaks one condition: "gvxYoung2.tmp" is ten minutes short of the age,
    // "gvxShort.tmp" has five characters where six are needed, "gvxAb_2Cd.tmp" has an underscore,
    // "GVXAb12Cd.tmp" has the wrong case. Only the first two rows meet them all.
    const struct {
        const char* name;
        Kind kind;
        qint64 ageSeconds;
        bool removed;
    } cases[] = {
        {"gvxAb12Cd.tmp", Empty, dayAndHour, true},
        {"gvx9zZ0aQ.tmp", Project, dayAndHour, true},
        {"gvxYoung1.tmp", Empty, 600, false},
        {"gvxYoung2.tmp", Project, kOldSaveFileMinAgeSeconds - 600, false},
        {"gvxNotes1.tmp", Text, dayAndHour, false},
        {"gvxShort.tmp", Empty, dayAndHour, false},
        {"gvxAb_2Cd.tmp", Empty, dayAndHour, false},
        {"gvxAb12Cd.tmp.bak", Empty, dayAndHour, false},
        {"xgvxAb12Cd.tmp", Empty, dayAndHour, false},
        {"GVXAb12Cd.tmp", Empty, dayAndHour, false},
        {".gsf-save-Ab12Cd", Project, dayAndHour, false},
        {".gsf-save-Ef34Gh", Empty, dayAndHour, false},
        {"gvxLinked.tmp", LinkToOldEmpty, dayAndHour, false},
        {"gvxTwoNam.tmp", SecondLink, dayAndHour, false},
        {"gvxOthers.tmp", OtherUsers, dayAndHour, false},
    };
    // Target of both link rows. It is empty and old itself, so only the fact that they are links
    // can save those names.
    const QString kept = folder.filePath(QStringLiteral("kept old empty"));
    ASSERT_TRUE(QFile(kept).open(QIODevice::WriteOnly));
    QStringList expected{QStringLiteral("job.gvx"), QStringLiteral("kept old empty")};
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QByteArray file = QFile::encodeName(folder.filePath(name));
        if (c.kind == LinkToOldEmpty) {
            ASSERT_EQ(::symlink(QFile::encodeName(kept).constData(), file.constData()), 0);
        } else if (c.kind == SecondLink) {
            ASSERT_EQ(::link(QFile::encodeName(kept).constData(), file.constData()), 0);
        } else {
            QFile out(folder.filePath(name));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.kind == Project ? project : c.kind == Text ? QByteArray("notes\n") : QByteArray());
        }
        // Without superuser rights the file cannot be given to someone else. It would then be an
        // ordinary stale temporary and be removed rightly, so the row is dropped.
        if (c.kind == OtherUsers && (::geteuid() != 0 || ::lchown(file.constData(), 65534, 65534) != 0)) {
            ASSERT_TRUE(QFile::remove(folder.filePath(name))); // only the superuser gives a file away
            continue;
        }
        // lutimes sets the times of the link itself and not of its target, so the symbolic link is
        // as old as the other rows.
        const time_t when = std::time(nullptr) - time_t(c.ageSeconds);
        const struct timeval times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::lutimes(file.constData(), times), 0);
        if (!c.removed)
            expected << name;
    }
    // The target is aged as well, so a cleaner that followed the link would find an old, empty
    // file.
    struct timeval keptTimes[2] = {{std::time(nullptr) - time_t(dayAndHour), 0},
                                   {std::time(nullptr) - time_t(dayAndHour), 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(kept).constData(), keptTimes), 0);

    Job opened;
    ASSERT_TRUE(Open(opened, path).ok);
    // Nothing beyond the expected names is left; the loop below checks the other direction, that
    // none of the expected ones was removed.
    EXPECT_EQ(Others(expected), QStringList()) << "removed on open";
    QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : expected)
        EXPECT_TRUE(left.contains(name)) << "kept: " << qPrintable(name);
    // A further pass finds nothing to remove, so the open has done all of it.
    EXPECT_EQ(RemoveStaleOldSchemeSaveFiles(folder.path()), 0);
}

TEST_F(ProjectFileFixture, SaveShowsItsProgressAndHoldsTheWorkingCount) {
    EXPECT_EQ(uiFileLoadSaveProgress::ActiveBar(), nullptr);
    uiFileLoadSaveProgress::StepActive(); // no save running: nothing happens
    {
        // The bar and the working count both live as long as this object, as the checks after the
        // scope show.
        uiFileLoadSaveProgress progress;
        EXPECT_EQ(AppWorkingCount(), 1);
        ASSERT_NE(uiFileLoadSaveProgress::ActiveBar(), nullptr);
        progress.ShowVectorText();
        EXPECT_TRUE(uiFileLoadSaveProgress::ActiveBar()->GetPaneText().contains(
            QStringLiteral("Saving File - Writing Vector Data")));
        EXPECT_FALSE(progress.IsCancelled());
    }
    EXPECT_EQ(AppWorkingCount(), 0);
    EXPECT_EQ(uiFileLoadSaveProgress::ActiveBar(), nullptr);
}

namespace {
// One way of spoiling a good file and how the open must answer. `spoil` changes a copy of the good
// streams, so the cases do not affect each other.
struct RefusedCase {
    const char* what;
    std::function<void(Streams&)> spoil;
    // Zero means that the code is not checked, only the message.
    int code;
    const char* textPart; // in the message shown
};
} // namespace

TEST_F(ProjectFileFixture, RefusedFilesSayWhyAndLeaveTheJobAsItWas) {
    Job source;
    FillRichJob(source);
    ASSERT_TRUE(Save(source, path).ok);
    const Streams good = ReadStreams(path);

    // The newer version alone does not cause the refusal here. The cut toolpath stream does, with
    // code 10, and the version record then adds to the message who wrote the file.
    auto laterWriter = [](Streams& s) {
        QByteArray bytes;
        Archive ar(bytes, Archive::Mode::Store);
        ar << int32_t(1) << QStringLiteral("Gravix Pro") << QStringLiteral("7.000 ") << QString() << QString()
           << QString() << QString() << int32_t(-10) << int32_t(2) << int32_t(0) << QStringLiteral("7.000 ");
        s[QStringLiteral("VersionData/Version")] = bytes;
        s[QStringLiteral("Toolpaths/ToolpathData")].truncate(20);
    };
    // Refused for the product name in the version record, although the rest of the file is good.
    auto zenkor = [](Streams& s) {
        QByteArray bytes;
        Archive ar(bytes, Archive::Mode::Store);
        ar << int32_t(1) << QStringLiteral("Zenkor Studio") << QStringLiteral("2.000 ") << QString()
           << QString() << QString() << QString() << int32_t(0);
        s[QStringLiteral("VersionData/Version")] = bytes;
    };
    // Overwrites the version number at the given offset and leaves the rest of the record as it
    // was, so the number is the only reason to refuse it.
    auto newerRecord = [](const char* stream, int at, int32_t version) {
        return [=](Streams& s) { SetInt32At(s[QString::fromLatin1(stream)], at, version); };
    };
    // The stream is well formed, but the object in it is a TestGuides where a model manager
    // belongs, so the class check has to catch it.
    auto modelManager = [](Streams& s) {
        QByteArray bytes;
        Archive ar(bytes, Archive::Mode::Store);
        TestGuides stand;
        ar << int32_t(2);
        ar.WriteObject(&stand);
        ar << GUID{};
        s[QStringLiteral("ModelObjects/ObjectData")] = bytes;
    };
    // The version numbers lie just above what is accepted: a save writes document record 12, so 13
    // is the first to be refused. The codes tell which stream failed, and a missing stream and a
    // damaged one differ: toolpaths give 9 when absent and 10 when cut short.
    const RefusedCase cases[] = {
        {"later writer", laterWriter, 10, "File was written by version Gravix Pro 7.000 "},
        {"Zenkor", zenkor, 0, "Zenkor files cannot be opened by this program"},
        {"no vector data",
         [](Streams& s) {
             s.erase(QStringLiteral("VectorData/MaterialSize"));
             s.erase(QStringLiteral("VectorData/DocumentData"));
             s.erase(QStringLiteral("VectorData/2dDataV2"));
         },
         2, "Code 2"},
        {"no drawing", [](Streams& s) { s.erase(QStringLiteral("VectorData/2dDataV2")); }, 3, "Code 3"},
        {"no toolpath stream", [](Streams& s) { s.erase(QStringLiteral("Toolpaths/ToolpathData")); }, 9,
         "Code 9"},
        {"no simulation", [](Streams& s) { s.erase(QStringLiteral("Toolpaths/Simulation")); }, 13, "Code 13"},
        {"document record 13", newerRecord("VectorData/DocumentData", 0, 13), 102, "Code 102"},
        {"drawing record 2", newerRecord("VectorData/2dDataV2", 0, 2), 103, "Code 103"},
        {"simulation record 3", newerRecord("Toolpaths/Simulation", 0, 3), 14, "Code 14"},
        {"position record 2", newerRecord("Toolpaths/ToolpathPosData", 0, 2), 12, "Code 12"},
        {"not a model manager", modelManager, 502, "Code 502"},
        {"truncated toolpaths", [](Streams& s) { s[QStringLiteral("Toolpaths/ToolpathData")].chop(7); }, 10,
         "Code 10"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        Streams spoiled = good;
        c.spoil(spoiled);
        const QString bad = folder.filePath(QStringLiteral("bad.gvx"));
        WriteStreams(bad, spoiled);
        // The target is filled with values unlike the file's, such as a 250 wide block against 600
        // and one toolpath against two. A load that got part of the way before failing would
        // therefore change the print.
        Job target;
        target.block.Setup(true, 250, 250, 10, BLC, gePoint2(), Z_TOP);
        target.layers.CreateDefaultLayer();
        target.toolpaths.AddToolpath(MakeToolpath());
        target.shading.fillMode = 1;
        const JobPrint before = Print(target);
        hooks.boxes.clear();
        const ProjectFileOutcome outcome = Open(target, bad);
        EXPECT_FALSE(outcome.ok);
        if (c.code) {
            EXPECT_EQ(outcome.code, c.code);
        }
        // One message for one refusal: a second box would mean that two levels reported the same
        // failure.
        ASSERT_EQ(hooks.boxes.size(), 1u);
        EXPECT_TRUE(hooks.boxes[0].text.contains(QString::fromLatin1(c.textPart)))
            << qPrintable(hooks.boxes[0].text);
        EXPECT_TRUE(Print(target) == before);
    }
}

// A component's height grid of 0.6 MB announcing a 4.29 GB block made the open zero-fill the whole
// block (a minute and 4.2 GB) before refusing it.  The open is refused for what the file holds,
// with the grid's own words after the code, and the job stays as it was.
TEST_F(ProjectFileFixture, AComponentGridAnnouncingGigabytesIsRefusedWithoutAllocatingThem) {
    using namespace cmComponentFixtures;
    // A small job with a single component, so the grid's record is easy to find and the file stays
    // far below a megabyte.
    Job source;
    ASSERT_TRUE(source.block.Setup(true, 100, 50, 10, BLC, gePoint2(), Z_TOP));
    PlaceInstance(*source.models, AddModel(*source.models, FlatModel(10.0, 10.0, 2.0f)), IdentityMatrix2D());
    ASSERT_TRUE(Save(source, path).ok);
    const Streams good = ReadStreams(path);
    const QByteArray& objects = good.at(QStringLiteral("ModelObjects/ObjectData"));
    // The first stream is caught by comparing its header with the announced size. In the second
    // the header agrees, so the check has to look at how much packed data there is.
    const struct {
        const char* name;
        oversized::Stream stream;
        const char* message;
    } cases[] = {
        {"a small grid's header", oversized::Stream::SmallGridHeader,
         "cmMeshModel::ReadFromArchive - the block's header does not match its announced size"},
        {"a header of the announced size", oversized::Stream::HeaderOfTheSize,
         "cmMeshModel::ReadFromArchive - the packed block is too short for its size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Streams spoiled = good;
        // The grid's packed record (10 x 10 heights) replaced.
        QByteArray& spoiledObjects = spoiled[QStringLiteral("ModelObjects/ObjectData")];
        // The size names the record to replace: 10 x 10 heights of four bytes are 400, and with
        // the 64 in front of them 464. An empty result means that no such record was found.
        spoiledObjects = oversized::WithRecordReplaced(objects, 64 + 4 * 100, c.stream);
        ASSERT_FALSE(spoiledObjects.isEmpty());
        const QString bad = folder.filePath(QStringLiteral("oversized.gvx"));
        WriteStreams(bad, spoiled);
        ASSERT_LT(QFileInfo(bad).size(), 1 << 20);
        Job target;
        target.block.Setup(true, 250, 250, 10, BLC, gePoint2(), Z_TOP);
        target.layers.CreateDefaultLayer();
        target.toolpaths.AddToolpath(MakeToolpath());
        const JobPrint before = Print(target);
        hooks.boxes.clear();
        // Reset directly before the open, so that building the files and the target job does not
        // count.
        ResetLargestAllocation();
        const ProjectFileOutcome outcome = Open(target, bad);
        // The limit is 64 MB, far above what this file needs and far below the 4.29 GB its record
        // announces.
        EXPECT_LT(LargestAllocation(), size_t(64) << 20);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.code, 502);
        ASSERT_EQ(hooks.boxes.size(), 1u);
        EXPECT_TRUE(hooks.boxes[0].text.contains(QString::fromLatin1(c.message)))
            << qPrintable(hooks.boxes[0].text);
        EXPECT_TRUE(Print(target) == before);
        // JobPrint does not cover the components, so they are checked separately.
        EXPECT_TRUE(target.models->Root().GetChildren().empty());
    }
}

TEST_F(ProjectFileFixture, OlderAndPartialFilesStillOpen) {
    Job source;
    FillRichJob(source);
    ASSERT_TRUE(Save(source, path).ok);
    const Streams good = ReadStreams(path);
    const QString other = folder.filePath(QStringLiteral("other.gvx"));

    {
        SCOPED_TRACE("no version data, no material size");
        Streams s = good;
        s.erase(QStringLiteral("VersionData/Version"));
        s.erase(QStringLiteral("VectorData/MaterialSize"));
        WriteStreams(other, s);
        Job target;
        // Given a block on purpose: it must be emptied by the open, not kept from the job before.
        target.block.Setup(true, 250, 250, 10, BLC, gePoint2(), Z_TOP);
        const ProjectFileOutcome outcome = Open(target, other);
        EXPECT_TRUE(outcome.ok);
        EXPECT_FALSE(outcome.hasMaterialBlock);
        EXPECT_TRUE(target.block.IsEmpty()) << "a file without a material size opens without a block";
        EXPECT_TRUE(outcome.version.productName.isEmpty());
    }
    {
        SCOPED_TRACE("wizard file");
        Streams s = good;
        // A wizard file is made here by setting the document record to version 1 and cutting it to
        // those four bytes.
        SetInt32At(s[QStringLiteral("VectorData/DocumentData")], 0, 1);
        s[QStringLiteral("VectorData/DocumentData")].truncate(4);
        WriteStreams(other, s);
        Job target;
        hooks.boxes.clear();
        const ProjectFileOutcome outcome = Open(target, other);
        EXPECT_TRUE(outcome.ok);
        EXPECT_TRUE(outcome.wizardFile);
        ASSERT_EQ(hooks.boxes.size(), 1u);
        EXPECT_EQ(hooks.boxes[0].text, QString::fromLatin1(kWizardFileText));
        // The open succeeds with a message and without layers, while both toolpaths are still
        // read.
        EXPECT_EQ(target.layers.GetCount(), 0);
        EXPECT_EQ(target.toolpaths.GetCount(), 2);
    }
    {
        SCOPED_TRACE("version record of an older writer, document record of version 5");
        Streams s = good;
        QByteArray version;
        Archive ar(version, Archive::Mode::Store);
        // A version record of the first kind ends with the number 7; there is no second version
        // text after it, so that field has to stay empty.
        ar << int32_t(1) << QStringLiteral("Gravix Pro") << QStringLiteral("6.050 ") << QString() << QString()
           << QString() << QString() << int32_t(7);
        s[QStringLiteral("VersionData/Version")] = version;
        QByteArray& document = s[QStringLiteral("VectorData/DocumentData")];
        // Only the version number changes. Fields that version 5 does not have must not be read,
        // while the notes are still found.
        SetInt32At(document, 0, 5);
        WriteStreams(other, s);
        Job target;
        // Unlike the 3 in the source job, so a guide read from the file by mistake would show.
        static_cast<TestGuides&>(*target.guides).count = 42;
        const ProjectFileOutcome outcome = Open(target, other);
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.version.reservedValue, 7);
        EXPECT_TRUE(outcome.version.secondVersionText.isEmpty());
        EXPECT_EQ(static_cast<TestGuides&>(*target.guides).count, 42)
            << "a version 5 record keeps the guides";
        EXPECT_EQ(target.parameters.GetString(QStringLiteral("Notes"), {}, false),
                  QStringLiteral("Oak sign, two passes"));
    }
    {
        SCOPED_TRACE("simulation record of version 1 (no material or toolpath colour)");
        // The user's colours are saved before the target job is made, so they are the ones to fall
        // back on when the file has none.
        SimulationDisplaySettings user;
        user.materialColour = 0x00010203;
        user.toolpathColour = 0x00040506;
        user.Save();
        Streams s = good;
        QByteArray simulation;
        Archive ar(simulation, Archive::Mode::Store);
        // Version 1, then the fill colour, then the fill mode of 1 that the checks below look for;
        // the material and toolpath colours are absent.
        ar << int32_t(1) << int32_t(0x00ABCDEF) << int32_t(1) << int32_t(1) << int32_t(0) << int32_t(100)
           << int32_t(1) << int32_t(0) << int32_t(1) << QString();
        s[QStringLiteral("Toolpaths/Simulation")] = simulation;
        WriteStreams(other, s);
        Job target;
        ASSERT_TRUE(Open(target, other).ok);
        EXPECT_EQ(target.shading.globalFillColour, 0x00ABCDEFu);
        EXPECT_EQ(target.shading.fillMode, 1);
        EXPECT_EQ(target.shading.materialColour, 0x00010203u) << "the user's material colour stays";
        EXPECT_EQ(target.shading.toolpathColour, 0x00040506u) << "the user's toolpath colour stays";
    }
}

TEST(ProjectFileRecords, ErrorTextNamesALaterWriterOnly) {
    FileVersionInfo later;
    later.productName = QStringLiteral("Gravix Pro");
    // One step above this program's 6.091, so the text gains the paragraph about a later version.
    // The record of this program, further down, has the same product and gets the short text only.
    later.versionText = QStringLiteral("6.092 ");
    const QString text = ComposeFileErrorText(QStringLiteral("/a/b.gvx"), 102, &later, kFileOpenFailedId);
    EXPECT_EQ(text,
              QStringLiteral("Failed to open file\r\n/a/b.gvx\r\nCode 102\r\n\r\nThis file was written by a "
                             "later version of the program\nTo read this file you will need the later "
                             "version\r\n\r\nFile was written by version 6.092    \r\n"));
    FileVersionInfo same = FileVersionInfo::ThisProgram();
    int major = 0, minor = 0;
    ASSERT_TRUE(same.ParseVersion(major, minor));
    EXPECT_EQ(major, 6);
    EXPECT_EQ(minor, 91);
    EXPECT_EQ(ComposeFileErrorText(QStringLiteral("x"), 1, &same, kFileCreateFailedId),
              QStringLiteral("Failed to create file\r\nx\r\nCode 1"));
}

TEST(ProjectFileRecords, DocumentRecordReportsItsVersionBeforeFailing) {
    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        // Version 13 is one above the 12 that a save writes.
        ar << uint32_t(13) << uint8_t(0) << int32_t(0);
    }
    Archive ar(bytes, Archive::Mode::Load);
    uint32_t version = 0;
    // The job holds no parts at all, so the version has to be refused before any of them is used.
    ProjectJob job;
    try {
        ProjectFile::DoSerialize(ar, version, job, nullptr, nullptr);
        ADD_FAILURE() << "version 13 must be refused";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "TolvaneCadDoc::DoSerialize - wrong version");
    }
    // The version is handed out before the exception is thrown, so the caller can still name it in
    // its message.
    EXPECT_EQ(version, 13u);
}

TEST(ProjectFileRecords, OpeningAJobAdoptsItsColoursButNotTheUsersSwitches) {
    QTemporaryDir config;
    ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    SimulationDisplaySettings user;
    user.animate = false;
    user.drawTool = true;
    user.materialColour = 0x00010203;
    user.Save();

    SimulationDisplaySettings stored;
    // Each switch is the opposite of the user's, so taking over the wrong one cannot go unnoticed.
    stored.animate = true;
    stored.drawTool = false;
    stored.materialColour = 0x00AABBCC;
    stored.fillMode = 2;
    QByteArray bytes;
    {
        // The scope ends the writing archive before the bytes are read.
        Archive ar(bytes, Archive::Mode::Store);
        stored.Serialize(ar);
    }
    SimulationDisplaySettings read;
    Archive in(bytes, Archive::Mode::Load);
    read.Serialize(in);

    SimulationDisplaySettings current;
    // Starts from the user's settings saved above, then takes the job's colours and fill mode.
    current.AdoptFromJob(read, GetAppSimulationShading().Textures());
    EXPECT_EQ(current.materialColour, 0x00AABBCCu);
    EXPECT_EQ(current.fillMode, 2);
    EXPECT_FALSE(current.animate);
    EXPECT_TRUE(current.drawTool);
    // Loaded from the settings again: the adopted colour has been stored, and the user's switch is
    // stored as it was.
    SimulationDisplaySettings saved;
    saved.Load();
    EXPECT_EQ(saved.materialColour, 0x00AABBCCu);
    EXPECT_FALSE(saved.animate);
}

// Corrupt input of every kind gets a message, never a crash, and leaves the job alone.
TEST_F(ProjectFileFixture, CorruptFilesNeverCrashTheLoader) {
    // Kept small because the file is opened again for almost every byte it has.
    Job source;
    ASSERT_TRUE(source.block.Setup(true, 100, 50, 10, BLC, gePoint2(), Z_TOP));
    source.layers.GetLayerWithName(QStringLiteral("Cut"))
        ->AddObject(cadtest::ContourObject(cadtest::Square(0, 0, 10)).release(), false);
    source.toolpaths.AddToolpath(MakeToolpath());
    ASSERT_TRUE(Save(source, path).ok);
    const QByteArray whole = FileBytes(path);
    const Streams good = ReadStreams(path);
    const QString bad = folder.filePath(QStringLiteral("bad.gvx"));

    // Opens the spoiled file into a new job. A refusal must give exactly one message and leave the
    // job alone; a success is no failure here, so the caller decides what to make of the result.
    auto tryOpen = [&](const char* what, int detail) {
        Job target;
        const JobPrint before = Print(target);
        hooks.boxes.clear();
        const ProjectFileOutcome outcome = Open(target, bad);
        if (!outcome.ok) {
            EXPECT_EQ(hooks.boxes.size(), 1u) << what << " " << detail;
            EXPECT_TRUE(Print(target) == before) << what << " " << detail;
        }
        return outcome.ok;
    };

    // The container cut at every length.
#ifdef __SANITIZE_ADDRESS__
    const int stride = 7;
#else
    const int stride = 1;
#endif
    // The full length is left out, since the whole file opens; every shorter one must be refused.
    // With the address sanitizer only lengths 0, 7, 14 and so on are tried.
    for (int length = 0; length < whole.size(); length += stride) {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(whole.left(length));
        file.close();
        EXPECT_FALSE(tryOpen("container cut at", length));
    }
    // Each stream cut short, flipped and given inflated counts.
    std::mt19937 random(20261214);
    // The generator has a fixed seed and the map a fixed order, so a failing case comes back on
    // the next run.
    for (const auto& [name, bytes] : good) {
        // About forty cuts for each stream: 400 bytes are cut every 10, and a stream shorter than
        // 80 bytes at every length.
        for (int length = 0; length < bytes.size(); length += std::max(1, int(bytes.size()) / 40)) {
            Streams s = good;
            s[name] = bytes.left(length);
            WriteStreams(bad, s);
            // The result is not checked, because a shortened stream may still be readable; tryOpen
            // has made its own checks.
            tryOpen(qPrintable(name), length);
        }
        for (int flip = 0; flip < 40; ++flip) {
            Streams s = good;
            QByteArray& b = s[name];
            if (b.isEmpty())
                break;
            const int at = int(random() % uint32_t(b.size()));
            // Even rounds flip one bit. Odd ones set high bits of a number, so a count of 5
            // becomes 2147418117, unless fewer than four bytes are left: at 97 of 100 the four
            // bytes would end at 101, so a bit is flipped there too.
            if (flip % 2 == 0 || at + 4 > b.size())
                b[at] = char(uint8_t(b[at]) ^ uint8_t(1u << (random() % 8)));
            else
                SetInt32At(b, at, Int32At(b, at) | 0x7FFF0000);
            WriteStreams(bad, s);
            tryOpen(qPrintable(name), at);
        }
    }
}

} // namespace ProjectFileTest
