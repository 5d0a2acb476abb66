/*
 * Composes the about box's version line and credits as plain text, then shows them in labels and a
 * read-only text box stacked from top to bottom. The two text functions touch no widget, and the
 * credits take their generator from the caller, so a fixed seed gives a repeatable order. The
 * constructor fills every control pointer before it returns, and GetDlgItem only hands them out.
 * All the controls are children of the dialog and are freed with it.
 */
#include "app/CAboutDlg.h"

#include "app/MainFrameTables.h"
#include "app/document/FileVersionInfo.h"
#include "util/gui/CBoldCtrl.h"
#include "util/utAppServices.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
constexpr const char* kAboutBuildNumbers[] = {"609", "312", "43"};

constexpr const char* kAboutCredits[] = {
    "Ada Brenner",  "Tomas Lindqvist", "Mei Okafor",    "Rafael Duarte",
    "Ingrid Havel", "Kofi Mensah",     "Lucia Ferraro", "Pavel Novak",
};
constexpr const char* kAboutStaff[] = {"Helen Marsh", "Jonas Weber", "Priya Raman"};
} // namespace

QString CAboutDlg::VersionText(CAboutOpenGl openGl) {
    // The minor version is padded to three digits: major 6 and minor 91 give "6.091", where a
    // plain %d would give "6.91".
    QString text = QString::asprintf("%d.%03d %s (Build %s.%s.%s)", GetMajorVersion(), GetMinorVersion(),
                                     FileVersionInfo::kSuffix, kAboutBuildNumbers[0], kAboutBuildNumbers[1],
                                     kAboutBuildNumbers[2]);
    // NoView matches neither branch, so the text then ends after the build numbers.
    if (openGl == CAboutOpenGl::Software)
        text += QStringLiteral(" (Software OpenGL)");
    else if (openGl == CAboutOpenGl::System)
        text += QStringLiteral(" (OS OpenGL)");
    return text;
}

QString CAboutDlg::CreditsText(std::mt19937& random, bool withStaff) {
    // Each person draws a key; ties keep the list's order, so everyone appears exactly once.
    std::vector<std::pair<uint32_t, const char*>> keyed;
    for (const char* person : kAboutCredits)
        keyed.emplace_back(random(), person);
    // Only the keys are compared. Sorting whole pairs would settle equal keys by the pointers'
    // addresses instead of by the list's order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QString text;
    for (const auto& [key, person] : keyed)
        text += QString::fromUtf8(person) + QStringLiteral("\r\n");
    text += QStringLiteral("\r\nThanks All!");
    if (withStaff) {
        text += QStringLiteral("\r\n\r\n");
        for (const char* person : kAboutStaff)
            text += QString::fromUtf8(person) + QStringLiteral("\r\n");
    }
    return text;
}

CAboutDlg::CAboutDlg(const Options& options, QWidget* parent) : QDialog(parent) {
    QString caption = QStringLiteral("About %1").arg(QString::fromLatin1(kBuiltInProductName));
    if (!caption.startsWith(QString::fromLatin1(kBuiltInProductName)))
        caption.replace(QString::fromLatin1(kBuiltInProductName), GetProductName());
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_product = new CBoldCtrl<QLabel>(GetProductName(), this);
    m_version = new QLabel(VersionText(options.openGl), this);
    m_buildDate = new QLabel(QString::fromLatin1(FileVersionInfo::kBuildDate), this);
    m_creditsLabel = new QLabel(QStringLiteral("With thanks to:"), this);
    m_credits = new QPlainTextEdit(this);
    m_credits->setReadOnly(true);
    std::mt19937 random{std::random_device{}()};
    m_credits->setPlainText(CreditsText(random, options.withStaff));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    m_ok = ok;
    for (QWidget* widget : {static_cast<QWidget*>(m_product), static_cast<QWidget*>(m_version),
                            static_cast<QWidget*>(m_buildDate), static_cast<QWidget*>(m_creditsLabel)})
        layout->addWidget(widget);
    // The stretch of 1 gives the credits the spare height when the dialog grows; the labels above
    // have none and keep their natural height.
    layout->addWidget(m_credits, 1);
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Gives null for an id that has no control here, so a caller with an id from elsewhere must test
// the result.
QWidget* CAboutDlg::GetDlgItem(int id) const {
    switch (id) {
    case kIdAboutOk:
        return m_ok;
    case kIdAboutVersion:
        return m_version;
    case kIdAboutBuildDate:
        return m_buildDate;
    case kIdAboutProductName:
        return m_product;
    case kIdAboutCredits:
        return m_credits;
    case kIdAboutCreditsLabel:
        return m_creditsLabel;
    default:
        return nullptr;
    }
}
