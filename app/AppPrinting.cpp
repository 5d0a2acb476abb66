#include "app/AppPrinting.h"

#include "cad/gui/gxCadViewPrinter.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"

#include <QDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

AppPrinting::AppPrinting() = default;
AppPrinting::~AppPrinting() = default;

QPrinter& AppPrinting::Printer() {
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

bool AppPrinting::PageSetup(QWidget* parent) {
    QPageSetupDialog dialog(&Printer(), parent);
    return utGetUiHooks().DoModal(&dialog) == QDialog::Accepted;
}

bool AppPrinting::HasPrinter() {
    QPrinter& printer = Printer();
    // Without an installed printer Qt falls back to a PDF printer with no file: it paints nowhere.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    return printer.isValid() && (toFile || !QPrinterInfo::availablePrinters().isEmpty());
}

bool AppPrinting::Print(gxCadView& view, QWidget* parent, bool askFirst) {
    if (!HasPrinter()) {
        utMessageBoxWndRes(parent, kAppNoPrinterStringId, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (askFirst) {
        QPrintDialog dialog(&Printer(), parent);
        if (utGetUiHooks().DoModal(&dialog) != QDialog::Accepted)
            return false;
    }
    if (!gxCadViewPrinter::Print(view, Printer())) {
        utMessageBoxWndRes(parent, kAppPrintFailedStringId, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool AppPrinting::Preview(gxCadView& view, QWidget* parent) {
    if (!HasPrinter()) {
        utMessageBoxWndRes(parent, kAppNoPrinterStringId, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    QPrintPreviewDialog dialog(&Printer(), parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                     [&view](QPrinter* printer) { gxCadViewPrinter::Print(view, *printer); });
    utGetUiHooks().DoModal(&dialog);
    return true;
}

utPrinterList AppPrinting::SystemPrinters() {
    std::vector<std::pair<QString, QString>> printers;
    for (const QPrinterInfo& printer : QPrinterInfo::availablePrinters())
        printers.emplace_back(printer.printerName(), printer.makeAndModel());
    return utPrinterList(std::move(printers));
}
