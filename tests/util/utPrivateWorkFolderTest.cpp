// The private folder of a child program's files: the user's input is copied in under the
// program's plain names, only this user may enter, and nothing stays behind.
#include "util/utPrivateWorkFolder.h"

#include "support/ChildFileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace utPrivateWorkFolderTest {

namespace {
// A short write counts as a failure too. The file closes when the function returns, so its bytes
// are on disk before a caller reads or copies it.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

TEST(utPrivateWorkFolder, AnInputOfAnyNameIsCopiedInUnderOursAndAllGoesAtTheEnd) {
    QTemporaryDir user;
    // Must come before the work folder, which is expected to be created under this object's
    // TempPath().
    childnames::ScopedChildFolders folders;
    ASSERT_TRUE(folders.IsValid());
    // Kept outside the inner block because the path is looked up again once the work folder object
    // is gone.
    QString workPath;
    {
        utPrivateWorkFolder work;
        ASSERT_TRUE(work.IsValid()) << work.ErrorText().toStdString();
        workPath = work.Path();
        EXPECT_TRUE(workPath.startsWith(folders.TempPath() + QStringLiteral("/gravix-work-")));
        // Masks out the owner's bits and expects nothing to remain: one permission for the group
        // or for others is enough to fail.
        EXPECT_EQ(QFileInfo(workPath).permissions() &
                      (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther |
                       QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions())
            << "only the user may enter";
        for (const QString& stem : childnames::HostileStems()) {
            SCOPED_TRACE(stem.toStdString());
            const QString source = user.filePath(stem + QStringLiteral(".eps"));
            // The content is the stem itself, so a copy taken from another source would show when
            // it is read back.
            ASSERT_TRUE(Write(source, stem.toUtf8()));
            const QString copy = work.CopyIn(source, QStringLiteral("input.eps"));
            ASSERT_EQ(copy, workPath + QStringLiteral("/input.eps")) << work.ErrorText().toStdString();
            QFile copied(copy);
            ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
            EXPECT_EQ(copied.readAll(), stem.toUtf8());
            // The next stem is copied to the same name, so the old copy goes first and the test
            // does not depend on what CopyIn does with an existing file.
            ASSERT_TRUE(QFile::remove(copy));
        }
        // Stands for a file the child program wrote itself: the clean-up has to take it as well,
        // not just what CopyIn brought in.
        EXPECT_TRUE(Write(work.FilePath(QStringLiteral("paths.ps")), "a child's output"));
    }
    EXPECT_FALSE(QFileInfo::exists(workPath));
    // Joined into one string so that a failure prints the names left behind.
    EXPECT_EQ(folders.LeftInTemp().join(u' '), QString());
}

TEST(utPrivateWorkFolder, AMissingInputOrANameNotOfOursIsRefusedWithAReason) {
    QTemporaryDir user;
    childnames::ScopedChildFolders folders;
    const QString source = user.filePath(QStringLiteral("plan.eps"));
    ASSERT_TRUE(Write(source, "%!PS"));
    utPrivateWorkFolder work;
    // One thing is wrong in each case: the last three use a source that exists, so the name alone
    // can be the reason for the refusal.
    const struct {
        const char* what;
        QString source;
        QString name;
    } cases[] = {
        {"missing input", user.filePath(QStringLiteral("gone.eps")), QStringLiteral("input.eps")},
        {"name with a separator", source, QStringLiteral("../input.eps")},
        {"name like an option", source, QStringLiteral("-input.eps")},
        {"name of the user's", source, QStringLiteral("plan (v2.eps")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(work.CopyIn(c.source, c.name), QString());
        EXPECT_FALSE(work.ErrorText().isEmpty());
    }
    // Hidden entries are listed too, so a partial copy under a dotted name would be noticed. One
    // folder serves all the cases, so this covers the four refusals together.
    EXPECT_EQ(QDir(work.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST(utPrivateWorkFolder, PlainNamesAndPathsAreTold) {
    for (const char* name : {"input.eps", "drawing.dwg", "pp-in.nc", "TPS.out", "a_b-c.9"})
        EXPECT_TRUE(utPrivateWorkFolder::IsPlainName(QString::fromLatin1(name))) << name;
    // A dash or a dot is refused at the start of a name but accepted further on, as in "pp-in.nc"
    // and "a_b-c.9" above.
    for (const char* name :
         {"", "-x", ".hidden", "a b", "a/b", "a\\b", "a(b", "a$b", "a`b", "a\"b", "a'b", "a%b"})
        EXPECT_FALSE(utPrivateWorkFolder::IsPlainName(QString::fromLatin1(name))) << name;
    // A letter outside ASCII is refused as well, although it is a letter.
    EXPECT_FALSE(utPrivateWorkFolder::IsPlainName(QStringLiteral("\u00fc.eps")));
    for (const char* path : {"/tmp", "/dev/shm/gravix-tests.1/x", "/home/u/.cache/tmp"})
        EXPECT_TRUE(utPrivateWorkFolder::IsPlainPath(QString::fromLatin1(path))) << path;
    // A path has to be absolute and free of "..", but a folder in it may start with a dot, as
    // ".cache" does above, which IsPlainName would refuse for a name.
    for (const char* path : {"tmp", "/tmp/a (b)", "/tmp/../etc", "/tmp/%pipe%x", ""})
        EXPECT_FALSE(utPrivateWorkFolder::IsPlainPath(QString::fromLatin1(path))) << path;
}

// A temporary folder whose path a converter could misread gives way to /tmp where asked.
TEST(utPrivateWorkFolder, ATemporaryFolderOfOddCharactersGivesWayToTmpWhereAsked) {
    childnames::ScopedChildFolders folders;
    // A legal folder name on disk, but its space and parentheses make the path fail IsPlainPath.
    const QString odd = folders.TempPath() + QStringLiteral("/x) (y");
    ASSERT_TRUE(QDir().mkpath(odd));
    // Has to be set before the two work folders are built, since they settle their place on
    // construction.
    qputenv("TMPDIR", QFile::encodeName(odd));
    utPrivateWorkFolder plain(utWorkFolderPlace::PlainTemporary);
    ASSERT_TRUE(plain.IsValid());
    EXPECT_TRUE(plain.Path().startsWith(QStringLiteral("/tmp/gravix-work-"))) << plain.Path().toStdString();
    EXPECT_TRUE(utPrivateWorkFolder::IsPlainPath(plain.Path()));
    // Built without a place, it stays in the temporary folder it is given, odd characters
    // included.
    utPrivateWorkFolder any;
    ASSERT_TRUE(any.IsValid());
    EXPECT_TRUE(any.Path().startsWith(odd + QStringLiteral("/gravix-work-"))) << any.Path().toStdString();
}

} // namespace utPrivateWorkFolderTest
