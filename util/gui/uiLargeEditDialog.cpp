/*
 * Keeps the accepted text apart from the text being edited: showing the dialog loads the box from
 * the stored text, and only OK copies the box back, so after Cancel GetText still gives the
 * earlier text.
 */
#include "util/gui/uiLargeEditDialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// 308 x 186 dialog units at the dialog font of 8 points, in pixels.
constexpr int kWidthPixels = 462;
constexpr int kHeightPixels = 302;
} // namespace

uiLargeEditDialog::uiLargeEditDialog(QWidget* parent) : QDialog(parent), m_edit(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Edit Text"));
    setObjectName(QString::number(kDialogId));
    m_edit->setObjectName(QString::number(kEditId));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    resize(kWidthPixels, kHeightPixels);
}

void uiLargeEditDialog::SetText(const QString& text) {
    m_text = text;
    m_edit->setPlainText(text);
}

void uiLargeEditDialog::showEvent(QShowEvent* event) {
    m_edit->setPlainText(m_text);
    QDialog::showEvent(event);
}

void uiLargeEditDialog::accept() {
    // Stored before the base class closes the dialog, because a caller may read GetText as soon as
    // accepted is emitted or exec returns.
    m_text = m_edit->toPlainText();
    QDialog::accept();
}
