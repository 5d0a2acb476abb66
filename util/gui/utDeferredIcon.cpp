/*
 * Wraps a function that makes an icon in an icon engine that calls it only when a picture or size
 * is needed. Each drawing or size request goes through the shared state's Icon(), which runs the
 * function once and then forwards to the stored result. Copies of the icon share that state, so
 * whichever is used first makes the pictures for all of them.
 */
#include "util/gui/utDeferredIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <memory>

namespace {
// The icon once made, shared by the engine's clones (QIcon clones its engine when it detaches).
struct DeferredIconState {
    std::function<QIcon()> make;
    bool made = false;
    QIcon icon;

    const QIcon& Icon() {
        if (!made) {
            // Set before the call, so a request arriving while the icon is being made gets the
            // still null icon instead of calling make again.
            made = true;
            if (make)
                icon = make();
            // Dropping the function also releases whatever it captured.
            make = nullptr;
        }
        return icon;
    }
};

class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::shared_ptr<DeferredIconState> state) : m_state(std::move(state)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        m_state->Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_state->Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return m_state->Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_state->Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return m_state->Icon().availableSizes(mode, state);
    }
    // Not null until made and found null: asking must not make it.
    bool isNull() override { return m_state->made && m_state->icon.isNull(); }
    QString key() const override { return QStringLiteral("utDeferredIcon"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(m_state); }

private:
    std::shared_ptr<DeferredIconState> m_state;
};
} // namespace

QIcon utDeferredIcon(std::function<QIcon()> make) {
    auto state = std::make_shared<DeferredIconState>();
    state->make = std::move(make);
    return QIcon(new DeferredIconEngine(std::move(state)));
}
