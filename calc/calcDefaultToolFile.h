#pragma once
// The default-tool file of a strategy form: the tool (or tools) of its last successful
// calculation, kept in the toolpath-defaults folder under the form's own name, so that a new form
// starts with it.  Headless: the recalculation tests and the forms share it.
//
// File form (an archive): int32 version; int32 count of the tool objects that follow; each tool
// as an object reference (class record and the tool's own form; a null reference for a form
// without that tool).  Versions and counts by layout:
//   OneTool  version 1, count 1: the form's tool.
//   Pocket   version 2, count 2: the pocket tool, then the area-clearance tool.  Files of version
//            1 (one tool) are read too.
//   TwoTools version 1, count 2: the V-bit carving form's carving and flat-area tools; a second
//            reference to the first object means "no second tool".
// A missing file is no error.  A version the layout does not read gives no tool and no message.
// A damaged file, a file too large to be one, or an object that is not a tool is reported with
// "Error loading default tools\n<path>" and gives no tool.
#include <QString>

#include <memory>

class mcTool;
class utDiagnosticSink;

enum class calcDefaultToolLayout { OneTool, Pocket, TwoTools };

inline constexpr const char* kCalcLoadDefaultToolsErrorId = "ErrorLoadingDefaultTools";
inline constexpr const char* kCalcSaveDefaultToolsErrorId = "ErrorSavingDefaultTools";
// A default-tool file holds one or two small tools; anything larger is not one.
inline constexpr qint64 kCalcMaxDefaultToolFileBytes = 1 << 20;

// File names in the toolpath-defaults folder.
inline constexpr const char* kCalcProfileToolFile = "ProfileMachine.default";
inline constexpr const char* kCalcPocketToolFile = "PocketMachine.default";
inline constexpr const char* kCalcDrillingToolFile = "Drilling.default";
inline constexpr const char* kCalcGravixToolFile = "Gravix.default";
inline constexpr const char* kCalcBevelCarvingToolFile = "BevelCarving.default";
inline constexpr const char* kCalcFlutingToolFile = "Fluting.default";
inline constexpr const char* kCalcTextureToolFile = "Texture.default";
inline constexpr const char* kCalcRoughMachineToolFile = "RoughMachine.default";
inline constexpr const char* kCalcFinishMachineToolFile = "FinishMachine.default";
inline constexpr const char* kCalcQuickEngraveToolFile = "QuickEngrave.default";

// The file's full path in the toolpath-defaults folder.
QString calcDefaultToolPath(const char* fileName);

enum class calcDefaultToolStatus { Read, NoFile, OtherVersion, Damaged };

struct calcDefaultTools {
    std::unique_ptr<mcTool> tool;
    std::unique_ptr<mcTool> secondTool; // pocket and two-tool layouts only
    calcDefaultToolStatus status = calcDefaultToolStatus::NoFile;
};

calcDefaultTools calcReadDefaultTools(const QString& path, calcDefaultToolLayout layout,
                                      utDiagnosticSink* diagnostics = nullptr);
// Writes (replacing) the file; `secondTool` is ignored for the one-tool layout.  False, reported
// with "Error saving default tools\n<path>", when the file cannot be written.
bool calcWriteDefaultTools(const QString& path, calcDefaultToolLayout layout, const mcTool* tool,
                           const mcTool* secondTool, utDiagnosticSink* diagnostics = nullptr);
