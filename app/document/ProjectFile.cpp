/*
 * Saves a job to a compound file and loads it back, with the error texts, the progress and the
 * removal of left-over temporaries. Write sends the version, drawing, models and toolpaths through
 * ProjectWriter into a temporary, which Commit gives the target's name. Read parses the streams
 * through ProjectReader into a ReadJob, and CommitJob hands that to the caller's job once the
 * reads have succeeded. The record functions of ProjectFile serve both directions, so the order of
 * their fields is the file format.
 */
#include "app/document/ProjectFile.h"

#include "app/document/TolvaneSimulationShading.h"

#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "calc/calcDefaultPosData.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathPosData.h"
#include "model/TolvaneModelManager.h"
#include "platform/Archive.h"
#include "util/uiFileLoadSaveProgress.h"
#include "util/utAppServices.h"
#include "util/utAtomicFile.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utParameterObject.h"
#include "util/utSSFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr unsigned kMessageBoxStyle = 0x80;
constexpr unsigned kWriteMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr unsigned kReadMode = STGM_READ | STGM_SHARE_EXCLUSIVE;

const char* const kVersionStorage = "VersionData";
const char* const kVersionStream = "Version";
const char* const kVectorStorage = "VectorData";
const char* const kMaterialStream = "MaterialSize";
const char* const kDocumentStream = "DocumentData";
const char* const kCadStream = "2dDataV2";
const char* const kModelStorage = "ModelObjects";
const char* const kObjectStream = "ObjectData";
const char* const kToolpathStorage = "Toolpaths";
const char* const kToolpathStream = "ToolpathData";
const char* const kPositionStream = "ToolpathPosData";
const char* const kSimulationStream = "Simulation";

// A save may run off the GUI thread: its messages go through the sink that shows them there.
void ShowFileMessage(const QString& text) {
    utDefaultDiagnosticSink().Report({"ProjectFileMessage", {}, text, kMessageBoxStyle});
}

// The program's wording of the texts the project file shows, for a table that lacks them.
const std::map<unsigned, const char*>& OwnTexts() {
    static const std::map<unsigned, const char*> texts{
        {kFileCreateFailedId, "Failed to create file"},
        {kFileOpenFailedId, "Failed to open file"},
        {kWrittenByVersionId, "File was written by version %s   "},
        {kLaterVersionNoteId,
         "This file was written by a later version of the program\nTo read this file you will need the later "
         "version"},
        {kZenkorFileId, "Zenkor files cannot be opened by this program"},
        {kRenameFailedId, "Failed to rename temporary file to original file...\n\n%s\nto\n%s\n\n\n%s"},
    };
    return texts;
}

// ---- Writing -----------------------------------------------------------------------------------

// A stream being saved goes to the file whenever this much of it (bytes) has been made.
constexpr size_t kSpillBytes = size_t(256) << 10;
// The disk is asked to start writing whenever this much more (bytes) has gone to the file.
constexpr size_t kWriteBackBytes = size_t(8) << 20;

// The steps return false on failure or cancel, so Write chains them with && and stops at the first
// one. Path, outcome and progress function are held by reference and must outlive the writer. Fail
// shows the message for a storage or stream that could not be made or written; a cancel sets
// outcome.cancelled and shows none.
class ProjectWriter {
public:
    ProjectWriter(utSSFile& file, utAtomicFile& saved, const QString& path, ProjectFileOutcome& outcome,
                  ProjectSaveSizes* sizes, const std::function<bool(int)>& progress)
        : m_file(file), m_saved(saved), m_path(path), m_outcome(outcome), m_sizes(sizes),
          m_progress(progress) {}

    // The next part fills [first, first + share) of the percentage as its streams write the
    // objects expected (0: unknown, the part's start is reported only).  False once cancelled.
    bool BeginPart(double first, double share, size_t expectedObjects) {
        // The drawing part, for example, starts at 1 with a share of 79: after 500 of 1000
        // expected objects GoOn computes 1 + 79 * 0.5 = 40.5 and reports 40.
        m_partFirst = first;
        m_partShare = share;
        m_partObjects = expectedObjects;
        return GoOn(0);
    }
    // Reports the part's share done after `written` objects of its stream; false once cancelled.
    bool GoOn(size_t written) {
        // A cancel is remembered: once it is set, the progress function is not asked again and
        // later calls give false.
        if (m_outcome.cancelled)
            return false;
        if (!m_progress)
            return true;
        // An expected count may come from the previous save, and the job can have grown since; the
        // cap keeps the part from running past its share.
        const double done = m_partObjects ? std::min(1.0, double(written) / double(m_partObjects)) : 0.0;
        m_outcome.cancelled = !m_progress(int(m_partFirst + m_partShare * done));
        return !m_outcome.cancelled;
    }
    // Zero when no counts are kept or the stream has not been saved before; the part then has just
    // its start to report.
    size_t ExpectedObjects(const char* stream) const { return m_sizes ? m_sizes->ObjectsOf(stream) : 0; }

    bool EnterStorage(const char* name, int code) {
        if (m_file.CreateStorage(QString::fromLatin1(name), true, kWriteMode))
            return true;
        return Fail(code, name);
    }

    bool LeaveStorage() { return m_file.CloseStorage(); }

    // Serialises one stream with `body`, sending it to the file in pieces and closing it at the
    // end. `createCode` is reported when the stream cannot be made, `writeCode` when the body
    // throws or the final close fails. Exceptions derived from std::exception end here and become
    // a false result.
    template <class Body> bool WriteStream(const char* name, int createCode, int writeCode, Body&& body) {
        utSSStream stream;
        if (!m_file.CreateStream(QString::fromLatin1(name), &stream, kWriteMode))
            return Fail(createCode, name);
        try {
            Archive ar(stream.Buffer(), Archive::Mode::Store);
            // Large streams go to the file in pieces: no buffer of a stream's size per save.
            // Cancel is looked at whenever a piece goes to the file.
            ar.SpillEvery(kSpillBytes,
                          [this, &stream, &ar] { return Spill(stream) && GoOn(ar.ReferableObjects()); });
            if (m_sizes)
                ar.ReserveObjects(m_sizes->ObjectsOf(name));
            body(ar);
            // Reached only when the body has finished, so a cancelled or failed stream leaves the
            // earlier count in place.
            if (m_sizes)
                m_sizes->Remember(name, ar.ReferableObjects());
        } catch (const std::exception&) {
            // The flag tells a stream abandoned through GoOn in the spill callback from one that
            // could not be written; the latter alone gets a message.
            if (m_outcome.cancelled)
                return false; // abandoned on request: nothing to report
            return Fail(writeCode, name);
        }
        // The archive's scope ended with the try block, so it is gone before the stream whose
        // buffer it was given is closed.
        if (!stream.Close())
            return Fail(writeCode, name);
        uiFileLoadSaveProgress::StepActive();
        return true;
    }

private:
    bool Spill(utSSStream& stream) {
        // Read before Flush, after which the buffer need not hold these bytes any more.
        const size_t bytes = size_t(stream.Buffer().size());
        if (!stream.Flush())
            return false;
        m_sinceWriteBack += bytes;
        // At 256 KiB a piece this is reached after 32 pieces; larger pieces get there sooner. The
        // count carries over from one stream to the next.
        if (m_sinceWriteBack >= kWriteBackBytes) {
            m_saved.StartWriteBack();
            m_sinceWriteBack = 0;
        }
        return true;
    }

    // The result is always false, so that a step can return it directly. The code and the name of
    // the stream or storage stay in the outcome for the caller of Write.
    bool Fail(int code, const char* where) {
        m_outcome.code = code;
        m_outcome.stream = QString::fromLatin1(where);
        ReportFileError(m_path, code, nullptr, kFileCreateFailedId);
        return false;
    }

    utSSFile& m_file;
    utAtomicFile& m_saved;
    const QString& m_path;
    ProjectFileOutcome& m_outcome;
    ProjectSaveSizes* m_sizes;
    const std::function<bool(int)>& m_progress;
    double m_partFirst = 0.0, m_partShare = 0.0;
    size_t m_partObjects = 0;
    size_t m_sinceWriteBack = 0;
};

// The objects the vector storage writes: the layers and their drawing objects.
size_t DrawingObjectCount(const gxCadLayerManager* layers) {
    if (!layers)
        return 0;
    // Two layers holding 10 and 5 objects give 17, as a layer counts as an object itself.
    size_t count = 0;
    for (const auto& layer : layers->Layers())
        count += 1 + size_t(layer->GetCount());
    return count;
}

// ---- Reading -----------------------------------------------------------------------------------

// What the file held, read into fresh objects; the job takes it only when all of it was read.
struct ReadJob {
    // Stays false for a stored block that is empty as well as for a missing stream.
    bool hasBlock = false;
    mcMaterialBlock block;
    bool hasDocument = false;
    utParameterObject parameters;
    std::unique_ptr<SerialObject> guideLines, snapGrid;
    bool hasCadData = false;
    // The raw stream, kept once it has parsed cleanly, because CommitJob parses it again into the
    // job's own layers.
    QByteArray cadData;
    bool hasToolpaths = false;
    QByteArray toolpathData;
    mcToolpathPosData positionData{utJobContext::Millimetres()}; // replaced by the stored one
    SimulationDisplaySettings shading;
    bool hasModels = false;
    std::unique_ptr<TolvaneModelManager> models;
};

// Reads streams whole into memory and parses them there. A missing stream is an error in
// ParseStream but not in ReadBytes, which leaves the decision to the caller. Parse errors become a
// message and a false result. SetJobInMM has to come before the streams whose readers depend on
// the units.
class ProjectReader {
public:
    ProjectReader(utSSFile& file, const QString& path, ProjectFileOutcome& outcome)
        : m_file(file), m_path(path), m_outcome(outcome) {}

    bool EnterStorage(const char* name) { return m_file.OpenStorage(QString::fromLatin1(name), kReadMode); }
    void LeaveStorage() { m_file.CloseStorage(); }

    // False for a missing stream; the bytes otherwise.
    bool ReadBytes(const char* name, QByteArray& bytes) {
        utSSStream stream;
        if (!m_file.OpenStream(QString::fromLatin1(name), &stream, kReadMode))
            return false;
        bytes = stream.GetData();
        return true;
    }

    // Parses a stream that must exist; reports `missingCode` or `errorCode`.
    template <class Body>
    bool ParseStream(const char* name, int missingCode, int errorCode, Body&& body,
                     QByteArray* keep = nullptr) {
        QByteArray bytes;
        if (!ReadBytes(name, bytes))
            return Fail(missingCode, name);
        return ParseBytes(name, bytes, errorCode, body, keep);
    }

    template <class Body>
    bool ParseBytes(const char* name, const QByteArray& bytes, int errorCode, Body&& body,
                    QByteArray* keep = nullptr) {
        try {
            Archive ar(bytes, Archive::Mode::Load);
            // Set before the body runs, since readers use the job's units while they parse.
            ar.SetJobInMM(m_jobInMM);
            body(ar);
        } catch (const std::exception& e) {
            // The reader's own words ("<Class>::<Method> - <problem>") follow the code.
            return Fail(errorCode, name, QString::fromUtf8(e.what()));
        }
        // Kept only after a clean parse, so the second parse in CommitJob starts from bytes that
        // already went through once.
        if (keep)
            *keep = bytes;
        return true;
    }

    // The units of the job the streams are read for: what a reader derives (a tolerance floor,
    // position data) follows them.
    void SetJobInMM(bool inMM) { m_jobInMM = inMM; }

    bool Fail(int code, const char* where, const QString& addition = QString()) {
        m_outcome.code = code;
        m_outcome.stream = QString::fromLatin1(where);
        // Before the version record was read there is no writer to name.
        const bool withVersion =
            code != ProjectFileCode::kCompoundFile && code != ProjectFileCode::kVersionMissing;
        // The version changes the message just when the writer is later than this program:
        // ComposeFileErrorText then adds that the later version is needed.
        QString text =
            ComposeFileErrorText(m_path, code, withVersion ? &m_outcome.version : nullptr, kFileOpenFailedId);
        if (!addition.isEmpty())
            text += QStringLiteral("\r\n\r\n") + addition;
        utMessageBox(text, kMessageBoxStyle);
        return false;
    }

private:
    utSSFile& m_file;
    const QString& m_path;
    ProjectFileOutcome& m_outcome;
    // Millimetres until ReadVectorData has settled the units.
    bool m_jobInMM = true;
};

bool ReadVersionData(ProjectReader& reader, ProjectFileOutcome& outcome) {
    if (!reader.EnterStorage(kVersionStorage))
        return true; // older files have none
    // The record is read into the outcome itself, so what was read before a failure remains there
    // and the error message can still use it.
    const bool ok =
        reader.ParseStream(kVersionStream, ProjectFileCode::kVersionMissing, ProjectFileCode::kVersionError,
                           [&](Archive& ar) { SerializeVersionInfo(ar, outcome.version); });
    reader.LeaveStorage();
    return ok;
}

bool ReadVectorData(ProjectReader& reader, ProjectJob& job, ReadJob& read, ProjectFileOutcome& outcome) {
    // Unlike the version, toolpath and model storages, this one must exist.
    if (!reader.EnterStorage(kVectorStorage))
        return reader.Fail(ProjectFileCode::kVectorStorage, kVectorStorage);
    QByteArray bytes;
    if (reader.ReadBytes(kMaterialStream, bytes)) {
        if (!reader.ParseBytes(kMaterialStream, bytes, ProjectFileCode::kMaterialError,
                               [&](Archive& ar) { read.block.Serialize(ar); }))
            return false;
        read.hasBlock = !read.block.IsEmpty();
    }
    // The job's units are the stored block's, or the current ones for a file without a block.
    reader.SetJobInMM(read.hasBlock ? read.block.IsInMM() : (job.block ? job.block->IsInMM() : true));
    // A file may lack this stream. The units are set before it because this stream and the drawing
    // are both parsed with them.
    if (reader.ReadBytes(kDocumentStream, bytes)) {
        // Starts at 1, the value left if the stream fails before its version is read. The version
        // goes to the outcome even when the parse fails.
        uint32_t version = 1;
        const bool ok =
            reader.ParseBytes(kDocumentStream, bytes, ProjectFileCode::kDocumentError, [&](Archive& ar) {
                // A copy of the job whose parameters point at the fresh object: DoSerialize still
                // gets the job's guide-line and grid classes, while the live parameters stay
                // untouched.
                ProjectJob scratch = job;
                scratch.documentParameters = &read.parameters;
                ProjectFile::DoSerialize(ar, version, scratch, &read.guideLines, &read.snapGrid);
            });
        outcome.documentVersion = int(version);
        if (!ok)
            return false;
        read.hasDocument = true;
    }
    // Version 1 skips the drawing but returns true, so Read goes on to the toolpaths. hasCadData
    // stays false, and CommitJob then leaves the job's layers alone.
    if (outcome.documentVersion == 1) {
        // The wizard edition's drawing is not ours to read; its toolpaths are.
        outcome.wizardFile = true;
        utMessageBox(QString::fromLatin1(kWizardFileText), kMessageBoxStyle);
        reader.LeaveStorage();
        return true;
    }
    // Serves a trial parse: the layers built here are thrown away, and what counts is that the
    // bytes read cleanly and are kept in read.cadData.
    gxCadLayerManager scratchLayers;
    if (!reader.ParseStream(
            kCadStream, ProjectFileCode::kCadMissing, ProjectFileCode::kCadError,
            [&](Archive& ar) { ProjectFile::SerializeCadData(ar, scratchLayers); }, &read.cadData))
        return false;
    read.hasCadData = true;
    reader.LeaveStorage();
    return true;
}

bool ReadToolpaths(ProjectReader& reader, ReadJob& read, bool jobInMM) {
    // Without the storage hasToolpaths stays false, and CommitJob keeps the job's toolpaths,
    // position data and shading as they are.
    if (!reader.EnterStorage(kToolpathStorage))
        return true;
    mcToolpathManager scratchToolpaths;
    // The three streams count together: && stops at the first one missing or unreadable, and
    // hasToolpaths is set just when all three were read.
    const bool ok =
        reader.ParseStream(
            kToolpathStream, ProjectFileCode::kToolpathMissing, ProjectFileCode::kToolpathRead,
            [&](Archive& ar) { scratchToolpaths.Serialize(ar); }, &read.toolpathData) &&
        reader.ParseStream(
            kPositionStream, ProjectFileCode::kPositionMissing, ProjectFileCode::kPositionRead,
            [&](Archive& ar) { ProjectFile::SerializePositionData(ar, read.positionData, jobInMM); }) &&
        reader.ParseStream(kSimulationStream, ProjectFileCode::kSimulationMissing,
                           ProjectFileCode::kSimulationRead, [&](Archive& ar) {
                               // Over the user's settings: a version 1 record stores neither the
                               // material nor the toolpath colour, and the user's must stay.
                               read.shading.Load();
                               read.shading.Serialize(ar);
                           });
    read.hasToolpaths = ok;
    reader.LeaveStorage();
    return ok;
}

bool ReadModelObjects(ProjectReader& reader, ReadJob& read) {
    // Files without models are accepted; CommitJob then does not call adoptModels.
    if (!reader.EnterStorage(kModelStorage))
        return true;
    const bool ok = reader.ParseStream(
        kObjectStream, ProjectFileCode::kObjectMissing, ProjectFileCode::kObjectError,
        [&](Archive& ar) { ProjectFile::SerializeModelObjects(ar, nullptr, &read.models); });
    read.hasModels = ok;
    reader.LeaveStorage();
    return ok;
}

// Hands what was read to the job.  The drawing and the toolpaths are read a second time, into
// the job's own objects, from the very bytes that read cleanly into fresh ones.
bool CommitJob(ProjectReader& reader, ProjectJob& job, ReadJob& read) {
    // Runs after the streams have been read and before the first change to the job, so a load that
    // fails while reading does not trigger it.
    if (job.beforeCommit)
        job.beforeCommit();
    // The receivers in the job are optional, and a part without one is skipped. A file without a
    // block empties the job's block instead of keeping the old one.
    if (job.block) {
        if (read.hasBlock)
            *job.block = read.block;
        else
            job.block->SetEmpty();
    }
    if (read.hasDocument) {
        if (job.documentParameters)
            job.documentParameters->CopyParameters(&read.parameters);
        // Null when the document version is below 6, which stores no guide lines; adoptGuideLines
        // is then not called. The snap grid works the same way from version 7 on.
        if (read.guideLines && job.adoptGuideLines)
            job.adoptGuideLines(std::move(read.guideLines));
        if (read.snapGrid && job.adoptSnapGrid)
            job.adoptSnapGrid(std::move(read.snapGrid));
    }
    if (read.hasCadData && job.layers) {
        // Cleared first, so that the layers read replace those already in the job.
        job.layers->DeleteAllLayers();
        if (!reader.ParseBytes(kCadStream, read.cadData, ProjectFileCode::kCadError,
                               [&](Archive& ar) { ProjectFile::SerializeCadData(ar, *job.layers); }))
            return false;
    }
    if (read.hasToolpaths) {
        if (job.toolpaths) {
            job.toolpaths->DeleteAllToolpaths();
            if (!reader.ParseBytes(kToolpathStream, read.toolpathData, ProjectFileCode::kToolpathRead,
                                   [&](Archive& ar) { job.toolpaths->Serialize(ar); }))
                return false;
        }
        if (job.positionData)
            *job.positionData = read.positionData;
        if (job.shading)
            job.shading->AdoptFromJob(read.shading, GetAppSimulationShading().Textures());
    }
    // Ownership passes to the callback, which is not called when the file had no model storage.
    if (read.hasModels && job.adoptModels)
        job.adoptModels(std::move(read.models));
    return true;
}
} // namespace

// ---- Texts -------------------------------------------------------------------------------------

QString ProjectFileOwnText(unsigned id) {
    // A null string means that the id is not in the table, which ProjectFileText detects with
    // isNull.
    const auto& own = OwnTexts();
    const auto found = own.find(id);
    return found == own.end() ? QString() : QString::fromLatin1(found->second);
}

QString ProjectFileText(unsigned id) {
    // The string table comes first, then the built-in wording, then a fixed text for unknown ids.
    // The test is isNull, so a loaded string that is empty but not null is used as it stands.
    const QString loaded = LoadAppString(id);
    if (!loaded.isNull())
        return loaded;
    const QString own = ProjectFileOwnText(id);
    return own.isNull() ? QString::fromLatin1(kUnknownStringText) : own;
}

// Builds three lines, such as "Failed to open file", "/jobs/a" and "Code 12". A later writer adds
// the note and the sentence with its version. A null version, an empty version text or a writer
// that is not later adds nothing.
QString ComposeFileErrorText(const QString& path, int code, const FileVersionInfo* version,
                             unsigned messageId) {
    QString text =
        ProjectFileText(messageId) + QStringLiteral("\r\n") + path + QStringLiteral("\r\nCode %1").arg(code);
    if (version && !version->versionText.isEmpty() && version->IsLaterThanThisProgram()) {
        // With a second version text the writer is shown as the product name and that text;
        // without one the first version text stands alone.
        const QString writer = version->secondVersionText.isEmpty()
                                   ? version->versionText
                                   : version->productName + QStringLiteral(" ") + version->secondVersionText;
        QString written = ProjectFileText(kWrittenByVersionId);
        // Replaced as plain text and not through printf, because the wording can come from the
        // string table.
        written.replace(QStringLiteral("%s"), writer);
        text += QStringLiteral("\r\n\r\n") + ProjectFileText(kLaterVersionNoteId) +
                QStringLiteral("\r\n\r\n") + written + QStringLiteral("\r\n");
    }
    return text;
}

void ReportFileError(const QString& path, int code, const FileVersionInfo* version, unsigned messageId) {
    ShowFileMessage(ComposeFileErrorText(path, code, version, messageId));
}

// Takes no version record, as the writer is this program, but can add a reason, such as the
// system's error text, below the code.
void ReportSaveFailure(const QString& path, int code, const QString& reason) {
    QString text = ComposeFileErrorText(path, code, nullptr, kFileCreateFailedId);
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n") + reason;
    ShowFileMessage(text);
}

// ---- Records -----------------------------------------------------------------------------------

void ProjectFile::DoSerialize(Archive& ar, uint32_t& version, ProjectJob& job,
                              std::unique_ptr<SerialObject>* guideLines,
                              std::unique_ptr<SerialObject>* snapGrid) {
    if (ar.IsStoring()) {
        version = kDocumentVersion;
        // The byte and the integer are constants that loading reads and drops; they hold their
        // place in the record.
        ar << kDocumentVersion << uint8_t(0) << int32_t(0);
        // A job without parameters still writes an empty set, because loading expects one from
        // version 5 on.
        utParameterObject empty;
        (job.documentParameters ? job.documentParameters : &empty)->ParametersSerialize(ar);
        ar.WriteObject(job.guideLines);
        ar.WriteObject(job.snapGrid);
        return;
    }
    // Loading goes step by step with the version: 4 adds a byte and an integer, 5 the parameters,
    // 6 the guide lines, 7 the snap grid. A version 5 record thus ends after the parameters and
    // leaves guideLines and snapGrid as the caller passed them. The order stored above has to
    // match these steps.
    version = ar.Read<uint32_t>();
    // Refused before any further field is read, as a later layout is unknown here.
    if (version > kDocumentVersion)
        ThrowWrongVersion("TolvaneCadDoc::DoSerialize");
    if (version >= 4) {
        ar.Read<uint8_t>();
        ar.Read<int32_t>();
    }
    if (version >= 5) {
        utParameterObject scratch;
        (job.documentParameters ? job.documentParameters : &scratch)->ParametersSerialize(ar);
    }
    if (version >= 6) {
        // Read even when the caller wants no guide lines, since the snap grid lies behind them in
        // the stream; an unclaimed object is freed here.
        std::unique_ptr<SerialObject> read(ar.ReadObject(job.guideLinesClass));
        if (guideLines)
            *guideLines = std::move(read);
    }
    if (version >= 7) {
        std::unique_ptr<SerialObject> read(ar.ReadObject(job.snapGridClass));
        if (snapGrid)
            *snapGrid = std::move(read);
    }
}

// The version number stands before the layers in both directions, so the two branches have to stay
// in step.
void ProjectFile::SerializeCadData(Archive& ar, gxCadLayerManager& layers) {
    if (ar.IsStoring())
        ar << kCadDataVersion;
    else
        ar.ReadVersion(kCadDataVersion, "TolvaneCadDoc::SerializeCadData");
    layers.Serialize(ar);
}

// Reads the head of a document record, up to the byte and integer of version 4, and stops before
// the parameters. It has to follow the same layout as the start of DoSerialize. Calling it while
// storing is a caller's error and throws.
void ProjectFile::IsValidForLoadingComponent(Archive& ar, uint32_t& version) {
    if (ar.IsStoring())
        throw std::logic_error("TolvaneCadDoc::IsValidForLoadingComponent - invalid call - 1726");
    version = ar.Read<uint32_t>();
    if (version >= kDocumentVersion + 1)
        ThrowWrongVersion("TolvaneCadDoc::IsValidForLoadingComponent");
    if (version >= 4) {
        ar.Read<uint8_t>();
        ar.Read<int32_t>();
    }
}

void ProjectFile::SerializePositionData(Archive& ar, mcToolpathPosData& data, bool jobInMM) {
    SerializeToolpathPosStream(ar, data, utJobContext::InUnits(jobInMM));
}

// Storing takes `models` and loading fills `read`; each direction ignores the other argument. With
// a null `read` the loaded manager is freed at the end.
void ProjectFile::SerializeModelObjects(Archive& ar, const TolvaneModelManager* models,
                                        std::unique_ptr<TolvaneModelManager>* read) {
    if (ar.IsStoring()) {
        ar << kObjectDataVersion;
        ar.WriteObject(models);
        ar << GUID{};
        return;
    }
    const int32_t version = ar.ReadVersion(kObjectDataVersion, "TolvaneCadDoc::Read model objects");
    std::unique_ptr<TolvaneModelManager> manager(ar.ReadObject<TolvaneModelManager>());
    // A version 1 record has no identifier behind the manager; from version 2 on it must be
    // consumed, though its value is dropped.
    if (version > 1)
        ar.Read<GUID>();
    if (read)
        *read = std::move(manager);
}

// ---- The file ----------------------------------------------------------------------------------

size_t ProjectSaveSizes::ObjectsOf(const char* stream) const {
    for (const auto& [name, objects] : objectsByStream)
        if (name == stream)
            return objects;
    // Zero means an unknown count to the callers, not an empty stream.
    return 0;
}

void ProjectSaveSizes::Remember(const char* stream, size_t objects) {
    // An existing entry is overwritten, so a stream keeps one entry however often the job is
    // saved.
    for (auto& [name, count] : objectsByStream)
        if (name == stream) {
            count = objects;
            return;
        }
    objectsByStream.emplace_back(stream, objects);
}

// Writes the job into a temporary and swaps it in at the end: old temporaries are cleared, the
// compound file is built on the new one, the four parts are written, and the file is closed and
// committed. The target keeps its old content until Commit, and the early returns leave the
// temporary to `saved`. outcome.ok becomes true only past Commit.
ProjectFileOutcome ProjectFile::Write(const QString& path, ProjectJob& job,
                                      const ProjectWriteOptions& options) {
    ProjectFileOutcome outcome;
    // Absolute, so that the folder clean-up and the messages do not depend on the current
    // directory. The writer refers to this string and does not copy it.
    const QString target = QFileInfo(path).absoluteFilePath();
    uiFileLoadSaveProgress progress;

    RemoveStaleOldSchemeSaveFiles(QFileInfo(target).absolutePath());
    utAtomicFile saved(target);
    if (!saved.Open()) {
        outcome.code = ProjectFileCode::kCompoundFile;
        ReportSaveFailure(target, outcome.code, saved.ErrorText());
        return outcome;
    }
    utSSFile file;
    // Built on the temporary's open descriptor, so the target itself is not written here.
    if (!file.CreateOn(saved.Descriptor(), saved.WrittenPath())) {
        outcome.code = ProjectFileCode::kCompoundFile;
        ReportFileError(target, outcome.code, nullptr, kFileCreateFailedId);
        return outcome;
    }

    // The four lambdas below share this writer; each enters one storage and leaves it before the
    // next is entered.
    ProjectWriter writer(file, saved, target, outcome, job.saveSizes, options.progress);
    auto writeVersion = [&] {
        return writer.EnterStorage(kVersionStorage, ProjectFileCode::kVersionStorage) &&
               writer.WriteStream(kVersionStream, ProjectFileCode::kVersionMissing,
                                  ProjectFileCode::kVersionError,
                                  [&](Archive& ar) { SerializeVersionInfo(ar, outcome.version); }) &&
               writer.LeaveStorage();
    };
    auto writeVectors = [&] {
        progress.ShowVectorText();
        uint32_t version = 0;
        return writer.EnterStorage(kVectorStorage, ProjectFileCode::kVectorStorage) &&
               writer.WriteStream(kMaterialStream, ProjectFileCode::kMaterialCreate,
                                  ProjectFileCode::kMaterialError,
                                  [&](Archive& ar) {
                                      // Missing parts of the job are written from default objects,
                                      // so a file has the same streams whatever the job holds.
                                      mcMaterialBlock empty;
                                      (job.block ? job.block : &empty)->Serialize(ar);
                                  }) &&
               writer.WriteStream(kDocumentStream, ProjectFileCode::kDocumentCreate,
                                  ProjectFileCode::kDocumentError,
                                  [&](Archive& ar) { DoSerialize(ar, version, job, nullptr, nullptr); }) &&
               writer.WriteStream(kCadStream, ProjectFileCode::kCadMissing, ProjectFileCode::kCadError,
                                  [&](Archive& ar) {
                                      gxCadLayerManager empty;
                                      SerializeCadData(ar, job.layers ? *job.layers : empty);
                                  }) &&
               writer.LeaveStorage();
    };
    auto writeComponents = [&] {
        progress.ShowComponentText();
        return writer.EnterStorage(kModelStorage, ProjectFileCode::kComponentStorage) &&
               writer.WriteStream(kObjectStream, ProjectFileCode::kObjectCreate,
                                  ProjectFileCode::kObjectWrite,
                                  [&](Archive& ar) { SerializeModelObjects(ar, job.models, nullptr); }) &&
               writer.LeaveStorage();
    };
    auto writeToolpaths = [&] {
        progress.ShowToolpathText();
        return writer.EnterStorage(kToolpathStorage, ProjectFileCode::kToolpathStorage) &&
               writer.WriteStream(kToolpathStream, ProjectFileCode::kToolpathCreate,
                                  ProjectFileCode::kToolpathWrite,
                                  [&](Archive& ar) {
                                      // ReadToolpaths demands all three streams once the storage
                                      // exists, so a job without toolpaths writes them too.
                                      mcToolpathManager empty;
                                      (job.toolpaths ? job.toolpaths : &empty)->Serialize(ar);
                                  }) &&
               writer.WriteStream(
                   kPositionStream, ProjectFileCode::kPositionCreate, ProjectFileCode::kPositionWrite,
                   [&](Archive& ar) {
                       // Millimetres without a block, the same fallback the reader uses when
                       // neither the file nor the job has one.
                       const bool inMM = job.block ? job.block->IsInMM() : true;
                       mcToolpathPosData defaults(utJobContext::InUnits(inMM));
                       SerializePositionData(ar, job.positionData ? *job.positionData : defaults, inMM);
                   }) &&
               writer.WriteStream(kSimulationStream, ProjectFileCode::kSimulationCreate,
                                  ProjectFileCode::kSimulationWrite,
                                  [&](Archive& ar) {
                                      SimulationDisplaySettings defaults;
                                      (job.shading ? job.shading : &defaults)->Serialize(ar);
                                  }) &&
               writer.LeaveStorage();
    };

    // The drawing is most of a large job; the components and toolpaths follow.
    const bool written = writer.BeginPart(0, 1, 0) && writeVersion() &&
                         writer.BeginPart(1, 79, DrawingObjectCount(job.layers)) && writeVectors() &&
                         writer.BeginPart(80, 10, writer.ExpectedObjects(kObjectStream)) &&
                         writeComponents() &&
                         writer.BeginPart(90, 10, writer.ExpectedObjects(kToolpathStream)) &&
                         writeToolpaths() && writer.BeginPart(100, 0, 0);
    // Cleared so that a value found after Close comes from closing and not from an earlier call;
    // it is copied at once, before other calls can change it.
    errno = 0;
    const bool closed = file.Close();
    const int closeError = errno;
    // Checked ahead of the close result, so that a failed or cancelled save is not reported again
    // as a close error. GoOn(0) looks for Cancel once more after the last stream.
    if (!written || !writer.GoOn(0))
        return outcome; // reported where it failed; `saved` removes the temporary
    if (!closed) {
        outcome.code = ProjectFileCode::kCompoundFile;
        ReportSaveFailure(target, outcome.code, closeError ? utErrnoText(closeError) : QString());
        return outcome;
    }
    // The new file is on disk before it takes the old one's name (Commit); a Cancel pressed while
    // it goes to disk still leaves the old file.
    const QString temporary = saved.WrittenPath();
    if (!saved.Commit([&writer] { return writer.GoOn(0); })) {
        // The cancel is already in the outcome through GoOn, and no message is shown for it.
        if (saved.WasCancelled())
            return outcome;
        QString text = ProjectFileText(kRenameFailedId);
        // Fills the placeholders one at a time, in the order temporary, target, reason. A wording
        // with fewer placeholders drops the later parts.
        for (const QString& part : {temporary, target, saved.ErrorText()}) {
            const qsizetype at = text.indexOf(QStringLiteral("%s"));
            if (at >= 0)
                text.replace(at, 2, part);
        }
        ShowFileMessage(text);
        outcome.code = ProjectFileCode::kCompoundFile;
        return outcome;
    }
    uiFileLoadSaveProgress::CloseBar();
    outcome.ok = true;
    return outcome;
}

namespace {
// The name an earlier save gave its temporary.
bool IsOldSchemeSaveFileName(const QString& name) {
    // Matches gvxA1b2C3.tmp but not gvx12.tmp, which has too few characters, nor a name with
    // anything before or after the pattern.
    static const QRegularExpression pattern(QStringLiteral("^gvx[A-Za-z0-9]{6}\\.tmp$"));
    return pattern.match(name).hasMatch();
}

// Empty, or a compound file with the project's vector storage.
bool HoldsNothingOrAProject(const QString& path, const struct stat& info) {
    // An empty file holds no data to lose, so it needs no look inside.
    if (info.st_size == 0)
        return true;
    utSSFile file;
    const bool project =
        file.Open(path, kReadMode) && file.OpenStorage(QString::fromLatin1(kVectorStorage), kReadMode);
    file.Close();
    return project;
}
} // namespace

// Deletes left-over temporaries of earlier saves in `folder` and returns how many went. A file
// goes only if its name, type, owner, link count, age, lock and content all fit. Files that fail a
// test are passed over without a message, so that saving and loading go on.
int RemoveStaleOldSchemeSaveFiles(const QString& folder) {
    const QDir dir(folder);
    const time_t now = std::time(nullptr);
    int removed = 0;
    for (const QString& name : utFolderNamesStartingWith(folder, "gvx")) {
        // The folder listing goes by the prefix; this checks the whole name.
        if (!IsOldSchemeSaveFileName(name))
            continue;
        const QString path = dir.filePath(name);
        const QByteArray encoded = QFile::encodeName(path);
        // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from waiting
        // on a FIFO of that name. A read-only descriptor is enough for fstat and flock.
        const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info {};
        // The tests run from left to right, so the lock is tried only on an old, regular, singly
        // linked file of this user, and the content is opened only under that lock. LOCK_NB skips
        // a file locked elsewhere instead of waiting. The age test spares a recent file that a
        // running save may still need.
        const bool candidate = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                               info.st_uid == ::geteuid() && info.st_nlink == 1 &&
                               now - info.st_mtime >= kOldSaveFileMinAgeSeconds &&
                               ::flock(fd, LOCK_EX | LOCK_NB) == 0 && HoldsNothingOrAProject(path, info);
        // Still the file looked at: the name was not given to another meanwhile.
        struct stat again {};
        // Comparing device and inode ties the name back to the open descriptor, because unlink
        // works on the name. lstat looks at a link itself and not at its target.
        if (candidate && ::lstat(encoded.constData(), &again) == 0 && again.st_dev == info.st_dev &&
            again.st_ino == info.st_ino && ::unlink(encoded.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

// Loads in two stages. The streams are first parsed into `read`, and a failure there returns
// before the job is changed; CommitJob then hands the result to the job. outcome.ok is set only
// after both stages.
ProjectFileOutcome ProjectFile::Read(const QString& path, ProjectJob& job) {
    ProjectFileOutcome outcome;
    const QString source = QFileInfo(path).absoluteFilePath();
    // Left by saves that were killed.
    utRemoveStaleSaveFiles(QFileInfo(source).absolutePath());
    RemoveStaleOldSchemeSaveFiles(QFileInfo(source).absolutePath());
    utSSFile file;
    ProjectReader reader(file, source, outcome);
    if (!file.Open(source, kReadMode)) {
        // No stream name is given, since the failure concerns the file as a whole.
        reader.Fail(ProjectFileCode::kCompoundFile, "");
        return outcome;
    }
    if (!ReadVersionData(reader, outcome))
        return outcome;
    // Tested right after the version record, before any job data is read. The outcome then holds
    // the version, but this refusal sets no error code in it.
    if (outcome.version.productName.contains(QString::fromLatin1(kZenkorProductMark))) {
        utMessageBox(ProjectFileText(kZenkorFileId), kMessageBoxStyle);
        return outcome;
    }
    ReadJob read;
    if (!ReadVectorData(reader, job, read, outcome))
        return outcome;
    // The job's units are the stored block's, or the current ones for a file without a block.
    const bool jobInMM = read.hasBlock ? read.block.IsInMM() : (job.block ? job.block->IsInMM() : true);
    // The vector data had to be read first, because the position data needs the units of its
    // block.
    if (!ReadToolpaths(reader, read, jobInMM) || !ReadModelObjects(reader, read))
        return outcome;
    // What CommitJob needs is in memory by now, so the file can be closed before the job changes.
    file.Close();
    if (!CommitJob(reader, job, read))
        return outcome;
    // Tells the caller whether the block came from the file or the job's block was emptied.
    outcome.hasMaterialBlock = read.hasBlock;
    outcome.ok = true;
    return outcome;
}
