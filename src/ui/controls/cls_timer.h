#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace sonelle {

// A window timer. It runs while `Enabled` is true and `Interval` is above 0; each tick
// raises `Timer` with the seconds since the first tick after the interval was last set
// (millisecond resolution, 0 at that first tick). Ticks come through the event loop, so
// a Timer handler never interrupts another handler. UI thread only.
class clsTimer : public QObject {
    Q_OBJECT
public:
    explicit clsTimer(QObject* parent = nullptr);
    ~clsTimer() override;

    int Interval() const { return m_interval; }
    // Above 0: restarts the period with the new interval (when enabled); 0 stops the
    // timer; a negative value is ignored. Restarts the elapsed time either way.
    void setInterval(int ms);
    bool Enabled() const { return m_enabled; }
    // Stores the flag and restarts the timer when true and the interval is above 0; so
    // true on a running timer starts its period again.
    void setEnabled(bool enabled);
    bool isRunning() const { return m_timer.isActive(); }

signals:
    void Timer(double secondsElapsed);

private:
    void restart();
    void tick();

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = true;
    QElapsedTimer m_sinceFirstTick;  // invalid until the first tick after setInterval
};

}  // namespace sonelle
