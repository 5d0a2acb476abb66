#pragma once
// The simulation's play controls, a small bar over the 3D view's bottom-left corner: Play cuts
// the job's toolpaths into uncut material a few moves per tick of its timer, Pause holds the
// run, Stop rewinds it to the uncut material, and the speed says how many moves a tick cuts.
// The run is the document's (TolvaneCadDoc::PlaySimulation); the bar only drives it.
// Controls are reached by their ids (Item<QToolButton>(kPlayId)).
#include <QFrame>
#include <QTimer>

#include <functional>

class TolvaneSimulationPlayer;

// Where the bar finds the run.
struct App3dPlayback {
    // Makes a fresh run over uncut material; false when none can be made.
    std::function<bool()> rewind;
    // The run, or null once it ended elsewhere (the toolpaths or the job changed).
    std::function<TolvaneSimulationPlayer*()> current;
};

class App3dPlayBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPlayId = 1;
    static constexpr int kPauseId = 2;
    static constexpr int kStopId = 3;
    static constexpr int kSpeedId = 4;
    static constexpr int kTickMilliseconds = 40;
    // Moves cut per tick at each entry of the speed list (slow to fastest).
    static constexpr int kMovesPerTick[] = {1, 10, 100, 1000};
    static constexpr int kMarginPixels = 8;

    App3dPlayBar(QWidget* view, App3dPlayback playback);

    void Play();
    void Pause();
    void Stop();
    // One tick of the timer: cuts the speed's moves; the end of the run stops the timer.
    void Tick();
    bool IsPlaying() const { return m_timer.isActive(); }

    QWidget* FindItem(int id) const;
    template <class T> T* Item(int id) const { return qobject_cast<T*>(FindItem(id)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateButtons();
    void PlaceInCorner();
    int MovesPerTick() const;

    App3dPlayback m_playback;
    QTimer m_timer;
};
