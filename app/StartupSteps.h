#pragma once
// The decisions and file work of start-up that need no window, so that tests can run them
// one by one: the splash decision, the toolbox width from its string, the resource bundle and
// the first start's copy of the shipped post-processors and textures.
#include <QString>
#include <functional>

// What decides whether the splash shows.
struct SplashInputs {
    bool fontPreparation = false;     // the PostScript fonts are prepared during this start
    int showSplashSetting = 1;        // "Settings"/"ShowSplashScreen"
    bool appDefaultShowSplash = true; // the WindowShowSplashScreen default
    bool noSplashFile = false;        // "NoSplash.txt" lies in the program folder
    bool shiftDown = false;
    bool ctrlDown = false;
};
// Font preparation always shows the splash (with its own picture) unless NoSplash.txt or
// Shift+Ctrl suppress it; otherwise the two settings may switch it off too.
bool ShouldShowSplash(const SplashInputs& inputs);
// The same decision with the keys read through `isKeyDown` (a virtual-key code) only when they
// can change it: they can only keep the splash away, and reading them asks the display (a round
// trip each) at a moment of the start that has nothing else to wait for.
bool ShouldShowSplash(SplashInputs inputs, const std::function<bool(int virtualKey)>& isKeyDown);

// Toolbox width in pixels at 96 DPI before the translated string 406 ("TOOLBOX_TAB_WIDTH=240")
// is read, and the widths it may widen to (exclusive bounds).
inline constexpr int kDefaultToolboxWidth = 245;
inline constexpr int kToolboxWidthLimit = 500;
inline constexpr int kToolpathPaneExtraWidth = 35;
inline constexpr const char* kToolboxWidthKey = "TOOLBOX_TAB_WIDTH=";
// The width the string gives: wider than `current` and below the limit, else `current`.
// `found` tells whether the key was in the text at all.
int ToolboxWidthFromString(const QString& text, int current, bool* found);

// The program folder's copy of the shipped post-processors, and where the user's live.
inline constexpr const char* kShippedPostPFolder = "data/PostP";
// Our procedure sets for PostScript files that name them, under the program folder.
inline constexpr const char* kShippedPSIncludeFolder = "data/PSInclude";
// The shipped single-line fonts, in the program folder.
inline constexpr const char* kShippedFontFolder = "data/Fonts";
// The project file's type as the desktop is told of it at every start.
inline constexpr const char* kDocumentExtension = ".gvx";
inline constexpr const char* kDocumentProgId = "Gravix Pro.Document";
inline constexpr const char* kDocumentDescription = "Gravix Pro file";
inline constexpr const char* kDocumentIcon = "Icons/gvx_icon.ico"; // under the program folder
inline constexpr const char* kDocumentMimeType = "application/x-gravix-project";
// The program folder's simulation textures (in sub-folders), copied into the user's.
inline constexpr const char* kShippedTexturesFolder = "data/BitmapTextures";
// Copies every file of `shippedFolder` and its sub-folders missing from `userFolder` (folders
// made when missing); a user's file of the same name is never overwritten.  The number of files
// copied, -1 when the user's folder cannot be made.
int SeedUserFolder(const QString& shippedFolder, const QString& userFolder);

// The program folder's default tool database, made by the build from our own table.
inline constexpr const char* kShippedToolDatabase = "data/ToolDatabase/tools.tool_db";

// The settings of start-up.
inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kNoSplashFileName = "NoSplash.txt";
inline constexpr const char* kMaterialBlockSection = "NewFileMaterialBlock";
inline constexpr int kRecentFileCount = 4;

// Registers the recalculation drivers of the toolpath strategies (profile, V-carving, pocket,
// drilling) under their form names, so that stored toolpaths can be rebuilt without a form.
class calcRecalcDriverRegistry;
void RegisterToolpathDrivers(calcRecalcDriverRegistry& registry);
