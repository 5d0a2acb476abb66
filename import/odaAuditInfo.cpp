/*
 * Each report becomes the last message and is counted before the target sees it, so a null target
 * loses only the list.
 */
#include "import/odaAuditInfo.h"

void odaAuditInfo::ReportError(const QString& name, const QString& value, const QString& validation,
                               const QString& defaultValue) {
    m_last = odaAuditReport::Error(name, value, validation, defaultValue);
    ++m_count;
    if (m_target)
        m_target->AddAuditReport(m_last);
}

void odaAuditInfo::ReportInfo(const QString& text) {
    m_last = odaAuditReport::Info(text);
    ++m_count;
    if (m_target)
        m_target->AddAuditReport(m_last);
}
