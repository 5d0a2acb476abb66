/*
 * Holds program-wide settings and passes requests on to handlers installed at run time, so that
 * callers need not know the windows or documents behind them. Everything sits in one state object
 * made on first use. A request whose handler is not installed does nothing or gives an empty
 * string.
 */
#include "util/utAppServices.h"

namespace {
struct AppState {
    bool inMM = true;
    int workingCount = 0;
    std::function<void(bool)> workingHandler;
    std::function<void(const QString&)> internalErrorHandler;
    QString productNameOverride;
    // Doubles as the flag that the splash screen is showing: set means showing.
    std::function<void()> splashHider;
    std::function<QString(unsigned)> stringLoader;
    std::function<void()> redraw3dView;
    std::function<void()> updateDocumentViews;
};

AppState& State() {
    static AppState state;
    return state;
}

constexpr const char* kBuiltInProductName = "Gravix Pro";
constexpr int kMajorVersion = 6;
// A new major version, or a minor one that reaches the next hundred, changes the data folder's
// name and so where the program looks for its data.
constexpr int kMinorVersion = 91;
} // namespace

bool InMM() {
    return State().inMM;
}
void SetAppInMM(bool inMM) {
    State().inMM = inMM;
}

bool IsAppWorking() {
    return State().workingCount > 0;
}
int AppWorkingCount() {
    return State().workingCount;
}

// Calls nest: true, true, false, false take the count through 1, 2, 1, 0, and the handler hears
// only of the first and the last, where the program turns busy or idle.
void SetAppWorking(bool working) {
    AppState& s = State();
    s.workingCount += working ? 1 : -1;
    // An end without a beginning puts the count back to 0, so that the next true reaches 1 and is
    // reported again. The working handler is not called for it.
    if (s.workingCount < 0) {
        s.workingCount = 0;
        if (s.internalErrorHandler)
            s.internalErrorHandler(QStringLiteral("Internal Error: Working count went negative"));
        return;
    }
    if (s.workingHandler && ((working && s.workingCount == 1) || (!working && s.workingCount == 0)))
        s.workingHandler(working);
}

void SetAppWorkingHandler(std::function<void(bool)> handler) {
    State().workingHandler = std::move(handler);
}

void SetAppInternalErrorHandler(std::function<void(const QString&)> handler) {
    State().internalErrorHandler = std::move(handler);
}

void HideSplashScreen() {
    // Take the hider first: closing may show nothing else, but it must never run twice.
    std::function<void()> hider = std::move(State().splashHider);
    // A moved-from std::function may still hold something, so it is emptied explicitly;
    // IsSplashScreenShowing() is then already false while the hider runs.
    State().splashHider = nullptr;
    if (hider)
        hider();
}

bool IsSplashScreenShowing() {
    return bool(State().splashHider);
}
void SetSplashScreenHider(std::function<void()> hider) {
    State().splashHider = std::move(hider);
}

QString LoadAppString(unsigned id) {
    const auto& loader = State().stringLoader;
    return loader ? loader(id) : QString();
}
void SetAppStringLoader(std::function<QString(unsigned)> loader) {
    State().stringLoader = std::move(loader);
}

void RedrawApp3dView() {
    if (State().redraw3dView)
        State().redraw3dView();
}
void UpdateAppDocumentViews() {
    if (State().updateDocumentViews)
        State().updateDocumentViews();
}
void SetApp3dViewRedrawHandler(std::function<void()> handler) {
    State().redraw3dView = std::move(handler);
}
void SetAppDocumentViewsUpdater(std::function<void()> handler) {
    State().updateDocumentViews = std::move(handler);
}

// An empty override restores the built-in name. The name is part of the cached data folder path,
// so an override has to be set before the first folder is asked for.
QString GetProductName() {
    const QString& name = State().productNameOverride;
    return name.isEmpty() ? QString::fromLatin1(kBuiltInProductName) : name;
}
void SetProductNameOverride(const QString& name) {
    State().productNameOverride = name;
}
int GetMajorVersion() {
    return kMajorVersion;
}
int GetMinorVersion() {
    return kMinorVersion;
}
bool IsBetaBuild() {
    return false;
}
