#include "core/time_text.h"

#include <algorithm>
#include <cmath>

namespace sonelle {
namespace {

// Whole seconds, halves to even. A negative, NaN or absurd value (a stream position
// read before the stream started) is clamped instead of printing "0:-1".
long long wholeSeconds(double seconds)
{
    constexpr double kMax = 1e12;
    if (!(seconds > 0))
        return 0;
    return static_cast<long long>(std::nearbyint(std::min(seconds, kMax)));
}

QString twoDigits(long long n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString FormatTime(double seconds)
{
    const long long s = wholeSeconds(seconds);
    return QString::number(s / 60) + u':' + twoDigits(s % 60);
}

QString FormatDuration(double seconds)
{
    const long long s = wholeSeconds(seconds);
    if (s / 3600 == 0)
        return FormatTime(seconds);
    return QString::number(s / 3600) + u':' + twoDigits(s / 60 % 60) + u':' + twoDigits(s % 60);
}

}  // namespace sonelle
