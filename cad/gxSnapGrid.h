#pragma once
// The snap grid: regularly spaced points the cursor is pulled onto, drawn as small grey crosses
// under the drawing.  Its three settings (visible, snapping on, spacing in job units) are shared
// by every grid of the process; a document owns one grid object, and loading a project file
// replaces the shared settings.
//
// Archive form (class "gxSnapGrid", schema 1), version 1: int32 version, byte visible,
// byte snapping on, double spacing (job units).
#include "cad/gxColour.h"
#include "geometry/geBox2.h"
#include "geometry/gePoint2.h"
#include "platform/SerialObject.h"

class gxViewCanvas;

// Grid points closer than this on screen are thinned out when drawn.
inline constexpr double kGxGridMinMarkSpacingPixels = 25.0;
// Spacing a new process starts with, in millimetres and in inches.
inline constexpr double kGxGridDefaultSpacingMM = 5.0;
inline constexpr double kGxGridDefaultSpacingInch = 0.25;
inline constexpr COLORREF kGxGridMarkColour = gxRGB(200, 200, 200);

struct gxSnapGridSettings {
    bool visible = false;
    bool snapOn = false;
    double spacing = 0.0; // job units; 0 until the first grid is constructed
};

class gxSnapGrid : public SerialObject {
    GX_DECLARE_SERIAL(gxSnapGrid)
public:
    static constexpr int32_t kVersion = 1;

    // Gives the shared spacing its default for the job's units when it is still 0, then reads
    // the stored settings.
    explicit gxSnapGrid(bool jobInMM = true);

    // The settings every grid shares.
    static gxSnapGridSettings& Settings();

    // Stored under "gxSnapGrid"; the spacing key depends on the job's units.
    static void LoadSettings(bool jobInMM);
    static void SaveSettings(bool jobInMM);

    // Loading replaces the shared settings; a version above 1 throws WrongVersionError.
    void Serialize(Archive& ar) override;

    static bool IsSnapOn();
    static bool IsVisible();
    static double GetSpacing();

    // The nearest multiple of spacing x multiple (a multiple below 1 counts as 1), halves away
    // from zero; the value itself for a zero step.
    static double NearestGridValue(double value, int multiple);
    // The grid point nearest the point when snapping is on and it lies strictly within the
    // tolerance (drawing units).
    static bool Snap(const gePoint2& point, double tolerance, gePoint2& snapped);

    // The crosses over the visible box (drawing units), thinned to about 25 pixels apart.
    static void Draw(gxViewCanvas& view, const geBox2& visibleBox);
    // Over the view's visible box.
    static void Draw(gxViewCanvas& view);
    // Thinning factor: every m-th row and column is drawn at this view scale (pixels per unit).
    static int MarkStep(double spacing, double viewScale);
};
