/*
 * Walks a ".z3d" compound file section by section and keeps the first machining set for the
 * caller. Read opens the file and hands it to ReadSections, which enters each storage through a
 * StorageScope, decodes the small info stream there and passes its numbers to a virtual hook. A
 * failed section throws SectionFailed, so open storages close on the way out, and Read turns it
 * into one sink report. ioZ3dDataReader runs this walk from its constructor and fills its members
 * in the machining hook.
 */
#include "model/ioZ3dFile.h"

#include "geometry/zdContourGroup.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpath.h"
#include "model/rlfDrawableRelief.h"
#include "platform/Archive.h"
#include "util/utClassData.h"
#include "util/utDiagnostics.h"
#include "util/utParameterList.h"
#include "util/utSSFile.h"

namespace {
constexpr unsigned kZ3dReadMode = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr int32_t kZ3dStreamVersion = 1;

// Indexed by the value of ioZ3dErrorKind, so the order here must follow that enum.
const char* const kKindTexts[] = {
    "",
    "Failed to open file for reading",
    "Failed to open file for writing",
    "Invalid File Version",
    "Error occured while writing data to file",
    "Error occured while reading data from file",
};

struct HeaderKey {
    const char* name;
    int type;
};
const HeaderKey kHeaderKeys[] = {
    {"ParametersVersion", UTP_INT}, {"ProgramName", UTP_STRING}, {"ProgramVersion", UTP_STRING},
    {"BuildDate", UTP_STRING},      {"Author", UTP_STRING},      {"ProductId", UTP_INT},
    {"MajorVersion", UTP_INT},      {"MinorVersion", UTP_INT},
};

// A storage entered for the scope of one section.
class StorageScope {
public:
    StorageScope(utSSFile& file, const char* name)
        : m_file(file), m_open(file.OpenStorage(QString::fromLatin1(name), kZ3dReadMode)) {}
    ~StorageScope() {
        // Close only what this scope opened, so that opens and closes stay paired when scopes
        // nest.
        if (m_open)
            m_file.CloseStorage();
    }
    // A copy would close the same storage a second time.
    StorageScope(const StorageScope&) = delete;
    StorageScope& operator=(const StorageScope&) = delete;
    bool IsOpen() const { return m_open; }

private:
    utSSFile& m_file;
    bool m_open;
};

// A section's failure: reported with its code by the walk.
struct SectionFailed {
    // None means that a hook has already sent its own message, and Read then adds nothing.
    ioZ3dErrorKind kind;
    int code;
};
} // namespace

// ---- ioZ3dFile ---------------------------------------------------------------------------------

ioZ3dFile::ioZ3dFile(const QString& path, utDiagnosticSink& sink) : m_sink(sink), m_path(path) {}

ioZ3dFile::~ioZ3dFile() = default;

// Kinds above 5 read "Internal Error" and negative ones take the empty entry 0. Open with code 100
// gives "Failed to open file for reading", a blank line, the path and then "[100]".
QString ioZ3dFile::ErrorText(ioZ3dErrorKind kind, int code, const QString& path) {
    const int k = int(kind);
    const QString what =
        k > 5 ? QStringLiteral("Internal Error") : QString::fromLatin1(kKindTexts[k < 0 ? 0 : k]);
    return what + QStringLiteral("\r\n\r\n") + path + QStringLiteral("\r\n[%1]").arg(code);
}

void ioZ3dFile::ReportError(ioZ3dErrorKind kind, int code) {
    m_sink.Report({"Z3dReadError", {QString::number(code)}, ErrorText(kind, code, m_path), kZ3dMessageStyle});
}

// When the stream is missing, bytes keeps its former contents, so callers have to test the result
// before decoding.
bool ioZ3dFile::ReadStream(utSSFile& file, const char* name, QByteArray& bytes) {
    utSSStream stream;
    if (!file.OpenStream(QString::fromLatin1(name), &stream, kZ3dReadMode))
        return false;
    bytes = stream.GetData();
    return true;
}

// The base class refuses every version, so a derived reader must override this to get past the
// header.
bool ioZ3dFile::ReadVersion(int, const utParameterList&, bool& reported) {
    reported = false;
    return false;
}

bool ioZ3dFile::Read(mcMaterialBlock* block) {
    utSSFile file;
    if (!file.Open(m_path, kZ3dReadMode)) {
        ReportError(ioZ3dErrorKind::Open, ioZ3dCode::kOpen);
        return false;
    }
    bool ok = false;
    try {
        ok = ReadSections(file, block);
    } catch (const SectionFailed& failed) {
        if (failed.kind != ioZ3dErrorKind::None) // a hook that reported itself
            ReportError(failed.kind, failed.code);
    } catch (const std::exception&) {
        ReportError(ioZ3dErrorKind::Read, ioZ3dCode::kException);
    }
    // The scopes inside ReadSections have closed their storages by now, whether it returned or
    // threw.
    file.Close();
    // The header lives only as long as the walk: hooks can use GetHeader(), but after Read it
    // gives null.
    m_header.reset();
    return ok;
}

bool ioZ3dFile::ReadSections(utSSFile& file, mcMaterialBlock* block) {
    // Throwing leaves from any nesting depth, and the StorageScope destructors close what is open.
    const auto fail = [](ioZ3dErrorKind kind, int code) { throw SectionFailed{kind, code}; };
    QByteArray bytes;

    if (!ReadStream(file, "Version", bytes))
        fail(ioZ3dErrorKind::Read, ioZ3dCode::kVersionStream);
    int32_t version = 0;
    {
        Archive ar(bytes, Archive::Mode::Load);
        ar >> version;
        m_header.reset(ar.ReadObject<utParameterList>());
    }
    if (!m_header)
        fail(ioZ3dErrorKind::Version, ioZ3dCode::kHeader);
    for (const HeaderKey& key : kHeaderKeys)
        if (!m_header->ParameterExists(QString::fromLatin1(key.name), key.type))
            fail(ioZ3dErrorKind::Version, ioZ3dCode::kHeader);
    bool reported = false;
    if (!ReadVersion(version, *m_header, reported)) {
        if (reported)
            throw SectionFailed{ioZ3dErrorKind::None, 0};
        fail(ioZ3dErrorKind::Version, ioZ3dCode::kHeader);
    }

    if (StorageScope material(file, "MaterialData"); material.IsOpen()) {
        // The block is optional twice over: a null pointer or a missing stream skips it. The
        // caller's object is overwritten at once, so it keeps the new values even if a later
        // section fails.
        if (block && ReadStream(file, "MaterialBlock", bytes)) {
            Archive ar(bytes, Archive::Mode::Load);
            ar.Read<int32_t>();
            std::unique_ptr<mcMaterialBlock> read(ar.ReadObject<mcMaterialBlock>());
            if (read)
                *block = *read;
        }
        if (!ReadMaterialData(file))
            fail(ioZ3dErrorKind::Read, ioZ3dCode::kMaterial);
    }

    if (StorageScope model(file, "ModelData"); model.IsOpen()) {
        if (StorageScope relief(file, "ReliefData"); relief.IsOpen()) {
            if (!ReadStream(file, "ReliefInfo", bytes))
                fail(ioZ3dErrorKind::Read, ioZ3dCode::kReliefInfo);
            Archive ar(bytes, Archive::Mode::Load);
            // Separate declarators are evaluated left to right, which matches the stream order.
            // Read calls placed directly in the hook's argument list would have no fixed order.
            const int32_t a = ar.Read<int32_t>(), b = ar.Read<int32_t>();
            const bool c = ar.Read<bool>();
            if (!ReadReliefData(file, a, b, c))
                fail(ioZ3dErrorKind::Read, ioZ3dCode::kModelData);
        }
        if (StorageScope triangles(file, "TriangleModelData"); triangles.IsOpen()) {
            if (!ReadStream(file, "TriangleModelInfo", bytes))
                fail(ioZ3dErrorKind::Read, ioZ3dCode::kTriangleInfo);
            Archive ar(bytes, Archive::Mode::Load);
            const int32_t a = ar.Read<int32_t>(), b = ar.Read<int32_t>();
            if (!ReadTriangleModelData(file, a, b))
                fail(ioZ3dErrorKind::Read, ioZ3dCode::kModelData);
        }
    }

    if (StorageScope machining(file, "MachiningData"); machining.IsOpen()) {
        // Unlike the relief and triangle info streams, a missing info stream here just skips the
        // hook.
        if (ReadStream(file, "MachiningDataInfo", bytes)) {
            Archive ar(bytes, Archive::Mode::Load);
            const int32_t a = ar.Read<int32_t>(), b = ar.Read<int32_t>();
            if (!ReadMachiningData(file, a, b))
                fail(ioZ3dErrorKind::Read, ioZ3dCode::kMachining);
        }
    }

    if (StorageScope rotary(file, "RotaryMachiningData"); rotary.IsOpen()) {
        if (ReadStream(file, "RotaryMachiningDataInfo", bytes)) {
            Archive ar(bytes, Archive::Mode::Load);
            const int32_t a = ar.Read<int32_t>(), b = ar.Read<int32_t>();
            if (!ReadRotaryMachiningData(file, a, b))
                fail(ioZ3dErrorKind::Read, ioZ3dCode::kMachining);
        }
    }

    if (StorageScope classes(file, "ClassData"); classes.IsOpen()) {
        if (ReadStream(file, "DefaultData", bytes)) {
            Archive ar(bytes, Archive::Mode::Load);
            ar.Read<int32_t>();
            // Read to check it, and not used.
            std::unique_ptr<utClassData> defaults(ar.ReadObject<utClassData>());
        }
    }

    // Declared outside an if, because this storage is required and must stay open while the hook
    // runs.
    StorageScope application(file, "ApplicationData");
    if (!application.IsOpen())
        fail(ioZ3dErrorKind::Read, ioZ3dCode::kApplicationData);
    if (!ReadApplicationData(file))
        fail(ioZ3dErrorKind::Read, ioZ3dCode::kApplicationRead);
    return true;
}

// ---- ioZ3dDataReader ---------------------------------------------------------------------------

ioZ3dDataReader::ioZ3dDataReader(const QString& path, mcMaterialBlock* block, bool jobInMM,
                                 utDiagnosticSink& sink)
    : ioZ3dFile(path, sink), m_jobInMM(jobInMM) {
    // Called from the body, when the members are initialised and virtual calls reach this class's
    // hooks. Overrides in a class derived further would not be reached yet.
    m_failed = !Read(block);
}

ioZ3dDataReader::~ioZ3dDataReader() = default;

bool ioZ3dDataReader::ReadVersion(int, const utParameterList&, bool& reported) {
    reported = false;
    return true;
}

bool ioZ3dDataReader::ReadMachiningData(utSSFile& file, int version, int count) {
    if (version != 1)
        return false;
    // No sets is a valid file: the read succeeds with no toolpaths, relief or boundary.
    if (count == 0)
        return true;
    if (count < 1 || count > kMaxMachiningSets)
        return false;
    StorageScope set(file, "MachiningData_0");
    if (!set.IsOpen())
        return false;
    // A damaged stream inside the set fails the set, as a missing one does.
    try {
        return ReadMachiningSet(file);
    } catch (const std::exception&) {
        // Left uncaught, the exception would be reported by Read with code 1; returning false
        // gives the machining code 1200.
        return false;
    }
}

// A missing stream is success with present false and body not run. Another version sends the
// message and returns false. Callers that require the stream must check present themselves.
bool ioZ3dDataReader::ReadVersionedStream(utSSFile& file, const char* name, bool& present,
                                          const std::function<void(Archive&)>& body) {
    QByteArray bytes;
    present = ReadStream(file, name, bytes);
    if (!present)
        return true;
    Archive ar(bytes, Archive::Mode::Load);
    // Has to come before body, which loads the objects.
    ar.SetJobInMM(m_jobInMM);
    if (ar.Read<int32_t>() != kZ3dStreamVersion) {
        m_sink.Report({"Z3dLaterVersion", {}, QString::fromLatin1(kZ3dLaterVersionText), kZ3dMessageStyle});
        return false;
    }
    body(ar);
    return true;
}

// Members are filled stream by stream, so a failure part way leaves the earlier ones set; check
// Failed() before using them.
bool ioZ3dDataReader::ReadMachiningSet(utSSFile& file) {
    bool present = false;
    // A null object adds nothing, so positions in m_toolpaths don't identify the operation: with
    // no "Roughing_0", the finishing toolpath is at index 0.
    const auto readToolpath = [this](Archive& ar) {
        if (mcToolpath* toolpath = ar.ReadObject<mcToolpath>())
            m_toolpaths.emplace_back(toolpath);
    };
    if (!ReadVersionedStream(file, "Relief", present, [this](Archive& ar) {
            std::unique_ptr<SerialObject> object(ar.ReadObject(&rlfDrawableRelief::classInfo));
            m_relief.reset(static_cast<rlfDrawableRelief*>(static_cast<z3dDrawable*>(object.release())));
        }))
        return false;
    if (!ReadVersionedStream(file, "Boundary", present,
                             [this](Archive& ar) { m_boundary.reset(ar.ReadObject<zdContourGroup>()); }))
        return false;
    for (const char* name : {"Roughing_0", "Finishing_0", "CutOut_0"})
        if (!ReadVersionedStream(file, name, present, readToolpath))
            return false;
    // Stays -1 unless the side info is read, so it can't pass for the required 0.
    int32_t last = -1;
    // The string and the first integer are read only to step past them to the side value.
    if (!ReadVersionedStream(file, "MachiningSideInfo", present, [&](Archive& ar) {
            ar.ReadString();
            ar.Read<int32_t>();
            m_side = ar.Read<int32_t>();
            last = ar.Read<int32_t>();
        }))
        return false;
    // Each call overwrites present, so here it speaks for "MachiningSideInfo" alone: that stream
    // is required, while the relief, boundary and toolpaths may be absent.
    return present && last == 0;
}
