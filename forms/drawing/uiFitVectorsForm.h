#pragma once
// The "Trace Bitmap" form of the drawing toolbox: turns the selected bitmap into vectors.  In
// colour mode the picture is shown reduced to 2..16 colours and the ticked swatches trace as one
// region; in black-and-white mode a brightness threshold splits it.  "Corner Fit" sets how
// readily corners stay sharp, "Noise Filter" how small a patch is ignored.  Fit Vectors adds the
// contours on the active layer as one "Trace Bitmap" step; with "Replace existing vectors" the
// next Fit Vectors replaces that step, but only while it is still the newest one.
//
// The form's choices are shared by every instance (section "uiFitVectorsForm") and stored with
// each bitmap as named attributes, so selecting a bitmap again brings its settings back.
#include "cad/gxBitmapImage.h"
#include "cad/gxSelectionMonitor.h"
#include "forms/drawing/uiDrawingPanelDialog.h"
#include "import/trace/imgFitCurve.h"
#include "platform/Guid.h"

#include <QColor>
#include <QPointer>
#include <vector>

class gxCadToolpathOutline;

class QTimer;
class TolvaneCadDoc;
class gxCadBitmap;

enum uiFitVectorsControl : int {
    kFitVectorsFit = 1,
    kFitVectorsClose = 2,
    kFitVectorsColourMode = 1001,
    kFitVectorsThresholdMode = 1002,
    kFitVectorsSlider = 1255,
    kFitVectorsSliderValue = 1280,
    kFitVectorsColoursHeading = 1257,
    kFitVectorsFirstSwatch = 1258, // 1258 ... 1273
    kFitVectorsReset = 1279,
    kFitVectorsLinkCheck = 1277,
    kFitVectorsLinkHeading = 1278,
    kFitVectorsLinkColour = 1018,
    kFitVectorsCornerSlider = 1281,
    kFitVectorsCornerValue = 1282,
    kFitVectorsDefaultCorner = 1285,
    kFitVectorsNoiseSlider = 1288,
    kFitVectorsNoiseValue = 1289,
    kFitVectorsDefaultNoise = 1291,
    kFitVectorsReplace = 1292,
    kFitVectorsNoBitmap = 1274,
};
// Check box k of the swatches: 1000, then 1003 ... 1017.
int uiFitVectorsCheckId(int k);

inline constexpr int kFitVectorsCommand = 33126;
inline constexpr int kFitVectorsDialogId = 347;
inline constexpr int kFitVectorsTitleId = 417;     // "Trace Bitmap"
inline constexpr int kFitVectorsNoColoursId = 418; // nothing ticked
inline constexpr int kFitVectorsUndoId = 419;      // "Trace Bitmap"
inline constexpr int kFitVectorsProgressId = 420;  // "Tracing Bitmap"
inline constexpr const char* kFitVectorsSection = "uiFitVectorsForm";

// The choices shared by every instance of the form.
struct uiFitVectorsSettings {
    bool useColours = true;
    int numColours = 16;    // 2 ... 16
    double threshold = 0.5; // 0.01 ... 0.99
    QColor linkColour{200, 0, 0};
    double minBoundary = 2.0; // pixels, 1 ... 10
    uint32_t checkedColours = 0;
    imgTraceSettings trace;
};

class uiFitVectorsForm : public uiDrawingPanelDialog, public gxSelectionMonitor {
    Q_OBJECT
public:
    explicit uiFitVectorsForm(TolvaneFormHost& host, TolvaneCadDoc* document);
    ~uiFitVectorsForm() override;

    static uiFitVectorsSettings& Settings();
    // The one selected bitmap, or null.
    gxCadBitmap* GetCurrentBitmap() const;
    // The one selected object when it is a toolpath outline holding a picture.
    gxCadToolpathOutline* GetSelectedOutline() const;
    int SwatchCount() const { return int(m_swatches.size()); }
    QColor SwatchColour(int k) const;

    void CreateControls() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool UpdateControls() override;
    void DoDataExchange(bool saveAndValidate) override;

    void OnSelectionChanged() override;
    // The delayed refresh after a change of selection (also run by tests).
    void OnTimer();
    void ToggleColour(int k);
    void OnFitVectors();
    void OnClose();

private:
    void SetMode(bool colours);
    void ShowSliders();
    void ReadCornerSlider();
    void ReadNoiseSlider();
    void LoadBitmapSettings(gxCadBitmap& bitmap);
    void StoreBitmapSettings(gxCadBitmap& bitmap) const;
    void ShowLinkColour(gxCadBitmap& bitmap);
    void SaveRegistry() const;
    void LoadRegistry();

    // The job may close before the form (at exit the document goes first).
    QPointer<TolvaneCadDoc> m_document;
    UUID m_bitmapId{};
    std::vector<gxRgbQuad> m_swatches;
    gxPalette m_shownPalette{};
    bool m_initialised = false;
    bool m_traced = false;
    UUID m_traceStateId{}; // the undo step of the last trace
    QTimer* m_timer = nullptr;
};
