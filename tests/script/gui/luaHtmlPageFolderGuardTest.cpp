// A gadget's page may load what lies in its own folder or below it, and content it carries
// itself; nothing else, however the address is spelled.
#include "script/gui/luaHtmlPageFolderGuard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace luaHtmlPageFolderGuardTest {

namespace {
// The folders exist only at run time, so a case spells them with placeholders that Address() fills
// in, and it carries the verdict the guard must give.
struct AddressCase {
    const char* name;
    const char* address; // "%G" stands for the page's folder, "%S" for a sibling folder
    bool allowed;
};

// The refused cases each take a different way out of the folder. A resolved parent step counts by
// where it ends: "images/../picture.png" comes back inside and is allowed,
// "../sibling/secret.html" is not. A file need not exist to be allowed, as "later.js" shows.
const AddressCase kLocalPageCases[] = {
    {"ThePageItself", "file://%G/page.html", true},
    {"AFileBesideIt", "file://%G/picture.png", true},
    {"AFileBelowIt", "file://%G/images/picture.png", true},
    {"AFileNotMadeYet", "file://%G/later.js", true},
    {"InlineData", "data:text/html,<p>hi</p>", true},
    {"ABlob", "blob:file:///0b6c", true},
    {"AnEmptyFrame", "about:blank", true},
    {"ASystemFile", "file:///etc/passwd", false},
    {"ASiblingFolder", "file://%S/secret.html", false},
    {"UpAndOut", "file://%G/../sibling/secret.html", false},
    {"UpAndBackIn", "file://%G/images/../picture.png", true},
    {"AFolderNamedLikeItsStart", "file://%G-other/secret.html", false},
    {"ALinkOutOfTheFolder", "file://%G/link/passwd", false},
    {"TheFolderItself", "file://%G", false},
    {"ARemoteAddress", "https://example.com/page.html", false},
    {"AnotherScheme", "qrc:/qtwebchannel/qwebchannel.js", false},
};

// Each case gets a new fixture, and so a new temporary folder that QTemporaryDir removes along
// with the fixture. No case can see what another left behind.
class LocalPage : public ::testing::TestWithParam<AddressCase> {
protected:
    // Builds the tree the cases name. A failed ASSERT here ends SetUp, and GoogleTest then skips
    // the test body, so no verdict is taken on a half-made tree.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("gadget/images")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("sibling")));
        // "gadget-other" begins with the page folder's whole name, so a guard that compared bare
        // text prefixes without a separator would let it in.
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("gadget-other")));
        for (const char* file : {"gadget/page.html", "gadget/picture.png", "gadget/images/picture.png",
                                 "sibling/secret.html", "gadget-other/secret.html"}) {
            QFile out(root.filePath(QString::fromLatin1(file)));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        }
        // By its text "gadget/link/passwd" lies below the page's folder, yet it leads to
        // /etc/passwd. Only a guard that resolves links can refuse it.
        ASSERT_TRUE(QFile::link(QStringLiteral("/etc"), root.filePath(QStringLiteral("gadget/link"))));
    }
    QUrl Address(const char* spelled) const {
        QString text = QString::fromLatin1(spelled);
        text.replace(QStringLiteral("%G"), root.filePath(QStringLiteral("gadget")));
        text.replace(QStringLiteral("%S"), root.filePath(QStringLiteral("sibling")));
        return QUrl(text);
    }
    QTemporaryDir root;
};
} // namespace

TEST_P(LocalPage, MayLoadOnlyItsFolder) {
    const luaHtmlPageFolderGuard guard(Address("file://%G/page.html"), nullptr);
    EXPECT_EQ(guard.Allows(Address(GetParam().address)), GetParam().allowed) << GetParam().address;
}

// GoogleTest puts the returned name into the test's name, so each must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(luaHtmlPageFolderGuard, LocalPage, ::testing::ValuesIn(kLocalPageCases),
                         [](const ::testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

// For a remote page the scheme, host, port and folder must all agree. A query does not matter
// ("a.png?x=1" passes), while "bolt/../other/a.js" is judged as "other/a.js" and refused. Local
// files are refused too.
TEST(luaHtmlPageFolderGuard, ARemotePageMayLoadItsSitesFolderOnly) {
    const luaHtmlPageFolderGuard guard(QUrl(QStringLiteral("https://example.com/gadgets/bolt/page.html")),
                                       nullptr);
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://example.com/gadgets/bolt/style.css", true},
        {"https://example.com/gadgets/bolt/img/a.png?x=1", true},
        {"https://example.com/gadgets/other/a.js", false},
        {"https://example.com/gadgets/bolt/../other/a.js", false},
        {"http://example.com/gadgets/bolt/style.css", false},
        {"https://example.com:8443/gadgets/bolt/style.css", false},
        {"https://evil.example/gadgets/bolt/style.css", false},
        {"file:///etc/passwd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(guard.Allows(QUrl(QString::fromLatin1(c.address))), c.allowed) << c.address;
}

} // namespace luaHtmlPageFolderGuardTest
