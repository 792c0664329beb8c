#pragma once

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <array>
#include <vector>

namespace sonelle {

// The interface of an object that receives the hooked events of windows it does not own.
//
// `WndProc` is called on the UI thread for every event of a hooked window whose type is
// in the before table (bBefore true, ahead of the window's own handling) or in the after
// table (bBefore false, once the window has handled it). Qt's event types play the part
// of the message numbers; the event itself carries what wParam and lParam carried.
// lReturn is the result of the window's handling: 1 when it accepted the event
// (QObject::event returned true), else 0; the owner may change it. Setting bHandled in
// the before call skips the window's own handling and the after call.
class GXISubclass {
public:
    virtual void WndProc(bool bBefore, bool& bHandled, int& lReturn, QObject* hWnd,
                         QEvent::Type uMsg, QEvent* event, int& lParamUser) = 0;

protected:
    ~GXISubclass() = default;
};

class GXMSubclassRecord;

// The message hook: lets an owner receive chosen events of any window (any QObject) of
// the UI thread, before the window handles them, after, or both, and answer them itself.
//
// Each hooked window gets an event filter of its own (a record) that knows its table,
// owner and user value. An event in a table is run through the filter: the owner's
// before call, then the window's own QObject::event (what `CallOldWndProc` calls), then
// the owner's after call. Events in neither table pass the filter untouched.
//
// UI thread only. One object hooks a window at most once; the owner must outlive the
// hooks or unhook first (the destructor unhooks everything).
class GXMSubclass {
public:
    // Table choices of AddMessage / DeleteMessage.
    static constexpr int kBefore = 1;
    static constexpr int kAfter = 2;
    static constexpr int kBoth = 3;
    // The message number that stands for every event.
    static constexpr int kAllMessages = -1;
    // Room of each table.
    static constexpr int kTableSize = 32;

    GXMSubclass() = default;
    ~GXMSubclass();
    GXMSubclass(const GXMSubclass&) = delete;
    GXMSubclass& operator=(const GXMSubclass&) = delete;

    // Installs the hook. False, with nothing installed, for a null window, a window of
    // another thread, or one this object already hooks.
    bool Subclass(QObject* hWnd, GXISubclass* owner, int lParamUser = 0);
    void AddMessage(QObject* hWnd, int uMsg, int when = kBefore);
    void DeleteMessage(QObject* hWnd, int uMsg, int when = kBefore);
    // Runs the window's own handling of the event; 1 when it accepted it, 0 when not,
    // and 0 for a window that is not hooked.
    int CallOldWndProc(QObject* hWnd, QEvent* event);
    // Stops the owner's calls at once; the filter itself leaves the window when the
    // outermost event still running through it has returned.
    void UnSubclass(QObject* hWnd);
    // Unhooks every window, the most recently hooked first.
    void Terminate();

    int p_ParamUser(QObject* hWnd) const;
    void setP_ParamUser(QObject* hWnd, int value);

    bool isSubclassed(QObject* hWnd) const;

private:
    friend class GXMSubclassRecord;
    GXMSubclassRecord* record(QObject* hWnd) const;
    void forget(GXMSubclassRecord* record);

    // Hooked windows in the order they were hooked.
    std::vector<GXMSubclassRecord*> m_records;
};

// One hooked window: its tables, owner, user value and the nesting of events running
// through it. Internal to GXMSubclass; public only because it is a QObject.
class GXMSubclassRecord : public QObject {
public:
    struct Table {
        int count = 0;  // slots in use, the free ones holding 0; -1: every event
        std::array<int, GXMSubclass::kTableSize> entries{};
        bool matches(int type) const;
        void add(int type);
        void remove(int type);
    };

    GXMSubclassRecord(GXMSubclass* hook, QObject* window, GXISubclass* owner, int user);

    bool eventFilter(QObject* watched, QEvent* event) override;
    int callOld(QEvent* event);
    void markForRemoval();

    QPointer<QObject> m_window;
    GXMSubclass* m_hook;
    GXISubclass* m_owner;
    int m_user;
    Table m_before;
    Table m_after;
    int m_depth = 0;       // events of this window still running through the filter
    bool m_removing = false;

private:
    void finishRemoval();
};

}  // namespace sonelle
