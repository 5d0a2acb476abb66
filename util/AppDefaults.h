#pragma once
// The program-wide options of the settings section "AppDefaults".  Every setter writes its
// value at once; LoadAll reads them all at start-up; nothing is written at exit.  Colours are
// COLORREF values (0x00BBGGRR).
class AppDefaults {
public:
    AppDefaults() = delete;

    // Reads every option, in a fixed order, with the held value as default ("3dViewDrawOrigin":
    // false); the four 3D view options are written back at once.
    static void LoadAll();
    // Every option, and the three default toolpath tolerances, back to the factory values.
    static void RestoreDefaults();
    // Back to the values held before LoadAll, as in a fresh process (tests).
    static void ResetHeldValues();

    static bool GetRecalcFeedratesWhenChangeUnits();

    static bool GetWindowPreserveTabLayout();
    static void SetWindowPreserveTabLayout(bool value);
    static bool GetWindowPreserveDialogLayout();
    static void SetWindowPreserveDialogLayout(bool value);
    static bool GetWindowPreserveViewLayout();
    static void SetWindowPreserveViewLayout(bool value);
    static bool GetWindowShowSplashScreen();
    static void SetWindowShowSplashScreen(bool value);

    static bool GetSwapTo3dWhenCalcToolpath();
    static void SetSwapTo3dWhenCalcToolpath(bool value);
    static bool GetCreate2dToolpathPreviews();
    static void SetCreate2dToolpathPreviews(bool value);
    static int Get2dToolpathPreviewSolidColour();
    static void Set2dToolpathPreviewSolidColour(int colour);
    static bool GetToolpathOpsVisibleWithPreview();
    static void SetToolpathOpsVisibleWithPreview(bool value);

    // Seconds; the setter takes 15 to 600, raises lower values to 15 and turns higher ones into 60.
    static int GetToolpathGeometryFixingTimeout();
    static void SetToolpathGeometryFixingTimeout(int seconds);

    static bool Get3dViewUseShadedBackground();
    static void Set3dViewUseShadedBackground(bool value);
    static int Get3dViewTopShadedBackgroundColour();
    static void Set3dViewTopShadedBackgroundColour(int colour);
    static int Get3dViewBottomShadedBackgroundColour();
    static void Set3dViewBottomShadedBackgroundColour(int colour);
    // Reads the stored value on every call, with the held value as default.
    static bool Get3dViewDrawOrigin();
    static void Set3dViewDrawOrigin(bool value);

    // The look of the main window ("Settings"/"Appearance"): 0 blue, 1 light, 2 dark; 0 for
    // anything else.  Read and written at every call.
    static int GetAppearance();
    static void SetAppearance(int look);
    static constexpr int kAppearanceCount = 3;

    // The copies of the background colours that the 3D view draws with.
    static int Get3dViewDrawTopColour();
    static int Get3dViewDrawBottomColour();

    // The default toolpath tolerances in the job's units; the setters write at once.
    static double GetDefault2dTolerance();
    static double GetDefault3dTolerance();
    static double GetDefaultGravixTolerance();
    static void SetDefault2dTolerance(double value);
    static void SetDefault3dTolerance(double value);
    static void SetDefaultGravixTolerance(double value);

    static constexpr int kMinGeometryFixingTimeout = 15;
    static constexpr int kMaxGeometryFixingTimeout = 600;
    static constexpr int kDefaultGeometryFixingTimeout = 60;
    static constexpr int kDefault2dPreviewColour = 0x00FFC8C8;
    static constexpr int kDefault3dTopColour = 0x00FFB4B4;
    static constexpr int kDefault3dBottomColour = 0x00FFE2E2;
};
