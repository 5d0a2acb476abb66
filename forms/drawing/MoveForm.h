#pragma once
// "Move Selection": moves the selection so that its anchor lands on the typed position
// (absolute) or by the typed distances (relative); one "Move Vectors" step.
#include "forms/drawing/uiSelectionTransformForm.h"

inline constexpr int kMoveCommand = 32925;
inline constexpr int kMoveDialogId = 230;
inline constexpr int kMoveTitleId = 164; // "Move Selection"
inline constexpr int kMoveUndoId = 320;  // "Move Vectors"

enum MoveFormControl : int {
    kMoveAbsolute = 1567,
    kMoveRelative = 1568,
    kMoveTypeLabel = 1569,
    kMoveXLabel = 1076,
    kMoveYLabel = 1077,
    kMoveX = 1096,
    kMoveY = 1097,
    kMoveXUnits = 1069,
    kMoveYUnits = 1070,
};

// What the form keeps while the program runs, for every instance.
struct MoveFormSettings {
    int anchor = 4; // centre
    bool absolute = true;
};

class MoveForm : public uiSelectionTransformForm {
    Q_OBJECT
public:
    explicit MoveForm(TolvaneFormHost& host, TolvaneCadDoc* document);
    ~MoveForm() override;

    static MoveFormSettings& Settings();

    void CreateControls() override;
    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool save) override;

    void OnApply();
    void UpdatePositionFields();

protected:
    void Refresh(bool selectionChanged) override;
    int& ReentryCount() override;
};
