// The Help menu's documents: written as PDF by the build, found in Help/ of the program folder and
// opened from there when their menu items are clicked.
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "support/AppTestHarness.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>

namespace HelpDocumentsTest {

namespace {
struct HelpDocument {
    const char* menuText;
    const char* path; // under the program folder
    // A lower bound, compared with EXPECT_GE, so a document may grow freely but fails if it
    // shrinks below this.
    int leastPages;
};
constexpr HelpDocument kHelpDocuments[] = {
    {"Help Contents", "Help/Help.pdf", 5},
    {"Post Processor Editing Guide", "Help/Docs/Post_Processor_Guide.pdf", 5},
    {"What's New", "Help/WhatsNew/WhatsNew.pdf", 2},
};

// The page objects of a PDF: "/Type /Page" but not "/Type /Pages".
int PageCount(const QByteArray& pdf) {
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    int count = 0;
    for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next())
        ++count;
    return count;
}

// Drops the mnemonic ampersand from a copy of the text and matches by prefix, so a suffix after
// the name does no harm. The first match wins, and null means none.
QAction* ActionOf(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text().remove(QLatin1Char('&')).startsWith(text))
            return action;
    return nullptr;
}

// Clicks the menu bar's Help, then the item of that text.
void ClickHelpItem(QMenuBar* bar, const QString& text) {
    QMenu* help = nullptr;
    for (QAction* action : bar->actions())
        if (action->text() == QLatin1String("&Help"))
            help = action->menu();
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help->menuAction()).center());
    // The popup has to be on screen before an item in it can be clicked by its position.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    QAction* item = ActionOf(help, text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    QTest::mouseClick(help, Qt::LeftButton, {}, help->actionGeometry(item).center());
    AppTestHarness::ProcessEvents();
}
} // namespace

TEST(HelpDocuments, TheBuildWritesWholePdfsOfSeveralPages) {
    for (const HelpDocument& document : kHelpDocuments) {
        // The table's paths start with "Help/", and mid(5) cuts those five characters because the
        // build directory stands in for that folder: "Help/Help.pdf" becomes "Help.pdf".
        QFile file(QStringLiteral(GRAVIX_BUILT_HELP_DIR "/") + QString::fromLatin1(document.path).mid(5));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << document.path;
        const QByteArray pdf = file.readAll();
        EXPECT_TRUE(pdf.startsWith("%PDF-1.")) << document.path;
        // Trimmed first, since a line break may follow the end marker. A file cut short fails
        // here.
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF")) << document.path;
        EXPECT_GE(PageCount(pdf), document.leastPages) << document.path;
        EXPECT_GT(pdf.size(), 20'000) << document.path;
    }
}

TEST(HelpDocuments, EachHelpItemOpensItsPdfFromTheProgramFolder) {
    AppHarnessOptions options;
    options.builtHelp = true;
    AppTestHarness harness(options);
    ASSERT_TRUE(harness.Start());
    harness.Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&harness.Frame()));
    for (const HelpDocument& document : kHelpDocuments) {
        // Taken before the click, so each item must add exactly one document.
        const size_t opened = harness.Hooks().openedDocuments.size();
        ClickHelpItem(harness.Frame().menuBar(), QString::fromLatin1(document.menuText));
        ASSERT_EQ(harness.Hooks().openedDocuments.size(), opened + 1) << document.menuText;
        const QString path = harness.Hooks().openedDocuments.back();
        // The folder and path are joined with no separator, so GetProgramFolder() must end in a
        // slash.
        EXPECT_EQ(path, harness.App().GetProgramFolder() + QString::fromLatin1(document.path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_TRUE(file.read(8).startsWith("%PDF-")) << path.toStdString();
    }
    EXPECT_TRUE(harness.Hooks().boxes.empty()) << "no \"Failed to open\"";
}

} // namespace HelpDocumentsTest
