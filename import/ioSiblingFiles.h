#pragma once
// Reading the sibling products' job files for their toolpaths: the 3D machining sibling's ".z3m"
// and ".z3d" and the photo-carving sibling's ".lmx".  The ".z3m"
// (compound file: "PositionData"/"Position", optional "VersionData"/"Version",
// "ReliefData"/"ViewData", "VectorData"/"Boundary", "ToolpathData"/"Toolpath").  Headless: the
// whole file is read and checked before the caller adds anything to the job, so a damaged file
// adds nothing; the reason comes back as text.  Every announced size is bounded by the stream
// that holds it.
//
// The material check, the unit factor and the names the imported toolpaths take are here too,
// so the document's import only adds what was read.
#include "cad/gxPicture.h"
#include "machining/mcMaterialBlock.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class cmMeshModel;
class mcToolpath;
class utDiagnosticSink;
class zdContourGroup;

// The relief bytes of a ".z3m" written with layout flag 0 are XOR-ed with one byte of the
// sibling's; this value stands in for it.
inline constexpr uint8_t kZ3mReliefScrambleKey = 0xA7;

struct ioZ3mContents {
    ioZ3mContents();
    ~ioZ3mContents();
    ioZ3mContents(ioZ3mContents&&) noexcept;
    ioZ3mContents& operator=(ioZ3mContents&&) noexcept;

    mcMaterialBlock block;                    // the writer's material
    bool hasUnits = false;                    // the file's units are known (a relief header)
    bool fileInMM = true;                     // with hasUnits
    std::unique_ptr<cmMeshModel> relief;      // placed; null without one
    std::unique_ptr<zdContourGroup> boundary; // null without one
    std::vector<std::unique_ptr<mcToolpath>> toolpaths;
    bool hasToolpathData = false; // the file has the toolpath storage
};

// Reads a ".z3m" file whole, lengths converted into the job's units; false with the reason (and `contents`
// left empty) on any missing part, short stream, wrong version or size beyond its stream.
bool ioReadZ3mFile(const QString& path, bool jobInMM, ioZ3mContents& contents, QString* reason);
// The same from the bytes of each stream (the tests' and the fuzzers' way in); a null stream is
// a missing one, `versionInfo` null means no "VersionData" storage, and so on.
struct ioZ3mStreams {
    const QByteArray* position = nullptr;
    const QByteArray* version = nullptr;
    const QByteArray* relief = nullptr;
    const QByteArray* boundary = nullptr;
    const QByteArray* toolpaths = nullptr;
    bool jobInMM = true;
};
bool ioReadZ3mStreams(const ioZ3mStreams& streams, ioZ3mContents& contents, QString* reason);

// A relief under a ".z3m" boundary keeps only its data: the flat zero background touching the
// border becomes undefined and the grid is cropped to the defined cells and two more around them.
// False when the grid is left as it was (no work memory, or nothing to crop).
bool ioTrimSiblingRelief(cmMeshModel& relief);

// Reads a ".z3d" file whole through the 3D file reader, which reports its own failures (naming the
// file) through `sink`; a file without toolpaths is reported as such.  The relief's background at
// its lowest height becomes undefined; lengths come in the job's units.  False, `contents` empty,
// on any failure.
bool ioReadZ3dFile(const QString& path, bool jobInMM, ioZ3mContents& contents, utDiagnosticSink& sink);

// What a ".lmx" photo-carving file gives: the writer's material, the photo with its mask relief,
// and at most one toolpath with the rectangle its cutting moves cover.
struct ioLmxContents {
    ioLmxContents();
    ~ioLmxContents();
    ioLmxContents(ioLmxContents&&) noexcept;
    ioLmxContents& operator=(ioLmxContents&&) noexcept;

    mcMaterialBlock block;
    std::unique_ptr<cmMeshModel> mask; // null when the file's mask object is null
    gxPicture photo;                   // decoded; rows top first
    int32_t photoType = 0;             // the writer's image type code (the bytes tell the format)
    bool hasToolpathData = false;
    std::unique_ptr<mcToolpath> toolpath;            // null without one
    std::unique_ptr<zdContourGroup> toolpathOutline; // with a toolpath that cuts
};
// The streams of a ".lmx" by their names ("Data", "MaterialSize", "Simulation",
// "ToolpathParameters", "Tools", "ImageRelief", "Image", "Toolpath"); a null one is missing.
struct ioLmxStreams {
    const QByteArray* data = nullptr;
    const QByteArray* materialSize = nullptr;
    const QByteArray* simulation = nullptr;
    const QByteArray* toolpathParameters = nullptr;
    const QByteArray* tools = nullptr;
    const QByteArray* imageRelief = nullptr;
    const QByteArray* image = nullptr;
    const QByteArray* toolpath = nullptr;
    bool jobInMM = true;
};
bool ioReadLmxStreams(const ioLmxStreams& streams, ioLmxContents& contents, QString* reason);
// Reads a ".lmx" file whole; false with the reason, `contents` empty, on any missing part, read
// error or photo that does not decode.
bool ioReadLmxFile(const QString& path, bool jobInMM, ioLmxContents& contents, QString* reason);

enum class ioSiblingKind { None, Z3m, Z3d, Lmx };
// By the file's suffix (case-insensitive), never by text elsewhere in the path.
ioSiblingKind ioSiblingKindOf(const QString& path);

// The material check of an import: empty when the file's block suits the job; else the message
// (283 for different Z origins, 284 for different thicknesses with Z zero off the surface).
struct ioMaterialMismatch {
    const char* messageId = "";
    QString text;
    bool IsEmpty() const { return *messageId == 0; }
};
ioMaterialMismatch ioCheckSiblingMaterial(const mcMaterialBlock& file, const mcMaterialBlock& job);

// 25.4 from inches into millimetres, 1/25.4 the other way, else 1.
double ioSiblingUnitFactor(bool fileInMM, bool jobInMM);

// "<file base, at most 12 characters> - <first character of the toolpath's name>", made unique
// with " - 0" to " - 97" against `taken` (case-insensitive); "Error" when either is empty.
QString ioMakeImportedToolpathName(const QString& path, const QString& toolpathName,
                                   const std::function<bool(const QString&)>& taken);

inline constexpr const char* kSiblingZOriginsId = "SiblingDifferentZOrigins";
inline constexpr const char* kSiblingThicknessId = "SiblingDifferentThickness";
inline constexpr const char* kSiblingNoToolpathsId = "SiblingNoToolpaths";
inline constexpr const char* kSiblingNoToolpathsText = "File did not contain any toolpaths";
inline constexpr const char* kSiblingReadFailedId = "SiblingReadFailed";
inline constexpr const char* kSiblingReadFailedText = "The file could not be read:\n%1\n\n%2";
// Toolpath parameters of an imported toolpath.
inline constexpr const char* kImportedToolpathKey = "ImportedToolpath";
inline constexpr const char* kImportedZ3mMark = "Z3M_Toolpath";
inline constexpr const char* kImportedZ3dMark = "Z3?_Toolpath";
inline constexpr const char* kImportedLmxMark = "LMX_Toolpath";
