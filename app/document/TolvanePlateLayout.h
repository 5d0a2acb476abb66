#pragma once
// Plate production's layout run: copies of a template drawing ("plates") laid out in rows on
// sheet layers "Sheet 1", "Sheet 2", ..., each plate's text variables filled from one record of a
// text table or from counters, all as one undo step.  A second run first undoes the first.  The
// plate production dialog runs it; the sink is the caller's.
//
// With toolpaths, every toolpath made from template vectors is copied for each sheet ("S1 - ..."),
// takes that sheet's copies of its vectors and is recalculated by the caller's function.
#include "calc/plPlateData.h"
#include "geometry/geBox2.h"
#include "platform/Guid.h"

#include <QByteArray>
#include <memory>

#include <functional>
#include <vector>

class TolvaneCadDoc;
class mcToolpath;
class mcToolpathAssociationList;
class mcToolpathManager;
class gxCadLayer;
class gxCadObject;
class gxCadObjectList;
class txtBlock;
class txtVariableList;
class utDiagnosticSink;

// The sheet layers a run clears and the dialog's check keeps template objects off: one range.
inline constexpr int kPlSheetLayerCount = 100;
inline constexpr unsigned kPlNoDataId = 452;
inline constexpr unsigned kPlNoPlatesFitId = 4530; // our own: a count below 1
inline constexpr const char* kPlTemplateUuidKey = "_template_uuid";

// Per-sheet toolpaths: the list they are copied in and how a copy is calculated on its new vectors.
struct TolvanePlateToolpaths {
    mcToolpathManager* manager = nullptr;
    std::function<bool(mcToolpath& copy)> recalculate;
};

enum class TolvanePlateOutcome { Laid, NoData, NoTemplate, NoPlatesFit, Stopped };

class TolvanePlateLayout {
public:
    TolvanePlateLayout(TolvaneCadDoc& document, utDiagnosticSink& sink);

    // template: the objects copied onto each plate (not owned; toolpath outlines are passed over);
    // variables may be null.  platesX, platesY: the counts the dialog shows.
    TolvanePlateOutcome Run(const std::vector<gxCadObject*>& plateTemplate, const plPlateLayout& layout,
                            int platesX, int platesY, const plTextData& data, txtVariableList* variables,
                            const TolvanePlateToolpaths* toolpaths = nullptr);
    bool PlatesCreated() const { return m_platesCreated; }
    // The "Sheet %d" layer name.
    static QString SheetLayerName(int sheet);

private:
    // Fills the variables of the copy's text blocks for record r; blocks that become empty go.
    void PreparePlate(gxCadObjectList& copy, int record, const plTextData& data, txtVariableList* variables);
    // The block with its variables filled; the same block, a new one, or null for no text left.
    std::unique_ptr<txtBlock> SubstituteVariables(const txtBlock& block, int record, const plTextData& data,
                                                  txtVariableList& variables, bool& changed);
    void Report(const char* messageId, const QString& text);
    // Everything the run's undo step holds.
    TolvanePlateOutcome LayPlates(const gxCadObjectList& templateList, const QByteArray& snapshot,
                                  const geBox2& box, const plPlateLayout& layout, int platesX, int platesY,
                                  const plTextData& data, txtVariableList* variables,
                                  const TolvanePlateToolpaths* toolpaths);
    // The sheet's copies of the associated toolpaths; false when one could not be made.
    bool MakeSheetToolpaths(const gxCadLayer& layer, int sheet, const mcToolpathAssociationList& associations,
                            const TolvanePlateToolpaths& toolpaths, std::vector<GUID>& made);

    TolvaneCadDoc& m_document;
    utDiagnosticSink& m_sink;
    bool m_platesCreated = false;
    UUID m_lastRun{};
};
