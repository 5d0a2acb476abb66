#pragma once
// The project file (".gvx"): one compound file of four storages whose streams each hold one
// archive.  Writing goes to a temporary file in the target folder that replaces the old file
// atomically once every stream is written and on disk, so a failed save never touches the old
// file.  Reading first reads every stream into fresh objects and changes the job only when the
// whole file has been read, so a refused file leaves the job exactly as it was.
#include "app/document/FileVersionInfo.h"
#include "app/document/SimulationDisplaySettings.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Archive;
class SerialObject;
struct SerialClass;
class gxCadLayerManager;
class TolvaneModelManager;
class mcMaterialBlock;
class mcToolpathManager;
class mcToolpathPosData;
class utParameterObject;

// What the previous save of a job wrote: objects per stream.  The document keeps it, so that its
// next save takes each stream's object table at its size once instead of growing it object by
// object (hundreds of thousands in a large drawing).
struct ProjectSaveSizes {
    std::vector<std::pair<std::string, size_t>> objectsByStream;

    size_t ObjectsOf(const char* stream) const;
    void Remember(const char* stream, size_t objects);
};

// Where the parts of one job live.  The document owns the parameters, drawing, guide lines and
// snap grid; the material block, toolpaths, position data and shading settings are the
// application's.
struct ProjectJob {
    mcMaterialBlock* block = nullptr;
    utParameterObject* documentParameters = nullptr;
    gxCadLayerManager* layers = nullptr;
    mcToolpathManager* toolpaths = nullptr;
    mcToolpathPosData* positionData = nullptr;
    SimulationDisplaySettings* shading = nullptr;

    // The guide-line manager and snap grid are written as objects with their class; a job read
    // hands the stored ones to `adopt…` (not called for records too old to hold them).  The
    // expected classes check what is read (null: any class).
    const SerialObject* guideLines = nullptr;
    const SerialObject* snapGrid = nullptr;
    const SerialClass* guideLinesClass = nullptr;
    const SerialClass* snapGridClass = nullptr;
    std::function<void(std::unique_ptr<SerialObject>)> adoptGuideLines;
    std::function<void(std::unique_ptr<SerialObject>)> adoptSnapGrid;
    // The 3D components, written from `models` (null: none).  A job read hands the stored manager
    // (null when the file stores none) to `adoptModels`; a file without the component part leaves
    // the job's components as they were.
    const TolvaneModelManager* models = nullptr;
    std::function<void(std::unique_ptr<TolvaneModelManager>)> adoptModels;
    // Called once the whole file has been read, before the job changes: the document lets go of
    // what points into the drawing it is about to replace (selection, tool state).
    std::function<void()> beforeCommit;
    // Read and updated by a save (null: every save starts from empty tables).
    ProjectSaveSizes* saveSizes = nullptr;
};

// Error codes of the save and the load, by stream (shown as "Code %d").
namespace ProjectFileCode {
inline constexpr int kCompoundFile = 1;
inline constexpr int kVectorStorage = 2;
inline constexpr int kVersionStorage = 2000;
inline constexpr int kVersionMissing = 2002, kVersionError = 2003;
inline constexpr int kMaterialCreate = 202, kMaterialError = 203;
inline constexpr int kDocumentCreate = 101, kDocumentError = 102;
inline constexpr int kCadMissing = 3, kCadError = 103;
inline constexpr int kComponentStorage = 7, kToolpathStorage = 7;
inline constexpr int kObjectCreate = 108, kObjectWrite = 109;
inline constexpr int kObjectMissing = 501, kObjectError = 502;
inline constexpr int kToolpathCreate = 8, kToolpathWrite = 9;
inline constexpr int kToolpathMissing = 9, kToolpathRead = 10;
inline constexpr int kPositionCreate = 10, kPositionWrite = 11;
inline constexpr int kPositionMissing = 11, kPositionRead = 12;
inline constexpr int kSimulationCreate = 12, kSimulationWrite = 13;
inline constexpr int kSimulationMissing = 13, kSimulationRead = 14;
} // namespace ProjectFileCode

inline constexpr unsigned kFileCreateFailedId = 150;
inline constexpr unsigned kFileOpenFailedId = 151;
inline constexpr unsigned kLaterVersionNoteId = 278;
inline constexpr unsigned kWrittenByVersionId = 277;
inline constexpr unsigned kZenkorFileId = 712;
inline constexpr unsigned kRenameFailedId = 855;

inline constexpr const char* kZenkorProductMark = "Zenkor";
inline constexpr const char* kWizardFileText =
    "This program does not support loading data from Gravix Wizard files";

// The text of a string-table entry the project file shows, from the program's table when it
// has one, else the program's own wording.
QString ProjectFileText(unsigned id);
// The program's own wording alone; null for an id the project file does not show.
QString ProjectFileOwnText(unsigned id);

// "Failed to create file"/"Failed to open file", the path, the code and, for a file a later
// version wrote, the note naming that version.
QString ComposeFileErrorText(const QString& path, int code, const FileVersionInfo* version,
                             unsigned messageId);
void ReportFileError(const QString& path, int code, const FileVersionInfo* version, unsigned messageId);
// Message 150 for a save that failed, followed by the system's reason when there is one.
void ReportSaveFailure(const QString& path, int code, const QString& reason);

// Removes from `folder` what saves of the earlier scheme left when they were killed: that scheme
// wrote a temporary named "gvx" + six letters or digits + ".tmp" beside the target (empty until
// the library's own ".gsf-save-XXXXXX" temporary, written meanwhile, was renamed over it when
// complete), and took no lock.  Removed are only the user's own regular files of exactly that
// name, untouched for kOldSaveFileMinAgeSeconds (no save of a running instance takes that long),
// that hold nothing or a project file.  The library's ".gsf-save-*" names are left alone: other
// programs using the library (spreadsheets among them) name theirs alike, and a save killed
// midway leaves no directory that would tell a project file.  Returns how many were removed.
int RemoveStaleOldSchemeSaveFiles(const QString& folder);
inline constexpr qint64 kOldSaveFileMinAgeSeconds = 24 * 60 * 60;

struct ProjectFileOutcome {
    bool ok = false;
    int code = 0;   // of the failure reported
    QString stream; // the stream or storage it happened in
    FileVersionInfo version;
    int documentVersion = 1;
    bool wizardFile = false;
    bool hasMaterialBlock = false; // the file held a material size
    bool cancelled = false;        // a save abandoned on request: the old file is as it was
};

struct ProjectWriteOptions {
    // Told how far the save is (0 to 100) between the file's parts, every 256 KB of a stream made
    // and before the new file takes the old one's place: false abandons the save silently, the
    // old file as it was and no temporary left (null: never).
    std::function<bool(int percent)> progress;
};

class ProjectFile {
public:
    // Document record version written, and the newest read.
    static constexpr uint32_t kDocumentVersion = 12;
    static constexpr int32_t kCadDataVersion = 1;
    static constexpr int32_t kObjectDataVersion = 2;
    static constexpr int32_t kPositionStreamVersion = 1;

    // Writes the whole job to `path`.  Every failure is reported (message 150 with the stream's
    // code) through the default diagnostic sink, so the write may run off the GUI thread; the
    // file at `path` is then as it was before, as it is after a cancelled write.
    static ProjectFileOutcome Write(const QString& path, ProjectJob& job,
                                    const ProjectWriteOptions& options = {});
    // Reads the file into the job.  Every failure is reported (message 151, or the Zenkor or
    // component messages) and leaves the job untouched.
    static ProjectFileOutcome Read(const QString& path, ProjectJob& job);

    // The document record ("DocumentData") and the drawing wrapper ("2dDataV2").  Loading the
    // document record hands its version to `version` before anything else is read; the guide
    // lines and snap grid read go to `guideLines`/`snapGrid`.
    static void DoSerialize(Archive& ar, uint32_t& version, ProjectJob& job,
                            std::unique_ptr<SerialObject>* guideLines,
                            std::unique_ptr<SerialObject>* snapGrid);
    static void SerializeCadData(Archive& ar, gxCadLayerManager& layers);
    // Reads only the head of a document record (version; reserved fields from version 4).
    static void IsValidForLoadingComponent(Archive& ar, uint32_t& version);
    // The "ToolpathPosData" stream; the record read is converted to the job's units.
    static void SerializePositionData(Archive& ar, mcToolpathPosData& data, bool jobInMM);
    // The "ObjectData" stream: version 2, the model manager as an object (null for none), a
    // component id (stored nil, read and not used).  Writing stores `models`; reading puts the
    // manager read into `read`.
    static void SerializeModelObjects(Archive& ar, const TolvaneModelManager* models,
                                      std::unique_ptr<TolvaneModelManager>* read);
};
