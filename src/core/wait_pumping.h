#pragma once

#include <cstdint>

namespace sonelle {

// The millisecond tick count of a monotonic clock, masked to 30 bits (it wraps every
// 12.4 days; WaitPumping allows for that).
std::int64_t tickCount30();

// Waits `ms` milliseconds while the Qt event loop keeps running: timers fire, clicks
// and hotkeys are handled, so handlers may run in the middle of the wait. Called on
// the UI thread. Without a running application it simply sleeps.
void WaitSlice(int ms);

// Waits until `ms` milliseconds after `start` (a tickCount30() value), or from now when
// start is -1, in slices of at most 100 ms, pumping events all the while. The first
// slice is always 100 ms, so a wait counted from now lasts at least 100 ms. With
// ms <= 100 and a start given, it is a single WaitSlice(ms).
void WaitPumping(int ms, std::int64_t start = -1);

}  // namespace sonelle
