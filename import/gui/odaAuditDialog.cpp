/*
 * Builds the audit window as two flat lists, one above the other, and fills them once from the
 * reports it is given. The constructor lays out the lists, sends every report through AddReportRow
 * to the list that fits it, and only then sizes the columns to their texts. ShowIfAny is the way
 * in for a caller that wants no window when there is nothing to report.
 */
#include "import/gui/odaAuditDialog.h"
#include "util/utUiHooks.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

odaAuditDialog::odaAuditDialog(const odaAuditReportList& reports, QWidget* parent)
    : QDialog(parent), m_summary(new QTreeWidget(this)), m_errors(new QTreeWidget(this)) {
    setWindowTitle(tr("DXF/DWG Audit info"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Summary:"), this));
    m_summary->setColumnCount(1);
    m_summary->setHeaderLabels({tr("Name")});
    m_summary->setHeaderHidden(true);
    m_summary->setRootIsDecorated(false);
    m_summary->setColumnWidth(0, kOdaAuditSummaryColumnWidth);
    layout->addWidget(m_summary);
    layout->addWidget(new QLabel(tr("Errors:"), this));
    m_errors->setColumnCount(4);
    m_errors->setHeaderLabels({tr("Name"), tr("Value"), tr("Validation"), tr("Default value")});
    m_errors->setRootIsDecorated(false);
    for (int column = 0; column < 4; ++column)
        m_errors->setColumnWidth(column, kOdaAuditErrorColumnWidth);
    layout->addWidget(m_errors);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    for (const odaAuditReport& report : reports)
        AddReportRow(report);
    // Each column as wide as its widest text (header included), the least width at least.
    for (int column = 0; column < 4; ++column) {
        // Measures the rows present now, so it has to follow the AddReportRow loop; a row added
        // later does not widen its column. A text needing 260 pixels gives 260, one needing 60
        // gives the minimum of 100.
        m_errors->resizeColumnToContents(column);
        m_errors->setColumnWidth(column, std::max(m_errors->columnWidth(column), kOdaAuditErrorColumnWidth));
    }
    m_summary->resizeColumnToContents(0);
    m_summary->setColumnWidth(0, std::max(m_summary->columnWidth(0), kOdaAuditSummaryColumnWidth));
}

void odaAuditDialog::AddReportRow(const odaAuditReport& report) {
    // The list passed as parent appends the item and owns it, so nothing here has to delete it.
    if (report.error)
        new QTreeWidgetItem(m_errors, {report.name, report.value, report.validation, report.defaultValue});
    else
        new QTreeWidgetItem(m_summary, {report.name});
}

bool odaAuditDialog::ShowIfAny(const odaAuditReportList& reports, QWidget* parent) {
    if (!HasRowsToShow(reports))
        return false;
    odaAuditDialog dialog(reports, parent);
    utGetUiHooks().DoModal(&dialog);
    return true;
}
