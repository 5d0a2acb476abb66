/*
 * Builds the frame that option dialogs share and leaves the contents to the derived class. The
 * first show, or an earlier InitDialog call, runs OnInitDialog, which has FillGrid fill the grid.
 * OK runs Apply before ending with IDOK, while reject ends with IDCANCEL and skips Apply.
 */
#include "util/gui/uiOptionsDialog.h"

#include "util/gui/utPropertyGrid.h"
#include "util/utUiHooks.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSizeGrip>
#include <QVBoxLayout>

namespace {
// Dialog units: a quarter of the average character width, an eighth of the character height.
constexpr int kHorizontalUnitsPerChar = 4;
constexpr int kVerticalUnitsPerChar = 8;
} // namespace

uiOptionsDialog::uiOptionsDialog(int templateId, const QString& title, QWidget* parent)
    : QDialog(parent), m_templateId(templateId) {
    setWindowTitle(title);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    m_grid = new utPropertyGrid(this);
    layout->addWidget(m_grid, 1);
    m_extra = new QVBoxLayout;
    layout->addLayout(m_extra);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QString::number(IDOK));
    m_ok->setDefault(true);
    layout->addWidget(m_ok, 0, Qt::AlignHCenter);
    connect(m_ok, &QPushButton::clicked, this, &uiOptionsDialog::accept);
}

QWidget* uiOptionsDialog::Control(int id) const {
    return findChild<QWidget*>(QString::number(id));
}

void uiOptionsDialog::InitDialog() {
    if (m_initialised)
        return;
    // Set before the virtual call, so that an OnInitDialog which leads back here doesn't fill the
    // grid twice.
    m_initialised = true;
    OnInitDialog();
}

void uiOptionsDialog::OnInitDialog() {
    FillGrid(m_grid);
    m_grid->ExpandAll();
}

void uiOptionsDialog::showEvent(QShowEvent* event) {
    InitDialog();
    QDialog::showEvent(event);
}

void uiOptionsDialog::SetSizeInDialogUnits(int width, int height) {
    const QFontMetrics metrics(font());
    // Multiplying before dividing keeps the fraction: 100 units at an average width of 7 give 700
    // / 4 = 175 pixels.
    resize(width * metrics.averageCharWidth() / kHorizontalUnitsPerChar,
           height * metrics.height() / kVerticalUnitsPerChar);
}

void uiOptionsDialog::accept() {
    Apply();
    done(IDOK);
}

void uiOptionsDialog::reject() {
    done(IDCANCEL);
}
