/*
 * Turns named key combinations into key grabs on the X root window, and matching key events back
 * into HotKey signals. mAddHotKey() goes from virtual key to keysym to keycodes, grabs them and
 * stores keycodes and mask in m_registered. handleEvent() matches events against those stored
 * values, and mDeleteHotKey() and the destructor release grabs by them. A null m_connection means
 * there was no usable X from the start, while connected() also notices a connection that broke
 * later.
 */
#include "hotkeys/cls_hot_key.h"

#include "hotkeys/hot_key_table.h"
#include "hotkeys/virtual_keys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace sonelle {
namespace {

// X activates a grab only when the modifier state matches exactly, hence one entry per state of
// the two locks. grab() and ungrab() must walk the same list, or some grabs would stay behind.
constexpr uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// The modifiers a combination is made of; every other bit of a key event's state (the
// locks, mouse buttons, Mod3/Mod5 of some layouts) is not part of it.
constexpr uint16_t kComboMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Translates the program's modifier bits into X's: 3 (Alt 1 and Ctrl 2) becomes Mod1 | Control,
// which is 8 | 4 = 12.
uint16_t maskOfModifiers(int modifiers)
{
    uint16_t mask = 0;
    if (modifiers & kHotKeyAlt)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & kHotKeyCtrl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kHotKeyShift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kHotKeyWin)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// Null when there is no GUI application or Qt runs on a platform other than X11.
xcb_connection_t* applicationConnection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// xcb allocates replies and errors with malloc() and leaves them to the caller, so they need
// free() and not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace

// The other constructor may have dropped a broken connection, so m_connection is tested again
// before the filter goes in. m_filtering tells the destructor to take it out.
clsHotKey::clsHotKey(QObject* parent) : clsHotKey(applicationConnection(), parent)
{
    if (m_connection) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filtering = true;
    }
}

clsHotKey::clsHotKey(xcb_connection_t* connection, QObject* parent) : QObject(parent), m_connection(connection)
{
    if (!m_connection)
        return;
    // xcb_connect() reports failure through an error state, not a null pointer, so a failed
    // connection is turned into null here.
    if (xcb_connection_has_error(m_connection)) {
        m_connection = nullptr;
        return;
    }
    // The root window of the first screen; grabs are made on it, and handleEvent() accepts only
    // key events reported for it.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_keySymbols = xcb_key_symbols_alloc(m_connection);
}

clsHotKey::~clsHotKey()
{
    // The filter is removed first, so that no event reaches an object half torn down.
    if (m_filtering)
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (connected()) {
        for (const Registration& registration : m_registered)
            ungrab(registration);
        // The ungrab requests sit in xcb's output buffer until they are flushed.
        xcb_flush(m_connection);
    }
    m_registered.clear();
    if (m_keySymbols)
        xcb_key_symbols_free(m_keySymbols);
}

bool clsHotKey::connected() const
{
    return m_connection && !xcb_connection_has_error(m_connection);
}

void clsHotKey::refuseWithoutX()
{
    if (m_toldNoX)
        return;
    m_toldNoX = true;
    std::fputs("sonelle: global hotkeys need an X11 display; none are registered\n", stderr);
}

QStringList clsHotKey::names() const
{
    QStringList names;
    for (const Registration& registration : m_registered)
        names.append(registration.name);
    return names;
}

bool clsHotKey::mAddHotKey(const QString& name, int virtualKey, int modifiers)
{
    if (!m_connection) {
        refuseWithoutX();
        return false;
    }
    // 15 is 1 + 2 + 4 + 8, all four modifier bits together.
    if (!connected() || name.isEmpty() || modifiers < 0 || modifiers > 15)
        return false;
    const auto same = [&name](const Registration& r) { return r.name == name; };
    if (std::any_of(m_registered.begin(), m_registered.end(), same))
        return false;
    const uint32_t keysym = keysymOfVirtualKey(virtualKey);
    if (keysym == 0)
        return false;

    // One keysym may sit on several keys, and all of them are grabbed. Repeated keycodes are
    // dropped; XCB_NO_SYMBOL ends the array.
    std::vector<uint8_t> keycodes;
    if (std::unique_ptr<xcb_keycode_t, FreeDeleter> codes{xcb_key_symbols_get_keycode(m_keySymbols, keysym)}) {
        for (const xcb_keycode_t* code = codes.get(); *code != XCB_NO_SYMBOL; ++code)
            if (std::find(keycodes.begin(), keycodes.end(), *code) == keycodes.end())
                keycodes.push_back(*code);
    }
    if (keycodes.empty())
        return false;

    const uint16_t mask = maskOfModifiers(modifiers);
    // The atom is asked for before the grab, so its failure leaves no grab to release.
    const uint32_t atom = internAtom(name);
    if (atom == XCB_ATOM_NONE || !grab(keycodes, mask))
        return false;
    // Stored only once every grab is granted, so each entry stands for keys really held.
    m_registered.push_back({name, atom, virtualKey, modifiers, std::move(keycodes), mask});
    return true;
}

bool clsHotKey::mDeleteHotKey(const QString& name)
{
    const auto it = std::find_if(m_registered.begin(), m_registered.end(),
                                 [&name](const Registration& r) { return r.name == name; });
    if (it == m_registered.end())
        return false;
    // With the connection gone there is nothing to ungrab, since the server releases a client's
    // grabs when it closes; the entry is still erased.
    if (connected()) {
        ungrab(*it);
        xcb_flush(m_connection);
    }
    m_registered.erase(it);
    return true;
}

uint32_t clsHotKey::internAtom(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(m_connection, 0, uint16_t(bytes.size()), bytes.constData());
    const Reply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(m_connection, cookie, nullptr)};
    // Without a reply the result is XCB_ATOM_NONE, which mAddHotKey() takes as a refusal.
    return reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
}

bool clsHotKey::grab(const std::vector<uint8_t>& keycodes, uint16_t mask)
{
    // Every request first, then every answer: one round trip for all of them.
    struct Sent {
        xcb_void_cookie_t cookie;
        uint8_t keycode;
        uint16_t modifiers;
    };
    // Not owner_events: a press goes to the root window even when one of our own
    // windows has the focus, so it is always seen as the hotkey.
    std::vector<Sent> sent;
    // Two keycodes make 2 x 4 = 8 requests, all sent before the first answer is read.
    for (uint8_t keycode : keycodes)
        for (uint16_t lock : kLockMasks)
            sent.push_back({xcb_grab_key_checked(m_connection, 0, m_root, uint16_t(mask | lock), keycode,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                            keycode, uint16_t(mask | lock)});
    bool granted = true;
    // Points into `sent`, which must not grow from here on.
    std::vector<const Sent*> taken;
    for (const Sent& request : sent) {
        // xcb_request_check() gives null for success and waits for the server's answer, so a
        // granted grab needs no flush.
        const Reply<xcb_generic_error_t> error{xcb_request_check(m_connection, request.cookie)};
        if (error) {
            // BadAccess (10) is another client's grab; any other error refuses as well.
            granted = false;
        } else {
            taken.push_back(&request);
        }
    }
    // All or nothing: the variants already granted are given back, or the keys would stay taken
    // with no registration to release them.
    if (!granted) {
        for (const Sent* request : taken)
            xcb_ungrab_key(m_connection, request->keycode, m_root, request->modifiers);
        xcb_flush(m_connection);
    }
    return granted;
}

void clsHotKey::ungrab(const Registration& registration)
{
    for (uint8_t keycode : registration.keycodes)
        for (uint16_t lock : kLockMasks)
            xcb_ungrab_key(m_connection, keycode, m_root, uint16_t(registration.mask | lock));
}

bool clsHotKey::handleEvent(const xcb_generic_event_t* event)
{
    if (!event)
        return false;
    // The top bit marks events made by another client's SendEvent; it is masked off so that the
    // type compares.
    const uint8_t type = event->response_type & 0x7f;
    // Refreshes the symbol table, so that later mAddHotKey() calls find keycodes in the new
    // layout. False lets the event travel on.
    if (type == XCB_MAPPING_NOTIFY) {
        if (m_keySymbols)
            xcb_refresh_keyboard_mapping(m_keySymbols,
                                         reinterpret_cast<xcb_mapping_notify_event_t*>(const_cast<xcb_generic_event_t*>(event)));
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // xcb defines the release event as the same struct as the press, so one cast serves both.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->event != m_root)
        return false;
    // Ctrl with Num Lock on arrives as 0x14; masked with 0x4d it is 0x04, plain Control.
    const uint16_t mask = key->state & kComboMask;
    for (const Registration& registration : m_registered) {
        if (registration.mask != mask ||
            std::find(registration.keycodes.begin(), registration.keycodes.end(), key->detail) ==
                registration.keycodes.end())
            continue;
        // A release is consumed as well but raises nothing.
        if (type == XCB_KEY_PRESS) {
            // A copy: the slot may unregister it.
            const Registration pressed = registration;
            emit HotKey(pressed.name, pressed.modifiers, pressed.virtualKey);
        }
        // Returning at once matters: the slot may have changed m_registered, which would leave the
        // loop's iterators invalid.
        return true;
    }
    return false;
}

bool clsHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // The cast below holds only for this event type; the filter's `message` means something else
    // on other platforms.
    if (eventType != "xcb_generic_event_t")
        return false;
    return handleEvent(static_cast<const xcb_generic_event_t*>(message));
}

}  // namespace sonelle
