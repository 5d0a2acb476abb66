#pragma once
// The job setup form: the material's width, height and thickness, the job's units, where Z zero
// lies (material surface, machine table, or the centre a stored job may carry), which point of
// the material is the XY origin and where it lies in the drawing, and what the drawing does when
// the material changes (centred on it, scaled with it, scaled with a change of units).
//
// It edits a working copy of the job's block and shows every change live about half a second
// after typing stops: the job's block takes the working copy and the drawing is the opening
// drawing under one transform (never compounded).  OK keeps the change and tells the toolpaths;
// Cancel, or removing the form without either, puts the block and every object back.  A Z zero
// the user did not touch is kept as it was stored.  Lengths are in the working block's units.
// Only one job-setup form exists at a time.
#include "forms/drawing/uiDrawingPanelDialog.h"
#include "geometry/geBox2.h"
#include "geometry/geMatrix3.h"
#include "machining/mcMaterialBlock.h"

#include <QPointer>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class TolvaneCadDoc;

// Control ids of the form.
enum SheetFormControl : int {
    kSheetOk = 1,
    kSheetCancel = 2,
    kSheetZSurface = 1048,
    kSheetZTable = 1049,
    kSheetZCentre = 1051, // shown only for a block that opens with Z zero at its centre
    kSheetThickness = 1050,
    kSheetWidth = 1073,
    kSheetHeight = 1074,
    kSheetInches = 1075,
    kSheetMM = 1086,
    kSheetOffsetX = 1082,
    kSheetOffsetY = 1084,
    kSheetUnitsLabel = 1085,
    kSheetXYBottomLeft = 1090, // 1090 to 1094 in mcMBXYOrigin order
    kSheetXYCentre = 1094,
    kSheetCentreData = 1118,
    kSheetUseOffset = 1119,
    kSheetScaleData = 1120,
    kSheetWidthUnits = 1071,
    kSheetHeightUnits = 1072,
    kSheetThicknessUnits = 1069,
    kSheetZSurfacePicture = 208,
    kSheetZTablePicture = 209,
};

// The preview runs this long after the last change of a size or offset (ms).
inline constexpr int kSheetPreviewDelayMs = 500;
// ... after a switch of units, and after the form opens.
inline constexpr int kSheetUnitsPreviewDelayMs = 100;
inline constexpr int kSheetOpeningPreviewDelayMs = 1000;
// Margin of the zoom to the drawing after a preview (fraction of the box).
inline constexpr double kSheetZoomMargin = 0.1;
// An applied transform this close to the identity (any entry) counts as none.
inline constexpr double kSheetIdentityTolerance = 0.00001;
// An origin point farther than this from the drawing origin ticks "Use origin offset" (job units).
inline constexpr double kSheetOffsetTolerance = 0.0001;
// A value counts as changed by more than this: millimetre and inch jobs.
inline constexpr double kSheetChangeToleranceMM = 0.001;
inline constexpr double kSheetChangeToleranceInch = 0.0001;
// Going between units: inches per millimetre and millimetres per inch.
inline constexpr double kSheetInchPerMM = 0.03937007874;
inline constexpr double kSheetMMPerInch = 25.4;
// The settings sections: the form's own and the block of the next new document.
inline constexpr const char* kSheetFormSection = "uiSheetForm";
inline constexpr const char* kNewFileMaterialSection = "NewFileMaterialBlock";
// Command ids the form posts.
inline constexpr int kSheetZoomToFitCommand = 32800;
inline constexpr int kSheetRestoreLayoutCommand = 33250;
inline constexpr int kSheetCloseFileCommand = 57602;

// How the form was opened.
struct SheetFormOptions {
    bool newFile = false; // a new document: OK stores the block, Cancel closes the document
    int postCommand = kSheetZoomToFitCommand; // posted after OK (0: none)
    bool cancelEnabled = true;
    bool unitsEnabled = true;
    bool scaleDataOnUnitsChange = true; // else a switch keeps the numbers and changes their unit
    bool dataOptionsEnabled = true;     // "Center data in job" and "Scale data with job"
    bool leaveDocumentClean = false;    // OK does not mark the document modified

    static SheetFormOptions ForCommand();
    static SheetFormOptions ForNewDocument();
    static SheetFormOptions ForOpenedFile(bool imported);
};

// The form's values, to tell what OK changed.
struct SheetFormSettings {
    int valid = 0;
    double width = 0.0;
    double height = 0.0;
    int zOrigin = Z_TOP; // mcMBZOrigin
    double thickness = 0.0;
    int xyOrigin = BLC;
    bool useOffset = false;
    double offsetX = 0.0;
    double offsetY = 0.0;
    bool centreData = false;
    bool inMM = true;
    bool scaleData = false;
};

// Differences of two records; `tolerance` in the records' units.
bool SheetSettingsDiffer(const SheetFormSettings& a, const SheetFormSettings& b, double tolerance);
bool SheetOriginDiffers(const SheetFormSettings& a, const SheetFormSettings& b, double tolerance);
bool SheetZDiffers(const SheetFormSettings& a, const SheetFormSettings& b, double tolerance);

// What the last OK found.
struct SheetFormOkReport {
    bool settingsChanged = false;
    bool zChanged = false;
    bool surfaceMoved = false;
    bool sizeChanged = false;
    bool originChanged = false;
};

class SheetForm : public uiDrawingPanelDialog {
    Q_OBJECT
public:
    // `target` (not owned) is the job's block; `document` (may be null) the open job.
    SheetForm(TolvaneFormHost& host, mcMaterialBlock* target, TolvaneCadDoc* document,
              const SheetFormOptions& options);
    ~SheetForm() override;

    static int GetDialogId() { return 208; }
    // A job-setup form exists.
    static bool IsOpen();
    static bool IsBusy();

    void CreateControls() override;
    bool OnInitDialog() override;
    // Cancels unless OK or Cancel already ran.
    void OnDestroy() override;
    bool UpdateControls() override;
    void DoDataExchange(bool saveAndValidate) override;

    // The preview the timer runs: the job takes the working block, the drawing follows.
    void Preview();
    bool IsPreviewPending() const;
    // Buttons 1 and 2.
    void OnOK();
    void OnCancel();

    SheetFormSettings GetSettings();
    geMatrix3 ComputeDataTransform();
    const geMatrix3& GetAppliedTransform() const { return m_applied; }
    const mcMaterialBlock& GetWorkingBlock() const { return m_working; }
    const mcMaterialBlock& GetOpeningBlock() const { return m_opening; }
    const SheetFormOptions& GetOptions() const { return m_options; }
    const SheetFormOkReport& GetOkReport() const { return m_okReport; }

private:
    void ApplyDataTransform();
    void SwitchUnits(bool toMM);
    void RestartPreviewTimer(int delayMs);
    void OnPreviewTimer();
    void OnXYOriginClicked();
    void OnZRadioClicked();
    void OnDataOptionClicked();
    void ShowZPicture(int zOrigin);
    void SetUnitLabels();
    // Puts the opening block and drawing back (Cancel and removal).
    void Revert();
    void ZoomToObjects();
    double ChangeTolerance() const;
    int ZOriginFromRadios() const;
    int XYOriginFromRadios() const;
    void CheckRadio(QButtonGroup* group, int id);

    mcMaterialBlock* m_target;
    QPointer<TolvaneCadDoc> m_document;
    SheetFormOptions m_options;
    mcMaterialBlock m_opening;
    mcMaterialBlock m_working;
    bool m_centreData = false;
    bool m_scaleData = false;
    bool m_widthEdited = false;
    bool m_heightEdited = false;
    bool m_thicknessEdited = false;
    bool m_offsetEdited = false;
    bool m_focusPending = true;
    bool m_finished = false; // OK or Cancel ran
    int m_plateOrCylinder = 0;
    geBox2 m_objectsExtents;
    SheetFormSettings m_initial;
    geMatrix3 m_applied;
    SheetFormOkReport m_okReport;
    QTimer* m_previewTimer = nullptr;
    QButtonGroup* m_unitsGroup = nullptr;
    QButtonGroup* m_zGroup = nullptr;
    QButtonGroup* m_xyGroup = nullptr;
    bool m_filling = false; // the controls are being filled: no handler reacts
};
