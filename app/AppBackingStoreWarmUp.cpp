/*
 * Gives a window's backing store its size before the first paint and has its pixel memory faulted
 * in by at most two threads. Start adds the threads to m_threads, and Finish joins them. The
 * destructor calls Finish too, since destroying a std::thread that is still joinable ends the
 * program.
 */
#include "app/AppBackingStoreWarmUp.h"
#include "app/AppIdlePageWarmUp.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// A piece smaller than this is not worth a thread of its own.
constexpr qsizetype kLeastPieceBytes = qsizetype(1) << 20;
constexpr qsizetype kMostThreads = 2;
} // namespace

qsizetype AppBackingStoreWarmUp::Start(QWidget& window) {
#ifdef MADV_POPULATE_WRITE
    if (!window.isWindow() || !window.isVisible() || !window.testAttribute(Qt::WA_WState_Created) ||
        (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return 0;
    QBackingStore* store = window.backingStore();
    if (!store)
        return 0;
    // The size the first paint gives it (the widget's own geometry), so that it is not made again.
    const QSize size = window.size();
    if (size.isEmpty())
        return 0;
    if (store->size() != size)
        store->resize(size);
    const QPaintDevice* device = store->paintDevice();
    // The cast below holds only for a store that paints into a QImage, so other kinds of device
    // are turned away here.
    if (!device || device->devType() != QInternal::Image)
        return 0;
    const auto& image = *static_cast<const QImage*>(device);
    const qsizetype bytes = image.sizeInBytes();
    if (image.isNull() || bytes <= 0)
        return 0;
    const auto begin = reinterpret_cast<std::uintptr_t>(image.constBits());
    const auto end = begin + std::uintptr_t(bytes);
    // An image of 4,096,000 bytes holds 3 whole least pieces and is cut to 2 threads; one below 1
    // MiB still gets 1.
    const qsizetype pieces = std::clamp<qsizetype>(bytes / kLeastPieceBytes, 1, kMostThreads);
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages, so the loop makes no more than the planned pieces. With 4096-byte
    // pages, 3,000,000 bytes in 2 pieces give 1,503,232 and a last piece of 1,496,768.
    const std::uintptr_t pieceBytes =
        (std::uintptr_t(bytes) / std::uintptr_t(pieces) + page - 1) & ~(page - 1);
    for (std::uintptr_t start = begin; start < end; start += pieceBytes) {
        std::thread thread = AppWarmUpPagesOnIdleThread(reinterpret_cast<const void*>(start),
                                                        size_t(std::min(pieceBytes, end - start)));
        if (thread.joinable())
            m_threads.push_back(std::move(thread));
    }
    return bytes;
#else
    Q_UNUSED(window);
    return 0;
#endif
}

void AppBackingStoreWarmUp::Finish() {
    for (std::thread& thread : m_threads)
        thread.join();
    // Joining a thread twice throws, so the list is emptied to let Finish be called again.
    m_threads.clear();
}
