/*
 * Picks the previous, current and next lyric line for a playing position. LyricsAt walks the list
 * from its start, has LyricEntryTimeMs parse each entry until one lies in the future, then cuts
 * the texts of the last one reached and its neighbours with LyricEntryText. Nothing is kept
 * between calls.
 */
#include "lyrics/lyrics_timing.h"

#include "playlist/cls_song_array.h"

#include <cmath>

namespace sonelle {
namespace {

// Fixed character places of a timed entry (0-based).
constexpr qsizetype kMinutesAt = 1;
constexpr qsizetype kColonAt = 3;
constexpr qsizetype kSecondsAt = 4;
constexpr qsizetype kCloseFrom = 6;    // the closing "]" is looked for from here on
constexpr qsizetype kFractionAt = 7;

// A two-character time field: one or two digits, a blank allowed in front.
std::optional<int> timeField(QStringView field)
{
    field = field.trimmed();
    if (field.isEmpty())
        return std::nullopt;
    int value = 0;
    for (QChar c : field) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Milliseconds of a fraction text: tenths, hundredths or milliseconds by its length.
int fractionMs(QStringView digits)
{
    // The length limit also keeps the index into kScale within its four elements.
    if (digits.isEmpty() || digits.size() > 3)
        return 0;
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    // Indexed by the number of digits: "5" gives 500 ms, "05" gives 50 ms.
    static constexpr int kScale[] = {0, 100, 10, 1};
    return value * kScale[digits.size()];
}

}  // namespace

std::optional<double> LyricEntryTimeMs(const QString& entry)
{
    // The length test comes first, since the fixed places read here and below need at least seven
    // characters.
    if (entry.size() <= kCloseFrom || entry[0] != u'[' || entry[kColonAt] != u':')
        return std::nullopt;
    const qsizetype close = entry.indexOf(u']', kCloseFrom);
    if (close < 0)
        return std::nullopt;
    const QStringView view(entry);
    const std::optional<int> minutes = timeField(view.sliced(kMinutesAt, 2));
    const std::optional<int> seconds = timeField(view.sliced(kSecondsAt, 2));
    if (!minutes || !seconds)
        return std::nullopt;
    const int fraction = close == kCloseFrom ? 0 : fractionMs(view.sliced(kFractionAt, close - kFractionAt));
    // "[01:30.50]" gives 90 * 1000 - 500 = 89500.
    return double((*minutes * 60 + *seconds) * 1000 - fraction);
}

QString LyricEntryText(const QString& entry)
{
    const qsizetype close = entry.indexOf(u']', kCloseFrom);
    return close < 0 ? entry : entry.mid(close + 1);
}

LyricsFrame LyricsAt(const clsSongArray& LyricLines, double positionSeconds, double lyricOffsetMs)
{
    LyricsFrame frame;
    const double nowMs = std::floor(positionSeconds) * 1000.0;
    const int count = LyricLines.ListCount();
    for (int i = 0; i < count; ++i) {
        const std::optional<double> time = LyricEntryTimeMs(LyricLines.File(i));
        // Untimed entries are passed over here but can still be shown as a neighbour.
        if (!time)
            continue;
        // nearbyint rounds halves to even, as the player always has.
        if (std::nearbyint(*time - lyricOffsetMs) > nowMs)
            break;
        frame.currentIndex = i;
    }
    if (frame.currentIndex < 0)
        return frame;
    frame.drawn = true;
    const int at = frame.currentIndex;
    if (at > 0)
        frame.previous = LyricEntryText(LyricLines.File(at - 1));
    frame.current = LyricEntryText(LyricLines.File(at));
    if (at + 1 < count)
        frame.next = LyricEntryText(LyricLines.File(at + 1));
    return frame;
}

}  // namespace sonelle
