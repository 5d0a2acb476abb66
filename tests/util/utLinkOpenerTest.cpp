/*
 * Checks how a link is opened: first through the desktop, then through a browser command, with a
 * code that tells the outcome. The fixture puts recorders in both places, the hooks for the
 * desktop and a lambda for starting a program, so a test can see what was tried. A test sets the
 * desktop's answer, calls utOpenLink with the result of Options(), then compares the code and the
 * recorded arguments. The last test leaves opening aside and checks the texts for the codes and
 * the box that shows them.
 */
#include "util/utLinkOpener.h"
#include "support/utRecordingHooks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace utLinkOpenerTest {

struct StartedProgram {
    QString program;
    QStringList arguments;
};

class LinkOpener : public ::testing::Test {
protected:
    // The desktop refuses unless a test says otherwise, so utOpenLink goes on to the browser
    // command or to a failure code.
    LinkOpener() { hooks.openDocumentResult = false; }

    // Passing false for `starts` plays a program that could not be started; the attempt is still
    // recorded.
    utLinkOpenOptions Options(const char* browserCommand, bool starts = true) {
        utLinkOpenOptions options;
        options.browserCommand = QString::fromLatin1(browserCommand);
        // The lambda holds the fixture's `this`, so the options must not outlive the test that
        // made them.
        options.startProgram = [this, starts](const QString& program, const QStringList& arguments) {
            started.push_back({program, arguments});
            return starts;
        };
        return options;
    }
    utRecordingHooks hooks;
    std::vector<StartedProgram> started;
};

TEST_F(LinkOpener, TheDesktopOpensTheTargetFirst) {
    hooks.openDocumentResult = true;
    // A usable browser command is given on purpose: `started` staying empty then shows that the
    // desktop's success ended the attempt, not the lack of a browser.
    EXPECT_EQ(utOpenLink(QStringLiteral("https://example.org/a b"), Options("browser %1")), kLinkOpenedCode);
    EXPECT_EQ(hooks.openedDocuments, std::vector<QString>{QStringLiteral("https://example.org/a b")});
    EXPECT_TRUE(started.empty());
}

TEST_F(LinkOpener, FailuresWithoutABrowserGiveTheirReason) {
    QTemporaryDir folder;
    QFile existing(folder.filePath(QStringLiteral("guide.pdf")));
    // Opening for writing creates the file, so this target exists and what it lacks is an
    // application to open it.
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // The folder exists, so "missing.pdf" in it is a file not found, while "no folder/missing.pdf"
    // lacks its directory and is a path not found. A web address has no file to look for and gets
    // the code for no association.
    const struct {
        QString target;
        int code;
    } cases[] = {
        {folder.filePath(QStringLiteral("missing.pdf")), kLinkFileNotFoundCode},
        {folder.filePath(QStringLiteral("no folder/missing.pdf")), kLinkPathNotFoundCode},
        {existing.fileName(), kLinkNoAssociationCode},
        {QStringLiteral("https://example.org/"), kLinkNoAssociationCode},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utOpenLink(c.target, Options("")), c.code) << c.target.toStdString();
    EXPECT_TRUE(started.empty());
}

// The browser gets the target as one argument after those before the placeholder: quotes and
// separators in the target cannot change what runs.
TEST_F(LinkOpener, TheBrowserFallbackPassesTheTargetAsOneArgument) {
    // Put into a command line that is split afterwards, these quotes, spaces and semicolons would
    // break into several arguments.
    const QString target = QStringLiteral("https://example.org/?q=\"; touch /tmp/owned; echo \"");
    const struct {
        const char* command;
        QStringList arguments;
    } cases[] = {
        {"\"/opt/web browser/run\" --new-window \"%1\" --extra", {QStringLiteral("--new-window"), target}},
        {"/usr/bin/browser %s", {target}},
        {"/usr/bin/browser", {target}},
    };
    for (const auto& c : cases) {
        started.clear();
        EXPECT_EQ(utOpenLink(target, Options(c.command)), kLinkOpenedCode) << c.command;
        // Has to stop the test on failure, since started[0] is read next.
        ASSERT_EQ(started.size(), 1u) << c.command;
        EXPECT_EQ(started[0].arguments, c.arguments) << c.command;
    }
    // Looks at the record of the last case, which is still there because the list is cleared at
    // the start of a pass and not at its end.
    EXPECT_EQ(started[0].program, QStringLiteral("/usr/bin/browser"));
    // With the desktop refusing and the program not starting, the answer is the code for a file
    // not found.
    EXPECT_EQ(utOpenLink(target, Options("/usr/bin/browser %1", false)), kLinkFileNotFoundCode);
}

// A local file, or a target the browser would read as an option, goes as a "file:" address.
TEST_F(LinkOpener, TheBrowserNeverGetsANameItCouldTakeForAnOption) {
    QTemporaryDir folder;
    const QString guide = folder.filePath(QStringLiteral("-guide (v2).pdf"));
    QFile file(guide);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "--headless" is a relative name, so it is expected as an address made from the current
    // directory; the web address already starts with its scheme and passes unchanged.
    const struct {
        QString target;
        QString given;
    } cases[] = {
        {guide, QUrl::fromLocalFile(guide).toString()},
        {QStringLiteral("--headless"),
         QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("--headless"))).toString()},
        {QStringLiteral("https://example.org/-x"), QStringLiteral("https://example.org/-x")},
    };
    for (const auto& c : cases) {
        started.clear();
        EXPECT_EQ(utOpenLink(c.target, Options("/usr/bin/browser %1")), kLinkOpenedCode);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].arguments, QStringList{c.given}) << c.target.toStdString();
        EXPECT_FALSE(started[0].arguments.back().startsWith(QLatin1Char('-')));
    }
}

TEST_F(LinkOpener, ErrorTextsNameTheReason) {
    EXPECT_EQ(utLinkErrorText(2),
              QStringLiteral("Unable to open hyperlink:\n\nThe specified file was not found."));
    EXPECT_EQ(utLinkErrorText(26),
              QStringLiteral("Unable to open hyperlink:\n\nA sharing violation occurred."));
    // A code without a text of its own gets the general one with its number in it, here 4.
    EXPECT_EQ(utLinkErrorText(4), QStringLiteral("Unable to open hyperlink:\n\nUnknown Error (4) occurred."));
    EXPECT_EQ(utLinkErrorText(31), QStringLiteral("Unable to open hyperlink:\n\nThere is no application "
                                                  "associated\nwith the given filename extension."));
    utReportLinkError(3);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text,
              QStringLiteral("Unable to open hyperlink:\n\nThe specified path was not found."));
    // The whole style is compared, so an added button flag would fail here too.
    EXPECT_EQ(hooks.boxes[0].style, unsigned(MB_ICONEXCLAMATION));
}

} // namespace utLinkOpenerTest
