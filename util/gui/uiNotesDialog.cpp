#include "util/gui/uiNotesDialog.h"

#include "util/utUiHooks.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

uiNotesDialog::uiNotesDialog(const QString& text, const QRect& placement, QWidget* parent)
    : QDialog(parent), m_text(text), m_placement(placement) {
    setWindowTitle(QStringLiteral("Notes"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    m_edit = new QPlainTextEdit(this);
    m_edit->setPlainText(text);
    layout->addWidget(m_edit, 1);
    m_hint = new QLabel(
        QStringLiteral("To have notes 'auto-open' when file is loaded start notes with a '.'"), this);
    layout->addWidget(m_hint);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok = ok;
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &uiNotesDialog::accept);
    // Only what the user types counts as a change, not the text put in above.
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] { m_modified = true; });
    // A job that never placed the dialog carries the one-pixel rectangle at (-1, -1): that opens
    // over the parent at the dialog's own size, as a real place never is a pixel wide.
    if (placement.width() > 1 && placement.height() > 1)
        setGeometry(placement);
}

QWidget* uiNotesDialog::GetDlgItem(int id) const {
    switch (id) {
    case kIdNotesOk:
        return m_ok;
    case kIdNotesText:
        return m_edit;
    case kIdNotesHint:
        return m_hint;
    default:
        return nullptr;
    }
}

void uiNotesDialog::accept() {
    m_text = m_edit->toPlainText();
    m_placement = geometry();
    done(IDOK);
}
