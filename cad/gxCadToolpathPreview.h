#pragma once
// One calculated toolpath drawn on the system layer "Toolpath Previews" from its own copy of the
// toolpath's contours: centre lines with direction arrows, start marks and tab symbols, or the
// area the cutter sweeps.  The preview follows its toolpath by UUID through a lookup the
// toolpath manager installs (machining sits above the drawing): a preview of a missing or
// hidden toolpath is neither drawn nor hit.  Everything is drawn through the view's canvas.
//
// Archive form (class "gxCadToolpathPreview", schema 1): the gxCadObject record, then uint32
// version 4; 16 toolpath id bytes; the contours (object reference, may be null); double tool
// width (from 2); byte InMM (from 2); byte show start (from 2); byte has tabs (from 3); int32
// kind (from 4, 0 to 3).
#include "cad/gxCadBoundedObject.h"
#include "geometry/zdContourGroup.h"

#include <functional>
#include <memory>

class zdContour;

enum class gxToolpathShown { Missing, Hidden, Visible };

class gxCadToolpathPreview : public gxCadBoundedObject {
    GX_DECLARE_SERIAL(gxCadToolpathPreview)
public:
    static constexpr uint32_t kVersion = 4;
    enum Kind : int32_t { kConstantWidth = 0, kVariableWidth = 1, kHoles = 2, kNoWidth = 3 };
    static constexpr COLORREF kPreviewColour = gxRGB(72, 150, 150);
    static constexpr COLORREF kArrowColour = gxRGB(50, 50, 50);
    static constexpr COLORREF kTabColour = gxRGB(150, 200, 150);
    static constexpr COLORREF kStartFillColour = gxRGB(0, 200, 0);
    // Arrow spacing and size, and the start and point marks, in pixels.
    static constexpr double kArrowSpacingPixels = 60.0;
    static constexpr double kArrowSizePixels = 6.0;
    static constexpr double kArrowHalfWidth = 0.6; // of the arrow size
    static constexpr int kMarkHalfSizePixels = 3;
    // Cut widths above this pixel radius are not drawn; segments this short get no band.
    static constexpr int kMaxCutRadiusPixels = 2000;
    static constexpr double kMinBandSegmentPixels = 3.0;
    static constexpr double kMillimetresPerInch = 25.4;

    // How a toolpath is found: installed by the toolpath manager; none means every toolpath is
    // missing.
    using Lookup = std::function<gxToolpathShown(const UUID& toolpathId)>;
    static void SetToolpathLookup(Lookup lookup);
    // The toolpath list's "Solid" switch: draw the cut width instead of centre lines, in the
    // application's toolpath colour.
    static void SetShowCutWidth(bool show, COLORREF colour);
    // The job's units, against which ToolWidth is converted (set by the application).
    static void SetJobInMM(bool inMM);

    gxCadToolpathPreview();
    // `hasTabs` follows from a positive width and any tab span.
    gxCadToolpathPreview(const UUID& toolpathId, std::unique_ptr<zdContourGroup> contours, int kind,
                         double toolWidth, bool inMM, bool showStart);
    ~gxCadToolpathPreview() override;

    void Serialize(Archive& ar) override;

    const UUID& GetToolpathId() const { return m_toolpathId; }
    void SetToolpathId(const UUID& id) { m_toolpathId = id; }
    const zdContourGroup* GetContours() const { return m_contours.get(); }
    int GetKind() const { return m_kind; }
    double GetToolWidth() const { return m_toolWidth; }
    bool HasTabs() const { return m_hasTabs; }
    bool GetShowStart() const { return m_showStart; }

    bool CanTransform(int kind) const override;
    void Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* parent) const override;
    void DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const override;
    bool HitTest(gxHitTestRequest& request) const override;
    void RecalcBounds() const override;
    // The cut width reaches past the centre lines by any number of pixels: never culled.
    geBox2 GetDrawnBox() const override { return geBox2(); }

private:
    bool IsShown() const;
    // Half the tool width in job units.
    double HalfWidth() const;
    void DrawArrows(gxViewCanvas& view, const std::vector<gePoint2>& points, int count) const;
    void DrawTabs(gxViewCanvas& view, const zdContour& contour) const;
    bool DrawCutWidth(gxViewCanvas& view, double tolerance) const;
    // V-bit cuts: every span a capsule from its start radius to its end radius.
    bool DrawVariableWidth(gxViewCanvas& view, double tolerance) const;
    // A disc of radius ra at a joined by a band to a disc of radius rb at b (radii in drawing
    // units).
    void DrawCapsule(gxViewCanvas& view, const gePoint2& a, double ra, const gePoint2& b, double rb) const;

    UUID m_toolpathId{};
    std::unique_ptr<zdContourGroup> m_contours;
    int32_t m_kind = kConstantWidth;
    double m_toolWidth = 0.0;
    bool m_inMM = true;
    bool m_showStart = true;
    bool m_hasTabs = false;
};
