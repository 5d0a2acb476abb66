#include "app/AppBackingStoreWarmUp.h"

#include "support/utGuiTestApp.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <cstdint>
#include <functional>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace AppBackingStoreWarmUpTest {

// A window of several colours and some text, that notes its first paint.
class Window : public QWidget {
public:
    Window() {
        resize(640, 400);
        setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(30, 90, 160));
        setPalette(palette);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(QStringLiteral("Start-up tasks"), this);
        label->setAutoFillBackground(true);
        QPalette labelPalette;
        labelPalette.setColor(QPalette::Window, QColor(240, 230, 200));
        label->setPalette(labelPalette);
        layout->addWidget(label);
        layout->addStretch();
    }
    bool painted = false;

protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        QPainter(this).fillRect(QRect(20, 300, 200, 40), QColor(200, 40, 40));
        painted = true;
    }
};

// The store's own image (the platforms the program runs on paint into one).
QImage StoreImage(Window& window) {
    QBackingStore* store = window.backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    return device && device->devType() == QInternal::Image ? *static_cast<QImage*>(device) : QImage();
}

// Shown, exposed and painted once, by the window system's events alone.
bool WaitForFirstPaint(Window& window) {
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    return QTest::qWaitFor([&] { return window.painted; }, 5000);
}

// The kernel faults pages in on request (Linux 5.14 and later).
bool KernelPopulates() {
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    void* memory = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
#ifdef MADV_POPULATE_WRITE
    const bool populates = ::madvise(memory, page, MADV_POPULATE_WRITE) == 0;
#else
    const bool populates = false;
#endif
    ::munmap(memory, page);
    return populates;
}

// The whole pages of the image's memory, from the first to past the last.
struct PageRange {
    std::uintptr_t first = 0;
    std::uintptr_t end = 0;
};
PageRange WholePages(const QImage& image) {
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto bits = reinterpret_cast<std::uintptr_t>(image.constBits());
    return {(bits + page - 1) & ~(page - 1), (bits + std::uintptr_t(image.sizeInBytes())) & ~(page - 1)};
}

// Of those pages, how many are not in memory.
int AbsentPages(const QImage& image) {
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const PageRange pages = WholePages(image);
    std::vector<unsigned char> resident((pages.end - pages.first) / page);
    if (::mincore(reinterpret_cast<void*>(pages.first), pages.end - pages.first, resident.data()) != 0)
        return -1;
    int absent = 0;
    for (unsigned char flags : resident)
        absent += (flags & 1) == 0;
    return absent;
}

// A shown window's store gets the window's size at once and its pages are in memory before the
// first paint; that paint, finding the store already made, still paints the whole window, as the
// twin window shown without the warm-up does.
TEST(AppBackingStoreWarmUp, AShownWindowIsPaintedWholeIntoTheStoreMadeBeforeIt) {
    ASSERT_NE(utEnsureTestApp(), nullptr);
    AppBackingStoreWarmUp warmUp;
    Window warmed;
    Window plain;
    warmed.show();
    ASSERT_FALSE(warmed.painted);
    const qsizetype bytes = warmUp.Start(warmed);
    ASSERT_NE(warmed.backingStore(), nullptr);
    EXPECT_EQ(warmed.backingStore()->size(), warmed.size());
    warmUp.Finish();
    {
        // Let go before the paint: a second reference would make the paint copy the image.
        const QImage store = StoreImage(warmed);
        ASSERT_FALSE(store.isNull());
        EXPECT_EQ(bytes, store.sizeInBytes());
    }

    plain.show();
    ASSERT_TRUE(WaitForFirstPaint(warmed));
    ASSERT_TRUE(WaitForFirstPaint(plain));
    const QImage warmedPicture = StoreImage(warmed).copy();
    const QImage plainPicture = StoreImage(plain).copy();
    ASSERT_EQ(warmedPicture.size(), warmed.size());
    EXPECT_EQ(warmedPicture, plainPicture);
    EXPECT_EQ(warmedPicture.pixelColor(300, 390), QColor(30, 90, 160));
    EXPECT_EQ(warmedPicture.pixelColor(100, 320), QColor(200, 40, 40));
}

// The store's pages are in memory once the warm-up is done, though the kernel had taken them
// all back before it.
TEST(AppBackingStoreWarmUp, FaultsTheStoresPagesIn) {
    if (!KernelPopulates())
        GTEST_SKIP() << "the kernel does not fault pages in on request";
    ASSERT_NE(utEnsureTestApp(), nullptr);
    Window window;
    window.show();
    ASSERT_NE(window.backingStore(), nullptr);
    window.backingStore()->resize(window.size());
    {
        const QImage store = StoreImage(window);
        ASSERT_FALSE(store.isNull());
        // Nothing is painted yet: the pages' contents are not needed.
        const PageRange pages = WholePages(store);
        ASSERT_EQ(::madvise(reinterpret_cast<void*>(pages.first), pages.end - pages.first, MADV_DONTNEED), 0);
        ASSERT_GT(AbsentPages(store), 0);
    }
    AppBackingStoreWarmUp warmUp;
    EXPECT_GT(warmUp.Start(window), 0);
    warmUp.Finish();
    EXPECT_EQ(AbsentPages(StoreImage(window)), 0);
}

// Windows whose first size is not yet known, or that will not paint soon, are left alone.
TEST(AppBackingStoreWarmUp, LeavesAloneWindowsThatAreNotShownAtTheirOwnSize) {
    struct Case {
        const char* name;
        std::function<void(Window&)> prepare;
    };
    const Case cases[] = {
        {"never made", [](Window&) {}},
        {"made, not shown", [](Window& window) { window.winId(); }},
        {"shown maximised", [](Window& window) { window.showMaximized(); }},
        {"shown full screen", [](Window& window) { window.showFullScreen(); }},
        {"shown, then hidden",
         [](Window& window) {
             window.show();
             window.hide();
         }},
    };
    ASSERT_NE(utEnsureTestApp(), nullptr);
    AppBackingStoreWarmUp warmUp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        c.prepare(window);
        const QSize before = window.backingStore() ? window.backingStore()->size() : QSize();
        EXPECT_EQ(warmUp.Start(window), 0);
        EXPECT_EQ(window.backingStore() ? window.backingStore()->size() : QSize(), before);
    }
}

} // namespace AppBackingStoreWarmUpTest
