#pragma once
// "Offset Vectors": adds the offsets of the selected vectors at one distance, closed vectors
// outwards or inwards, open ones to their right or left, optionally with sharp corners, as new
// vectors on the active layer in one "Offset Vectors" step.  The selection stays as it was.
#include "forms/drawing/uiDrawingPanelDialog.h"

#include <QPointer>

class TolvaneCadDoc;

inline constexpr int kOffsetCommand = 32867;
inline constexpr int kOffsetDialogId = 166;
inline constexpr int kOffsetTitleId = 120;  // "Offset Vectors"
inline constexpr int kOffsetUndoId = 327;   // "Offset Vectors"
inline constexpr int kOffsetFailedId = 537; // the offset failed or came out empty
inline constexpr const char* kOffsetSection = "Offset";

enum COffsetFormControl : int {
    kOffsetApply = 1,
    kOffsetClose = 2,
    kOffsetInwards = 1012,
    kOffsetOutwards = 1013,
    kOffsetDistance = 1014,
    kOffsetUnits = 1061,
    kOffsetSharpCorners = 1000,
};

// Kept while the program runs and in the settings.
struct COffsetSettings {
    int mode = 0; // 0 outwards / right, 1 inwards / left
    double distance = 1.0;
};

class COffsetForm : public uiDrawingPanelDialog {
    Q_OBJECT
public:
    explicit COffsetForm(TolvaneFormHost& host, TolvaneCadDoc* document);

    static COffsetSettings& Settings();

    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(bool save) override;

    void OnOffset();

private:
    void LoadSettings();
    void SaveSettings() const;

    QPointer<TolvaneCadDoc> m_document;
    bool m_sharpCorners = false;
};
