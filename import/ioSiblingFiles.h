#pragma once
// Reading the sibling products' job files for their toolpaths: the 3D machining sibling's ".z3m"
// (compound file: "PositionData"/"Position", optional "VersionData"/"Version",
// "ReliefData"/"ViewData", "VectorData"/"Boundary", "ToolpathData"/"Toolpath").  Headless: the
// whole file is read and checked before the caller adds anything to the job, so a damaged file
// adds nothing; the reason comes back as text.  Every announced size is bounded by the stream
// that holds it.
//
// The material check, the unit factor and the names the imported toolpaths take are here too,
// so the document's import only adds what was read.
#include "machining/mcMaterialBlock.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class cmMeshModel;
class mcToolpath;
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
