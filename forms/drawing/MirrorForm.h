#pragma once
// "Mirror": six buttons mirror the selection beside one of its edges or flip it in place;
// "Create a mirrored copy" keeps the selected objects and mirrors a copy (Ctrl held does the
// same).  One "Mirror Vectors" step per button.
#include "forms/drawing/uiSelectionTransformForm.h"

inline constexpr int kMirrorCommand = 32928;
inline constexpr int kMirrorDialogId = 233;
inline constexpr int kMirrorTitleId = 185; // "Mirror"

enum MirrorFormControl : int {
    kMirrorLeft = 1110,
    kMirrorRight = 1111,
    kMirrorTop = 1109,
    kMirrorBottom = 1112,
    kMirrorFlipHorizontal = 1114,
    kMirrorFlipVertical = 1116,
    kMirrorCopy = 1113,
};

class MirrorForm : public uiSelectionTransformForm {
    Q_OBJECT
public:
    explicit MirrorForm(TolvaneFormHost& host, TolvaneCadDoc* document);

    void CreateControls() override;
    bool OnInitDialog() override;
    bool UpdateControls() override;

    // The button of that mirror kind (0 left ... 5 flip vertical).
    void OnMirrorButton(int kind);

protected:
    void Refresh(bool selectionChanged) override;
    int& ReentryCount() override;
};
