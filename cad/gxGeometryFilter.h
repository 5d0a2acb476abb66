#pragma once
// A rule for choosing the vectors of a toolpath instead of the current selection: open and/or
// closed vectors, only circles (all, of one diameter, or of the tool's diameter), and only those
// on named layers.  The toolpath forms keep it with the toolpath's parameters and apply it again
// on recalculation, so that vectors added to those layers since are picked up.
//
// Lengths (diameters, tolerance) are in the units of the job the filter was made or read for.
// A circle's diameter is twice its arcs' radius (a flattened copy of a 6 mm circle measures
// less than 6); contours without arcs are measured by their points' distance from their box's
// centre.
//
// Parameter keys: "_gxgfVersion" (int 1), "_gxgfInMM", "_gxgfFilterUsed", "_gxgfMixedGroupsOk",
// "_gxgfAllowOpen", "_gxgfAllowToolDia", "_gxgfSelectOpen", "_gxgfSelectClosed",
// "_gxgfOnlyOnLayers", "_gxgfNumLayers", "_gxgfLayerName<i>" (from 0), "_gxgfSelectCircles",
// "_gxgfCircMatchAll", "_gxgfMatchToolDia", "_gxgfMatchCircleDia", "_gxgfCircDia",
// "_gxgfToolDia", "_gxgfCircTol".  A stored layer count is bounded by the names present.
//
// Archive form (class "gxGeometryFilter", schema 1): int32 version 1; bytes filter used, allow
// open, allow tool diameter, select open, select closed, only on layers; the layer names as a
// string list (count as the archive's element count, then each string); bytes select circles,
// circle match all, match tool diameter, match circle diameter; doubles circle diameter, tool
// diameter, circle tolerance.  "Mixed groups ok" is not stored and keeps its value on reading.
// Another version throws WrongVersionError; a short archive or a count beyond the bytes left
// throws ArchiveError; a failed read leaves the filter as it was.
#include "platform/SerialObject.h"
#include "util/utJobContext.h"

#include <QString>
#include <QStringList>

#include <memory>

class gxCadLayer;
class gxCadLayerManager;
class gxCadObject;
class utDiagnosticSink;
class utParameterObject;
class zdContour;
class zeEntityGroup;

// What applying the filter found.
struct gxGeometryFilterResult {
    std::unique_ptr<zeEntityGroup> group; // null when nothing was accepted
    int openCount = 0;
    int closedCount = 0;
    // Objects the filter would take that lie on hidden layers, and those layers' names: they are
    // left out, and the caller says so.
    int hiddenObjects = 0;
    QStringList hiddenLayers;
};

inline constexpr const char* kGxHiddenLayerVectorsId = "FilterVectorsOnHiddenLayers";

class gxGeometryFilter : public SerialObject {
    GX_DECLARE_SERIAL(gxGeometryFilter)
public:
    static constexpr int32_t kVersion = 1;
    // Circle tolerance of a new filter.
    static constexpr double kCircleToleranceMM = 0.01;
    static constexpr double kCircleToleranceInch = 0.004;
    // Contour copies are made at this tolerance.
    static constexpr double kCopyToleranceMM = 0.1;
    static constexpr double kCopyToleranceInch = 0.004;
    // Equal axes of a circle, and two diameters that are one: a thousandth of a millimetre, in
    // the job's units.
    static constexpr double kSameLengthMM = 0.001;

    explicit gxGeometryFilter(const utJobContext& job);
    gxGeometryFilter(const gxGeometryFilter&) = default;
    gxGeometryFilter& operator=(const gxGeometryFilter&) = default;
    ~gxGeometryFilter() override;

    // The defaults, in the job's units.
    void Reset(const utJobContext& job);
    void Reset() { Reset(m_job); }
    const utJobContext& Job() const { return m_job; }

    // Above 0: tool diameters are allowed and this one kept; otherwise not allowed and 0.
    void SetToolDiameter(double diameter);
    // Whether applying the filter can select anything.
    bool IsActive() const;

    static bool HasFilterData(const utParameterObject* holder);
    bool WriteParameters(utParameterObject* holder) const;
    // False (the filter unchanged) without filter keys; missing keys keep the current values and
    // are added; lengths converted to this filter's job units.
    bool ReadParameters(utParameterObject* holder);

    void Serialize(Archive& ar) override;

    // The accepted objects of the active sheet on accepted layers, as a group of UUIDs.
    gxGeometryFilterResult CreateEntityGroup(gxCadLayerManager* layers) const;
    // Reports objects left out on hidden layers (nothing when there are none).
    static void ReportHiddenLayers(const gxGeometryFilterResult& result, utDiagnosticSink* diagnostics);

    bool AcceptLayerName(const QString& name) const;
    bool AcceptLayer(const gxCadLayer* layer) const;
    bool AcceptObject(gxCadObject* object, int& openCount, int& closedCount) const;
    bool AcceptContour(const zdContour* contour, int& openCount, int& closedCount) const;
    bool MatchesCircle(const zdContour& contour) const;
    // The diameter of a circular contour (job units), or a negative value when it is no circle.
    double CircleDiameter(const zdContour& contour) const;

    bool FilterUsed = false;
    bool MixedGroupsOk = true;
    bool AllowOpen = true;
    bool AllowToolDia = false;
    bool SelectOpen = false;
    bool SelectClosed = false;
    bool OnlyOnLayers = false;
    QStringList LayerNames;
    bool SelectCircles = false;
    bool CircMatchAll = true;
    bool MatchToolDia = false;
    bool MatchCircleDia = false;
    double CircDia = 0.0;
    double ToolDia = 0.0;
    double CircTol = kCircleToleranceMM;

private:
    double SameLength() const { return m_job.FromMM(kSameLengthMM); }

    // For the archive's factory only; a filter is read into one made for its job.
    gxGeometryFilter() = default;

    utJobContext m_job = utJobContext::Millimetres();
};
