// Global hotkeys as real X key grabs: under the run's X server (Xvfb), keys sent with
// xdotool through the XTEST extension, another client holding a combination first, and a
// private server that goes away. Skipped without an X display.

#include "hotkeys/cls_hot_key.h"
#include "hotkeys/virtual_keys.h"
#include "support/child_process.h"
#include "support/run_program.h"
#include "support/x_connection.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

using namespace sonelle;
using sonelle::testing::ChildProcess;
using sonelle::testing::runProgram;

namespace {

using Connection = sonelle::testing::XConnection;
using sonelle::testing::connectToX;

xcb_window_t rootOf(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// Another X client, grabbing keys on the root window as any hotkey program would.
class OtherClient {
public:
    OtherClient() : m_connection(connectToX()), m_symbols(xcb_key_symbols_alloc(m_connection.get())) {}
    ~OtherClient() { xcb_key_symbols_free(m_symbols); }

    bool grab(uint32_t keysym, uint16_t mask)
    {
        const xcb_keycode_t code = keycode(keysym);
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection.get(), 0, rootOf(m_connection.get()), mask,
                                                              code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(m_connection.get(), cookie);
        std::free(error);
        return error == nullptr;
    }
    void ungrab(uint32_t keysym, uint16_t mask)
    {
        xcb_ungrab_key(m_connection.get(), keycode(keysym), rootOf(m_connection.get()), mask);
        xcb_flush(m_connection.get());
    }

private:
    xcb_keycode_t keycode(uint32_t keysym)
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }

    Connection m_connection;
    xcb_key_symbols_t* m_symbols;
};

class HotKeyX11 : public ::testing::Test {
protected:
    // Held from the first test to the last, so that the server does not reset between
    // them whenever the other clients happen to be gone.
    static void SetUpTestSuite()
    {
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            keeper = connectToX();
    }
    static void TearDownTestSuite() { keeper.reset(); }
    static inline Connection keeper;

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(keeper) << "no X connection";
        m_connection = connectToX();
        ASSERT_TRUE(m_connection);
    }

    xcb_connection_t* connection() { return m_connection.get(); }

    // Sends the keys with xdotool, then reads the connection for `waitMs`, handing every
    // event to the hotkeys; returns the presses it raised.
    std::vector<std::tuple<QString, int, int>> press(clsHotKey& hotKeys, const QStringList& keys, int waitMs = 600)
    {
        std::vector<std::tuple<QString, int, int>> pressed;
        const auto connection =
            QObject::connect(&hotKeys, &clsHotKey::HotKey, [&pressed](const QString& name, int modifiers, int key) {
                pressed.emplace_back(name, modifiers, key);
            });
        const auto run = runProgram(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys, 20000);
        EXPECT_EQ(run.status, 0) << qPrintable(run.err);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < waitMs) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(this->connection())) {
                hotKeys.handleEvent(event);
                std::free(event);
            }
            QThread::msleep(10);
        }
        QObject::disconnect(connection);
        return pressed;
    }

private:
    Connection m_connection;
};

using Pressed = std::tuple<QString, int, int>;

TEST_F(HotKeyX11, PressesComeBackWithTheirNamesAlsoWithTheLocksOn)
{
    clsHotKey hotKeys(connection());
    ASSERT_TRUE(hotKeys.available());
    ASSERT_TRUE(hotKeys.mAddHotKey("1", 112, 1));    // Alt+F1
    ASSERT_TRUE(hotKeys.mAddHotKey("6", 117, 0));    // F6
    ASSERT_TRUE(hotKeys.mAddHotKey("22", 78, 2));    // Ctrl+N
    ASSERT_TRUE(hotKeys.mAddHotKey("7", 65, 12));    // Shift+Win+A
    EXPECT_EQ(hotKeys.names(), QStringList({"1", "6", "22", "7"}));

    EXPECT_EQ(press(hotKeys, {"alt+F1", "F6", "ctrl+n", "shift+super+a"}),
              (std::vector<Pressed>{{"1", 1, 112}, {"6", 0, 117}, {"22", 2, 78}, {"7", 12, 65}}));
    // Other modifiers make another combination: nothing.
    EXPECT_TRUE(press(hotKeys, {"ctrl+F1", "shift+F6", "ctrl+shift+n"}, 300).empty());
    // Caps Lock and Num Lock on do not hide a hotkey.
    EXPECT_EQ(press(hotKeys, {"Caps_Lock", "alt+F1", "Num_Lock", "F6", "Caps_Lock", "ctrl+n", "Num_Lock"}),
              (std::vector<Pressed>{{"1", 1, 112}, {"6", 0, 117}, {"22", 2, 78}}));
}

TEST_F(HotKeyX11, ACombinationHeldByAnotherClientIsRefusedAndTheOthersWork)
{
    OtherClient other;
    ASSERT_TRUE(other.grab(XK_F4, XCB_MOD_MASK_1));  // Alt+F4
    {
        clsHotKey hotKeys(connection());
        EXPECT_FALSE(hotKeys.mAddHotKey("4", 115, 1));
        EXPECT_TRUE(hotKeys.mAddHotKey("5", 116, 1));
        EXPECT_EQ(hotKeys.names(), QStringList({"5"}));
        // The refused one left none of its lock variants grabbed.
        EXPECT_TRUE(other.grab(XK_F4, XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK));
        EXPECT_TRUE(other.grab(XK_F4, XCB_MOD_MASK_1 | XCB_MOD_MASK_2));
        EXPECT_EQ(press(hotKeys, {"alt+F4", "alt+F5"}), (std::vector<Pressed>{{"5", 1, 116}}));
        // Ours is held against the other client, in every lock state.
        EXPECT_FALSE(other.grab(XK_F5, XCB_MOD_MASK_1));
        EXPECT_FALSE(other.grab(XK_F5, XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2));
    }
    // Released when the object ends.
    EXPECT_TRUE(other.grab(XK_F5, XCB_MOD_MASK_1));
    EXPECT_TRUE(other.grab(XK_F5, XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2));
}

TEST_F(HotKeyX11, NamesRegisterOnceAndDeleteOnlyWhatIsRegistered)
{
    clsHotKey hotKeys(connection());
    ASSERT_TRUE(hotKeys.mAddHotKey("1", 112, 1));
    EXPECT_FALSE(hotKeys.mAddHotKey("1", 113, 1));  // the name is taken: the first stays
    EXPECT_FALSE(hotKeys.mDeleteHotKey("2"));
    EXPECT_FALSE(hotKeys.mDeleteHotKey(""));
    EXPECT_EQ(press(hotKeys, {"alt+F1", "alt+F2"}), (std::vector<Pressed>{{"1", 1, 112}}));

    ASSERT_TRUE(hotKeys.mAddHotKey("2", 113, 1));
    ASSERT_TRUE(hotKeys.mAddHotKey("3", 114, 1));
    EXPECT_TRUE(hotKeys.mDeleteHotKey("2"));
    EXPECT_FALSE(hotKeys.mDeleteHotKey("2"));
    EXPECT_EQ(hotKeys.names(), QStringList({"1", "3"}));
    EXPECT_EQ(press(hotKeys, {"alt+F2", "alt+F3"}), (std::vector<Pressed>{{"3", 1, 114}}));
    // A deleted name registers again, on another key.
    EXPECT_TRUE(hotKeys.mAddHotKey("2", 71, 2));
    EXPECT_EQ(press(hotKeys, {"ctrl+g"}), (std::vector<Pressed>{{"2", 2, 71}}));
}

TEST_F(HotKeyX11, KeysAndModifiersWithoutAMeaningAreRefused)
{
    clsHotKey hotKeys(connection());
    const struct {
        const char* name;
        int virtualKey;
        int modifiers;
    } refused[] = {
        {"1", 0, 2},      // no key
        {"2", 200, 0},    // a number without a key here
        {"3", 999, 1},
        {"4", -5, 0},
        {"5", 112, 16},   // a modifier bit that does not exist
        {"6", 112, -1},
        {"", 112, 1},     // no name
    };
    for (const auto& r : refused)
        EXPECT_FALSE(hotKeys.mAddHotKey(r.name, r.virtualKey, r.modifiers)) << r.name;
    EXPECT_TRUE(hotKeys.names().isEmpty());
    EXPECT_TRUE(hotKeys.mAddHotKey("1", 106, 0));  // the keypad's multiply key
}

TEST(HotKeyWithoutX, EveryRegistrationIsRefusedWithOneLine)
{
    ::testing::internal::CaptureStderr();
    {
        clsHotKey hotKeys(static_cast<xcb_connection_t*>(nullptr));
        EXPECT_FALSE(hotKeys.available());
        for (int n = 1; n <= 22; ++n)
            EXPECT_FALSE(hotKeys.mAddHotKey(QString::number(n), 112, 1));
        EXPECT_FALSE(hotKeys.mDeleteHotKey("1"));
        EXPECT_FALSE(hotKeys.handleEvent(nullptr));
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("X11"), std::string::npos) << err;
}

TEST(HotKeyServerGone, RefusedAndReleasedWithoutACrash)
{
    if (runProgram(QStringLiteral("sh"), {"-c", "command -v Xvfb"}).status != 0)
        GTEST_SKIP() << "no Xvfb";
    // Writing to the closed socket must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    ChildProcess server;
    ASSERT_TRUE(server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"},
                             ChildProcess::Channel::Capture, ChildProcess::Channel::Discard));
    const QByteArray number = server.readLine(20000).trimmed();
    ASSERT_FALSE(number.isEmpty());
    const QByteArray display = ":" + number;
    Connection connection = connectToX(display.constData());
    ASSERT_TRUE(connection);
    {
        clsHotKey hotKeys(connection.get());
        ASSERT_TRUE(hotKeys.mAddHotKey("1", 112, 1));
        ASSERT_TRUE(hotKeys.mAddHotKey("2", 113, 1));
        server.kill();
        EXPECT_FALSE(hotKeys.mAddHotKey("3", 114, 1));
        EXPECT_TRUE(xcb_connection_has_error(connection.get()));
        EXPECT_FALSE(hotKeys.mAddHotKey("4", 115, 1));
        EXPECT_TRUE(hotKeys.mDeleteHotKey("1"));  // forgotten; nothing to release any more
        EXPECT_EQ(hotKeys.names(), QStringList({"2"}));
    }  // ends with "2" still listed: no request goes out
}

TEST(VirtualKeys, KeysymsAndQtKeysAgree)
{
    const struct {
        int virtualKey;
        uint32_t keysym;
        int qtKey;
        bool keypad;
    } cases[] = {
        {65, XK_a, Qt::Key_A, false},          {90, XK_z, Qt::Key_Z, false},
        {48, XK_0, Qt::Key_0, false},          {57, XK_9, Qt::Key_9, false},
        {112, XK_F1, Qt::Key_F1, false},       {123, XK_F12, Qt::Key_F12, false},
        {135, XK_F24, Qt::Key_F24, false},     {96, XK_KP_0, Qt::Key_0, true},
        {106, XK_KP_Multiply, Qt::Key_Asterisk, true}, {109, XK_KP_Subtract, Qt::Key_Minus, true},
        {189, XK_minus, Qt::Key_Minus, false}, {37, XK_Left, Qt::Key_Left, false},
        {46, XK_Delete, Qt::Key_Delete, false}, {32, XK_space, Qt::Key_Space, false},
        {222, XK_apostrophe, Qt::Key_Apostrophe, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keysymOfVirtualKey(c.virtualKey), c.keysym) << c.virtualKey;
        EXPECT_EQ(virtualKeyOfQtKey(c.qtKey, c.keypad), c.virtualKey) << c.virtualKey;
        bool keypad = !c.keypad;
        EXPECT_EQ(qtKeyOfVirtualKey(c.virtualKey, keypad), c.qtKey) << c.virtualKey;
        EXPECT_EQ(keypad, c.keypad) << c.virtualKey;
    }
    // A number two keys share gives the main one.
    bool keypad = true;
    EXPECT_EQ(qtKeyOfVirtualKey(13, keypad), int(Qt::Key_Return));
    EXPECT_FALSE(keypad);
    for (int none : {0, 1, 200, 255, -1, 1000})
        EXPECT_EQ(qtKeyOfVirtualKey(none, keypad), 0) << none;
    // Shift gives the key's other symbol; the key is what counts.
    EXPECT_EQ(virtualKeyOfQtKey(Qt::Key_Exclam, false), 49);
    EXPECT_EQ(virtualKeyOfQtKey(Qt::Key_Asterisk, false), 56);
    // A keypad key with Num Lock off is its cursor-block twin.
    EXPECT_EQ(virtualKeyOfQtKey(Qt::Key_Home, true), 36);
    for (int modifier : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_Super_L, Qt::Key_unknown})
        EXPECT_EQ(virtualKeyOfQtKey(modifier, false), 0) << modifier;
    for (int none : {0, 1, 200, 255, -1, 1000})
        EXPECT_EQ(keysymOfVirtualKey(none), 0u) << none;
    EXPECT_TRUE(isExtendedVirtualKey(37));
    EXPECT_FALSE(isExtendedVirtualKey(65));
}

}  // namespace
