/*
 * Waits on a wrapping millisecond clock while Qt events are handled. WaitPumping repeats WaitSlice
 * and works out the remainder afresh from the clock, so a slice prolonged by a handler shortens
 * the later ones.
 */
#include "core/wait_pumping.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace sonelle {
namespace {

constexpr std::int64_t kTickMask = 0x3FFFFFFF;
constexpr int kSliceMs = 100;

}  // namespace

std::int64_t tickCount30()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() & kTickMask;
}

void WaitSlice(int ms)
{
    if (ms <= 0)
        return;
    // Without an application object there are no events to pump.
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void WaitPumping(int ms, std::int64_t start)
{
    if (ms <= kSliceMs && start != -1) {
        WaitSlice(ms);
        return;
    }
    if (start == -1)
        start = tickCount30();
    int slice = kSliceMs;
    for (;;) {
        WaitSlice(slice);
        const std::int64_t now = tickCount30();
        std::int64_t remaining = ms + start - now;
        // With start 1073741774 and ms 200, 101 ms later the counter reads 51; the raw remainder
        // 1073741923 less 1073741824 gives the true 99.
        if (now < start)  // the 30-bit counter wrapped
            remaining -= kTickMask + 1;
        if (remaining <= 0)
            return;
        slice = int(std::min<std::int64_t>(remaining, kSliceMs));
    }
}

}  // namespace sonelle
