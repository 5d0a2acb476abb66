#pragma once
// "Nest Vectors": the selected vectors, text and groups nested on the material (or inside the
// first selected vector) through the true-shape nester, the copies replacing them on as many
// sheets as were used, in one undo step (TolvaneNesting does the work).  The form also edits how many copies
// each selected object asks for and switches the active sheet.  While it is open the nest tool
// writes each selected object's copies on it.
// The start-corner radios show a picture of the sheet with parts piled from their corner along the
// nesting direction.
#include "app/document/TolvaneNesting.h"
#include "cad/gxCadLayerMonitor.h"
#include "cad/gxSelectionMonitor.h"
#include "forms/drawing/uiDrawingPanelDialog.h"

#include <QPointer>

#include <memory>

class QImage;
class TolvaneCadDoc;

// The start corner's picture: a size x size sheet outline with three parts piled from `corner`
// (0 bottom left, 1 bottom right, 2 top right, 3 top left) along X (direction 0) or Y (1).
QImage uiNestCornerPicture(int corner, int direction, int size);

inline constexpr int kNestCommand = 33172;
inline constexpr int kNestDialogId = 561;
inline constexpr int kNestTitleId = 678; // "Nest Vectors"
inline constexpr const char* kNestSection = "uiNestingForm";

enum NestFormControl : int {
    kNestRun = 1,
    kNestClose = 2,
    kNestToolDiameter = 1805,
    kNestToolUnits = 1806,
    kNestClearance = 1808,
    kNestClearanceUnits = 1809,
    kNestBorderGap = 1005,
    kNestBorderUnits = 1810,
    kNestRotate = 1000,
    kNestRotationStepLabel = 1813,
    kNestRotationStep = 1814,
    kNestRotationDegrees = 1815,
    kNestMirror = 1816,
    kNestPartInPart = 1817,
    kNestCornerBottomLeft = 1450,
    kNestCornerBottomRight = 1451,
    kNestCornerTopRight = 1452,
    kNestCornerTopLeft = 1453,
    kNestAlongX = 1820,
    kNestAlongY = 1821,
    kNestFirstIsBoundary = 1822,
    kNestPartHeading = 1823,
    kNestCopiesLabel = 1824,
    kNestCopies = 1825,
    kNestCopiesSpin = 1826,
    kNestApplyCopies = 1833,
    kNestActiveSheet = 1400,
};

class uiNestingForm : public uiDrawingPanelDialog, public gxSelectionMonitor, public gxCadLayerMonitor {
    Q_OBJECT
public:
    explicit uiNestingForm(TolvaneFormHost& host, TolvaneCadDoc* document);
    ~uiNestingForm() override;

    void CreateControls() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    void DoDataExchange(bool save) override;
    bool UpdateControls() override;
    void OnSelectionChanged() override;
    void OnLayersChanged() override;

    void OnNest();
    void OnApplyCopies();
    void OnCopiesSpin(int direction);
    void OnActiveSheetSelected(int index);
    void FillSheetList();
    void ShowSelectionCopies();
    void EnablePartControls();
    void ShowCornerPictures();

    const TolvaneNestingOptions& Options() const { return m_options; }
    bool CopiesChanged() const { return m_copiesChanged; }
    int SheetsUsed() const { return m_nesting ? m_nesting->SheetsUsed() : 0; }

private:
    void LoadSettings();
    void SaveSettings() const;

    QPointer<TolvaneCadDoc> m_document;
    TolvaneNestingOptions m_options;
    bool m_ready = false;
    bool m_copiesChanged = false;
    bool m_busy = false;
    bool m_fillingSheets = false;
    std::unique_ptr<nestLibrary> m_library;
    std::unique_ptr<TolvaneNesting> m_nesting;
};
