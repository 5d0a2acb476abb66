/*
 * Checks an icon whose pictures are made by a callback at first use. Each entry of kUses is one
 * way of needing the pictures, and the first test runs them in turn on a new icon with a counter
 * in its callback. The second test covers a callback that returns a null icon.
 */
#include "util/gui/utDeferredIcon.h"
#include "support/utGuiTestApp.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <functional>

namespace utDeferredIconTest {

namespace {
QIcon RedIcon() {
    QIcon icon;
    // Two sizes, so that the list of sizes can be checked as well as the colour.
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::red);
        icon.addPixmap(pixmap);
    }
    return icon;
}

struct UseCase {
    const char* name;
    std::function<void(const QIcon&)> use;
};

// Asking for sizes needs no pixels, yet the answer depends on the icon made, so it has to trigger
// the making too.
const UseCase kUses[] = {
    {"pixmap", [](const QIcon& icon) { icon.pixmap(QSize(16, 16)); }},
    {"pixmap at a scale", [](const QIcon& icon) { icon.pixmap(QSize(16, 16), 2.0); }},
    {"sizes", [](const QIcon& icon) { icon.availableSizes(); }},
    {"actual size", [](const QIcon& icon) { icon.actualSize(QSize(64, 64)); }},
    {"paint",
     [](const QIcon& icon) {
         QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
         QPainter painter(&image);
         icon.paint(&painter, QRect(0, 0, 20, 20));
     }},
};
} // namespace

TEST(utDeferredIcon, IsMadeOnceAtTheFirstUseThatNeedsItsPicturesAndShowsWhatItWasMadeOf) {
    utEnsureTestApp();
    for (const UseCase& use : kUses) {
        SCOPED_TRACE(use.name);
        // Declared before the icon, whose callback holds a reference to it.
        int made = 0;
        const QIcon icon = utDeferredIcon([&made] {
            ++made;
            return RedIcon();
        });
        const QIcon copy = icon; // handed around
        EXPECT_FALSE(icon.isNull());
        EXPECT_EQ(made, 0) << "nothing made before it is used";
        // The copy is used and the original examined afterwards, which shows that both share one
        // made icon. If each made its own, the count would reach 2.
        use.use(copy);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}}));
        const QImage image = icon.pixmap(QSize(32, 32)).toImage();
        ASSERT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(Qt::red));
        EXPECT_EQ(made, 1) << "made once, for the icon and its copies";
    }
}

TEST(utDeferredIcon, AnIconMadeNullIsNullOnceMade) {
    utEnsureTestApp();
    const QIcon icon = utDeferredIcon([] { return QIcon(); });
    // A caller testing isNull() before the first use gets false whatever the callback will return;
    // the answer turns true here once pixmap() has run it.
    EXPECT_FALSE(icon.isNull()) << "not known before it is made";
    EXPECT_TRUE(icon.pixmap(QSize(16, 16)).isNull());
    EXPECT_TRUE(icon.isNull());
}

} // namespace utDeferredIconTest
