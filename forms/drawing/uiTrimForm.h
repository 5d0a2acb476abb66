#pragma once
// "Trim Vectors": the trim tool cuts away the piece of a vector the user clicks, between the
// crossings either side.  The form holds whether the trimmed pieces are joined again when the
// tool is left, which happens when the form closes.
#include "forms/drawing/uiDrawingPanelDialog.h"

#include <QPointer>

class TolvaneCadDoc;

inline constexpr int kTrimCommand = 33252;
inline constexpr int kTrimDialogId = 607;
inline constexpr int kTrimTitleId = 727; // "Trim Vectors"
inline constexpr const char* kTrimSection = "uiTrimForm";
inline constexpr const char* kTrimToolName = "gxTrimTool";

enum uiTrimFormControl : int {
    kTrimClose = 2,
    kTrimAutoJoin = 1000,
    kTrimInstructions = 1898,
    kTrimShiftInstructions = 1899,
    kTrimAutoJoinText = 1900,
};

class uiTrimForm : public uiDrawingPanelDialog {
    Q_OBJECT
public:
    explicit uiTrimForm(TolvaneFormHost& host, TolvaneCadDoc* document);

    // Join the trimmed pieces again when the tool is left; true when the program starts.
    static bool& AutoJoinVectors();

    void CreateControls() override;
    bool OnInitDialog() override;
    void OnDestroy() override;

    void OnAutoJoinClicked();
    void OnClose();

private:
    // Hands the setting to the document's trim tool.
    void PassToTool() const;

    QPointer<TolvaneCadDoc> m_document;
};
