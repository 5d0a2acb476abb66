#pragma once
// What the headless subsystems ask of the application: the job's units, the working counter
// and the product's names.  The application (or a test) feeds the state in; nothing here
// needs a window.
#include <QString>
#include <functional>

// True when the job is in millimetres; the job's material block keeps this up to date.
bool InMM();
void SetAppInMM(bool inMM);

// The application's working counter: while above zero, commands and closing forms are refused.
bool IsAppWorking();
void SetAppWorking(bool working);
int AppWorkingCount();

// Called when the working counter rises from 0 (true) or falls back to 0 (false), so that the
// main frame can disable and re-enable its command bars.  Empty by default.
void SetAppWorkingHandler(std::function<void(bool working)> handler);
// Called when the counter would go negative, with the internal error text.
void SetAppInternalErrorHandler(std::function<void(const QString& text)> handler);

// The start-up splash screen: the splash code registers how to close it while it shows.
// Every program message box closes it first, so that no box opens behind it.
void HideSplashScreen();
bool IsSplashScreenShowing();
void SetSplashScreenHider(std::function<void()> hider); // empty: no splash showing

// The string table: the text under `id`, or a null QString when there is none.
QString LoadAppString(unsigned id);
void SetAppStringLoader(std::function<QString(unsigned id)> loader);

// Redraws after the program options changed: the 3D view, if one exists, and every view of
// the active document.  Empty until the application installs them.
void RedrawApp3dView();
void UpdateAppDocumentViews();
void SetApp3dViewRedrawHandler(std::function<void()> handler);
void SetAppDocumentViewsUpdater(std::function<void()> handler);

QString GetProductName();
void SetProductNameOverride(const QString& name); // the resource library's option string
int GetMajorVersion();
int GetMinorVersion();
bool IsBetaBuild();
