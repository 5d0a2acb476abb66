#pragma once
// The print commands of the 2D view and the application's printer settings: page setup, print
// after the printer dialog, print at once on the chosen printer, and print preview.  Every
// dialog runs through the modal seam (utUiHooks::DoModal), so tests script it.  The printer is
// made on first use and keeps its settings for the rest of the run.  Without any printer
// installed the dialogs still offer printing to a PDF file.
#include <memory>

class QPrinter;
class QWidget;
class gxCadView;

class AppPrinting {
public:
    AppPrinting();
    ~AppPrinting();
    AppPrinting(const AppPrinting&) = delete;
    AppPrinting& operator=(const AppPrinting&) = delete;

    QPrinter& Printer();

    // The page setup dialog; false when cancelled.
    bool PageSetup(QWidget* parent);
    // The view on one page: after the printer dialog (false when cancelled) or, without
    // `askFirst`, at once.  False when nothing could be printed.
    bool Print(gxCadView& view, QWidget* parent, bool askFirst);
    // The preview dialog showing the page as it would print.
    void Preview(gxCadView& view, QWidget* parent);

private:
    std::unique_ptr<QPrinter> m_printer;
};
