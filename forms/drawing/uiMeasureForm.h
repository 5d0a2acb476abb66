#pragma once
// "Measure / Inspect": the measuring tool's readings.  Between two clicked points it shows the
// distance, angle and X and Y distances; in inspection the type, ends, length, centre and
// radius of the clicked span and the area, perimeter and span count of its vector.  The tool
// measures; the form only shows.
#include "cad/gxMeasureTool.h"
#include "forms/drawing/uiDrawingPanelDialog.h"

#include <QPointer>

class TolvaneCadDoc;

inline constexpr int kMeasureCommand = 33127;
inline constexpr int kMeasureDialogId = 348;
inline constexpr int kMeasureTitleId = 427; // "Measure / Inspect"

enum uiMeasureFormControl : int {
    kMeasureClose = 2,
    kMeasureTwoPoints = 1001,
    kMeasureSpans = 1002,
    kMeasureDistance = 1304,
    kMeasureAngle = 1305,
    kMeasureXDistance = 1306,
    kMeasureYDistance = 1307,
    kMeasureFirstX = 1297,
    kMeasureFirstY = 1298,
    kMeasureCursorX = 1302,
    kMeasureCursorY = 1303,
    kMeasureSpanType = 1309,
    kMeasureSpanLength = 1333,
    kMeasureStartX = 1312,
    kMeasureStartY = 1313,
    kMeasureEndX = 1318,
    kMeasureEndY = 1319,
    kMeasureCentreX = 1324,
    kMeasureCentreY = 1325,
    kMeasureRadius = 1320,
    kMeasureArea = 1328,
    kMeasurePerimeter = 1330,
    kMeasureSpanCount = 1332,
};

class uiMeasureForm : public uiDrawingPanelDialog, public gxMeasureToolMonitor {
    Q_OBJECT
public:
    explicit uiMeasureForm(TolvaneFormHost& host, TolvaneCadDoc* document);

    void CreateControls() override;
    bool OnInitDialog() override;
    void OnDestroy() override;

    void OnMeasureChanged(gxMeasureTool* tool) override;

private:
    void OnTwoPoints();
    void OnSpanProperties();
    void ClearValues();
    void EnableMeasureSection(bool on);
    void EnableInspectSection(bool on);
    void ShowSpanGroups(bool common, bool centre, bool radius);
    void SetValue(int id, const QString& text);
    QString Coordinate(double value) const;
    bool JobInMM() const;
    gxMeasureTool* ActiveMeasureTool() const;

    QPointer<TolvaneCadDoc> m_document;
};
