/*
 * Keeps the program's options in one process-wide structure and mirrors them to the settings.
 * Setters change memory and settings together, and most getters read memory alone, so LoadAll has
 * to run before they reflect stored values. The draw-origin getter and the appearance pair go to
 * the settings on each call instead. The default tolerances are not held here at all: their
 * methods pass straight on to the toolpath tolerance functions.
 */
#include "util/AppDefaults.h"

#include "util/utAppServices.h"
#include "util/utProfile.h"
#include "util/utSettings.h"
#include "util/utToolpathTolerances.h"

namespace {
const char* const kSection = "AppDefaults";

// These initial values are what the getters return before LoadAll, and most of them also serve as
// fallbacks for missing keys during loading. drawTopColour and drawBottomColour have no keys of
// their own; the background colour setters keep them in step with topColour and bottomColour.
struct Options {
    bool recalcFeedratesWhenChangeUnits = true;
    bool windowPreserveTabLayout = false;
    bool windowPreserveDialogLayout = false;
    bool windowPreserveViewLayout = false;
    bool windowShowSplashScreen = true;
    bool swapTo3dWhenCalcToolpath = true;
    bool create2dToolpathPreviews = true;
    // As a COLORREF, 0x00FFC8C8 is blue 255, green 200 and red 200.
    int previewSolidColour = AppDefaults::kDefault2dPreviewColour;
    bool toolpathOpsVisibleWithPreview = false;
    int geometryFixingTimeout = AppDefaults::kDefaultGeometryFixingTimeout;
    bool useShadedBackground = true;
    int topColour = AppDefaults::kDefault3dTopColour;
    int bottomColour = AppDefaults::kDefault3dBottomColour;
    int drawTopColour = AppDefaults::kDefault3dTopColour;
    int drawBottomColour = AppDefaults::kDefault3dBottomColour;
    bool drawOrigin = true;
};

// A function-local static is built on first use, so the options can be reached even during the
// initialisation of other static objects.
Options& Held() {
    static Options options;
    return options;
}

// Writes even when the value is unchanged, so that a key missing from the settings gets created.
void SetBool(bool& held, const char* key, bool value) {
    held = value;
    utWriteProfileBool(QLatin1String(kSection), QLatin1String(key), value);
}

void SetInt(int& held, const char* key, int value) {
    held = value;
    utWriteProfileInt(QLatin1String(kSection), QLatin1String(key), value);
}

// The current value is the fallback, so a missing key changes nothing. On a second LoadAll that
// means the value last held, not the factory one.
void LoadBool(bool& held, const char* key) {
    held = utGetProfileBool(QLatin1String(kSection), QLatin1String(key), held);
}
void LoadInt(int& held, const char* key) {
    held = utGetProfileInt(QLatin1String(kSection), QLatin1String(key), held);
}
} // namespace

void AppDefaults::LoadAll() {
    // Must live until the end of the function, so that the reads and the write-backs below all
    // fall within it.
    const utSettingsBatch batch; // one parse of the file for all of them
    Options& o = Held();
    LoadBool(o.recalcFeedratesWhenChangeUnits, "RecalcFeedratesWhenChangeUnits");
    LoadBool(o.windowPreserveTabLayout, "WindowPreserveTabLayout");
    LoadBool(o.windowPreserveDialogLayout, "WindowPreserveDialogLayout");
    LoadBool(o.windowPreserveViewLayout, "WindowPreserveViewLayout");
    LoadBool(o.windowShowSplashScreen, "WindowShowSplashScreen");
    LoadBool(o.swapTo3dWhenCalcToolpath, "SwapTo3dWhenCalcToolpath");
    LoadBool(o.create2dToolpathPreviews, "Create2dToolpathPreviews");
    LoadInt(o.previewSolidColour, "2dToolpathPreviewSolidColour");
    LoadBool(o.toolpathOpsVisibleWithPreview, "ToolpathOpsVisibleWithPreview");
    LoadInt(o.geometryFixingTimeout, "ToolpathGeometryFixingTimeout");

    // These four go through their setters rather than LoadBool and LoadInt. That writes the values
    // back, and for the two colours it also updates the copies used for drawing, which a plain
    // load would leave at their old values.
    Set3dViewUseShadedBackground(utGetProfileBool(
        QLatin1String(kSection), QStringLiteral("3dViewUseShadedBackground"), o.useShadedBackground));
    Set3dViewTopShadedBackgroundColour(utGetProfileInt(
        QLatin1String(kSection), QStringLiteral("3dViewTopShadedBackgroundColour"), o.topColour));
    Set3dViewBottomShadedBackgroundColour(utGetProfileInt(
        QLatin1String(kSection), QStringLiteral("3dViewBottomShadedBackgroundColour"), o.bottomColour));
    // The fallback is false although the held value starts out true, so the first load without
    // this key stores false, and Get3dViewDrawOrigin returns false from then on.
    Set3dViewDrawOrigin(utGetProfileBool(QLatin1String(kSection), QStringLiteral("3dViewDrawOrigin"), false));
}

void AppDefaults::RestoreDefaults() {
    Held().recalcFeedratesWhenChangeUnits = true;
    // Setters are used rather than a fresh Options because they also write to the settings;
    // replacing the structure alone would let the old stored values return at the next LoadAll.
    SetWindowPreserveTabLayout(false);
    SetWindowPreserveDialogLayout(false);
    SetWindowPreserveViewLayout(false);
    SetWindowShowSplashScreen(true);
    SetSwapTo3dWhenCalcToolpath(true);
    SetCreate2dToolpathPreviews(true);
    Set2dToolpathPreviewSolidColour(kDefault2dPreviewColour);
    SetToolpathOpsVisibleWithPreview(false);
    SetToolpathGeometryFixingTimeout(kDefaultGeometryFixingTimeout);
    // The tolerances are kept outside Options and need their own reset.
    ResetDefaultToolpathTolerances();
    Set3dViewUseShadedBackground(true);
    Set3dViewTopShadedBackgroundColour(kDefault3dTopColour);
    Set3dViewBottomShadedBackgroundColour(kDefault3dBottomColour);
    // False matches the fallback in LoadAll, not the initial value in Options.
    Set3dViewDrawOrigin(false);
    SetAppearance(0);
}

// Touches memory only. The stored settings remain, so a following LoadAll brings them back, and
// the appearance and tolerances are unaffected.
void AppDefaults::ResetHeldValues() {
    Held() = Options{};
}

bool AppDefaults::GetRecalcFeedratesWhenChangeUnits() {
    return Held().recalcFeedratesWhenChangeUnits;
}

bool AppDefaults::GetWindowPreserveTabLayout() {
    return Held().windowPreserveTabLayout;
}
void AppDefaults::SetWindowPreserveTabLayout(bool value) {
    SetBool(Held().windowPreserveTabLayout, "WindowPreserveTabLayout", value);
}
bool AppDefaults::GetWindowPreserveDialogLayout() {
    return Held().windowPreserveDialogLayout;
}
void AppDefaults::SetWindowPreserveDialogLayout(bool value) {
    SetBool(Held().windowPreserveDialogLayout, "WindowPreserveDialogLayout", value);
}
bool AppDefaults::GetWindowPreserveViewLayout() {
    return Held().windowPreserveViewLayout;
}
void AppDefaults::SetWindowPreserveViewLayout(bool value) {
    SetBool(Held().windowPreserveViewLayout, "WindowPreserveViewLayout", value);
}
bool AppDefaults::GetWindowShowSplashScreen() {
    return Held().windowShowSplashScreen;
}
void AppDefaults::SetWindowShowSplashScreen(bool value) {
    SetBool(Held().windowShowSplashScreen, "WindowShowSplashScreen", value);
}

bool AppDefaults::GetSwapTo3dWhenCalcToolpath() {
    return Held().swapTo3dWhenCalcToolpath;
}
void AppDefaults::SetSwapTo3dWhenCalcToolpath(bool value) {
    SetBool(Held().swapTo3dWhenCalcToolpath, "SwapTo3dWhenCalcToolpath", value);
}
bool AppDefaults::GetCreate2dToolpathPreviews() {
    return Held().create2dToolpathPreviews;
}
void AppDefaults::SetCreate2dToolpathPreviews(bool value) {
    SetBool(Held().create2dToolpathPreviews, "Create2dToolpathPreviews", value);
}
int AppDefaults::Get2dToolpathPreviewSolidColour() {
    return Held().previewSolidColour;
}
void AppDefaults::Set2dToolpathPreviewSolidColour(int colour) {
    SetInt(Held().previewSolidColour, "2dToolpathPreviewSolidColour", colour);
}
bool AppDefaults::GetToolpathOpsVisibleWithPreview() {
    return Held().toolpathOpsVisibleWithPreview;
}
void AppDefaults::SetToolpathOpsVisibleWithPreview(bool value) {
    SetBool(Held().toolpathOpsVisibleWithPreview, "ToolpathOpsVisibleWithPreview", value);
}

int AppDefaults::GetToolpathGeometryFixingTimeout() {
    return Held().geometryFixingTimeout;
}
// The two ends are treated differently: 5 becomes 15, but 601 becomes 60 rather than 600. Both 15
// and 600 themselves are accepted.
void AppDefaults::SetToolpathGeometryFixingTimeout(int seconds) {
    if (seconds < kMinGeometryFixingTimeout)
        seconds = kMinGeometryFixingTimeout;
    else if (seconds > kMaxGeometryFixingTimeout)
        seconds = kDefaultGeometryFixingTimeout;
    SetInt(Held().geometryFixingTimeout, "ToolpathGeometryFixingTimeout", seconds);
}

bool AppDefaults::Get3dViewUseShadedBackground() {
    return Held().useShadedBackground;
}
void AppDefaults::Set3dViewUseShadedBackground(bool value) {
    SetBool(Held().useShadedBackground, "3dViewUseShadedBackground", value);
}
int AppDefaults::Get3dViewTopShadedBackgroundColour() {
    return Held().topColour;
}
// The drawing copy is set along with the option, so the 3D view and the option agree after each
// call.
void AppDefaults::Set3dViewTopShadedBackgroundColour(int colour) {
    Held().drawTopColour = colour;
    SetInt(Held().topColour, "3dViewTopShadedBackgroundColour", colour);
}
int AppDefaults::Get3dViewBottomShadedBackgroundColour() {
    return Held().bottomColour;
}
void AppDefaults::Set3dViewBottomShadedBackgroundColour(int colour) {
    Held().drawBottomColour = colour;
    SetInt(Held().bottomColour, "3dViewBottomShadedBackgroundColour", colour);
}
// The held value counts only when the key is missing, so a change made directly in the settings
// shows up here without LoadAll.
bool AppDefaults::Get3dViewDrawOrigin() {
    return utGetProfileBool(QLatin1String(kSection), QStringLiteral("3dViewDrawOrigin"), Held().drawOrigin);
}
void AppDefaults::Set3dViewDrawOrigin(bool value) {
    SetBool(Held().drawOrigin, "3dViewDrawOrigin", value);
}

int AppDefaults::GetAppearance() {
    bool ok = false;
    const int look = utSettings::Value(QStringLiteral("Settings"), QStringLiteral("Appearance")).toInt(&ok);
    // ok is false for a value that is not a number. The range is tested here and not in
    // SetAppearance, so a stored 3 or -1 reads as 0.
    return ok && look >= 0 && look < kAppearanceCount ? look : 0;
}
void AppDefaults::SetAppearance(int look) {
    utSettings::SetValue(QStringLiteral("Settings"), QStringLiteral("Appearance"), look);
}

int AppDefaults::Get3dViewDrawTopColour() {
    return Held().drawTopColour;
}
int AppDefaults::Get3dViewDrawBottomColour() {
    return Held().drawBottomColour;
}

// InMM() is asked on each call, so the result follows the units in force at that moment. The other
// two getters differ only in the kind of tolerance they name.
double AppDefaults::GetDefault2dTolerance() {
    return GetDefaultToolpathTolerance(InMM(), kTolerance2d);
}
double AppDefaults::GetDefault3dTolerance() {
    return GetDefaultToolpathTolerance(InMM(), kTolerance3d);
}
double AppDefaults::GetDefaultGravixTolerance() {
    return GetDefaultToolpathTolerance(InMM(), kToleranceGravix);
}
// The value is taken to be in the units that InMM() reports at the time of the call; callers must
// not pass one converted for other units.
void AppDefaults::SetDefault2dTolerance(double value) {
    SetDefaultToolpathTolerance(value, InMM(), true, kTolerance2d);
}
void AppDefaults::SetDefault3dTolerance(double value) {
    SetDefaultToolpathTolerance(value, InMM(), true, kTolerance3d);
}
void AppDefaults::SetDefaultGravixTolerance(double value) {
    SetDefaultToolpathTolerance(value, InMM(), true, kToleranceGravix);
}
