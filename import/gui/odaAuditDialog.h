#pragma once
// The modal report of a recovered drawing read, "DXF/DWG Audit info": informational messages in
// the summary list (one column), errors with the invalid value, the rule it breaks and its
// replacement in the error list.  The dialog shows the rows it is given and owns none of them.
#include "import/odaAuditReport.h"

#include <QDialog>

class QTreeWidget;

// Column widths in pixels.
inline constexpr int kOdaAuditSummaryColumnWidth = 400;
inline constexpr int kOdaAuditErrorColumnWidth = 100; // the least; wider to fit the texts

class odaAuditDialog : public QDialog {
    Q_OBJECT
public:
    explicit odaAuditDialog(const odaAuditReportList& reports, QWidget* parent = nullptr);

    // An error becomes the error list's new last row (name, value, validation, default value);
    // anything else the summary list's (its name).
    void AddReportRow(const odaAuditReport& report);

    // A read without any report shows no dialog.
    static bool HasRowsToShow(const odaAuditReportList& reports) { return !reports.empty(); }
    // Shows the dialog modally when there is something to show; true when it was shown.
    static bool ShowIfAny(const odaAuditReportList& reports, QWidget* parent);

    QTreeWidget* SummaryList() const { return m_summary; }
    QTreeWidget* ErrorList() const { return m_errors; }

private:
    QTreeWidget* m_summary;
    QTreeWidget* m_errors;
};
