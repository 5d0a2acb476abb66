#pragma once
// The print commands of the 2D view and the application's printer settings: page setup, print
// after the printer dialog, print at once on the chosen printer, and print preview.  Every
// dialog runs through the modal seam (utUiHooks::DoModal), so tests script it.  The printer and
// the dialogs come from the print library (app/print), loaded at the first call that needs them;
// the printer keeps its settings for the rest of the run.  Printing, printing at once and the
// preview need a printer: an installed one, or the printer set to print into a named file.
// Without one they say so (message kAppNoPrinterStringId) and do nothing else; a page that cannot
// be printed is reported too (kAppPrintFailedStringId), and so is a print library that cannot be
// loaded.
#include "util/utPrinterList.h"

#include <QStringList>

#include <memory>

class AppPrintSystem;
class QPrinter;
class QWidget;
class gxCadView;

// String-table ids of the printing messages.
inline constexpr unsigned kAppNoPrinterStringId = 60104;
inline constexpr unsigned kAppPrintFailedStringId = 60105;

class AppPrinting {
public:
    AppPrinting();
    ~AppPrinting();
    AppPrinting(const AppPrinting&) = delete;
    AppPrinting& operator=(const AppPrinting&) = delete;

    // Null (the user told) when the print library cannot be loaded.
    QPrinter* Printer();

    // The system's printers (CUPS), each with its driver (make and model); none without the
    // print library.
    utPrinterList SystemPrinters();
    QStringList PrinterNames();

    // The page setup dialog; false when cancelled.
    bool PageSetup(QWidget* parent);
    // An installed printer, or the printer set to print into a named file, and the printer valid.
    bool HasPrinter();
    // The view on one page: after the printer dialog (false when cancelled) or, without
    // `askFirst`, at once.  False when nothing was printed; the user is told why, except after
    // cancelling.
    bool Print(gxCadView& view, QWidget* parent, bool askFirst);
    // The preview dialog showing the page as it would print; false (the user told) without a
    // printer.
    bool Preview(gxCadView& view, QWidget* parent);

private:
    // The print library's system, loaded on the first call; null (the user told once) when the
    // library cannot be loaded.
    AppPrintSystem* System();

    std::unique_ptr<AppPrintSystem> m_system;
    bool m_missingReported = false;
};
