#pragma once
// The program options: the "AppDefaults" settings and the default toolpath tolerances in a
// property grid.  The dialog edits a copy; the program-options command writes the copy back
// only when the dialog closes with OK.
#include "util/gui/uiOptionsDialog.h"

class QPushButton;

class TolvaneOptions : public uiOptionsDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 602;
    static constexpr int kRestoreButtonId = 1025;
    static constexpr int kLineId = 1890;

    struct Values {
        bool windowPreserveTabLayout = false;
        bool windowPreserveDialogLayout = false;
        bool windowPreserveViewLayout = false;
        bool windowShowSplashScreen = true;
        bool useShadedBackground = true;
        int topColour = 0;
        int bottomColour = 0;
        bool drawOrigin = false;
        bool toolpathOpsVisibleWithPreview = false;
        bool swapTo3dWhenCalcToolpath = true;
        int previewSolidColour = 0;
        bool create2dToolpathPreviews = true;
        int geometryFixingTimeout = 60;
        double tolerance2d = 0; // in the job's units
        double tolerance3d = 0;
        double toleranceGravix = 0;
        int appearance = 0; // AppDefaults::GetAppearance
    };

    explicit TolvaneOptions(QWidget* parent = nullptr);

    // Fills the copy from the settings' getters.
    void LoadValues();
    // Writes the copy through the setters, then redraws the views.
    void SaveValues();
    // Button 1025: every setting back to the factory value; the grid shows them.
    void RestoreDefaults();

    const Values& GetValues() const { return m_values; }

    // The program-options command: runs the dialog modally and saves the values when it
    // closed with OK.  Answers the dialog's result.
    static int ShowProgramOptions(QWidget* parent);

    // The text of string `id` of this dialog.
    static QString Text(unsigned id);

protected:
    void FillGrid(utPropertyGrid* grid) override;

private:
    Values m_values;
    QPushButton* m_restore;
};
