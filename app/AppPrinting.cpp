#include "app/AppPrinting.h"

#include "cad/gui/gxCadViewPrinter.h"
#include "util/utUiHooks.h"

#include <QDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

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

bool AppPrinting::Print(gxCadView& view, QWidget* parent, bool askFirst) {
    if (askFirst) {
        QPrintDialog dialog(&Printer(), parent);
        if (utGetUiHooks().DoModal(&dialog) != QDialog::Accepted)
            return false;
    }
    return gxCadViewPrinter::Print(view, Printer());
}

void AppPrinting::Preview(gxCadView& view, QWidget* parent) {
    QPrintPreviewDialog dialog(&Printer(), parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                     [&view](QPrinter* printer) { gxCadViewPrinter::Print(view, *printer); });
    utGetUiHooks().DoModal(&dialog);
}
