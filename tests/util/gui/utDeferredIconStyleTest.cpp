/*
 * Checks that a style hands out certain icons without asking its base style until they are drawn,
 * and that pictures load only when their contents are PNG. CountingStyle stands in as the base and
 * counts the requests, so the first test can compare the count before and after drawing. The
 * second test writes its pictures to a temporary folder and reads them back.
 */
#include "util/gui/utDeferredIconStyle.h"
#include "support/utGuiTestApp.h"
#include "util/gui/utPngPicture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <map>

namespace utDeferredIconStyleTest {

namespace {
// The base style, counting what it is asked for.
class CountingStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override {
        // Counted per icon before passing on, so each request reaching the base is seen, whether
        // or not an icon comes back.
        ++asked[which];
        return QProxyStyle::standardIcon(which, option, widget);
    }
    // Mutable because standardIcon() is const in QStyle.
    mutable std::map<StandardPixmap, int> asked;
};

struct IconCase {
    QStyle::StandardPixmap which;
    bool deferred;
};

// A deferred icon goes from 0 requests to 1 when first drawn; the others stand at 1 as soon as
// they are handed out.
const IconCase kIconCases[] = {
    {QStyle::SP_ToolBarHorizontalExtensionButton, true},
    {QStyle::SP_ToolBarVerticalExtensionButton, true},
    {QStyle::SP_MessageBoxWarning, false},
    {QStyle::SP_DialogOkButton, false},
};
} // namespace

TEST(utDeferredIconStyle, TheBarsArrowsAreAskedOfTheBaseStyleWhenFirstDrawnAndOtherIconsAtOnce) {
    utEnsureTestApp();
    // On the heap because the style under test becomes its owner; the pointer stays usable for the
    // counts while that style lives.
    auto* counting = new CountingStyle;
    utDeferredIconStyle style(counting); // takes the base
    for (const IconCase& c : kIconCases) {
        SCOPED_TRACE(int(c.which));
        const QIcon icon = style.standardIcon(c.which);
        EXPECT_EQ(counting->asked[c.which], c.deferred ? 0 : 1);
        EXPECT_FALSE(icon.isNull());
        const QImage drawn = icon.pixmap(QSize(16, 16)).toImage();
        EXPECT_EQ(counting->asked[c.which], 1);
        icon.pixmap(QSize(32, 32));
        EXPECT_EQ(counting->asked[c.which], 1) << "asked once, whatever is drawn after";
        // The qualified call goes round the override, so fetching the picture to compare with adds
        // nothing to the count.
        const QImage expected = counting->QProxyStyle::standardIcon(c.which).pixmap(QSize(16, 16)).toImage();
        EXPECT_FALSE(drawn.isNull());
        // Both are brought to one format first, as QImage's comparison also takes the format into
        // account.
        EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(utDeferredIconStyle, TheProgramsPicturesReadAsPngOrNotAtAll) {
    utEnsureTestApp();
    QTemporaryDir dir;
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    const QString png = dir.filePath(QStringLiteral("picture.png"));
    const QString bmp = dir.filePath(QStringLiteral("other.png"));
    ASSERT_TRUE(image.save(png, "PNG"));
    // The name ends in .png but the bytes are BMP, so the null picture expected below has to come
    // from looking at the contents.
    ASSERT_TRUE(image.save(bmp, "BMP")); // a PNG by name only
    EXPECT_EQ(utLoadPngPicture(png).toImage().convertToFormat(QImage::Format_ARGB32), image);
    EXPECT_TRUE(utLoadPngPicture(bmp).isNull());
    EXPECT_TRUE(utLoadPngPicture(dir.filePath(QStringLiteral("missing.png"))).isNull());
}

} // namespace utDeferredIconStyleTest
