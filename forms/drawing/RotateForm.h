#pragma once
// "Rotate": turns the selection anticlockwise by the typed angle about its anchor.  The centre
// is taken at the first Apply and kept, so repeated Applies turn about one point although the
// selection's box changes; a new anchor or selection takes a new centre.  Bitmaps cannot be
// rotated: they are deselected (with a message) and the rest turns.  One "Rotate" step.
#include "forms/drawing/uiSelectionTransformForm.h"

#include "geometry/gePoint2.h"

#include <optional>

inline constexpr int kRotateCommand = 32927;
inline constexpr int kRotateDialogId = 232;
inline constexpr int kRotateTitleId = 184;          // "Rotate"
inline constexpr int kRotateUndoId = 304;           // "Rotate"
inline constexpr int kRotateBitmapsMessageId = 425; // bitmaps were deselected

enum RotateFormControl : int {
    kRotateAngle = 1107,
    kRotateAngleLabel = 1108,
};

struct RotateFormSettings {
    int anchor = 4; // centre
};

class RotateForm : public uiSelectionTransformForm {
    Q_OBJECT
public:
    explicit RotateForm(TolvaneFormHost& host, TolvaneCadDoc* document);

    static RotateFormSettings& Settings();

    void CreateControls() override;
    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool save) override;

    void OnApply();

protected:
    void Refresh(bool selectionChanged) override;
    int& ReentryCount() override;

private:
    std::optional<gePoint2> m_centre;
};
