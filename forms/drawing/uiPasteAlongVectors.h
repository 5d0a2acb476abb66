#pragma once
// "Copy Along Vectors": copies of the first selected object, or circles of a given diameter,
// placed at regular distances along the other selected vectors (the paths), turned to follow
// them on request and on a new layer on request; all in one "Copy Along Vectors" step.  A Copy
// right after a Copy replaces the first result, so the settings can be tried again.
#include "cad/gxSelectionMonitor.h"
#include "calc/calcCopyAlong.h"
#include "forms/drawing/uiDrawingPanelDialog.h"
#include "platform/Guid.h"

#include <QPointer>

class TolvaneCadDoc;
class gxCadObject;

inline constexpr int kCopyAlongCommand = 33144;
inline constexpr int kCopyAlongDialogId = 458;
inline constexpr int kCopyAlongTitleId = 509; // "Copy Along Vectors"
inline constexpr int kCopyAlongUndoId = 510;  // "Copy Along Vectors"

enum uiPasteAlongVectorsControl : int {
    kCopyAlongCopy = 1,
    kCopyAlongClose = 2,
    kCopyAlongObject = 1527,
    kCopyAlongCircles = 1528,
    kCopyAlongObjectText = 1530,
    kCopyAlongDiameterLabel = 1529,
    kCopyAlongDiameter = 1016,
    kCopyAlongDiameterUnits = 1124,
    kCopyAlongSpecify = 1330,
    kCopyAlongByDistance = 1486,
    kCopyAlongByCount = 1487,
    kCopyAlongDistance = 1014,
    kCopyAlongDistanceUnits = 1123,
    kCopyAlongEven = 1525,
    kCopyAlongCount = 1015,
    kCopyAlongCountSpin = 1523,
    kCopyAlongAlign = 1000,
    kCopyAlongNewLayer = 1526,
};

class uiPasteAlongVectors : public uiDrawingPanelDialog, public gxSelectionMonitor {
    Q_OBJECT
public:
    explicit uiPasteAlongVectors(TolvaneFormHost& host, TolvaneCadDoc* document);
    ~uiPasteAlongVectors() override;

    void CreateControls() override;
    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool save) override;
    void OnSelectionChanged() override;

    bool CanCopy() const;
    void OnCopy();

private:
    bool JobInMM() const;
    void OnCountSpin(int direction);
    void LoadSettings();
    void SaveSettings() const;

    QPointer<TolvaneCadDoc> m_document;
    bool m_copyObject = true;
    double m_circleDiameter = 2.5;
    calcCopyAlongSpacing m_spacing;
    bool m_align = true;
    bool m_newLayer = true;
    bool m_working = false;
    UUID m_lastResult{};
};
