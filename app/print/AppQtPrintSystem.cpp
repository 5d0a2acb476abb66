// The print system on Qt Print Support: the library the program loads at the first print command.
#include "app/print/AppPrintSystem.h"

#include <QDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

namespace {
// All printing works on the one QPrinter that Printer() makes, so what the user picks in one
// dialog is still set for the next print or preview. Each dialog lives on the stack and is run by
// the runner handed in.
class AppQtPrintSystem final : public AppPrintSystem {
public:
    explicit AppQtPrintSystem(ModalRunner modal) : m_modal(std::move(modal)) {}

    QPrinter& Printer() override {
        // Made at the first need, so listing printers, which goes through QPrinterInfo, does not
        // create one.
        if (!m_printer)
            m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        return *m_printer;
    }

    bool PageSetup(QWidget* parent) override {
        QPageSetupDialog dialog(&Printer(), parent);
        return m_modal(&dialog) == QDialog::Accepted;
    }

    bool HasPrinter() override {
        QPrinter& printer = Printer();
        // Without an installed printer Qt falls back to a PDF printer with no file: it paints nowhere.
        const bool toFile =
            printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
        // A PDF printer with a file name passes even when no printer is installed; with an empty
        // name it passes only if the system lists a printer.
        return printer.isValid() && (toFile || !QPrinterInfo::availablePrinters().isEmpty());
    }

    Outcome Print(const PagePainter& paint, QWidget* parent, bool askFirst) override {
        if (!HasPrinter())
            return Outcome::NoPrinter;
        // A cancelled dialog returns before the painter is called, so no page is begun.
        if (askFirst) {
            QPrintDialog dialog(&Printer(), parent);
            if (m_modal(&dialog) != QDialog::Accepted)
                return Outcome::Cancelled;
        }
        return paint(Printer()) ? Outcome::Done : Outcome::Failed;
    }

    Outcome Preview(const PagePainter& paint, QWidget* parent) override {
        if (!HasPrinter())
            return Outcome::NoPrinter;
        QPrintPreviewDialog dialog(&Printer(), parent);
        // The preview emits this whenever it needs its pages again, not just once. Capturing the
        // painter by reference works because the dialog is gone before this call returns.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                         [&paint](QPrinter* printer) { paint(*printer); });
        // The result code is dropped: Done means that the preview was shown, not that something
        // was printed.
        m_modal(&dialog);
        return Outcome::Done;
    }

    std::vector<std::pair<QString, QString>> Printers() const override {
        std::vector<std::pair<QString, QString>> printers;
        for (const QPrinterInfo& printer : QPrinterInfo::availablePrinters())
            printers.emplace_back(printer.printerName(), printer.makeAndModel());
        return printers;
    }

    QStringList PrinterNames() const override { return QPrinterInfo::availablePrinterNames(); }

private:
    ModalRunner m_modal;
    std::unique_ptr<QPrinter> m_printer;
};
} // namespace

// C linkage keeps the name unmangled, so that a lookup by the string in kAppPrintSystemEntry can
// find it; default visibility exports it even when the library is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) AppPrintSystem*
AppMakePrintSystem(AppPrintSystem::ModalRunner modal) {
    return new AppQtPrintSystem(std::move(modal));
}
