#pragma once
// "Set Size": scales the selection about its anchor to the typed width and height; with
// "Link XY" the two boxes follow each other and one factor scales both axes.  One "Size" step.
#include "forms/drawing/uiSelectionTransformForm.h"

inline constexpr int kSizeCommand = 32926;
inline constexpr int kSizeDialogId = 229;
inline constexpr int kSizeTitleId = 161; // "Set Size"
inline constexpr int kSizeUndoId = 305;  // "Size"

enum SizeFormControl : int {
    kSizeWidthLabel = 1076,
    kSizeHeightLabel = 1077,
    kSizeWidth = 1096,
    kSizeHeight = 1097,
    kSizeWidthUnits = 1069,
    kSizeHeightUnits = 1070,
    kSizeLinkXY = 1000,
};

struct SizeFormSettings {
    int anchor = 4; // centre
    bool linkXY = true;
};

class SizeForm : public uiSelectionTransformForm {
    Q_OBJECT
public:
    explicit SizeForm(TolvaneFormHost& host, TolvaneCadDoc* document);

    static SizeFormSettings& Settings();

    void CreateControls() override;
    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool save) override;

    void OnApply();
    void UpdateSizeFields();

protected:
    void Refresh(bool selectionChanged) override;
    int& ReentryCount() override;

private:
    void OnSizeEdited(bool width);
    void OnLinkXYClicked();
    void UpdateLinkedField();

    double m_shownWidth = 0.0, m_shownHeight = 0.0;
    bool m_widthEditedLast = true;
    bool m_updating = false;
};
