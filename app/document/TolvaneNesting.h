#pragma once
// Nesting the selection of a document: the selected vectors, text and groups become parts, a
// nesting library arranges them on the material (or inside a boundary vector), and the placed
// copies replace the parts' sources, on as many sheets as were used, as one undo step.  The
// nesting form runs it; the library, the sink (messages and questions) and the progress bar are
// the caller's.
#include "cad/gxNestTool.h"
#include "calc/nestEngine.h"
#include "platform/Guid.h"

#include <QString>

class TolvaneCadDoc;
class gxCadObject;
class utDiagnosticSink;
class utProgressBar;
class zdSampledPolygon;

struct TolvaneNestingOptions {
    nestParameters parameters;
    int corner = 0;         // 0 bottom left, 1 bottom right, 2 top right, 3 top left
    int direction = 0;      // 0 along X, 1 along Y
    double borderGap = 0.0; // job units
    bool firstIsBoundary = false;
};

enum class TolvaneNestingOutcome {
    Nested,
    WrongSheet,    // the active sheet is not the default one (message 710)
    Declined,      // the user kept the nested data on the sheets, or cancelled a boundary warning
    NothingToNest, // message 679
    Failed,        // message 680
};

// Message ids and texts (the string table's).
inline constexpr unsigned kNestInvalidSheetId = 710;
inline constexpr unsigned kNestDataWillBeLostId = 711;
inline constexpr unsigned kNestNothingToNestId = 679;
inline constexpr unsigned kNestNothingNestedId = 680;
inline constexpr unsigned kNestMayNotFitId = 683;
inline constexpr unsigned kNestProgressTitleId = 684;

class TolvaneNesting {
public:
    TolvaneNesting(TolvaneCadDoc& document, nestLibrary& library, utDiagnosticSink& sink);

    // progress (may be null) shows the copies placed.
    TolvaneNestingOutcome Run(const TolvaneNestingOptions& options, utProgressBar* progress = nullptr);
    // The newest undo state's id right after the last successful run (nil before).
    const UUID& LastNestingId() const { return m_lastNesting; }
    void ForgetLastNesting() { m_lastNesting = UUID{}; }
    int SheetsUsed() const { return m_sheetsUsed; }

    // The parts of the selection as the run makes them (for the run and its tests).
    bool MakeGroupParts(std::unique_ptr<zdContourGroup> group, int kind, const gxCadObject* source,
                        bool split, bool fromSplit, nestPartList& parts,
                        const TolvaneNestingOptions& options) const;
    bool MakeLooseContourParts(std::unique_ptr<zdContourGroup> loose, nestPartList& parts,
                               const TolvaneNestingOptions& options) const;
    // 0: apart, 1: inside the outer polygon, 2: crossing it.
    static int ContourRelation(const zdContour& contour, const zdSampledPolygon& outer, double spacing);

private:
    void SetPartOptions(nestPartData& part, const TolvaneNestingOptions& options) const;
    bool AddNestedPart(const nestNestedPart& placed, bool severalSheets, const geMatrix3& offset);
    bool AddObjectCopy(const UUID& id, const nestNestedPart& placed, bool severalSheets,
                       const geMatrix3& offset);
    void Report(const char* messageId, unsigned stringId, const QString& fallback);

    TolvaneCadDoc& m_document;
    nestLibrary& m_library;
    utDiagnosticSink& m_sink;
    UUID m_lastNesting{};
    int m_sheetsUsed = 0;
    // The objects whose copies were placed: only they are deleted.
    std::vector<UUID> m_placedSources;
};
