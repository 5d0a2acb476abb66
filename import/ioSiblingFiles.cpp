/*
 * Reads z3m, z3d and lmx files into a material block, relief or mask, boundary or photo, and
 * toolpaths. The z3m and lmx file readers copy the named streams into memory and pass them on as
 * pointers, null for an absent one, to a stream reader that parses them. Parsing reports trouble
 * by throwing, and the stream readers turn that into false and a reason. Results are built in a
 * local object and moved to the caller only when complete, so a failed read leaves empty contents
 * behind. The remaining functions tell a file's kind, compare its material with the job's and name
 * imported toolpaths.
 */
#include "import/ioSiblingFiles.h"

#include "geometry/geMatrix3.h"
#include "geometry/zdContourGroup.h"
#include "import/ioPictureReader.h"
#include "machining/mcGravixToContours.h"
#include "machining/mcToolpath.h"
#include "model/cmMeshModel.h"
#include "model/ioZ3dFile.h"
#include "model/rlfDrawableRelief.h"
#include "platform/Archive.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utSSFile.h"

#include <QFileInfo>

#include <cmath>
#include <iterator>
#include <optional>

// These are defaulted here because destroying a unique_ptr needs the complete type it points to,
// which the headers included above supply.
ioZ3mContents::ioZ3mContents() = default;
ioZ3mContents::~ioZ3mContents() = default;
ioZ3mContents::ioZ3mContents(ioZ3mContents&&) noexcept = default;
ioZ3mContents& ioZ3mContents::operator=(ioZ3mContents&&) noexcept = default;
ioLmxContents::ioLmxContents() = default;
ioLmxContents::~ioLmxContents() = default;
ioLmxContents::ioLmxContents(ioLmxContents&&) noexcept = default;
ioLmxContents& ioLmxContents::operator=(ioLmxContents&&) noexcept = default;

namespace {

// The relief header of the 3D sibling: what places the relief and gives the file's units.
struct ReliefHeader {
    // 0 means that the height block is scrambled and the relief is centred on the origin; any
    // other value means a plain block placed at the origin given below.
    int32_t layoutFlag = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    bool inMM = true;
    float width = 0, height = 0, originX = 0, originY = 0, originZ = 0;
};

ReliefHeader ReadReliefHeader(const QByteArray& bytes) {
    Archive ar(bytes, Archive::Mode::Load);
    ReliefHeader header;
    int32_t version = 0, unusedInt = 0, units = 0;
    QString unusedText;
    uint8_t unusedByte = 0;
    // The header accepts any version up to 1, whereas the position and boundary streams must have
    // exactly version 1.
    ar >> version;
    if (version > 1)
        throw WrongVersionError("GravixWizardDoc::SerializeVersionInfo - wrong version");
    // The fields follow one another without names, so the ones not needed must still be read, with
    // their exact types; leaving one out would shift everything after it.
    ar >> unusedText >> unusedInt >> unusedInt >> unusedText >> unusedText >> unusedByte;
    ar >> header.layoutFlag >> unusedInt >> unusedInt >> header.columns >> header.rows >> units;
    ar >> header.width >> header.height >> header.originX >> header.originY >> header.originZ;
    // Only a positive value means inches; zero and negative values count as millimetres.
    header.inMM = units <= 0;
    // Writing !(width > 0) also refuses NaN, which a test for width <= 0 would let through. The
    // finiteness tests then stop infinite sizes and unusable origins.
    if (header.columns < 1 || header.rows < 1 || !(header.width > 0.0f) || !(header.height > 0.0f) ||
        !std::isfinite(header.width) || !std::isfinite(header.height) || !std::isfinite(header.originX) ||
        !std::isfinite(header.originY) || !std::isfinite(header.originZ))
        throw ArchiveError("relief header: size or origin out of range");
    return header;
}

std::unique_ptr<cmMeshModel> ReadRelief(const QByteArray& bytes, const ReliefHeader& header) {
    Archive ar(bytes, Archive::Mode::Load);
    int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw ArchiveError("relief: negative byte count");
    // Announced counts are checked against the stream before anything is allocated.
    QByteArray block = ar.ReadBytes(size_t(count));
    // Multiplied in 64 bits, where two 32-bit counts cannot overflow. The block must hold 4 bytes
    // for each cell besides 64 others, so 10 by 10 cells need at least 464 bytes. A block shorter
    // than 64 bytes gives a limit of zero or less and is refused, since the header guarantees at
    // least one cell.
    const int64_t cells = int64_t(header.columns) * int64_t(header.rows);
    if (cells > (int64_t(block.size()) - 64) / 4)
        throw ArchiveError("relief: more cells announced than the stream holds");
    // XOR with the same key undoes itself, so one pass in place restores the bytes. It has to
    // happen before SetBlockData interprets them.
    if (header.layoutFlag == 0) {
        for (char& byte : block)
            byte = char(uint8_t(byte) ^ kZ3mReliefScrambleKey);
    }
    auto model = std::make_unique<cmMeshModel>();
    // The block brings its own column and row counts. They must agree with the header's, on which
    // the size check above and the placing below are based.
    if (!model->SetBlockData(reinterpret_cast<const uint8_t*>(block.constData()), block.size()) ||
        model->GetNX() != header.columns || model->GetNY() != header.rows)
        throw ArchiveError("relief: the height block does not match its header");
    // With layout 0 the header's origin is ignored: a width of 300 and a height of 200 put the
    // corner at -150, -100.
    if (header.layoutFlag != 0)
        model->SetOrigin(header.originX, header.originY, header.originZ);
    else
        model->SetOrigin(-header.width / 2, -header.height / 2, 0.0f);
    return model;
}

// Relief, boundary and moves alike.
void ConvertIntoJobUnits(ioZ3mContents& out, bool fileInMM, bool jobInMM) {
    const double factor = ioSiblingUnitFactor(fileInMM, jobInMM);
    // An exact comparison is enough, because ioSiblingUnitFactor returns the literal 1.0 when the
    // units agree.
    if (factor == 1.0)
        return;
    // The relief is told the target unit, while the boundary and the moves take the factor itself.
    // They must change together or they no longer line up. The material block is not touched here.
    if (out.relief)
        out.relief->ConvertUnits(jobInMM);
    if (out.boundary)
        out.boundary->Transform(ScalingMatrix2D(geVector2(factor, factor)));
    for (const auto& toolpath : out.toolpaths)
        toolpath->Scale(factor);
}

void ReadContents(const ioZ3mStreams& streams, ioZ3mContents& out) {
    // Position data is the only stream a z3m cannot do without; each of the others is skipped when
    // its pointer is null.
    if (!streams.position)
        throw ArchiveError("no position data");
    {
        Archive ar(*streams.position, Archive::Mode::Load);
        ar.SetJobInMM(streams.jobInMM);
        int32_t version = 0;
        ar >> version;
        if (version != 1)
            throw WrongVersionError("TolvaneCadDoc::ReadZ3x_file - wrong position version");
        out.block.Serialize(ar);
        uint8_t unusedByte = 0;
        double unusedDouble = 0;
        ar >> unusedByte >> unusedDouble;
    }
    // Read ahead of the relief because this header holds the relief's size, layout and origin as
    // well as the file's units. A relief stream that comes without it is ignored.
    if (streams.version) {
        const ReliefHeader header = ReadReliefHeader(*streams.version);
        out.hasUnits = true;
        out.fileInMM = header.inMM;
        if (streams.relief)
            out.relief = ReadRelief(*streams.relief, header);
    }
    if (streams.boundary) {
        Archive ar(*streams.boundary, Archive::Mode::Load);
        int32_t version = 0;
        ar >> version;
        if (version != 1)
            throw WrongVersionError("TolvaneCadDoc::ReadZ3x_file - wrong vector version");
        out.boundary.reset(ar.ReadObject<zdContourGroup>());
    }
    if (streams.toolpaths) {
        // Set as soon as the stream exists, so that a file with an empty toolpath list can be told
        // from one without toolpath data.
        out.hasToolpathData = true;
        Archive ar(*streams.toolpaths, Archive::Mode::Load);
        ar.SetJobInMM(streams.jobInMM);
        const int32_t count = ar.ReadBoundedCount(2);
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<mcToolpath> toolpath;
            ar >> toolpath;
            // Null entries are left out, so the list may end up shorter than the stored count.
            if (toolpath)
                out.toolpaths.push_back(std::move(toolpath));
        }
    }
    // Without a version stream the file states no units; the job's are then assumed, which makes
    // the factor 1 and leaves everything as read.
    ConvertIntoJobUnits(out, out.hasUnits ? out.fileInMM : streams.jobInMM, streams.jobInMM);
    // Under a boundary only the relief's data is shown.
    if (out.relief && out.boundary)
        ioTrimSiblingRelief(*out.relief);
}

} // namespace

bool ioReadZ3mStreams(const ioZ3mStreams& streams, ioZ3mContents& contents, QString* reason) {
    ioZ3mContents read;
    // Whatever derives from std::exception ends here, a failed allocation included, so callers
    // have to deal only with false and the reason.
    try {
        ReadContents(streams, read);
    } catch (const std::exception& error) {
        if (reason)
            *reason = QString::fromUtf8(error.what());
        contents = ioZ3mContents();
        return false;
    }
    contents = std::move(read);
    return true;
}

bool ioReadZ3mFile(const QString& path, bool jobInMM, ioZ3mContents& contents, QString* reason) {
    const auto fail = [&](const char* why) {
        if (reason)
            *reason = QString::fromLatin1(why);
        contents = ioZ3mContents();
        return false;
    };
    utSSFile file;
    if (!file.Open(path, STGM_READ | STGM_SHARE_EXCLUSIVE))
        return fail("not a compound file, or it cannot be opened");
    // Optional storages; a storage that exists must hold its stream.
    QByteArray data[5];
    bool present[5] = {};
    // Storages and streams are paired by index, and the same index picks the pointer filled in
    // below, so the three places must be changed together. Entry 0 is the required one.
    const char* const storages[] = {"PositionData", "VersionData", "ReliefData", "VectorData",
                                    "ToolpathData"};
    const char* const streamNames[] = {"Position", "Version", "ViewData", "Boundary", "Toolpath"};
    for (int i = 0; i < 5; ++i) {
        if (!file.OpenStorage(QString::fromLatin1(storages[i]), STGM_READ | STGM_SHARE_EXCLUSIVE)) {
            if (i == 0)
                return fail("no position data");
            continue;
        }
        utSSStream stream;
        if (!file.OpenStream(QString::fromLatin1(streamNames[i]), &stream, STGM_READ | STGM_SHARE_EXCLUSIVE))
            return fail("a storage lacks its stream");
        data[i] = stream.GetData();
        present[i] = true;
        file.CloseStorage();
    }
    ioZ3mStreams streams;
    // The pointers refer to the local array, which outlives the call below. Presence is recorded
    // apart from the bytes because a stream may exist and still be empty.
    streams.position = &data[0];
    streams.version = present[1] ? &data[1] : nullptr;
    streams.relief = present[2] ? &data[2] : nullptr;
    streams.boundary = present[3] ? &data[3] : nullptr;
    streams.toolpaths = present[4] ? &data[4] : nullptr;
    streams.jobInMM = jobInMM;
    return ioReadZ3mStreams(streams, contents, reason);
}

// Marks the zero level at the border as having no height, crops to the remaining data with a
// margin of two cells, and marks again. It stops at the first step that fails, when the relief may
// already have been changed. ReadContents ignores the result, so a relief that cannot be trimmed
// is kept.
bool ioTrimSiblingRelief(cmMeshModel& relief) {
    constexpr float kBackgroundLevel = 0.0f;
    constexpr float kBackgroundTolerance = 0.0001f;
    constexpr int kMarginCells = 2;
    if (!relief.ReplaceBorderLevel(kBackgroundLevel, cmMeshModel::kNoHeight, kBackgroundTolerance))
        return false;
    int left = 0, bottom = 0, right = 0, top = 0, columns = 0, rows = 0;
    if (!relief.FindDataExtent(cmMeshModel::kNoHeight, left, bottom, right, top, columns, rows,
                               kMarginCells) ||
        !relief.Crop(left, bottom, right, top))
        return false;
    // The crop has made a new border, so background that now lies along it needs a second pass.
    return relief.ReplaceBorderLevel(kBackgroundLevel, cmMeshModel::kNoHeight, kBackgroundTolerance);
}

bool ioReadZ3dFile(const QString& path, bool jobInMM, ioZ3mContents& contents, utDiagnosticSink& sink) {
    // Emptied first, so that the early returns below need no clearing of their own.
    contents = ioZ3mContents();
    ioZ3mContents read;
    // The reader gets the address of the local block, so the block must outlive it and is asked
    // for its units only after Failed has been checked.
    ioZ3dDataReader reader(path, &read.block, jobInMM, sink);
    if (reader.Failed())
        return false;
    // Toolpaths are required here, whereas a z3m may come without them. The refusal goes to the
    // sink, as this function has no reason text to return.
    if (reader.Toolpaths().empty()) {
        sink.Report(
            {kSiblingNoToolpathsId, {path}, QString::fromLatin1(kSiblingNoToolpathsText), MB_USERICON});
        return false;
    }
    read.hasUnits = true;
    // The units come from the material block here, not from a relief header as in a z3m.
    read.fileInMM = read.block.IsInMM();
    read.hasToolpathData = true;
    read.relief = std::move(reader.Relief());
    read.boundary = std::move(reader.Boundary());
    read.toolpaths = std::move(reader.Toolpaths());
    if (read.relief) {
        // The background is the relief's lowest level, wherever it touches the border.
        constexpr float kBackgroundTolerance = 0.00005f;
        float low = 0.0f, high = 0.0f;
        if (read.relief->ComputeHeightRange(low, high))
            read.relief->ReplaceBorderLevel(low, cmMeshModel::kNoHeight, kBackgroundTolerance);
    }
    // Converting comes after the background is marked, so the level and its tolerance still apply
    // in the file's units. A z3m is handled the other way round and trimmed after its conversion.
    ConvertIntoJobUnits(read, read.fileInMM, jobInMM);
    contents = std::move(read);
    return true;
}

namespace {

// The rectangle the toolpath's cutting moves cover; null when it has none or holds arcs.
std::unique_ptr<zdContourGroup> CutOutline(mcToolpath& toolpath, const mcMaterialBlock& block, bool jobInMM) {
    const std::unique_ptr<mcGravixToContours> output =
        mcGravixToContours::ForToolpath(toolpath, jobInMM ? 0.01 : 0.001);
    // The order matters: output is begun, the moves are sent, output is ended, and only then are
    // the contours taken. The first step that fails ends the chain.
    if (!output->BeginOutput(nullptr, &toolpath, nullptr) || !toolpath.OutputMoves(output.get(), block) ||
        !output->EndOutput())
        return nullptr;
    std::unique_ptr<zdContourGroup> outline = output->TakeContours();
    // An empty group is turned into null, so callers need a single test for whether there is an
    // outline.
    return outline && !outline->IsEmpty() ? std::move(outline) : nullptr;
}

void ReadLmxContents(const ioLmxStreams& streams, ioLmxContents& out) {
    // All of these must be present before anything is parsed, and the first one missing, in this
    // order, gives the reason. Of the seven, only the material size, the mask relief and the photo
    // are parsed below.
    const std::pair<const QByteArray*, const char*> required[] = {
        {streams.data, "no photo-carving data"},
        {streams.materialSize, "no material size"},
        {streams.simulation, "no simulation"},
        {streams.toolpathParameters, "no toolpath parameters"},
        {streams.tools, "no tools"},
        {streams.imageRelief, "no mask relief"},
        {streams.image, "no photo"}};
    for (const auto& [stream, missing] : required)
        if (!stream)
            throw ArchiveError(missing);
    {
        Archive ar(*streams.materialSize, Archive::Mode::Load);
        ar.SetJobInMM(streams.jobInMM);
        out.block.Serialize(ar);
    }
    {
        Archive ar(*streams.imageRelief, Archive::Mode::Load);
        std::unique_ptr<SerialObject> object(ar.ReadObject(&rlfDrawableRelief::classInfo));
        // The cast goes down the hierarchy in two steps and is not checked at run time; it relies
        // on the class named in the ReadObject call. Ownership passes from the temporary pointer
        // to the mask.
        out.mask.reset(static_cast<rlfDrawableRelief*>(static_cast<z3dDrawable*>(object.release())));
    }
    {
        Archive ar(*streams.image, Archive::Mode::Load);
        int32_t count = 0;
        ar >> out.photoType >> count;
        // Must precede the conversion to size_t, where -1 would become the largest size there is.
        if (count < 0)
            throw ArchiveError("photo: negative byte count");
        const QByteArray encoded = ar.ReadBytes(size_t(count));
        QString why;
        // The empty braces select the default picture limits, so an embedded photo is bounded just
        // like a picture file read with the defaults.
        std::optional<gxPicture> photo = ioDecodePicture(encoded, {}, &why);
        if (!photo)
            throw ArchiveError(("photo: " + why).toStdString());
        out.photo = std::move(*photo);
    }
    if (streams.toolpath) {
        out.hasToolpathData = true;
        Archive ar(*streams.toolpath, Archive::Mode::Load);
        ar.SetJobInMM(streams.jobInMM);
        int32_t unused = 0;
        ar >> unused >> out.toolpath;
        if (out.toolpath) {
            // Segments are merged first, so the outline is made from the toolpath in the form that
            // is kept.
            out.toolpath->MergeSegments();
            // Needs the block read above. A null outline is no error; the toolpath is kept without
            // one.
            out.toolpathOutline = CutOutline(*out.toolpath, out.block, streams.jobInMM);
        }
    }
}

} // namespace

bool ioReadLmxStreams(const ioLmxStreams& streams, ioLmxContents& contents, QString* reason) {
    ioLmxContents read;
    try {
        ReadLmxContents(streams, read);
    } catch (const std::exception& error) {
        if (reason)
            *reason = QString::fromUtf8(error.what());
        contents = ioLmxContents();
        return false;
    }
    contents = std::move(read);
    return true;
}

bool ioReadLmxFile(const QString& path, bool jobInMM, ioLmxContents& contents, QString* reason) {
    contents = ioLmxContents();
    utSSFile file;
    if (!file.Open(path, STGM_READ | STGM_SHARE_EXCLUSIVE)) {
        if (reason)
            *reason = QStringLiteral("not a compound file, or it cannot be opened");
        return false;
    }
    struct Part {
        const char* storage;
        const char* stream;
    };
    // The order must match the members of ioLmxStreams as they are filled below. The optional
    // toolpath has to stay last, because the loop recognises it by the last index.
    constexpr Part kParts[] = {{"LumenetcherData", "Data"},
                               {"LumenetcherData", "MaterialSize"},
                               {"LumenetcherData", "Simulation"},
                               {"LumenetcherData", "ToolpathParameters"},
                               {"LumenetcherData", "Tools"},
                               {"ReliefData", "ImageRelief"},
                               {"ImageData", "Image"},
                               {"ToolpathData", "Toolpath"}};
    constexpr int kPartCount = int(std::size(kParts));
    QByteArray data[kPartCount];
    bool present[kPartCount] = {};
    for (int i = 0; i < kPartCount; ++i) {
        if (!file.OpenStorage(QString::fromLatin1(kParts[i].storage), STGM_READ | STGM_SHARE_EXCLUSIVE))
            continue; // a required part missing is named below
        utSSStream stream;
        // A required stream that is missing is merely left unmarked, so that ReadLmxContents can
        // name it. A toolpath storage without its stream is refused at once, since later it would
        // look like a file that never had a toolpath.
        if (file.OpenStream(QString::fromLatin1(kParts[i].stream), &stream,
                            STGM_READ | STGM_SHARE_EXCLUSIVE)) {
            data[i] = stream.GetData();
            present[i] = true;
        } else if (i == kPartCount - 1) {
            file.CloseStorage();
            if (reason)
                *reason = QStringLiteral("a storage lacks its stream");
            return false;
        }
        file.CloseStorage();
    }
    const auto at = [&](int i) { return present[i] ? &data[i] : nullptr; };
    const ioLmxStreams streams{at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), jobInMM};
    return ioReadLmxStreams(streams, contents, reason);
}

// Only the last suffix counts, in upper or lower case: "part.v2.Z3M" is a z3m. The file is not
// opened, so a misleading suffix shows up only when it is read.
ioSiblingKind ioSiblingKindOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("z3m"))
        return ioSiblingKind::Z3m;
    if (suffix == QLatin1String("z3d"))
        return ioSiblingKind::Z3d;
    if (suffix == QLatin1String("lmx"))
        return ioSiblingKind::Lmx;
    return ioSiblingKind::None;
}

namespace {
QString ZOriginText(int zOrigin) {
    return zOrigin == Z_TOP ? QStringLiteral("on the material surface")
                            : QStringLiteral("on the machine bed");
}
} // namespace

// Reports one mismatch at most. Origins are compared first, so the thickness test can rely on both
// blocks sharing one; with Z zero on the surface it is skipped. When nothing is found, the result
// is returned as constructed.
ioMaterialMismatch ioCheckSiblingMaterial(const mcMaterialBlock& file, const mcMaterialBlock& job) {
    ioMaterialMismatch mismatch;
    if (file.GetZOrigin() != job.GetZOrigin()) {
        mismatch.messageId = kSiblingZOriginsId;
        mismatch.text =
            QStringLiteral("<h2><font color='maroon'>Different Z Zero origins ...</font></h2><br><hr><br>\n"
                           "The toolpath(s) being loaded have the Z Zero origin %1.\n\n"
                           "The current file has the Z Zero origin %2")
                .arg(ZOriginText(file.GetZOrigin()), ZOriginText(job.GetZOrigin()));
        return mismatch;
    }
    // Depths below a surface that is not Z zero move with the thickness (by all of it on the
    // table, by half at the centre).
    if (job.GetZOrigin() != Z_TOP && std::fabs(file.GetThickness() - job.GetThickness()) > 0.001) {
        // Thicknesses of 18.0 and 18.0005 pass as equal, while 18.0 and 19.0 end up here.
        mismatch.messageId = kSiblingThicknessId;
        mismatch.text =
            QStringLiteral(
                "<h2><font color='maroon'>Different material thicknesses ...</font></h2><br><hr><br>\n"
                "The toolpath(s) being loaded have a material thickness of %1.\n\n"
                "The current file has a material thickness of %2")
                .arg(file.GetThickness(), 4, 'f', 3)
                .arg(job.GetThickness(), 4, 'f', 3);
    }
    return mismatch;
}

double ioSiblingUnitFactor(bool fileInMM, bool jobInMM) {
    if (fileInMM == jobInMM)
        return 1.0;
    // The first value is 1 / 25.4 rounded, so 254 mm become very nearly 10 inches; the other way,
    // 2 inches become 50.8 mm.
    return fileInMM ? 0.03937007874 : 25.4;
}

QString ioMakeImportedToolpathName(const QString& path, const QString& toolpathName,
                                   const std::function<bool(const QString&)>& taken) {
    if (path.isEmpty() || toolpathName.isEmpty())
        return QStringLiteral("Error");
    // Takes up to 12 characters of the file name and the first character of the toolpath name:
    // "bracket_left_side.z3m" with "Profile" gives "bracket_left - P".
    const QString base =
        QFileInfo(path).completeBaseName().left(12) + QStringLiteral(" - ") + toolpathName.left(1);
    // An empty function is tested for first, because calling one would throw; without it the base
    // name is accepted unchecked.
    if (!taken || !taken(base))
        return base;
    // Tries 98 names, from "bracket_left - P - 0" to "bracket_left - P - 97". When every one is
    // taken, the base name is returned although it is taken too, so callers cannot count on a
    // unique name.
    for (int i = 0; i <= 97; ++i) {
        const QString candidate = QStringLiteral("%1 - %2").arg(base).arg(i);
        if (!taken(candidate))
            return candidate;
    }
    return base;
}
