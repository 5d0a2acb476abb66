/*
 * Turns button clicks and a timer into calls on a simulation run that the bar does not own. Play
 * starts the timer, each timeout reaches Tick, and Tick asks the run to advance until it reports
 * that it cannot. The timer's active state is the only record of playing, so the methods that
 * start or stop it call UpdateButtons afterwards. The run is fetched through m_playback.current at
 * each use and not kept, since it can end elsewhere between two ticks.
 */
#include "app/App3dPlayBar.h"

#include "app/document/TolvaneSimulationPlayer.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

#include <iterator>

namespace {
QToolButton* AddButton(QFrame* bar, QHBoxLayout* row, int id, const QString& text,
                       QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(bar);
    // The id, written as text, becomes the object name that FindItem searches for.
    button->setObjectName(QString::number(id));
    button->setText(text);
    button->setToolTip(text);
    button->setIcon(bar->style()->standardIcon(icon));
    row->addWidget(button);
    return button;
}
} // namespace

App3dPlayBar::App3dPlayBar(QWidget* view, App3dPlayback playback)
    : QFrame(view), m_playback(std::move(playback)) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    connect(AddButton(this, row, kPlayId, QStringLiteral("Play"), QStyle::SP_MediaPlay),
            &QToolButton::clicked, this, &App3dPlayBar::Play);
    connect(AddButton(this, row, kPauseId, QStringLiteral("Pause"), QStyle::SP_MediaPause),
            &QToolButton::clicked, this, &App3dPlayBar::Pause);
    connect(AddButton(this, row, kStopId, QStringLiteral("Stop"), QStyle::SP_MediaStop),
            &QToolButton::clicked, this, &App3dPlayBar::Stop);
    auto* speed = new QComboBox(this);
    speed->setObjectName(QString::number(kSpeedId));
    speed->setToolTip(QStringLiteral("Simulation speed"));
    speed->addItems({QStringLiteral("Slow"), QStringLiteral("Medium"), QStringLiteral("Fast"),
                     QStringLiteral("Fastest")});
    speed->setCurrentIndex(1);
    row->addWidget(speed);
    m_timer.setInterval(kTickMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &App3dPlayBar::Tick);
    view->installEventFilter(this);
    adjustSize();
    // The corner position is worked out from the bar's own height, so adjustSize has to come
    // first.
    PlaceInCorner();
    UpdateButtons();
}

QWidget* App3dPlayBar::FindItem(int id) const {
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

int App3dPlayBar::MovesPerTick() const {
    const auto* speed = Item<QComboBox>(kSpeedId);
    const int index = speed ? speed->currentIndex() : 0;
    // A list with nothing selected reports index -1, which the clamp turns into 0, one move a
    // tick. The starting index 1 gives 10 moves.
    return kMovesPerTick[std::clamp(index, 0, int(std::size(kMovesPerTick)) - 1)];
}

void App3dPlayBar::Play() {
    TolvaneSimulationPlayer* run = m_playback.current ? m_playback.current() : nullptr;
    // A paused run that is not at its end skips the rewind and goes on where it stopped. If a
    // needed rewind is missing or fails, the timer is not started.
    if ((!run || run->AtEnd()) && !(m_playback.rewind && m_playback.rewind()))
        return;
    m_timer.start();
    UpdateButtons();
}

void App3dPlayBar::Pause() {
    m_timer.stop();
    UpdateButtons();
}

void App3dPlayBar::Stop() {
    m_timer.stop();
    if (m_playback.rewind)
        m_playback.rewind();
    UpdateButtons();
}

void App3dPlayBar::Tick() {
    TolvaneSimulationPlayer* run = m_playback.current ? m_playback.current() : nullptr;
    // The speed is read at each tick, so a new choice in the list takes effect while playing.
    if (!run || !run->Advance(MovesPerTick()))
        Pause();
}

void App3dPlayBar::UpdateButtons() {
    if (auto* play = Item<QToolButton>(kPlayId))
        play->setEnabled(!IsPlaying());
    if (auto* pause = Item<QToolButton>(kPauseId))
        pause->setEnabled(IsPlaying());
}

void App3dPlayBar::PlaceInCorner() {
    if (const QWidget* view = parentWidget())
        move(kMarginPixels, view->height() - height() - kMarginPixels);
}

bool App3dPlayBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        PlaceInCorner();
    return QFrame::eventFilter(watched, event);
}
