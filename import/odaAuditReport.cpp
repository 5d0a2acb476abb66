/*
 * Builds the two kinds of audit row from strings taken by value and moved in; Info leaves the
 * error flag false and the other three texts empty.
 */
#include "import/odaAuditReport.h"

#include <utility>

odaAuditReport odaAuditReport::Error(QString name, QString value, QString validation, QString defaultValue) {
    odaAuditReport report;
    report.error = true;
    report.name = std::move(name);
    report.value = std::move(value);
    report.validation = std::move(validation);
    report.defaultValue = std::move(defaultValue);
    return report;
}

odaAuditReport odaAuditReport::Info(QString text) {
    odaAuditReport report;
    report.name = std::move(text);
    return report;
}
