#pragma once
// The resource library: a Qt resource bundle "Common/GravixProRes.rcc" in the program folder,
// made by the build from our own art and texts.  It supplies the product name (its string
// 128) and the pictures of the splash screen (260, 263) and of the start-up task panel (223,
// 259).  Start-up refuses to run without it.
#include <QPixmap>
#include <QString>

inline constexpr const char* kResourceBundleFolder = "Common";
inline constexpr const char* kResourceBundleFileName = "GravixProRes.rcc";
inline constexpr const char* kResourceBundleFailedText = "Error - Failed to load resource DLL \n%1";
inline constexpr unsigned kResourceProductNameId = 128;

// Loads the bundle of `programFolder` once (a second call answers true at once) and takes its
// product name.  Shows the failure message (with the bundle's file name) and answers false
// when it cannot be loaded.
bool LoadResourceDll(const QString& programFolder);
// True while the bundle is loaded.
bool GetResourceDllHandle();
// The bundle's string `id`, null when it has none or no bundle is loaded.
QString LoadResourceDllString(unsigned id);
// The bundle's picture `bitmapId`; a null pixmap when missing.
QPixmap LoadResourceDllBitmap(int bitmapId);
// The bundle's resource path of a picture, for widgets that load by path.
QString ResourceDllBitmapPath(int bitmapId);
// Forgets the bundle (tests start each run afresh).
void UnloadResourceDll();
