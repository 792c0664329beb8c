/*
 * Runs delayed tasks and a playback clock, either on Qt timers or on a time counter moved by hand.
 * In both, after() files a task under a rising id and its entry is removed before the task runs,
 * so a task that cancels itself finds nothing.
 */
#include "engine/timeline.h"

#include <QTimer>

namespace sonelle::engine {

QtTimeline::QtTimeline() : m_context(std::make_unique<QObject>()), m_clock(std::make_unique<QTimer>())
{
}

QtTimeline::~QtTimeline() = default;  // the context deletes the pending timers

Timeline::TaskId QtTimeline::after(int ms, Task task)
{
    const TaskId id = m_next++;
    auto* timer = new QTimer(m_context.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, m_context.get(), [this, id, timer, task = std::move(task)] {
        m_pending.erase(id);
        // Not a plain delete: the timer is still emitting the signal that runs this code.
        timer->deleteLater();
        task();
    });
    m_pending.emplace(id, timer);
    timer->start(std::max(0, ms));
    return id;
}

void QtTimeline::cancel(TaskId id)
{
    const auto at = m_pending.find(id);
    if (at == m_pending.end())
        return;
    at->second->stop();
    at->second->deleteLater();
    m_pending.erase(at);
}

void QtTimeline::setClock(bool on, int periodMs, Task tick)
{
    m_clock->stop();
    // Without this, switching the clock on twice would run both the old and the new tick each
    // period.
    QObject::disconnect(m_clock.get(), nullptr, nullptr, nullptr);
    if (!on)
        return;
    QObject::connect(m_clock.get(), &QTimer::timeout, m_context.get(), std::move(tick));
    m_clock->start(periodMs);
}

bool QtTimeline::clockOn() const
{
    return m_clock->isActive();
}

Timeline::TaskId ManualTimeline::after(int ms, Task task)
{
    const TaskId id = m_next++;
    // The id in the key keeps tasks due at the same millisecond apart, in the order they were
    // asked for.
    m_tasks.emplace(Pending{m_nowMs + std::max(0, ms), id}, std::move(task));
    return id;
}

void ManualTimeline::cancel(TaskId id)
{
    for (auto at = m_tasks.begin(); at != m_tasks.end(); ++at) {
        if (at->first.id == id) {
            m_tasks.erase(at);
            return;
        }
    }
}

void ManualTimeline::setClock(bool on, int, Task)
{
    m_clockOn = on;
}

void ManualTimeline::advance(std::int64_t ms)
{
    const std::int64_t until = m_nowMs + std::max<std::int64_t>(0, ms);
    // The earliest task is looked up anew each round, since a task may add others: advancing from
    // 0 to 40, a task run at 30 that asks for 5 ms more is followed up at 35.
    while (!m_tasks.empty() && m_tasks.begin()->first.dueMs <= until) {
        auto first = m_tasks.begin();
        m_nowMs = first->first.dueMs;
        Task task = std::move(first->second);
        m_tasks.erase(first);
        task();
    }
    m_nowMs = until;
}

}  // namespace sonelle::engine
