#pragma once
// "Fit Curves to Vectors": the selected vectors redrawn with arcs, Bezier curves or lines
// within a tolerance, sharp corners kept on request, added on the active layer in one step,
// optionally in place of the vectors they were fitted to.  The form does not follow the
// selection: each fit takes the selection of that moment.
#include "forms/drawing/uiDrawingPanelDialog.h"

#include <QPointer>

class TolvaneCadDoc;

inline constexpr int kCurveFitCommand = 33221;
inline constexpr int kCurveFitDialogId = 543;
inline constexpr int kCurveFitTitleId = 596;   // "Fit Curves to Vectors"
inline constexpr int kCurveFitUndoId = 595;    // "Curve Fit Vectors"
inline constexpr int kCurveFitNothingId = 597; // no vectors came of the fit
inline constexpr const char* kCurveFitSection = "CurveFit";

enum uiCurveFitFormControl : int {
    kCurveFitApply = 1,
    kCurveFitClose = 2,
    kCurveFitTypeLabel = 1801,
    kCurveFitArcs = 1724,
    kCurveFitBeziers = 1725,
    kCurveFitLines = 1726,
    kCurveFitTolerance = 1727,
    kCurveFitToleranceLabel = 1804,
    kCurveFitUnits = 1061,
    kCurveFitPreserveCorners = 1802,
    kCurveFitCornerAngle = 1005,
    kCurveFitCornerAngleLabel = 1153,
    kCurveFitDegrees = 1562,
    kCurveFitReplace = 1803,
    kCurveFitUseFillets = 1000,
    kCurveFitUseVoronoi = 1728,
    kCurveFitBothSides = 1729,
    kCurveFitLeftSide = 1730,
    kCurveFitRightSide = 1731,
    kCurveFitSideLabel = 1732,
};

// Kept while the program runs; the tolerance in job units.
struct uiCurveFitSettings {
    int mode = 0;          // 0 arcs, 1 Bezier curves, 2 lines
    int toleranceSide = 0; // 0 both sides, 1 left, 2 right (no control shows it)
    double tolerance = 0.01;
    bool preserveCorners = true;
    double cornerAngleDegrees = 60.0;
    bool replaceSelection = false;
    bool useFillets = false;
    bool useVoronoi = false;
};

class uiCurveFitForm : public uiDrawingPanelDialog {
    Q_OBJECT
public:
    explicit uiCurveFitForm(TolvaneFormHost& host, TolvaneCadDoc* document);

    static uiCurveFitSettings& Settings();

    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(bool save) override;

    void OnFit();
    // The corner angle answers only while sharp corners are kept.
    bool UpdateControls() override;

private:
    void LoadSettings();
    void SaveSettings() const;

    QPointer<TolvaneCadDoc> m_document;
};
