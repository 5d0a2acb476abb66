#pragma once
// The local printers with their drivers, to find the printer that drives a machine by its
// driver's name.  The GUI fills it from the system's printers (no printers is no error).
#include <QString>

#include <utility>
#include <vector>

class utPrinterList {
public:
    // (printer name, driver name) pairs in the order the system lists them.
    explicit utPrinterList(std::vector<std::pair<QString, QString>> printers = {})
        : m_printers(std::move(printers)) {}

    // The first printer whose driver name equals `driverName` exactly (same case); false when
    // there is none.
    bool FindPrinterByDriver(const QString& driverName, QString* printerName) const;

    bool IsEmpty() const { return m_printers.empty(); }

private:
    std::vector<std::pair<QString, QString>> m_printers;
};
