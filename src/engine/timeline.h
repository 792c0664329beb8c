#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace sonelle::engine {

// The time the transport runs on: the end of a fade, the end of a cross-fade, the
// playback clock. Tasks run on the owner (window) thread, from the event loop or from
// advance(); nothing here ever waits.
class Timeline {
public:
    using Task = std::function<void()>;
    using TaskId = std::uint64_t;  // 0 is never a task

    virtual ~Timeline() = default;
    // Runs `task` once, `ms` milliseconds from now. A task may schedule or cancel others.
    virtual TaskId after(int ms, Task task) = 0;
    // Cancelling a task that ran or was cancelled already does nothing.
    virtual void cancel(TaskId id) = 0;
    // The playback clock: `tick` every `periodMs` while on.
    virtual void setClock(bool on, int periodMs, Task tick) = 0;
    virtual bool clockOn() const = 0;
};

// Real time: Qt timers on the owner thread's event loop.
class QtTimeline final : public Timeline {
public:
    QtTimeline();
    ~QtTimeline() override;
    TaskId after(int ms, Task task) override;
    void cancel(TaskId id) override;
    void setClock(bool on, int periodMs, Task tick) override;
    bool clockOn() const override;

private:
    std::unique_ptr<QObject> m_context;  // parent of the pending single-shot timers
    std::map<TaskId, QTimer*> m_pending;
    std::unique_ptr<QTimer> m_clock;
    TaskId m_next = 1;
};

// Time that moves only when its owner says so: a renderer that produces audio faster
// than real time (tests, the recording session) advances it by what it rendered, so the
// fades end at exactly the frames they would end at in real time. The clock does not
// tick by itself: the owner calls the player's tick() after each period it rendered.
class ManualTimeline final : public Timeline {
public:
    TaskId after(int ms, Task task) override;
    void cancel(TaskId id) override;
    void setClock(bool on, int periodMs, Task tick) override;
    bool clockOn() const override { return m_clockOn; }

    // Moves time on by `ms`, running every task that falls due on the way, in order.
    void advance(std::int64_t ms);
    std::int64_t nowMs() const { return m_nowMs; }
    // When the next task falls due; -1 when none waits.
    std::int64_t nextDueMs() const { return m_tasks.empty() ? -1 : m_tasks.begin()->first.dueMs; }

private:
    struct Pending {
        std::int64_t dueMs;
        TaskId id;
        bool operator<(const Pending& other) const
        {
            return dueMs != other.dueMs ? dueMs < other.dueMs : id < other.id;
        }
    };
    std::map<Pending, Task> m_tasks;
    std::int64_t m_nowMs = 0;
    TaskId m_next = 1;
    bool m_clockOn = false;
};

}  // namespace sonelle::engine
