#pragma once
// The drawing object that holds one vector: an open or closed contour of line, arc and Bezier
// spans, with the holding tabs placed on it.  It draws and hit-tests the vector, hands copies of
// it to toolpaths, and is what the node-editing tool edits.  The contour may be missing (an
// object being built); every operation then does nothing and reports false, null or 0.
//
// Archive form (class "gxCadContour", schema 1): the gxCadObject record, then uint32 version 2,
// the contour as an object reference (null allowed), int32 tab count and the tabs as object
// references of class "gxToolpathTab" (version 2).  Version 1 records carry no tabs.
#include "cad/gxCadObject.h"
#include "cad/gxToolpathTab.h"
#include "cad/zCursorHitInfo.h"
#include "geometry/zdContour.h"

#include <list>
#include <memory>
#include <vector>

class gxCadLayerManager;

// A drawing is flattened at this fraction of the view's drawing tolerance ...
inline constexpr double kGxDrawFlattenFraction = 0.25;
// ... handles, transformed drawings and crossing tests at this one.
inline constexpr double kGxFineFlattenFraction = 0.1;
// Spans are tested at this fraction of the hit radius.
inline constexpr double kGxSpanHitToleranceFraction = 0.1;
// Start-point marker of selected contours while forms show start points.
inline constexpr int kGxStartMarkerHalfSize = 3;
inline constexpr COLORREF kGxStartMarkerFill = gxRGB(0, 220, 0);
// Control points of a joining Bezier lie this fraction of the gap along the end tangents.
inline constexpr double kGxJoinTangentFraction = 0.3333;
// Below this offset distance, tabs are found on toolpath contours within a tenth of their thickness.
inline constexpr double kGxTabOffsetEpsilon = 1e-6;
inline constexpr double kGxTabOffsetSearchFactor = 1.9;
inline constexpr double kGxTabThicknessSearchFactor = 0.1;
// AddEquallySpacedTabs refuses to lay more tabs than this on one contour.
inline constexpr int kGxMaxTabsPerContour = 100000;

// How JoinWith and CloseWith bridge a gap.
enum gxJoinKind : int { kGxJoinLine = 0, kGxJoinSmoothCurve = 1, kGxJoinMoveEnds = 2 };

using gxToolpathTabList = std::list<std::unique_ptr<gxToolpathTab>>;

class gxCadContour : public gxCadObject {
    GX_DECLARE_SERIAL(gxCadContour)
public:
    static constexpr int32_t kVersion = 2;

    gxCadContour();
    // Takes over the contour (null allowed).
    explicit gxCadContour(std::unique_ptr<zdContour> contour);
    ~gxCadContour() override;

    // ---- gxCadObject ----------------------------------------------------------------------------
    void Serialize(Archive& ar) override;
    void InvalidateBounds() override;
    // The contour's own cached box (empty without a contour): one box per vector.
    const geBox2& GetBoundingBox() const override;
    std::unique_ptr<gxCadObject> Clone() const override;
    // Tabs are not moved: they are positions on the contour and follow it.
    void Transform(const geMatrix3& m) override;
    void DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const override;
    void Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* parent) const override;
    // Nodes first (flag kGxHitNodes), then spans (kGxHitSpans); the record is a gxCadContourHitInfo.
    bool HitTest(gxHitTestRequest& request) const override;
    // Crossing: any point of the flattened contour lies strictly inside the box.
    bool IsInBox(const geBox2& box, bool crossing, gxViewCanvas* view) const override;
    zdContour* GetContour() const override { return m_contour.get(); }
    bool CanEditNodes() const override;
    bool BeginNodeEdit() override;
    // Node editing, defined beside the handle list it makes (gxContourHandleList.cpp).
    std::unique_ptr<gxHandleList> CreateHandleList() override;
    void DrawHandles(gxViewCanvas& view, gxHandleList& handles, COLORREF colour) override;
    bool ApplyHandleEdits(gxHandleList& handles) override;
    std::optional<zdSnapPoint> FindSnapPoint(const gePoint2& point, double tolerance,
                                             const zdSnapFilter& filter) override;

    // ---- Own virtual operations -----------------------------------------------------------------
    // Only for a span of this contour.
    virtual zdSpan* ConvertSpanToBezier(zdSpanPosition span);
    virtual bool ConvertSpanToLine(zdSpanPosition span);
    virtual bool ConvertSpanToArc(zdSpanPosition span);
    // Fills the buffer with the contour's points at the tolerance; 0 without contour or for a
    // single point.
    virtual int GetPolyline(std::vector<gePoint2>& buffer, double tolerance) const;
    virtual bool CanCutVector() const;
    virtual bool CanDeleteSpan() const;
    virtual bool CanCloseVector() const;

    // ---- Contour --------------------------------------------------------------------------------
    // Replaces the contour; the tabs stay (positions beyond the new spans are simply invalid).
    void SetContour(std::unique_ptr<zdContour> contour);
    bool IsEmpty() const;
    bool IsClosed() const;
    int GetSpanCount() const;
    // Unset points without contour or spans.
    gePoint3 GetStartPoint() const;
    gePoint3 GetEndPoint() const;
    bool IsPoint() const;
    double GetLength() const;
    bool RemoveLastSpan();
    bool CloseEnds(double tolerance);
    // The contour's section replacement, then its bounds; false when an argument is missing or
    // empty (the replacement is consumed on success only).
    bool ReplaceSection(const zdSpan* first, const zdSpan* last, std::unique_ptr<zdContour>&& replacement);
    bool ContainsSpan(zdSpanPosition span) const;

    // ---- Tabs -----------------------------------------------------------------------------------
    int CountTabs() const;
    const gxToolpathTabList& Tabs() const;
    void DeleteAllTabs();
    // Replaces the tabs by evenly spaced ones: length / spacing tabs (rounded, at least minimum,
    // at most maximum when that is > 0; just minimum for spacing <= 0), the first at the start of
    // a closed contour when atStartOfClosed, else half a step along.  False without contour, for
    // a zero length, a tab off the contour or more than kGxMaxTabsPerContour.
    bool AddEquallySpacedTabs(double spacing, int minimum, int maximum, bool atStartOfClosed);
    // A tab at the contour point nearest the point (owned by this object), or null.
    gxToolpathTab* AddTabAt(const gePoint2& point);
    bool RemoveTab(const gxToolpathTab* tab);
    // The tab nearest the point within the radius (the first of equals), or null.
    gxToolpathTab* FindTabNear(const gePoint2& point, double radius) const;
    // Lays this object's tabs into a toolpath contour made from it (tab lines over arcs keep off
    // this object's outline).  flags non-zero: 3D tabs, which keep their top where a cutter of
    // cutterRadius crosses their middle (zdContour::AddZMovesToTabs).  False for bad arguments, and
    // when a tab was refused (off the toolpath, covering it whole with the others, or a 3D tab
    // whose top the path cannot keep): the others are laid, and *refused (when given) lists the
    // refused ones by their index in Tabs().
    bool ApplyTabsTo(zdContour* toolpathContour, double offset, double length, double thickness, int flags,
                     double cutterRadius, std::vector<size_t>* refused = nullptr) const;

    // ---- Editing into new objects ---------------------------------------------------------------
    // The joined vector (owned by the caller, on no layer), or null: both contours open and not
    // empty, this one's end joined to the other's start after the reversals asked for.
    std::unique_ptr<gxCadContour> JoinWith(const gxCadContour* other, bool reverseThis,
                                           bool keepOthersDirection, int kind) const;
    // A closed copy of an open vector of at least two spans, or null.
    std::unique_ptr<gxCadContour> CloseWith(int kind) const;
    // Cuts the vector at a span: the spans from it to the end become a new object on this
    // object's layer (or the active layer) and are returned (owned by the layer).  At the first
    // span (where a closed contour's cut span is put) only the span's deletion, if asked, happens.
    gxCadContour* SplitAtSpan(zdSpan* span, bool deleteSpan, gxCadLayerManager* manager);

protected:
    // Fills a fresh object of this class: attributes, a copy of the contour, copies of the tabs.
    bool CloneInto(gxCadContour& copy) const;

private:
    // Bridges the gap from `end` (of a) to `start` (of b) as `kind` asks; false for an unknown kind.
    static bool BridgeGap(zdContour& a, zdContour& b, int kind);
    // The tabs, kept as the object's add-on (made with the first tab: few contours carry any);
    // null while there are none.
    gxToolpathTabList* TabList() const;
    gxToolpathTabList& MutableTabs();

    std::unique_ptr<zdContour> m_contour;
};

// The hit record of a contour object: which contour object was hit (kept when an enclosing
// group takes the base record's object), where along which span.
class gxCadContourHitInfo : public zCursorHitInfo {
public:
    // parameter: 0 for a span's start node, 1 for the end node of the last span, else the span
    // parameter of the nearest point.
    gxCadContourHitInfo(zHitKind kind, const gxCadContour* object, const gePoint2& hitPoint,
                        const gePoint2& cursor, double distanceSq, double parameter, zdSpanPosition span)
        : zCursorHitInfo(kind, object, hitPoint, cursor, distanceSq), m_contourObject(object),
          m_parameter(parameter), m_span(span) {}

    const gxCadContour* ContourObject() const { return m_contourObject; }
    double Parameter() const { return m_parameter; }
    zdSpanPosition Span() const { return m_span; }
    // Forgets both objects.
    virtual void Reset() {
        ClearObject();
        m_contourObject = nullptr;
    }

private:
    const gxCadContour* m_contourObject;
    double m_parameter;
    zdSpanPosition m_span;
};
