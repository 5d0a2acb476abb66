#pragma once
// "Join Vectors": open vectors whose ends meet within a tolerance joined end to end.  While the
// user types the tolerance or changes the selection the form shows how many closed and open
// vectors the selection holds and would hold after joining; Join replaces every selected open
// vector, joined or not, by new vectors on the active layer in one step.  Closed ones stay.
#include "cad/gxSelectionMonitor.h"
#include "forms/drawing/uiDrawingPanelDialog.h"

#include <QPointer>

class TolvaneCadDoc;

inline constexpr int kJoinCommand = 32994;
inline constexpr int kJoinDialogId = 249;
inline constexpr int kJoinTitleId = 222; // "Join Vectors"
inline constexpr int kJoinUndoId = 328;  // "Join Vectors"
inline constexpr const char* kJoinSection = "JoinVectors";
// The tolerance is stored in millimetres whatever the job's units.
inline constexpr const char* kJoinToleranceKey = "ToleranceInMM";
inline constexpr double kJoinDefaultToleranceMM = 0.01;

enum JoinFormControl : int {
    kJoinApply = 1,
    kJoinClose = 2,
    kJoinTolerance = 1014,
    kJoinUnits = 1069,
    kJoinToleranceLabel = 1128,
    kJoinSelectedLabel = 1126,
    kJoinClosedBefore = 1129,
    kJoinOpenBefore = 1124,
    kJoinAfterLabel = 1127,
    kJoinClosedAfter = 1125,
    kJoinOpenAfter = 1130,
};

class JoinForm : public uiDrawingPanelDialog, public gxSelectionMonitor {
    Q_OBJECT
public:
    explicit JoinForm(TolvaneFormHost& host, TolvaneCadDoc* document);
    ~JoinForm() override;

    void CreateControls() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    void DoDataExchange(bool save) override;
    void OnSelectionChanged() override;

    void OnJoin();
    void UpdatePreview();
    // In job units.
    double GetTolerance() const { return m_tolerance; }

private:
    void ClearCounts(bool enableJoin);
    void ShowCounts(int closedBefore, int openBefore, int closedAfter, int openAfter);
    void LoadSettings();
    void SaveSettings() const;

    QPointer<TolvaneCadDoc> m_document;
    double m_tolerance = kJoinDefaultToleranceMM;
    // Set while the form changes the selection or joins: its own changes are no news.
    bool m_busy = false;
    // Set once the controls exist and hold the tolerance: before, neither the form's own writing
    // of the tolerance nor a selection change previews.
    bool m_ready = false;
};
