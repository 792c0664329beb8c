/*
 * Routes selected events of hooked objects to an owner through one event filter record per object.
 * GXMSubclass finds records by window and edits their tables; the record's eventFilter looks the
 * event type up there and runs the before call, the window's own handling and the after call. Any
 * of these may unhook or destroy the window, so records count their nesting in m_depth and delete
 * themselves only when it is back at 0. A record leaves the hook's list before it is marked for
 * removal, so the list holds no deleted record.
 */
#include "ui/controls/gx_subclass.h"

#include <QThread>

#include <algorithm>

namespace sonelle {

bool GXMSubclassRecord::Table::matches(int type) const
{
    if (count == GXMSubclass::kAllMessages)
        return true;
    // Searches only the first `count` slots; the rest were not handed out yet.
    return std::find(entries.begin(), entries.begin() + count, type) != entries.begin() + count;
}

void GXMSubclassRecord::Table::add(int type)
{
    if (type == GXMSubclass::kAllMessages) {
        count = GXMSubclass::kAllMessages;
        entries.fill(0);
        return;
    }
    // 0 marks a free slot and so cannot be stored as a type. In the every-event state a single
    // type adds nothing.
    if (type == 0 || count == GXMSubclass::kAllMessages || matches(type))
        return;
    auto end = entries.begin() + count;
    // Holes left by remove() are filled before the table grows: after adding 5 and 6 and removing
    // 5 the slots are {0, 6} with count 2, and adding 7 gives {7, 6}. With all slots taken the
    // table stays unchanged.
    auto freeSlot = std::find(entries.begin(), end, 0);
    if (freeSlot != end)
        *freeSlot = type;
    else if (count < GXMSubclass::kTableSize)
        entries[count++] = type;
}

void GXMSubclassRecord::Table::remove(int type)
{
    if (type == GXMSubclass::kAllMessages) {
        count = 0;
        entries.fill(0);
        return;
    }
    // The every-event state has no list to take one type from; only removing kAllMessages ends it.
    if (type == 0 || count == GXMSubclass::kAllMessages)
        return;
    auto end = entries.begin() + count;
    auto slot = std::find(entries.begin(), end, type);
    // The slot is zeroed and `count` stays, so the other entries keep their places.
    if (slot != end)
        *slot = 0;
}

GXMSubclassRecord::GXMSubclassRecord(GXMSubclass* hook, QObject* window, GXISubclass* owner,
                                     int user)
    : m_window(window), m_hook(hook), m_owner(owner), m_user(user)
{
    window->installEventFilter(this);
    // A window destroyed while hooked takes its record with it.
    connect(window, &QObject::destroyed, this, [this] {
        // Has to precede markForRemoval, which clears m_hook and may delete this record.
        if (m_hook)
            m_hook->forget(this);
        markForRemoval();
    });
}

bool GXMSubclassRecord::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || m_removing)
        return false;
    const int type = event->type();
    const bool before = m_before.matches(type);
    const bool after = m_after.matches(type);
    if (!before && !after)
        return false;

    // From here on a removal only sets m_removing; the record stays valid until the depth is back
    // at 0.
    ++m_depth;
    bool handled = false;
    int result = 0;
    if (before)
        m_owner->WndProc(true, handled, result, watched, event->type(), event, m_user);
    bool consumed = true;
    if (!handled) {
        if (after && !m_removing) {
            result = callOld(event);
            // Looked up again because the window's handling may have unhooked it or changed its
            // tables, which makes the earlier `after` stale.
            if (!m_removing && m_after.matches(type))
                m_owner->WndProc(false, handled, result, watched, event->type(), event, m_user);
        } else {
            // Nobody waits for the result: let Qt deliver the event the usual way, through
            // any other filter and then the window.
            consumed = false;
        }
    }
    --m_depth;
    if (m_depth == 0 && m_removing)
        finishRemoval();  // deletes this
    // Only a local is read here, since the record may already be gone. True keeps Qt from
    // delivering the event a second time after callOld.
    return consumed;
}

int GXMSubclassRecord::callOld(QEvent* event)
{
    QObject* window = m_window;
    if (!window)
        return 0;
    ++m_depth;
    // QObject::event is public; through the base pointer it reaches the window's own
    // override, exactly what Qt would have called after the filters.
    const int result = window->event(event) ? 1 : 0;
    --m_depth;
    return result;
}

// Empties both tables and drops the hook at once, but deletes the record only when no event is
// running through it. Callers must not touch the record afterwards.
void GXMSubclassRecord::markForRemoval()
{
    m_before.remove(GXMSubclass::kAllMessages);
    m_after.remove(GXMSubclass::kAllMessages);
    m_hook = nullptr;
    m_removing = true;
    if (m_depth == 0)
        finishRemoval();
}

void GXMSubclassRecord::finishRemoval()
{
    // The pointer is already null when the window's destruction led here, and then there is no
    // filter to take off.
    if (m_window)
        m_window->removeEventFilter(this);
    delete this;
}

GXMSubclass::~GXMSubclass()
{
    Terminate();
}

GXMSubclassRecord* GXMSubclass::record(QObject* hWnd) const
{
    if (!hWnd)
        return nullptr;
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [hWnd](const GXMSubclassRecord* r) { return r->m_window == hWnd; });
    return it == m_records.end() ? nullptr : *it;
}

void GXMSubclass::forget(GXMSubclassRecord* rec)
{
    m_records.erase(std::remove(m_records.begin(), m_records.end(), rec), m_records.end());
}

bool GXMSubclass::Subclass(QObject* hWnd, GXISubclass* owner, int lParamUser)
{
    // Qt requires an event filter to live in the same thread as the object it watches.
    if (!hWnd || !owner || hWnd->thread() != QThread::currentThread() || record(hWnd))
        return false;
    m_records.push_back(new GXMSubclassRecord(this, hWnd, owner, lParamUser));
    return true;
}

void GXMSubclass::AddMessage(QObject* hWnd, int uMsg, int when)
{
    if (auto* rec = record(hWnd)) {
        if (when & kBefore)
            rec->m_before.add(uMsg);
        if (when & kAfter)
            rec->m_after.add(uMsg);
    }
}

void GXMSubclass::DeleteMessage(QObject* hWnd, int uMsg, int when)
{
    if (auto* rec = record(hWnd)) {
        if (when & kBefore)
            rec->m_before.remove(uMsg);
        if (when & kAfter)
            rec->m_after.remove(uMsg);
    }
}

int GXMSubclass::CallOldWndProc(QObject* hWnd, QEvent* event)
{
    auto* rec = record(hWnd);
    if (!rec || !event)
        return 0;
    rec->m_depth++;  // keeps the record alive across a re-entrant UnSubclass
    const int result = rec->callOld(event);
    // An UnSubclass during the call could only mark the record. Repeating markForRemoval at depth
    // 0 finishes the job; its other steps change nothing the second time.
    if (--rec->m_depth == 0 && rec->m_removing)
        rec->markForRemoval();
    return result;
}

void GXMSubclass::UnSubclass(QObject* hWnd)
{
    if (auto* rec = record(hWnd)) {
        forget(rec);
        rec->markForRemoval();
    }
}

void GXMSubclass::Terminate()
{
    while (!m_records.empty()) {
        // Taken off the list before it is marked, because marking can delete it.
        auto* rec = m_records.back();
        m_records.pop_back();
        rec->markForRemoval();
    }
}

int GXMSubclass::p_ParamUser(QObject* hWnd) const
{
    auto* rec = record(hWnd);
    return rec ? rec->m_user : 0;
}

void GXMSubclass::setP_ParamUser(QObject* hWnd, int value)
{
    if (auto* rec = record(hWnd))
        rec->m_user = value;
}

bool GXMSubclass::isSubclassed(QObject* hWnd) const
{
    return record(hWnd) != nullptr;
}

}  // namespace sonelle
