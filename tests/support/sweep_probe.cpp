#include "support/sweep_probe.h"

namespace sonelle::testing {
namespace {

// The source time the frequency of a period says, within the second (0..1).
double sweepTime(double periodFrames)
{
    return (kSweepRate / periodFrames - kSweepLowHz) / kSweepHzPerSecond;
}

// The difference of two times within the second, folded into -0.5..0.5.
double folded(double seconds)
{
    return std::remainder(seconds, 1.0);
}

}  // namespace

long sweepJump(const std::vector<float>& signal, long from, long until, double jumpSeconds, int direction)
{
    // Rising zero crossings, interpolated between samples.
    std::vector<double> rises;
    until = std::min<long>(until, long(signal.size()));
    for (long i = std::max(1L, from - kSweepRate / 50); i < until; ++i) {
        const float a = signal[std::size_t(i - 1)], b = signal[std::size_t(i)];
        if (a < 0 && b >= 0)
            rises.push_back(double(i - 1) + double(a) / double(a - b));
    }
    // A jump takes the length of a cross-fade (up to 10 ms): each period is compared
    // with the one 12 ms before, and the jump is confirmed by the next period.
    constexpr double kWindow = 0.012 * kSweepRate;
    auto shows = [&](std::size_t k, std::size_t j, double limit) {
        const double moved = folded(sweepTime(rises[k + 1] - rises[k]) - sweepTime(rises[j + 1] - rises[j])
                                    - (rises[k] - rises[j]) / kSweepRate);
        return direction == 0 ? std::abs(moved) > limit : moved * direction > limit;
    };
    std::size_t j = 0;
    for (std::size_t k = 1; k + 2 < rises.size(); ++k) {
        while (rises[j + 1] <= rises[k] - kWindow)
            ++j;
        if (rises[k] < double(from) || !shows(k, j, jumpSeconds) || !shows(k + 1, j, jumpSeconds))
            continue;
        // Found: the first period after `j` already off by a little is where it began.
        for (std::size_t i = j + 1; i <= k; ++i) {
            if (shows(i, j, 0.002))
                return long(rises[i]);
        }
        return long(rises[k]);
    }
    return -1;
}

}  // namespace sonelle::testing
