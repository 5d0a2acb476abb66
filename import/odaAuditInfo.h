#pragma once
// The reader's audit hook during one recover attempt: each finding is kept as the last message
// and handed to the report target, which appends it to its list.  Findings of a normal read
// are not collected (a normal read stops at the first damage instead).
#include "import/odaAuditReport.h"

class odaAuditReportTarget {
public:
    virtual ~odaAuditReportTarget() = default;
    virtual void AddAuditReport(const odaAuditReport& report) = 0;
};

class odaAuditInfo {
public:
    // The target is not owned; null collects nothing.
    explicit odaAuditInfo(odaAuditReportTarget* target) : m_target(target) {}

    void ReportError(const QString& name, const QString& value, const QString& validation,
                     const QString& defaultValue);
    void ReportInfo(const QString& text);
    const odaAuditReport& LastMessage() const { return m_last; }
    int Count() const { return m_count; }

private:
    odaAuditReportTarget* m_target;
    odaAuditReport m_last;
    int m_count = 0;
};

// A target that simply keeps the rows in order.
class odaAuditReportCollector : public odaAuditReportTarget {
public:
    void AddAuditReport(const odaAuditReport& report) override { m_reports.push_back(report); }
    const odaAuditReportList& Reports() const { return m_reports; }
    odaAuditReportList TakeReports() { return std::move(m_reports); }

private:
    odaAuditReportList m_reports;
};
