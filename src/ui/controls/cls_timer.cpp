/*
 * Wraps a QTimer whose ticks carry the seconds since a first tick; both setters stop it and leave
 * restart to decide from the flag and the interval whether it runs again.
 */
#include "ui/controls/cls_timer.h"

namespace sonelle {

clsTimer::clsTimer(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &clsTimer::tick);
}

clsTimer::~clsTimer()
{
    m_timer.stop();
}

void clsTimer::setInterval(int ms)
{
    if (ms < 0)
        return;
    m_timer.stop();
    m_interval = ms;
    m_sinceFirstTick.invalidate();
    restart();
}

void clsTimer::setEnabled(bool enabled)
{
    // The elapsed clock is left alone, so time spent disabled counts in the next tick's seconds.
    m_enabled = enabled;
    m_timer.stop();
    restart();
}

void clsTimer::restart()
{
    if (m_enabled && m_interval > 0) {
        m_timer.start(m_interval);
        if (!m_timer.isActive())
            m_enabled = false;  // a timer that cannot start is off
    }
}

void clsTimer::tick()
{
    double seconds = 0;
    if (!m_sinceFirstTick.isValid())
        m_sinceFirstTick.start();
    else
        seconds = double(m_sinceFirstTick.elapsed()) / 1000.0;
    emit Timer(seconds);
}

}  // namespace sonelle
