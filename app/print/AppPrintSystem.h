#pragma once
// The printer and the print system's dialogs live in a library of their own (app/print), which the
// program loads at the first print command, page setup or printer list: Qt Print Support stays out
// of the program's start.  The library calls nothing of ours; it is handed how to run a dialog
// and how to paint the page.
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QDialog;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

class AppPrintSystem {
public:
    // Runs a dialog modally and returns its result code.
    using ModalRunner = std::function<int(QDialog* dialog)>;
    // Paints the page onto the device; false when nothing could be painted.
    using PagePainter = std::function<bool(QPagedPaintDevice& device)>;
    enum class Outcome { Done, Cancelled, NoPrinter, Failed };

    virtual ~AppPrintSystem() = default;

    // Made with the system and kept with its settings for the rest of the run.
    virtual QPrinter& Printer() = 0;
    // The page setup dialog; false when cancelled.
    virtual bool PageSetup(QWidget* parent) = 0;
    // An installed printer, or the printer set to print into a named file, and the printer valid.
    virtual bool HasPrinter() = 0;
    // The page printed after the printer dialog or, without `askFirst`, at once.
    virtual Outcome Print(const PagePainter& paint, QWidget* parent, bool askFirst) = 0;
    // The preview dialog showing the page as it would print.
    virtual Outcome Preview(const PagePainter& paint, QWidget* parent) = 0;
    // The system's printers (CUPS): (name, make and model) in the system's order.
    virtual std::vector<std::pair<QString, QString>> Printers() const = 0;
    virtual QStringList PrinterNames() const = 0;
};

// The library's entry, C linkage: `AppPrintSystem* AppMakePrintSystem(AppPrintSystem::ModalRunner)`,
// a new print system the caller owns.
inline constexpr const char* kAppPrintSystemEntry = "AppMakePrintSystem";
using AppPrintSystemEntry = AppPrintSystem* (*)(AppPrintSystem::ModalRunner modal);
