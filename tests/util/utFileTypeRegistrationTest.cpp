// The document type told to the user's desktop: what registering writes, that registering again
// changes nothing, that unregistering takes back only its own entries, and how a program path of
// any characters reaches a launcher's Exec line.
#include "util/utFileTypeRegistration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace utFileTypeRegistrationTest {

namespace {

// Gives an empty string when the file cannot be opened, so a check that some text is absent also
// passes for a missing file; the tests look at existence separately where it matters.
QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Creates the parent folders first, as QFile does not. A failed ASSERT leaves this helper only,
// and the calling test goes on.
void Write(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// Both desktop folders lie in a temporary folder that is new for each test, so the user's own file
// types stay untouched. The fixture names an icon but does not create it; a test that wants the
// Icon line must write that file before registering.
class FileTypeRegistration : public ::testing::Test {
protected:
    FileTypeRegistration() {
        folders.dataHome = home.filePath(QStringLiteral("data"));
        folders.configHome = home.filePath(QStringLiteral("config"));
        type.extension = QStringLiteral(".gvx");
        type.progId = QStringLiteral("Gravix Pro.Document");
        type.description = QStringLiteral("Gravix Pro file");
        type.iconPath = home.filePath(QStringLiteral("gvx_icon.ico"));
        type.mimeType = QStringLiteral("application/x-gravix-project");
        type.programPath = QStringLiteral("/opt/gravix/gravix");
        type.programName = QStringLiteral("Gravix Pro");
    }
    // The file name comes from progId in lower case, with the space and the dot turned into
    // hyphens: `Gravix Pro.Document` gives `gravix-pro-document`.
    QString Desktop() const {
        return folders.dataHome + QStringLiteral("/applications/gravix-pro-document.desktop");
    }
    QString Package() const {
        return folders.dataHome + QStringLiteral("/mime/packages/gravix-pro-document.xml");
    }
    QString MimeApps() const { return folders.configHome + QStringLiteral("/mimeapps.list"); }

    QTemporaryDir home;
    utXdgFolders folders;
    utFileType type;
};

} // namespace

TEST_F(FileTypeRegistration, WritesTheTypeTheLauncherAndTheDefaultThenChangesNothingTheSecondTime) {
    Write(type.iconPath, QStringLiteral("icon"));
    ASSERT_EQ(RegisterFileType(type, folders), utFileTypeResult::Registered);
    const QString package = Read(Package());
    EXPECT_TRUE(package.contains(QLatin1String("<mime-type type=\"application/x-gravix-project\">")))
        << package.toStdString();
    EXPECT_TRUE(package.contains(QLatin1String("<comment>Gravix Pro file</comment>")));
    EXPECT_TRUE(package.contains(QLatin1String("<glob pattern=\"*.gvx\"/>")));
    const QString desktop = Read(Desktop());
    // The file is split and compared line by line, so a longer line that merely contains the
    // expected text does not pass. `%f` is where the launcher puts the file to open.
    for (const QString& line :
         {QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
          QStringLiteral("Name=Gravix Pro"), QStringLiteral("Exec=\"/opt/gravix/gravix\" %f"),
          QStringLiteral("Icon=") + type.iconPath, QStringLiteral("MimeType=application/x-gravix-project;"),
          QStringLiteral("NoDisplay=true")})
        EXPECT_TRUE(desktop.split(u'\n').contains(line)) << line.toStdString() << "\n"
                                                         << desktop.toStdString();
    const QString apps = Read(MimeApps());
    // Header and entry are searched as one string, which proves that the entry stands directly
    // under its own section.
    EXPECT_TRUE(apps.contains(
        QLatin1String("[Default Applications]\napplication/x-gravix-project=gravix-pro-document.desktop;")))
        << apps.toStdString();
    EXPECT_TRUE(apps.contains(
        QLatin1String("[Added Associations]\napplication/x-gravix-project=gravix-pro-document.desktop;")));

    // The time is kept because equal contents alone would not show whether the file had been
    // written again.
    const QDateTime written = QFileInfo(Desktop()).lastModified();
    EXPECT_EQ(RegisterFileType(type, folders), utFileTypeResult::Unchanged);
    EXPECT_EQ(Read(MimeApps()), apps);
    EXPECT_EQ(QFileInfo(Desktop()).lastModified(), written) << "not written again";

    // Another program path (the program moved): only the launcher changes.
    type.programPath = QStringLiteral("/home/me/gravix/build/app/gravix");
    // Registered means that at least one file changed. The associations refer to the launcher by
    // its file name and not by the program path, so mimeapps.list stays the same.
    EXPECT_EQ(RegisterFileType(type, folders), utFileTypeResult::Registered);
    EXPECT_TRUE(Read(Desktop()).contains(QLatin1String("Exec=\"/home/me/gravix/build/app/gravix\" %f")));
    EXPECT_EQ(Read(MimeApps()), apps);
}

TEST_F(FileTypeRegistration, UnregisteringTakesBackOnlyItsOwnEntries) {
    // Another program already holds the type in both sections and an unrelated type has its own
    // entry; registering and unregistering must leave both programs' entries in the list.
    Write(MimeApps(), QStringLiteral("[Default Applications]\n"
                                     "image/png=viewer.desktop;\n"
                                     "application/x-gravix-project=other-cam.desktop;\n"
                                     "\n"
                                     "[Added Associations]\n"
                                     "application/x-gravix-project=other-cam.desktop;\n"));
    ASSERT_EQ(RegisterFileType(type, folders), utFileTypeResult::Registered);
    EXPECT_TRUE(Read(MimeApps())
                    .contains(QLatin1String(
                        "application/x-gravix-project=gravix-pro-document.desktop;other-cam.desktop;")))
        << "ours first in the associations, the other kept";
    EXPECT_FALSE(Read(Desktop()).contains(QLatin1String("Icon="))) << "no icon file: no Icon line";
    EXPECT_TRUE(Read(MimeApps()).contains(QLatin1String("image/png=viewer.desktop;")));

    // Registered is also the result of a removal that changed something.
    ASSERT_EQ(UnregisterFileType(type, folders), utFileTypeResult::Registered);
    EXPECT_FALSE(QFileInfo::exists(Desktop()));
    EXPECT_FALSE(QFileInfo::exists(Package()));
    const QString apps = Read(MimeApps());
    EXPECT_FALSE(apps.contains(QLatin1String("gravix-pro-document"))) << apps.toStdString();
    EXPECT_TRUE(apps.contains(QLatin1String("image/png=viewer.desktop;")));
    // With our name taken out of `gravix-pro-document.desktop;other-cam.desktop;` the line is
    // again what it was before registering.
    EXPECT_TRUE(apps.contains(
        QLatin1String("[Added Associations]\napplication/x-gravix-project=other-cam.desktop;")));
    EXPECT_EQ(UnregisterFileType(type, folders), utFileTypeResult::Unchanged) << "nothing left to take back";
}

TEST_F(FileTypeRegistration, WithoutTheOpenCommandOnlyTheTypeIsWritten) {
    // Without the open command there is no launcher, and so nothing that mimeapps.list could name.
    type.withOpenCommand = false;
    ASSERT_EQ(RegisterFileType(type, folders), utFileTypeResult::Registered);
    EXPECT_TRUE(QFileInfo::exists(Package()));
    EXPECT_FALSE(QFileInfo::exists(Desktop()));
    EXPECT_FALSE(QFileInfo::exists(MimeApps()));
}

// Each of the first three types is broken in one field. `..` holds nothing to build a file name
// from, `x;y` has no slash and contains the character that ends an entry in the MimeType line, and
// the line break in the program path would start a second Exec line in the launcher.
TEST_F(FileTypeRegistration, WhatCannotBeWrittenOrDescribedFailsAndWritesNothing) {
    utFileType unnamed = type;
    unnamed.progId = QStringLiteral("..");
    utFileType badMime = type;
    badMime.mimeType = QStringLiteral("x;y");
    utFileType brokenPath = type;
    brokenPath.programPath = QStringLiteral("/opt/a\nExec=/bin/evil");
    for (const utFileType& bad : {unnamed, badMime, brokenPath})
        EXPECT_EQ(RegisterFileType(bad, folders), utFileTypeResult::Failed) << bad.progId.toStdString();
    // The fields are judged before the launcher and the associations are touched, so a refused
    // type leaves neither of them behind.
    EXPECT_FALSE(QFileInfo::exists(Desktop()));
    EXPECT_FALSE(QFileInfo::exists(MimeApps()));

    // The data folder is a file: nothing can go under it.
    Write(folders.dataHome, QStringLiteral("not a folder"));
    // The type itself is valid here; the failure comes from the file system, as no folder can be
    // created below a regular file.
    EXPECT_EQ(RegisterFileType(type, folders), utFileTypeResult::Failed);
}

// Two layers of escaping apply. Inside the quotes a double quote, backquote, dollar sign or
// backslash gets a backslash, and then each backslash is doubled because the value is itself an
// escaped string. So `$` becomes `\$` and then `\\$`, and one backslash becomes two and then four.
// A percent sign is doubled, as a single one starts a field code like `%f`. An empty path or one
// with a line break gives an empty value.
TEST(DesktopExecValue, ProgramPathsOfAnyCharactersAreQuotedAsLaunchersReadThem) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/opt/gravix/gravix", R"("/opt/gravix/gravix" %f)"},
        {"/home/me/My CAM/gravix", R"("/home/me/My CAM/gravix" %f)"},
        {"/opt/a\"b/gravix", R"("/opt/a\\"b/gravix" %f)"},
        {"/opt/$HOME/`id`/gravix", R"("/opt/\\$HOME/\\`id\\`/gravix" %f)"},
        {"/opt/back\\slash/gravix", R"("/opt/back\\\\slash/gravix" %f)"},
        {"/opt/100%/gravix", R"("/opt/100%%/gravix" %f)"},
        {"/opt/x;y=z/gravix", R"("/opt/x;y=z/gravix" %f)"},
        {"", ""},
        {"/opt/a\nb", ""},
    };
    // The whole value is compared, so a missing or surplus backslash fails, and the path printed
    // names the case.
    for (const auto& c : cases)
        EXPECT_EQ(utDesktopExecValue(QString::fromUtf8(c.path)).toStdString(), std::string(c.exec)) << c.path;
}

} // namespace utFileTypeRegistrationTest
