#pragma once

#include <QString>

namespace sonelle {

// "m:ss": the seconds rounded to a whole number (halves to even), minutes without
// leading zeros: 0:05, 12:34, 75:00. Negative or invalid seconds count as 0.
QString FormatTime(double seconds);

// "h:mm:ss" from one hour on, else as FormatTime: 3:07, 1:02:03.
QString FormatDuration(double seconds);

}  // namespace sonelle
