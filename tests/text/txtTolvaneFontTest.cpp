// Single-line fonts: the ".zfont" file, glyph fall-backs, kerning, the font list and the
// Hershey converter.
#include "TextTestSupport.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "text/txtAutoLayoutData.h"
#include "text/txtBlock.h"
#include "text/txtFontList.h"
#include "text/txtHersheyFont.h"
#include "text/txtTolvaneFont.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace txtTolvaneFontTest {

namespace {
// CapitalHeightIsOneFontHeight fails, rather than being skipped, if this file is not installed.
const char* const kHersheySans = "/usr/share/hershey-fonts/futural.jhf";

// A font of one stroke per glyph (a vertical bar 10 units high), advance 8, capital height 10.
std::unique_ptr<txtTolvaneFont> BarFont(const QString& name, bool withSpace = true) {
    txtFontFields f;
    f.name = name;
    f.referenceHeight = 10.0;
    f.height = 1.0;
    // The scale is height over reference height, 1 / 10, so an advance of 8 font units comes out
    // as 0.8 and the space's 5 as 0.5.
    f.scale = 0.1;
    auto font = std::make_unique<txtTolvaneFont>(f, 7);
    for (int code = 33; code < 127; ++code) {
        auto g = std::make_unique<zdContourGroup>(true);
        auto c = std::make_unique<zdContour>(0.01);
        c->AppendPoint(4.0, 0.0);
        c->LineTo(4.0, 10.0);
        g->AddTail(std::move(c));
        font->SetGlyph(code, std::make_unique<txtTolvaneChar>(code, 8.0, std::move(g)));
    }
    if (withSpace)
        font->SetGlyph(32, std::make_unique<txtTolvaneChar>(32, 5.0, nullptr));
    // Taking 'A' out after the loop leaves a hole inside the covered range, which
    // MissingGlyphsFallBackToTheSpace asks for.
    font->SetGlyph('A', nullptr);
    font->SetKerning(std::make_unique<txtKerningPairs>(std::vector<txtKerningPair>{{'T', 'o', -20}}, 1.0));
    return font;
}

QByteArray ReadHershey() {
    QFile f(QString::fromUtf8(kHersheySans));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class txtTolvaneFontFile : public ::testing::Test {
protected:
    // Google Test skips the test body when an assertion here fails, so no test writes to a folder
    // that was not made. The fixture is built anew for each test, so each has its own folder,
    // removed with it.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const char* file) const { return m_dir.filePath(QString::fromUtf8(file)); }
    QTemporaryDir m_dir;
};

TEST_F(txtTolvaneFontFile, WrittenFontReadsBack) {
    ASSERT_TRUE(BarFont(QStringLiteral("Bars"))->SaveFontFile(Path("bars.zfont")));
    txtTolvaneFont font(Path("bars.zfont"), txtTolvaneFont::Parts::InfoAndGlyphs);
    ASSERT_FALSE(font.IsFailed());
    EXPECT_EQ(font.Name(), QStringLiteral("Bars"));
    EXPECT_EQ(font.FontValue(), 7);
    EXPECT_DOUBLE_EQ(font.Scale(), 0.1);
    ASSERT_TRUE(font.Glyph('B'));
    EXPECT_EQ(font.Glyph('B')->Outline()->Count(), 1);
    auto b = font.CreateChar('B', nullptr);
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->RawAdvance(), 0.8);
    EXPECT_TRUE(font.GetDescriptor().endsWith(QStringLiteral(",1,7,")));
}

TEST_F(txtTolvaneFontFile, MissingGlyphsFallBackToTheSpace) {
    ASSERT_TRUE(BarFont(QStringLiteral("Bars"))->SaveFontFile(Path("bars.zfont")));
    txtTolvaneFont font(Path("bars.zfont"), txtTolvaneFont::Parts::InfoAndGlyphs);
    // 300 lies beyond the glyphs and 'A' is the hole inside them. Both give a space, and the
    // character carries code 32, not the code asked for.
    for (uint16_t code : {uint16_t(300), uint16_t('A')}) {
        auto c = font.CreateChar(code, nullptr);
        ASSERT_TRUE(c) << code;
        EXPECT_EQ(c->Code(), 32);
        EXPECT_DOUBLE_EQ(c->RawAdvance(), 0.5);
    }
    // Built from the fields alone, this font has no glyphs, so there is no space to fall back on
    // and the result is null.
    txtTolvaneFont noSpace(BarFont(QStringLiteral("x"), false)->Fields(), 0);
    EXPECT_FALSE(noSpace.CreateChar('A', nullptr));
}

TEST_F(txtTolvaneFontFile, StoredKerningApplies) {
    ASSERT_TRUE(BarFont(QStringLiteral("Bars"))->SaveFontFile(Path("bars.zfont")));
    txtTolvaneFont font(Path("bars.zfont"), txtTolvaneFont::Parts::InfoAndGlyphs);
    auto t = font.CreateChar('T', nullptr);
    // The pair is known only once the second character is made, so CreateChar writes the kerning
    // into the character before it, which must still exist: 'T' gets -20 * 0.1 = -2.0 and 'o'
    // nothing.
    auto o = font.CreateChar('o', t.get());
    // -20 font units at 0.1 model units per font unit.
    EXPECT_DOUBLE_EQ(t->ExtraSpacing(), -2.0);
    EXPECT_DOUBLE_EQ(o->ExtraSpacing(), 0.0);
}

TEST_F(txtTolvaneFontFile, FontListIsSortedAndSkipsUnreadableFiles) {
    ASSERT_TRUE(BarFont(QStringLiteral("Same"))->SaveFontFile(Path("b.zfont")));
    ASSERT_TRUE(BarFont(QStringLiteral("Same"))->SaveFontFile(Path("A.zfont")));
    ASSERT_TRUE(BarFont(QStringLiteral("Other"))->SaveFontFile(Path("c.zfont")));
    {
        QFile junk(Path("broken.zfont"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a font");
    }
    {
        QFile full(Path("c.zfont"));
        ASSERT_TRUE(full.open(QIODevice::ReadOnly));
        QFile cut(Path("d.zfont"));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        // This file starts like a real font and ends early, so looking at the beginning alone
        // wouldn't rule it out.
        cut.write(full.readAll().left(1000));
    }
    txtFontList list;
    ASSERT_TRUE(list.ScanFontFolder(m_dir.path(), false));
    // Five files give three entries, as the junk and the cut one are passed over. The order is
    // that of the paths: by name, "Other" would come before "Same".
    ASSERT_EQ(list.Entries().size(), 3u);
    EXPECT_TRUE(list.Entries()[0].path.endsWith(QStringLiteral("A.zfont")));
    EXPECT_TRUE(list.Entries()[1].path.endsWith(QStringLiteral("b.zfont")));
    EXPECT_TRUE(list.Entries()[2].path.endsWith(QStringLiteral("c.zfont")));
    // Two files hold a font of this name, and the first in the list is taken. Names are compared
    // with case, so "same" finds nothing.
    EXPECT_TRUE(list.FindFontPath(QStringLiteral("Same")).endsWith(QStringLiteral("A.zfont")));
    EXPECT_TRUE(list.FindFontPath(QStringLiteral("same")).isEmpty());
    EXPECT_FALSE(list.OpenFont(QStringLiteral("Same"), 0.0));
    EXPECT_TRUE(list.OpenFont(QStringLiteral("Same"), 1.0));
    EXPECT_FALSE(list.ScanFontFolder(QString(), false));
}

TEST_F(txtTolvaneFontFile, AFolderLeftForTheFirstUseIsReadWhenTheListIsFirstAskedFor) {
    ASSERT_TRUE(BarFont(QStringLiteral("Early"))->SaveFontFile(Path("a.zfont")));
    // Each row asks the list in a different way and sees the late font only if that call does the
    // pending read. The list is const there, so the reading happens inside const methods.
    const struct {
        const char* asking;
        std::function<bool(const txtFontList&)> seesTheLateFont;
    } cases[] = {
        {"Entries",
         [](const txtFontList& l) { return l.Entries().size() == 2 && l.Entries()[1].name == "Late"; }},
        {"FindFontPath",
         [](const txtFontList& l) { return !l.FindFontPath(QStringLiteral("Late")).isEmpty(); }},
        {"OpenFont", [](const txtFontList& l) { return l.OpenFont(QStringLiteral("Late"), 1.0) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asking);
        // The file left by the previous round has to go, or the late font would already be there
        // at the call. A new list is needed too, since the first question uses up the postponed
        // read.
        QFile::remove(Path("b.zfont"));
        txtFontList list;
        list.ScanFontFolderOnFirstUse(m_dir.path());
        // Written after the call: listed only if nothing was read at the call.
        ASSERT_TRUE(BarFont(QStringLiteral("Late"))->SaveFontFile(Path("b.zfont")));
        EXPECT_TRUE(c.seesTheLateFont(list));
    }

    QTemporaryDir other;
    ASSERT_TRUE(BarFont(QStringLiteral("Other"))->SaveFontFile(other.filePath(QStringLiteral("c.zfont"))));
    txtFontList list;
    list.ScanFontFolderOnFirstUse(m_dir.path());
    ASSERT_TRUE(list.ScanFontFolder(other.path(), true));
    // Early and Late, the b.zfont left by the last round, come from the postponed folder; Other is
    // added after them.
    ASSERT_EQ(list.Entries().size(), 3u) << "the folder left for later comes first";
    EXPECT_EQ(list.Entries()[0].name, QStringLiteral("Early"));
    EXPECT_EQ(list.Entries()[2].name, QStringLiteral("Other"));

    list.ScanFontFolderOnFirstUse(m_dir.path());
    list.ClearFontList();
    EXPECT_TRUE(list.Entries().empty()) << "a cleared list forgets the folder left for later";
}

TEST(txtHersheyFont, CapitalHeightIsOneFontHeight) {
    const QByteArray data = ReadHershey();
    ASSERT_FALSE(data.isEmpty());
    auto font = ConvertHersheyFont(data, QStringLiteral("Hershey Sans"));
    ASSERT_TRUE(font);
    auto h = font->CreateChar('H', nullptr);
    ASSERT_TRUE(h);
    const geBox2 box = h->Outline()->BoundingBox2D();
    EXPECT_NEAR(box.min.y, 0.0, 1e-12);
    EXPECT_NEAR(box.max.y, 1.0, 1e-12);
    EXPECT_EQ(h->Outline()->Count(), 3); // two uprights and the bar, all open strokes
    for (const zdContour* c : h->Outline()->Contours())
        EXPECT_TRUE(c->IsOpen());
    EXPECT_FALSE(ConvertHersheyFont(QByteArray("12345 9MWRFRT"), QStringLiteral("x")));
}

TEST(txtHersheyFont, SingleLineTextBlockOfHeightTen) {
    QTemporaryDir dir;
    auto font = ConvertHersheyFont(ReadHershey(), QStringLiteral("Hershey Sans"));
    // The null check comes first because SaveFontFile is called through the pointer. The font has
    // to go to disk, since the list finds fonts by scanning a folder.
    ASSERT_TRUE(font && font->SaveFontFile(dir.filePath(QStringLiteral("HersheySans.zfont"))));
    txtFontList list;
    ASSERT_TRUE(list.ScanFontFolder(dir.path(), false));
    txtAutoLayoutData d;
    d.useTrueTypeFont = false;
    // This must equal the name given to ConvertHersheyFont, as the list looks up the name stored
    // in the font and not the file name.
    d.fontName = QStringLiteral("Hershey Sans");
    d.height = 10.0;
    d.textAnchor = gePoint2(0.0, 0.0);
    txtCreateResult r = d.CreateTextBlock(QStringLiteral("HH"), utJobContext::Millimetres(), &list);
    ASSERT_TRUE(r.block) << r.messageId;
    zdContourGroup g(true);
    ASSERT_TRUE(r.block->AddContourCopy(g, 0.01, nullptr));
    const geBox2 box = g.BoundingBox2D();
    EXPECT_NEAR(box.min.y, 0.0, 1e-9);
    EXPECT_NEAR(box.max.y, 10.0, 1e-9);
    EXPECT_NEAR(box.min.x, 0.0, 1e-9);
    // Two letters of three strokes each.
    EXPECT_EQ(g.Count(), 6);
}

} // namespace txtTolvaneFontTest
