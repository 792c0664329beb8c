#include "ui/controls/gx_subclass.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <functional>
#include <vector>

using namespace sonelle;

namespace {

QEvent::Type message(int n)
{
    return QEvent::Type(QEvent::User + n);
}

// A window that notes every event of ours it handles itself, and accepts them.
class Window : public QWidget {
public:
    std::vector<int> handled;
    std::function<void()> onEvent;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() >= QEvent::User) {
            handled.push_back(event->type() - QEvent::User);
            if (onEvent)
                onEvent();
            return true;
        }
        return QWidget::event(event);
    }
};

// An owner that notes the calls it gets: +n before, -n after.
class Owner : public GXISubclass {
public:
    std::vector<int> calls;
    std::vector<int> results;  // lReturn as seen by each after call
    int handleMessage = 0;     // answered with 42 instead of the window
    std::function<void()> onCall;

    void WndProc(bool bBefore, bool& bHandled, int& lReturn, QObject*, QEvent::Type uMsg, QEvent*,
                 int& lParamUser) override
    {
        const int n = uMsg - QEvent::User;
        calls.push_back(bBefore ? n : -n);
        if (!bBefore)
            results.push_back(lReturn);
        if (bBefore && n == handleMessage) {
            bHandled = true;
            lReturn = 42;
        }
        lParamUser += 1;
        if (onCall)
            onCall();
    }
};

void send(QObject* target, int n)
{
    QEvent event(message(n));
    QCoreApplication::sendEvent(target, &event);
}

struct HookFixture : ::testing::Test {
    Window window;
    Owner owner;
    GXMSubclass hook;
};

TEST_F(HookFixture, OnlyTabledMessagesReachTheOwnerInOrder)
{
    ASSERT_TRUE(hook.Subclass(&window, &owner, 7));
    hook.AddMessage(&window, message(1), GXMSubclass::kBefore);
    hook.AddMessage(&window, message(2), GXMSubclass::kBoth);
    hook.AddMessage(&window, message(1), GXMSubclass::kBefore);  // not added twice
    for (int n : {1, 2, 3})
        send(&window, n);
    EXPECT_EQ(owner.calls, (std::vector<int>{1, 2, -2}));
    EXPECT_EQ(owner.results, std::vector<int>{1});  // the window accepted message 2
    EXPECT_EQ(window.handled, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(hook.p_ParamUser(&window), 10);  // the owner's changes are kept

    hook.DeleteMessage(&window, message(2), GXMSubclass::kBefore);
    owner.calls.clear();
    send(&window, 2);
    EXPECT_EQ(owner.calls, std::vector<int>{-2});
}

TEST_F(HookFixture, HandledMessagesSkipTheWindowAndTheAfterCall)
{
    ASSERT_TRUE(hook.Subclass(&window, &owner));
    hook.AddMessage(&window, message(5), GXMSubclass::kBoth);
    owner.handleMessage = 5;
    send(&window, 5);
    EXPECT_EQ(owner.calls, std::vector<int>{5});
    EXPECT_TRUE(window.handled.empty());
}

TEST_F(HookFixture, EveryMessageAndEmptyTables)
{
    ASSERT_TRUE(hook.Subclass(&window, &owner));
    hook.AddMessage(&window, GXMSubclass::kAllMessages, GXMSubclass::kAfter);
    send(&window, 8);
    send(&window, 9);
    EXPECT_EQ(owner.calls, (std::vector<int>{-8, -9}));
    hook.DeleteMessage(&window, GXMSubclass::kAllMessages, GXMSubclass::kAfter);
    owner.calls.clear();
    send(&window, 8);
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(window.handled, (std::vector<int>{8, 9, 8}));
}

TEST_F(HookFixture, TablesHoldThirtyTwoAndReuseFreedSlots)
{
    ASSERT_TRUE(hook.Subclass(&window, &owner));
    for (int n = 1; n <= 33; ++n)
        hook.AddMessage(&window, message(n));
    send(&window, 32);
    send(&window, 33);
    EXPECT_EQ(owner.calls, std::vector<int>{32});

    hook.DeleteMessage(&window, message(5));
    hook.AddMessage(&window, message(40));
    hook.AddMessage(&window, message(41));  // full again
    owner.calls.clear();
    for (int n : {5, 40, 41})
        send(&window, n);
    EXPECT_EQ(owner.calls, std::vector<int>{40});
}

TEST_F(HookFixture, UnSubclassDuringAMessageLeavesTheWindowWorking)
{
    ASSERT_TRUE(hook.Subclass(&window, &owner));
    hook.AddMessage(&window, message(1), GXMSubclass::kBoth);
    hook.AddMessage(&window, message(2), GXMSubclass::kBoth);
    // A message sent to the window while it handles one of its own; the owner unhooks
    // in the middle of the nested one.
    window.onEvent = [&] {
        if (window.handled.size() == 1) {
            send(&window, 2);
        }
    };
    owner.onCall = [&] {
        if (owner.calls.back() == 2)
            hook.UnSubclass(&window);
    };
    send(&window, 1);
    EXPECT_EQ(owner.calls, (std::vector<int>{1, 2}));  // no after calls once unhooked
    EXPECT_FALSE(hook.isSubclassed(&window));

    window.onEvent = nullptr;
    owner.calls.clear();
    send(&window, 1);
    send(&window, 2);
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(window.handled, (std::vector<int>{1, 2, 1, 2}));

    // The window can be hooked again afterwards.
    EXPECT_TRUE(hook.Subclass(&window, &owner));
}

TEST_F(HookFixture, RefusalsAndWindowsNotHooked)
{
    Owner other;
    EXPECT_FALSE(hook.Subclass(nullptr, &owner));
    ASSERT_TRUE(hook.Subclass(&window, &owner));
    EXPECT_FALSE(hook.Subclass(&window, &other));  // the first hook stays
    hook.AddMessage(&window, message(3));
    send(&window, 3);
    EXPECT_EQ(owner.calls, std::vector<int>{3});
    EXPECT_TRUE(other.calls.empty());

    Window loose;
    QEvent event(message(3));
    EXPECT_EQ(hook.CallOldWndProc(&loose, &event), 0);
    EXPECT_TRUE(loose.handled.empty());
    EXPECT_EQ(hook.p_ParamUser(&loose), 0);
    hook.setP_ParamUser(&loose, 5);
    hook.AddMessage(&loose, message(3));
    EXPECT_EQ(hook.CallOldWndProc(&window, &event), 1);
    EXPECT_EQ(window.handled, (std::vector<int>{3, 3}));
}

TEST_F(HookFixture, AWindowDestroyedWhileHookedIsForgotten)
{
    auto* doomed = new Window;
    ASSERT_TRUE(hook.Subclass(doomed, &owner));
    ASSERT_TRUE(hook.Subclass(&window, &owner));
    delete doomed;
    EXPECT_FALSE(hook.isSubclassed(doomed));
    EXPECT_TRUE(hook.isSubclassed(&window));
    hook.Terminate();
    EXPECT_FALSE(hook.isSubclassed(&window));
}

}  // namespace
