#pragma once

#include "hotkeys/hot_key_registrar.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QString>

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

struct _XCBKeySymbols;

namespace sonelle {

// System-wide hotkeys on X11: each registered combination is a key grab on the root
// window, so its presses come to this program whichever window has the focus. A name
// ("1" .. "22") is interned as an X atom, which identifies the registration; a press
// raises HotKey with that name.
//
// Each combination is grabbed four times, also with Caps Lock, Num Lock and both added,
// so the locks do not hide it. A grab another client holds already (BadAccess) refuses
// the registration, silently, with nothing of it left grabbed. Without an X connection
// (a Wayland session, no display) every registration is refused and one line on stderr
// says so. Everything still registered is released when the object ends.
//
// UI thread only. With Qt's own connection the presses arrive through Qt's native event
// filter; a connection of the caller's (tests) is read by the caller, who hands each
// event to handleEvent().
class clsHotKey : public QObject, public HotKeyRegistrar, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // On the application's X connection, when it runs on X11.
    explicit clsHotKey(QObject* parent = nullptr);
    // On `connection` (kept by the caller and outliving this object); null: no X.
    explicit clsHotKey(xcb_connection_t* connection, QObject* parent = nullptr);
    ~clsHotKey() override;
    clsHotKey(const clsHotKey&) = delete;
    clsHotKey& operator=(const clsHotKey&) = delete;

    // `virtualKey` a Windows virtual-key number (virtual_keys.h), `modifiers` the bits
    // 1 Alt, 2 Ctrl, 4 Shift, 8 Win (Super). False, with nothing grabbed, when the name is
    // empty or registered already, the key has no keysym or no key on this keyboard, the
    // modifiers hold other bits, another client holds the combination, or the X server is
    // gone.
    bool mAddHotKey(const QString& name, int virtualKey, int modifiers) override;
    bool mDeleteHotKey(const QString& name) override;

    // The names registered, in the order of registration.
    QStringList names() const;
    // Whether an X connection is there to grab on.
    bool available() const { return m_connection != nullptr; }

    // An event read from the connection: a press of a registered combination raises
    // HotKey; true when the event was a press or release of one (nobody else wants it).
    bool handleEvent(const xcb_generic_event_t* event);

signals:
    // A registered combination was pressed: its name, modifier bits and virtual key.
    void HotKey(const QString& name, int modifiers, int virtualKey);

private:
    struct Registration {
        QString name;
        uint32_t atom;
        int virtualKey;
        int modifiers;
        std::vector<uint8_t> keycodes;
        uint16_t mask;  // X modifier mask without the locks
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool connected() const;
    void refuseWithoutX();
    // Grabs every lock variant of every keycode; on any failure releases what it took.
    bool grab(const std::vector<uint8_t>& keycodes, uint16_t mask);
    void ungrab(const Registration& registration);
    uint32_t internAtom(const QString& name);

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
    _XCBKeySymbols* m_keySymbols = nullptr;
    bool m_filtering = false;  // installed as Qt's native event filter
    bool m_toldNoX = false;
    std::vector<Registration> m_registered;  // in the order of registration
};

}  // namespace sonelle
