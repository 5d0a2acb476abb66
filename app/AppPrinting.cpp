/*
 * Gives the application its printer, print dialogs and page output from a library loaded on first
 * need. The public methods first ask System() for the one shared AppPrintSystem and turn a null
 * into a null, empty or false result. Print and Preview also hand over a painter for the view and
 * pass the outcome to Told, which makes a message and a bool of it.
 */
#include "app/AppPrinting.h"

#include "app/print/AppPrintSystem.h"
#include "cad/gui/gxCadViewPrinter.h"
#include "util/utLibraryEntry.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"

#include <QDialog>
#include <QPagedPaintDevice>

namespace {
// The painter holds the view by reference, so the view must outlive the painter.
AppPrintSystem::PagePainter PaintView(gxCadView& view) {
    return [&view](QPagedPaintDevice& device) { return gxCadViewPrinter::Print(view, device); };
}

// The user is told why, except after cancelling; true when it was done.
bool Told(AppPrintSystem::Outcome outcome, QWidget* parent) {
    switch (outcome) {
    case AppPrintSystem::Outcome::Done:
        return true;
    case AppPrintSystem::Outcome::Cancelled:
        return false;
    case AppPrintSystem::Outcome::NoPrinter:
        utMessageBoxWndRes(parent, kAppNoPrinterStringId, MB_OK | MB_ICONEXCLAMATION);
        return false;
    case AppPrintSystem::Outcome::Failed:
        utMessageBoxWndRes(parent, kAppPrintFailedStringId, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return false;
}
} // namespace

AppPrinting::AppPrinting() = default;
// Defined here because the unique_ptr can delete an AppPrintSystem only where its full type is
// known.
AppPrinting::~AppPrinting() = default;

AppPrintSystem* AppPrinting::System() {
    if (m_system)
        return m_system.get();
    QString why;
    // The cast holds only while the library's entry keeps the type AppPrintSystemEntry; the
    // compiler cannot check it.
    const auto entry = reinterpret_cast<AppPrintSystemEntry>(utResolveLibraryEntry(
        {GRAVIX_PRINT_LIBRARY_NAME, GRAVIX_PRINT_LIBRARY_BUILT, kAppPrintSystemEntry}, &why));
    // The callback fetches the UI hooks anew for each dialog, so hooks replaced after loading
    // still take effect.
    if (entry)
        m_system.reset(entry([](QDialog* dialog) { return utGetUiHooks().DoModal(dialog); }));
    else if (!m_missingReported) {
        // Set before the box opens, so that a call arriving meanwhile does not open a second one.
        // Later calls try the library again, silently if it still fails.
        m_missingReported = true;
        utMessageBox(QStringLiteral("Printing is not available: %1").arg(why), MB_OK | MB_ICONEXCLAMATION);
    }
    return m_system.get();
}

QPrinter* AppPrinting::Printer() {
    AppPrintSystem* system = System();
    return system ? &system->Printer() : nullptr;
}

utPrinterList AppPrinting::SystemPrinters() {
    AppPrintSystem* system = System();
    return system ? utPrinterList(system->Printers()) : utPrinterList();
}

QStringList AppPrinting::PrinterNames() {
    AppPrintSystem* system = System();
    return system ? system->PrinterNames() : QStringList();
}

bool AppPrinting::PageSetup(QWidget* parent) {
    AppPrintSystem* system = System();
    return system && system->PageSetup(parent);
}

bool AppPrinting::HasPrinter() {
    AppPrintSystem* system = System();
    return system && system->HasPrinter();
}

bool AppPrinting::Print(gxCadView& view, QWidget* parent, bool askFirst) {
    AppPrintSystem* system = System();
    // Without a system Told is skipped: System() has already dealt with the message.
    return system && Told(system->Print(PaintView(view), parent, askFirst), parent);
}

bool AppPrinting::Preview(gxCadView& view, QWidget* parent) {
    AppPrintSystem* system = System();
    return system && Told(system->Preview(PaintView(view), parent), parent);
}
