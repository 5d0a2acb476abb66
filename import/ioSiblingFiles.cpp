#include "import/ioSiblingFiles.h"

#include "geometry/geMatrix3.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcToolpath.h"
#include "model/cmMeshModel.h"
#include "platform/Archive.h"
#include "util/utSSFile.h"

#include <QFileInfo>

#include <cmath>

ioZ3mContents::ioZ3mContents() = default;
ioZ3mContents::~ioZ3mContents() = default;
ioZ3mContents::ioZ3mContents(ioZ3mContents&&) noexcept = default;
ioZ3mContents& ioZ3mContents::operator=(ioZ3mContents&&) noexcept = default;

namespace {

// The relief header of the 3D sibling: what places the relief and gives the file's units.
struct ReliefHeader {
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
    ar >> version;
    if (version > 1)
        throw WrongVersionError("GravixWizardDoc::SerializeVersionInfo - wrong version");
    ar >> unusedText >> unusedInt >> unusedInt >> unusedText >> unusedText >> unusedByte;
    ar >> header.layoutFlag >> unusedInt >> unusedInt >> header.columns >> header.rows >> units;
    ar >> header.width >> header.height >> header.originX >> header.originY >> header.originZ;
    header.inMM = units <= 0;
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
    const int64_t cells = int64_t(header.columns) * int64_t(header.rows);
    if (cells > (int64_t(block.size()) - 64) / 4)
        throw ArchiveError("relief: more cells announced than the stream holds");
    if (header.layoutFlag == 0) {
        for (char& byte : block)
            byte = char(uint8_t(byte) ^ kZ3mReliefScrambleKey);
    }
    auto model = std::make_unique<cmMeshModel>();
    if (!model->SetBlockData(reinterpret_cast<const uint8_t*>(block.constData()), block.size()) ||
        model->GetNX() != header.columns || model->GetNY() != header.rows)
        throw ArchiveError("relief: the height block does not match its header");
    if (header.layoutFlag != 0)
        model->SetOrigin(header.originX, header.originY, header.originZ);
    else
        model->SetOrigin(-header.width / 2, -header.height / 2, 0.0f);
    return model;
}

void ReadContents(const ioZ3mStreams& streams, ioZ3mContents& out) {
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
        out.hasToolpathData = true;
        Archive ar(*streams.toolpaths, Archive::Mode::Load);
        ar.SetJobInMM(streams.jobInMM);
        const int32_t count = ar.ReadBoundedCount(2);
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<mcToolpath> toolpath;
            ar >> toolpath;
            if (toolpath)
                out.toolpaths.push_back(std::move(toolpath));
        }
    }
    // Into the job's units: relief, boundary and moves alike.
    const double factor = ioSiblingUnitFactor(out.hasUnits ? out.fileInMM : streams.jobInMM, streams.jobInMM);
    if (factor != 1.0) {
        if (out.relief)
            out.relief->ConvertUnits(streams.jobInMM);
        if (out.boundary)
            out.boundary->Transform(ScalingMatrix2D(geVector2(factor, factor)));
        for (const auto& toolpath : out.toolpaths)
            toolpath->Scale(factor);
    }
}

} // namespace

bool ioReadZ3mStreams(const ioZ3mStreams& streams, ioZ3mContents& contents, QString* reason) {
    ioZ3mContents read;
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
    streams.position = &data[0];
    streams.version = present[1] ? &data[1] : nullptr;
    streams.relief = present[2] ? &data[2] : nullptr;
    streams.boundary = present[3] ? &data[3] : nullptr;
    streams.toolpaths = present[4] ? &data[4] : nullptr;
    streams.jobInMM = jobInMM;
    return ioReadZ3mStreams(streams, contents, reason);
}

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
    return fileInMM ? 0.03937007874 : 25.4;
}

QString ioMakeImportedToolpathName(const QString& path, const QString& toolpathName,
                                   const std::function<bool(const QString&)>& taken) {
    if (path.isEmpty() || toolpathName.isEmpty())
        return QStringLiteral("Error");
    const QString base =
        QFileInfo(path).completeBaseName().left(12) + QStringLiteral(" - ") + toolpathName.left(1);
    if (!taken || !taken(base))
        return base;
    for (int i = 0; i <= 97; ++i) {
        const QString candidate = QStringLiteral("%1 - %2").arg(base).arg(i);
        if (!taken(candidate))
            return candidate;
    }
    return base;
}
