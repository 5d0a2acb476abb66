#pragma once
// The bouncing "Saving File" bar of a project save.  The writer holds one for the whole save,
// which also keeps the program marked as working so that commands wait; the objects being
// written know nothing of the writer and step the one active bar through the static calls.
// Off the GUI thread (a save run by utBackgroundWork, which shows its own bar) it shows nothing.
#include "util/utProgressBar.h"
#include "util/utWorkingFlag.h"

#include <QString>

#include <optional>

class CSkinProgress;

class uiFileLoadSaveProgress : public utProgressBar {
public:
    uiFileLoadSaveProgress();
    ~uiFileLoadSaveProgress() override;
    uiFileLoadSaveProgress(const uiFileLoadSaveProgress&) = delete;
    uiFileLoadSaveProgress& operator=(const uiFileLoadSaveProgress&) = delete;

    bool SetPercent(int percent) override;
    bool Step() override;
    bool IsCancelled() override { return false; } // a save cannot be cancelled
    bool SetText(const QString& text, bool redraw = true) override;

    // The part of the file being written, shown on the bar.
    void ShowVectorText();
    void ShowToolpathText();
    void ShowComponentText();

    // Steps the active bar, if a save is running.
    static void StepActive();
    // Removes the active bar (the save has written every part).
    static void CloseBar();
    // The bar of the running save, null when none.
    static CSkinProgress* ActiveBar();

    static constexpr const char* kTitle = "Saving File";
    static constexpr const char* kVectorText = "Saving File - Writing Vector Data";
    static constexpr const char* kToolpathText = "Saving File - Writing Toolpath Data";
    static constexpr const char* kComponentText = "Saving File - Writing Component Data";
    static constexpr int kBouncePeriodMs = 2000;

private:
    void ShowText(const QString& text);

    std::optional<utWorkingFlag> m_working;
};
