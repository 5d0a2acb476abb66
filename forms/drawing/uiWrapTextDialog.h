#pragma once
// "Text On A Curve": lays one selected single-line text along one selected vector, kept at its
// size or scaled to fill part of the vector, spaced, above, on or below the vector, turned with
// it or upright; one "Text On A Curve" step.  An Apply right after an Apply replaces the first
// result instead of wrapping the wrapped text again.
#include "cad/gxSelectionMonitor.h"
#include "forms/drawing/uiDrawingPanelDialog.h"
#include "platform/Guid.h"

#include <QPointer>

class TolvaneCadDoc;
class gxCadContour;
class txtBlock;

inline constexpr int kWrapTextCommand = 33134;
inline constexpr int kWrapTextDialogId = 426;
inline constexpr int kWrapTextTitleId = 495;   // "Text On A Curve"
inline constexpr int kWrapTextUndoId = 494;    // "Text On A Curve"
inline constexpr int kWrapTextTooLongId = 493; // the text is longer than the vector

enum uiWrapTextControl : int {
    kWrapApply = 1,
    kWrapClose = 2,
    kWrapMaintainSize = 1001,
    kWrapScaleToFill = 1002,
    kWrapFillSlider = 1477,
    kWrapFillValue = 1474,
    kWrapSpacingSlider = 1481,
    kWrapAbove = 1470,
    kWrapOnCurve = 1471,
    kWrapBelow = 1472,
    kWrapOtherSide = 1000,
    kWrapOffset = 1468,
    kWrapOffsetUnits = 1469,
    kWrapLeft = 1479,
    kWrapMiddle = 1022,
    kWrapRight = 1023,
    kWrapAlignToCurve = 1480,
    kWrapKeepVertical = 1482,
};

// The spacing slider (0 ... 100) and its factor (0.5 ... 3, 1 at 25).
double uiWrapSpacingFactor(int position);
int uiWrapSpacingPosition(double factor);

class uiWrapTextDialog : public uiDrawingPanelDialog, public gxSelectionMonitor {
    Q_OBJECT
public:
    explicit uiWrapTextDialog(TolvaneFormHost& host, TolvaneCadDoc* document);
    ~uiWrapTextDialog() override;

    // Keep the text's size (else scale it to fill the curve); shared while the program runs.
    static bool& MaintainTextSize();

    void CreateControls() override;
    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool save) override;
    void OnSelectionChanged() override;

    // The one single-line text and the one vector selected; false otherwise.
    bool GetTextAndCurve(txtBlock** text, gxCadContour** curve) const;
    void OnApply();

private:
    QPointer<TolvaneCadDoc> m_document;
    int m_position = 0; // 0 above, 2 on, 4 below the curve
    double m_offset = 0.0;
    bool m_otherSide = false;
    int m_alignment = 2; // 0 left, 1 right, 2 middle
    bool m_alignToCurve = true;
    int m_fillPercent = 100;
    double m_spacing = 1.0;
    UUID m_lastWrap{};
    bool m_applying = false; // the form's own selection changes while it wraps
};
