/*
 * Shows one progress bar for a running save. The constructor makes the bar, the instance and
 * static calls move it or change its text, and CloseBar() or the destructor removes it. Updates
 * first check for the GUI thread and an existing bar, so elsewhere, or after CloseBar(), they do
 * nothing and still return true where they return a result.
 */
#include "util/uiFileLoadSaveProgress.h"

#include "util/CSkinProgress.h"
#include "util/utDiagnostics.h"

#include <memory>

namespace {
// Shared by all objects of the class: constructing or destroying one on the GUI thread replaces or
// removes this bar.
std::unique_ptr<CSkinProgress> g_activeBar;
}

uiFileLoadSaveProgress::uiFileLoadSaveProgress() {
    if (!utIsGuiThread())
        return;
    // The flag belongs to the object, not to the bar, so it stays held after CloseBar() until the
    // object goes.
    m_working.emplace(nullptr, nullptr);
    g_activeBar = std::make_unique<CSkinProgress>(QString::fromLatin1(kTitle), false, true, kBouncePeriodMs);
    g_activeBar->SetRange(0, 100, 1, false, true);
    g_activeBar->SetStart(0, true);
}

uiFileLoadSaveProgress::~uiFileLoadSaveProgress() {
    if (utIsGuiThread())
        g_activeBar.reset();
}

bool uiFileLoadSaveProgress::SetPercent(int percent) {
    if (utIsGuiThread() && g_activeBar) {
        g_activeBar->SetPercent(percent);
        g_activeBar->PumpMessages();
    }
    return true;
}

bool uiFileLoadSaveProgress::Step() {
    StepActive();
    return true;
}

bool uiFileLoadSaveProgress::SetText(const QString&, bool) {
    return true;
}

void uiFileLoadSaveProgress::ShowVectorText() {
    ShowText(QString::fromLatin1(kVectorText));
}

void uiFileLoadSaveProgress::ShowToolpathText() {
    ShowText(QString::fromLatin1(kToolpathText));
}

void uiFileLoadSaveProgress::ShowComponentText() {
    ShowText(QString::fromLatin1(kComponentText));
}

void uiFileLoadSaveProgress::ShowText(const QString& text) {
    if (utIsGuiThread() && g_activeBar) {
        g_activeBar->SetText(text, true);
        g_activeBar->PumpMessages();
    }
}

void uiFileLoadSaveProgress::StepActive() {
    if (utIsGuiThread() && g_activeBar) {
        g_activeBar->StepIt(true);
        g_activeBar->PumpMessages();
    }
}

void uiFileLoadSaveProgress::CloseBar() {
    if (utIsGuiThread())
        g_activeBar.reset();
}

CSkinProgress* uiFileLoadSaveProgress::ActiveBar() {
    return g_activeBar.get();
}
