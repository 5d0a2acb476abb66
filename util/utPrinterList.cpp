/*
 * Finds a printer by driver name with a linear scan; the output is written only on a match and may
 * be null.
 */
#include "util/utPrinterList.h"

bool utPrinterList::FindPrinterByDriver(const QString& driverName, QString* printerName) const {
    for (const auto& [printer, driver] : m_printers)
        if (driver.compare(driverName, Qt::CaseSensitive) == 0) {
            if (printerName)
                *printerName = printer;
            return true;
        }
    return false;
}
